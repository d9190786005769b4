/*
 * Runs the orders program's main window: a ribbon of register lists, order commands, imports,
 * printing and settings above a grid bound to dbform's orders query. The constructor sets the
 * central widget, then builds the ribbon, the grid and the keys, which hang off it and each other.
 * The first show checks for an update, then opens the orders and creates the picker lists, which
 * closing frees again. The order commands work on the query's current row and commit through
 * dbform's server. The web-update callbacks drive the update prompt and, when the update closes
 * the window, make start-up quit the program.
 */
#include "mainfrm.h"

#include "app/ExeInfo.h"
#include "app/dbfrm.h"
#include "app/opozorilo.h"
#include "common/clock.h"
#include "common/picklists.h"
#include "common/settings.h"
#include "forms/FormSupport.h"
#include "import/uvoz_podatkov.h"
#include "letters/dopisi.h"
#include "obrazci_vpis.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Ribbon.h"
#include "platform/webupdate/WebUpdate.h"
#include "previous/uvozi.h"
#include "printing/obrazci_tiskdopis.h"
#include "printing/printcommands.h"
#include "registers/drzave.h"
#include "registers/nameni.h"
#include "registers/partnerji.h"
#include "registers/poste.h"
#include "settings/nastavitve.h"
#include "update/update.h"
#include "update/update_novosti.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// Global pointer to the main window; the destructor clears it only when it still names the window
// being destroyed.
Tmainform* mainform = nullptr;

namespace {

Tmainform::EntryForm& entryForm()
{
    // A function-local static, created on first use and empty until setEntryForm stores a
    // callable; it lasts for the program's life.
    static Tmainform::EntryForm form;
    return form;
}

// A picture of the freedesktop icon theme. Without a desktop theme (no platform theme names one or
// says where themes live) the Adwaita theme of the system's icon folders stands in, and it also
// gives the pictures a desktop theme lacks.
QIcon picture(const char* name)
{
    // The set-up runs once, on the first call, as a static initialiser; later calls only look the
    // name up.
    static const bool themed = [] {
        QStringList paths = QIcon::themeSearchPaths();
        // Every icons folder in the generic data locations is appended unless already listed, so a
        // theme installed there is found.
        for (const QString& folder :
             QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                       QStandardPaths::LocateDirectory))
            if (!paths.contains(folder))
                paths << folder;
        QIcon::setThemeSearchPaths(paths);
        const QString adwaita = QStringLiteral("Adwaita");
        // The theme name is replaced only when no theme is set or only the base hicolor theme is,
        // so a real desktop theme stays. The fallback is set either way, so names missing from
        // that theme are looked up in Adwaita.
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
            QIcon::setThemeName(adwaita);
        QIcon::setFallbackThemeName(adwaita);
        return true;
    }();
    (void)themed;
    // Gives a null icon when neither the theme nor the fallback has the name.
    return QIcon::fromTheme(QLatin1String(name));
}

// The recipient columns of a new order and the company settings that fill them, in reading order.
struct Prefill
{
    const char* column;
    const char* key;
};
// The new-order command uses this only when the company setting vnos_podatkov reads 1. Each column
// then gets, as its text, the company setting stored under its key.
constexpr Prefill companyPrefill[] = {
    {"PREJEMNIK_NAZIV", "naziv"}, {"PREJEMNIK_NASLOV", "naslov"}, {"PREJEMNIK_POSTNA", "postna"},
    {"PREJEMNIK_KRAJ", "kraj"},   {"PREJEMNIK_DRZAVA", "drzava"}, {"PREJEMNIK_IBAN", "iban"},
    {"PREJEMNIK_BIC", "bic"},
};

// The columns of the orders grid beyond the five it shows.
constexpr const char* hiddenColumns[] = {
    "IDDOPIS",
    "POLOG",
    "DVIG",
    "NUJNO",
    "IZJAVA",
    "ZNESEK",
    "NAMEN_KODA",
    "DATUM_PLACILA",
    "PREJEMNIK_BIC",
    "PREJEMNIK_IBAN",
    "PREJEMNIK_NASLOV",
    "PREJEMNIK_POSTNA",
    "PREJEMNIK_KRAJ",
    "PREJEMNIK_DRZAVA",
    "PREJEMNIK_REFERENCA_MODEL",
    "PREJEMNIK_REFERENCA",
    "PLACNIK_IBAN",
    "PLACNIK_NASLOV",
    "PLACNIK_POSTNA",
    "PLACNIK_KRAJ",
    "PLACNIK_REFERENCA_MODEL",
    "PLACNIK_REFERENCA",
    "DATE_CHANGE",
};

// Shows a register's list beside the main window, in normal mode.
template <class Form>
void showList(Form*& variable, QWidget* owner)
{
    // Each call creates a new form owned by owner. variable points at it before it shows, so the
    // global names the open form; a form from an earlier click is not touched here.
    auto* form = new Form(owner);
    variable = form;
    form->Tag = 0;
    // show, not exec: the list is modeless and the call returns at once.
    form->show();
}

} // namespace

Tmainform::Tmainform(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainform"));
    // Holds the version information read later for the window title and the update check.
    ExeInfo1 = new TExeInfo(this);
    ExeInfo1->setObjectName(QStringLiteral("ExeInfo1"));
    // The update object exists from construction, though it is first used when the window shows.
    createWebUpdate();
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    auto* client = new QWidget(this);
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // This must come before createRibbon and createGrid, which parent their widgets to
    // centralWidget().
    setCentralWidget(client);
    createRibbon();
    createGrid();
    // Runs after the ribbon and grid exist, since the shortcuts are bound to their buttons and to
    // the grid.
    createKeys();
    column->addWidget(dxRibbon1);
    // Stretch 1 gives the grid all the height the ribbon does not take.
    column->addWidget(cxGrid1, 1);

    resize(1115, 677);
    // rect() starts at 0,0, so its centre is half the size: (557, 338) for 1115 by 677. On an
    // available area of 1920 by 1040 at 0,0, the window moves to (403, 182). Without a primary
    // screen it stays where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

Tmainform::~Tmainform()
{
    if (mainform == this)
        mainform = nullptr;
}

void Tmainform::createRibbon()
{
    dxRibbon1 = new ui::Ribbon(centralWidget());
    dxRibbon1->setObjectName(QStringLiteral("dxRibbon1"));
    QPalette blue = dxRibbon1->palette();
    blue.setColor(QPalette::Window, QColor(0xdb, 0xe7, 0xf5));
    dxRibbon1->setPalette(blue);
    // The Window colour paints only when autofill is on. The tab inherits the palette and gets
    // autofill too, so it shows the same blue.
    dxRibbon1->setAutoFillBackground(true);
    QWidget* tab = dxRibbon1->addRibbonTab(QStringLiteral("Glavni meni"));
    tab->setAutoFillBackground(true);

    dxBarManager1Bar1 =
        dxRibbon1->addGroup(tab, QStringLiteral("dxBarManager1Bar1"), QStringLiteral("Šifranti"));
    dxBarLargeButton1 = dxBarManager1Bar1->addLargeButton(
        QStringLiteral("dxBarLargeButton1"), QStringLiteral("Partnerji"), picture("system-users"));
    dxBarLargeButton2 = dxBarManager1Bar1->addLargeButton(
        QStringLiteral("dxBarLargeButton2"), QStringLiteral("Države"), picture("applications-internet"));
    dxBarLargeButton3 = dxBarManager1Bar1->addLargeButton(
        QStringLiteral("dxBarLargeButton3"), QStringLiteral("Poštne številke"), picture("mail-send"));
    dxBarLargeButton4 = dxBarManager1Bar1->addLargeButton(
        QStringLiteral("dxBarLargeButton4"), QStringLiteral("Nameni"), picture("accessories-text-editor"));
    dxBarLargeButton5 = dxBarManager1Bar1->addLargeButton(
        QStringLiteral("dxBarLargeButton5"), QStringLiteral("Dopisi"), picture("mail-message-new"));

    dxBarManager1Bar2 =
        dxRibbon1->addGroup(tab, QStringLiteral("dxBarManager1Bar2"), QStringLiteral("Obrazci"));
    dxBarLargeButton6 = dxBarManager1Bar2->addLargeButton(
        QStringLiteral("dxBarLargeButton6"), QStringLiteral("Nov obrazec"), picture("document-new"));
    dxBarLargeButton7 = dxBarManager1Bar2->addLargeButton(
        QStringLiteral("dxBarLargeButton7"), QStringLiteral("Uredi obrazec"), picture("document-properties"));
    dxBarLargeButton8 = dxBarManager1Bar2->addLargeButton(
        QStringLiteral("dxBarLargeButton8"), QStringLiteral("Briši obrazec"), picture("edit-delete"));
    dxBarLargeButton12 = dxBarManager1Bar2->addLargeButton(
        QStringLiteral("dxBarLargeButton12"), QStringLiteral("Duplikat obrazca"), picture("edit-copy"), true);
    dxBarSubItem2 = dxBarManager1Bar2->addDropDown(QStringLiteral("dxBarSubItem2"), QStringLiteral("Uvozi"),
                                                   picture("document-open"));
    // Menu items are QActions, so they connect through triggered below, while the large buttons
    // connect through clicked.
    dxBarButton5 = ui::RibbonGroup::addMenuItem(dxBarSubItem2, QStringLiteral("dxBarButton5"),
                                                QStringLiteral("Obrazci iz datoteke CSV"));
    ui::RibbonGroup::addMenuSeparator(dxBarSubItem2);
    dxBarButton6 = ui::RibbonGroup::addMenuItem(dxBarSubItem2, QStringLiteral("dxBarButton6"),
                                                QStringLiteral("Obrazci iz stare verzije programa"));
    dxBarSubItem1 = dxBarManager1Bar2->addDropDown(QStringLiteral("dxBarSubItem1"), QStringLiteral("Natisni"),
                                                   picture("document-print"), true);
    dxBarButton2 = ui::RibbonGroup::addMenuItem(dxBarSubItem1, QStringLiteral("dxBarButton2"),
                                                QStringLiteral("3 Obrazci na listu"));
    ui::RibbonGroup::addMenuSeparator(dxBarSubItem1);
    dxBarButton3 = ui::RibbonGroup::addMenuItem(dxBarSubItem1, QStringLiteral("dxBarButton3"),
                                                QStringLiteral("1 Obrazec spodaj"));
    ui::RibbonGroup::addMenuSeparator(dxBarSubItem1);
    dxBarButton4 = ui::RibbonGroup::addMenuItem(dxBarSubItem1, QStringLiteral("dxBarButton4"),
                                                QStringLiteral("1 Obrazec z dopisom"));

    dxBarManager1Bar3 =
        dxRibbon1->addGroup(tab, QStringLiteral("dxBarManager1Bar3"), QStringLiteral("Nastavitve"));
    dxBarLargeButton10 = dxBarManager1Bar3->addLargeButton(
        QStringLiteral("dxBarLargeButton10"), QStringLiteral("Nastavitve"), picture("preferences-system"));

    connect(dxBarLargeButton1, &QToolButton::clicked, this, &Tmainform::dxBarLargeButton1Click);
    connect(dxBarLargeButton2, &QToolButton::clicked, this, &Tmainform::dxBarLargeButton2Click);
    connect(dxBarLargeButton3, &QToolButton::clicked, this, &Tmainform::dxBarLargeButton3Click);
    connect(dxBarLargeButton4, &QToolButton::clicked, this, &Tmainform::dxBarLargeButton4Click);
    connect(dxBarLargeButton5, &QToolButton::clicked, this, &Tmainform::dxBarLargeButton5Click);
    connect(dxBarLargeButton10, &QToolButton::clicked, this, &Tmainform::dxBarLargeButton10Click);
    connect(dxBarLargeButton6, &QToolButton::clicked, this, &Tmainform::dxBarLargeButton6Click);
    connect(dxBarLargeButton7, &QToolButton::clicked, this, &Tmainform::dxBarLargeButton7Click);
    connect(dxBarLargeButton8, &QToolButton::clicked, this, &Tmainform::dxBarLargeButton8Click);
    connect(dxBarLargeButton12, &QToolButton::clicked, this, &Tmainform::dxBarLargeButton12Click);
    connect(dxBarButton2, &QAction::triggered, this, &Tmainform::dxBarButton2Click);
    connect(dxBarButton3, &QAction::triggered, this, &Tmainform::dxBarButton3Click);
    connect(dxBarButton4, &QAction::triggered, this, &Tmainform::dxBarButton4Click);
    connect(dxBarButton5, &QAction::triggered, this, &Tmainform::dxBarButton5Click);
    connect(dxBarButton6, &QAction::triggered, this, &Tmainform::dxBarButton6Click);
}

void Tmainform::createGrid()
{
    cxGrid1 = new QWidget(centralWidget());
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    auto* area = new QVBoxLayout(cxGrid1);
    area->setContentsMargins(0, 0, 0, 0);
    cxGrid1DBTableView1 = new ui::DataGrid(cxGrid1);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    area->addWidget(cxGrid1DBTableView1);

    // The five shown columns come first, in display order: ID with an empty caption, then the
    // creation date in compact date-time form, then the recipient, payer and purpose with their
    // widths.
    std::vector<ui::GridColumn> columns = {
        {QStringLiteral("ID"), QString()},
        {QStringLiteral("DATE_CREATE"), QStringLiteral("Vnos"), 106, true, false,
         ui::GridColumn::CompactDateTime},
        {QStringLiteral("PREJEMNIK_NAZIV"), QStringLiteral("Prejemnik"), 247},
        {QStringLiteral("PLACNIK_NAZIV"), QStringLiteral("Plačnik"), 264},
        {QStringLiteral("NAMEN"), QStringLiteral("Namen"), 484},
    };
    // The hidden columns are appended after the shown five, in the order of hiddenColumns, with
    // empty captions and width 0.
    for (const char* field : hiddenColumns)
        columns.push_back({QLatin1String(field), QString(), 0, false});
    cxGrid1DBTableView1->setColumns(std::move(columns));
    // Newest first, matching the read order FormShow sets on the query.
    cxGrid1DBTableView1->sortBy(QStringLiteral("DATE_CREATE"), Qt::DescendingOrder);
    connect(cxGrid1DBTableView1, &ui::DataGrid::cellDoubleClicked, this,
            &Tmainform::cxGrid1DBTableView1CellDblClick);
}

void Tmainform::createKeys()
{
    // On the grid Insert, Enter and Delete are the commands of the rows; Ctrl+N is "Nov obrazec"
    // anywhere in the window. A key presses its ribbon button, so that it does what a click does.
    struct Key
    {
        QKeySequence key;
        QToolButton* button;
        bool onGrid;
    };
    const Key keys[] = {
        {QKeySequence(Qt::Key_Insert), dxBarLargeButton6, true},
        {QKeySequence(QKeySequence::New), dxBarLargeButton6, false},
        {QKeySequence(Qt::Key_Return), dxBarLargeButton7, true},
        {QKeySequence(Qt::Key_Enter), dxBarLargeButton7, true},
        {QKeySequence(Qt::Key_Delete), dxBarLargeButton8, true},
    };
    for (const Key& k : keys) {
        // The grid shortcuts are children of the grid with WidgetShortcut, so they fire only while
        // the grid has focus and leave Insert, Enter and Delete to other widgets.
        // QKeySequence::New belongs to the whole window.
        auto* shortcut = new QShortcut(k.key, k.onGrid ? static_cast<QWidget*>(cxGrid1DBTableView1) : this);
        shortcut->setContext(k.onGrid ? Qt::WidgetShortcut : Qt::WindowShortcut);
        // QToolButton::click does nothing on a disabled button and emits clicked otherwise. A key
        // therefore runs the same handler as a click, and only when the button could be clicked.
        connect(shortcut, &QShortcut::activated, k.button, &QToolButton::click);
    }
    dxBarLargeButton6->setToolTip(ui::withKeys(
        dxBarLargeButton6->text(), {QKeySequence(Qt::Key_Insert), QKeySequence(QKeySequence::New)}));
    // The hint names Enter only, though Return triggers the same command.
    dxBarLargeButton7->setToolTip(ui::withKeys(dxBarLargeButton7->text(), {QKeySequence(Qt::Key_Enter)}));
    dxBarLargeButton8->setToolTip(ui::withKeys(dxBarLargeButton8->text(), {QKeySequence(Qt::Key_Delete)}));
}

void Tmainform::setEntryForm(EntryForm form)
{
    // Replaces any earlier callable; an empty one brings back ShowObrazciVpis.
    entryForm() = std::move(form);
}

void Tmainform::openEntryForm()
{
    // When a callable is stored, it runs instead of ShowObrazciVpis.
    if (const EntryForm& standIn = entryForm())
        standIn();
    else
        ShowObrazciVpis();
}

// The entry form over the order being inserted or edited; an order whose form could not be shown
// is not left half-edited.
void Tmainform::openForm(db::Query* orders)
{
    try {
        openEntryForm();
    } catch (...) {
        // cancel is called only while the query is still editing; the exception is then rethrown
        // to the caller.
        if (orders->editing())
            orders->cancel();
        throw;
    }
}

// --- start and close -------------------------------------------------------------------------------

void Tmainform::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // m_started keeps FormShow to the first show, so showing the window again after hiding or
    // minimising does not rerun it.
    if (!m_started) {
        m_started = true;
        FormShow();
    }
}

void Tmainform::closeEvent(QCloseEvent* event)
{
    // FormClose runs before the base handler, and the event is never ignored here, so every close
    // frees the picker lists and closes the orders.
    FormClose();
    QMainWindow::closeEvent(event);
}

void Tmainform::FormShow()
{
    // Runs before the orders are opened. If the update closes the window from inside it,
    // m_closedForUpdate is already set when it returns.
    checkForUpdate();
    if (m_closedForUpdate) {
        // The program ends for the new version to start, also when the window closed before the
        // event loop ran.
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        return;
    }
    setWindowTitle(QStringLiteral("Veltrano - Trivelnik v.") + ExeInfo1->FileVersion());
    try {
        // The newest orders come first, through the index on DATE_CREATE, in the grid's own order:
        // the window shows them at once and the rest are read while it already answers.
        dbform->Obrazci->setReadOrder(QStringLiteral("DATE_CREATE DESC"));
        dbform->Obrazci->setReadInSlices(true);
        cxGrid1DBTableView1->setDataSource(dbform->ObrazciSrc);
        // The grid is bound to the data source before the query opens, so it shows rows as soon as
        // the first ones are read.
        dbform->Obrazci->open();
    } catch (...) {
        // Start ends here and the error is shown; the picker lists exist all the same, so that
        // no picker opened later finds them missing.
        PickValues = new QStringList;
        PickFields = new QStringList;
        throw;
    }
    // On the normal path, the lists are created after the orders open.
    PickValues = new QStringList;
    PickFields = new QStringList;
}

void Tmainform::FormClose()
{
    // delete on null does nothing, so FormClose also works when FormShow never created the lists,
    // as when the update closed the window early. Both pointers are nulled, so a second close does
    // not free them twice.
    delete PickValues;
    PickValues = nullptr;
    delete PickFields;
    PickFields = nullptr;
    // dbform may be gone at close, so the orders are closed only while it exists.
    if (dbform)
        dbform->Obrazci->close();
}

// --- the orders ------------------------------------------------------------------------------------

void Tmainform::cxGrid1DBTableView1CellDblClick()
{
    // An empty grid has no row to edit; the edit handler also checks this itself.
    if (!dbform->Obrazci->isEmpty())
        dxBarLargeButton7Click();
}

void Tmainform::dxBarLargeButton6Click()
{
    db::Query* orders = dbform->Obrazci;
    // append starts a new row. Every step up to the form sits inside the try, so a failing step
    // cancels the row.
    orders->append();
    try {
        // One timestamp fills both dates, so a new order's change date equals its creation date.
        const QDateTime now = Now();
        orders->fieldByName(QStringLiteral("DATE_CREATE")).setAsDateTime(now);
        orders->fieldByName(QStringLiteral("DATE_CHANGE")).setAsDateTime(now);
        for (const char* flag : {"POLOG", "DVIG", "NUJNO", "IZJAVA"})
            orders->fieldByName(QLatin1String(flag)).setAsInteger(0);
        bool number = false;
        // A setting that does not parse as a number, such as a text value, counts as 0. Only 1
        // prefills the recipient from the company settings.
        int prefill = ReadSetting(QStringLiteral("podjetje"), QStringLiteral("vnos_podatkov")).toInt(&number);
        if (!number)
            prefill = 0;
        if (prefill == 1) {
            for (const Prefill& p : companyPrefill)
                orders->fieldByName(QLatin1String(p.column))
                    .setAsString(ReadSetting(QStringLiteral("podjetje"), QLatin1String(p.key)));
        }
    } catch (...) {
        orders->cancel(); // no half-made order is left behind without a form to finish it
        throw;
    }
    // The form finishes or cancels the row, and refresh then rereads the orders. If the form
    // throws, openForm has already cancelled and refresh is skipped.
    openForm(orders);
    orders->refresh();
}

void Tmainform::dxBarLargeButton7Click()
{
    db::Query* orders = dbform->Obrazci;
    if (orders->isEmpty())
        return;
    // edit puts the current row into edit state for the form; nothing is refreshed afterwards.
    orders->edit();
    openForm(orders);
}

void Tmainform::dxBarLargeButton8Click()
{
    db::Query* orders = dbform->Obrazci;
    if (orders->isEmpty())
        return;
    // The order is removed only when SOpozorilo's prompt returns true.
    if (!SOpozorilo->print(true, QStringLiteral("Ali želite izbrisati obrazec?")))
        return;
    orders->remove();
    // commitRetaining commits the delete while keeping the transaction's context, so the open
    // query stays usable; refresh then rereads it.
    dbform->Server->commitRetaining();
    orders->refresh();
}

void Tmainform::dxBarLargeButton12Click()
{
    db::Query* orders = dbform->Obrazci;
    if (orders->isEmpty())
        return;
    if (!SOpozorilo->print(true, QStringLiteral("Ali želite narediti duplikat obrazca?")))
        return;
    db::Query* stored = dbform->ObrazciDuplikat;
    stored->close();
    // The current order's id is read before append, which moves the query to the new row.
    stored->paramByName(QStringLiteral("id"))
        .setAsInteger(orders->fieldByName(QStringLiteral("id")).asInteger());
    stored->open();
    orders->append();
    try {
        for (const auto& field : stored->fields()) {
            // ID is skipped so the copy does not take the original's key. Every other field, the
            // dates included, is copied, and the dates are then overwritten.
            if (field->fieldName() == QLatin1String("ID"))
                continue;
            orders->fieldByName(field->fieldName()).setValue(field->value());
        }
        const QDateTime now = Now();
        orders->fieldByName(QStringLiteral("DATE_CREATE")).setAsDateTime(now);
        orders->fieldByName(QStringLiteral("DATE_CHANGE")).setAsDateTime(now);
        // post stores the copy before the commit. If a field assignment or the post fails, the row
        // is cancelled.
        orders->post();
    } catch (...) {
        orders->cancel(); // a copy that could not be stored leaves nothing half-made behind
        throw;
    }
    dbform->Server->commitRetaining();
    orders->refresh();
}

// --- printing --------------------------------------------------------------------------------------

void Tmainform::dxBarButton2Click()
{
    DirectPrint(QStringLiteral("3na1"), *cxGrid1DBTableView1);
}

void Tmainform::dxBarButton3Click()
{
    DirectPrint(QStringLiteral("1na1"), *cxGrid1DBTableView1);
}

void Tmainform::dxBarButton4Click()
{
    // Runs only when there is at least one order, unlike the two direct prints.
    if (!dbform->Obrazci->isEmpty())
        ShowObrazciTiskDopis(this, *cxGrid1DBTableView1);
}

// --- the imports -----------------------------------------------------------------------------------

void Tmainform::dxBarButton5Click()
{
    // the import may delete every order and adds its own: the orders are read whole first
    dbform->Obrazci->fetchAll();
    // The guard runs when the import returns or throws, so the orders are reread either way. The
    // viewport repaint shows the reread rows at once.
    const auto reopen = qScopeGuard([this] {
        dbform->Obrazci->close();
        dbform->Obrazci->open();
        cxGrid1DBTableView1->viewport()->update();
    });
    ShowUvozPodatkov(this);
}

// The grid shows what an import left in the orders table, whether it ended well or not.
void Tmainform::dxBarButton6Click()
{
    dbform->Obrazci->fetchAll(); // as for the CSV import
    // The same reread as for the CSV import, without the viewport repaint.
    const auto reopen = qScopeGuard([] {
        dbform->Obrazci->close();
        dbform->Obrazci->open();
    });
    ShowOUvozi(this);
}

// --- the registers ---------------------------------------------------------------------------------

void Tmainform::dxBarLargeButton1Click()
{
    // Each register opens as a new modeless list owned by this window.
    showList(SPartnerji, this);
}

void Tmainform::dxBarLargeButton2Click()
{
    showList(SDrzave, this);
}

void Tmainform::dxBarLargeButton3Click()
{
    showList(SPoste, this);
}

void Tmainform::dxBarLargeButton4Click()
{
    showList(SNameni, this);
}

void Tmainform::dxBarLargeButton5Click()
{
    ShowSDopisi(this);
}

// --- the settings ----------------------------------------------------------------------------------

void Tmainform::dxBarLargeButton10Click()
{
    // Each click creates a new dialog and shows it modally; exec returns only once the dialog
    // closes.
    ONastavitve = new TONastavitve(this);
    ONastavitve->exec(); // the form releases itself when it closes
}

// --- the web update --------------------------------------------------------------------------------

void Tmainform::createWebUpdate()
{
    WebUpdate1 = new TWebUpdate(this);
    WebUpdate1->setObjectName(QStringLiteral("WebUpdate1"));
    using namespace std::placeholders;
    // Each bind's placeholder count matches its callback's parameters: four for file progress,
    // three for the changes text, two for the restart question, and one each for success and
    // close.
    WebUpdate1->OnFileProgress = std::bind(&Tmainform::WebUpdate1FileProgress, this, _1, _2, _3, _4);
    WebUpdate1->OnDownloadedWhatsNew = std::bind(&Tmainform::WebUpdate1DownloadedWhatsNew, this, _1, _2, _3);
    WebUpdate1->OnSuccess = std::bind(&Tmainform::WebUpdate1Success, this, _1);
    WebUpdate1->OnAppRestart = std::bind(&Tmainform::WebUpdate1AppRestart, this, _1, _2);
    WebUpdate1->OnAppDoClose = std::bind(&Tmainform::WebUpdate1AppDoClose, this, _1);
}

// The first of the start-up work: the prompt is created, shown only when a newer version is offered,
// and released.
void Tmainform::checkForUpdate()
{
    // The folder and running version are set before the version query below.
    WebUpdate1->ProgramFolder = Tdbform::programFolder();
    WebUpdate1->RunningVersion = ExeInfo1->FileVersion();
    OUpdate = new TOUpdate(WebUpdate1, this);
    // The QPointer becomes null if the dialog is deleted while it runs, so release neither closes
    // nor deletes it a second time.
    QPointer<TOUpdate> prompt = OUpdate;
    auto release = [&prompt] {
        if (prompt)
            prompt->close();
        delete prompt;
    };
    try {
        // The prompt runs modally only when a newer version is reported; otherwise it is created
        // and released unseen.
        if (WebUpdate1->NewVersionAvailable(false)) {
            OUpdate->Label1->setText(
                QStringLiteral("Nova verzija programa je na voljo !\r\n\r\nAli posodobim program ?"));
            OUpdate->exec();
        }
    } catch (...) {
        // The prompt is released on both paths; the exception then goes on to FormShow's caller.
        release();
        throw;
    }
    release();
}

void Tmainform::WebUpdate1FileProgress(QObject*, const QString&, qint64 Pos, qint64 Size)
{
    // Progress goes to the prompt only while it exists.
    if (OUpdate)
        OUpdate->showProgress(Pos, Size);
}

void Tmainform::WebUpdate1DownloadedWhatsNew(QObject*, const QStringList& Text, int&)
{
    SaveChangesLog(Text);
}

void Tmainform::WebUpdate1Success(QObject*)
{
    // The changes dialog shows only when a changes log file exists after the update.
    if (!QFileInfo::exists(ChangesLogPath()))
        return;
    OUpdate_novosti = new TOUpdate_novosti(this);
    OUpdate_novosti->exec(); // released when it closes
}

void Tmainform::WebUpdate1AppRestart(QObject*, bool& Allow)
{
    QMessageBox question(QMessageBox::Question, QStringLiteral("Trivelnik"),
                         QStringLiteral("Za dokončanje posodobitve je treba zapreti program, ali ga takoj ?"),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.setObjectName(QStringLiteral("WebUpdate1AppRestart"));
    // Allow is true only for Yes; any other answer sets it false.
    Allow = question.exec() == QMessageBox::Yes;
}

void Tmainform::WebUpdate1AppDoClose(QObject*)
{
    // The flag is set before close, so that FormShow, still inside checkForUpdate, sees it and
    // queues the quit.
    m_closedForUpdate = true;
    // The prompt closes first, so its exec returns.
    if (OUpdate)
        OUpdate->close();
    // close runs closeEvent and FormClose; at that point the picker lists are still null.
    close();
}
