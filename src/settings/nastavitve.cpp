/*
 * Builds and runs the settings dialog. A group bar with two toggle buttons switches a stacked
 * widget between the company page and the printing page; both pages are built in code before
 * FormCreate fills them from the settings sections "podjetje" and "tiskanje". Each of the three
 * print rows is reached through printRow, which pairs the row's printer and bin combos and its
 * offset spins with the layout name that ends its setting keys. Changing a row's printer refills
 * its bin list through printerChanged, which records in m_binsListed whether the list could be
 * filled. m_printersListed does the same for the printer lists, and "Potrdi" checks both before
 * writing printers and bins.
 */
#include "nastavitve.h"

#include "common/picklists.h"
#include "common/printerbins.h"
#include "common/settings.h"
#include "forms/FormSupport.h"
#include "platform/print/Printers.h"
#include "platform/ui/Application.h"
#include "platform/ui/Editors.h"
#include "platform/ui/SpinEdit.h"
#include "registers/drzave.h"
#include "registers/poste.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

// The constructor hands this pointer, together with the dialog, to m_variable.bind, and the
// destructor calls m_variable.reset().
TONastavitve* ONastavitve = nullptr;

namespace {

// Fixed pixel geometry of the dialog; the constructor derives the button row from it, e.g.
// buttonsTop = 498 - 8 - 25 = 465.
constexpr int clientWidth = 647;
constexpr int clientHeight = 498;
constexpr int groupBarWidth = 133;
constexpr int notebookWidth = 505;
constexpr int notebookHeight = 453;
constexpr int buttonWidth = 75;
constexpr int buttonHeight = 25;
constexpr int margin = 8;

// Setting section names; every key read or written below belongs to one of these two sections.
const QString company = QStringLiteral("podjetje");
const QString printing = QStringLiteral("tiskanje");

// A setting read as a whole decimal number; the fallback when it is missing or not one.
int readNumber(const QString& section, const QString& key, int fallback)
{
    bool ok = false;
    // toInt fails on an empty value and on anything that is not a whole integer, e.g. "5mm", so
    // both give the fallback; "-1" reads as -1.
    const int value = ReadSetting(section, key).toInt(&ok);
    return ok ? value : fallback;
}

// The buddy ties the label to its editor; the group caption passes nullptr because it labels no
// editor.
QLabel* boldLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setBuddy(buddy);
    return label;
}

// A sunken horizontal line, used as a separator under headings.
QFrame* rule(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A page's title (bold, large) and the line that says what the page holds.
void addPageTitle(QVBoxLayout* column, QWidget* page, const QString& title, const QString& line)
{
    auto* caption = new QLabel(title, page);
    caption->setObjectName(QStringLiteral("title"));
    QFont font = caption->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.6);
    caption->setFont(font);
    auto* description = new QLabel(line, page);
    description->setWordWrap(true);
    column->addWidget(caption);
    column->addWidget(description);
    column->addSpacing(8);
}

// Sets the Qt object name and hands the same pointer back, so a widget can be created, named and
// stored in one expression.
template <class Editor>
Editor* named(Editor* editor, const char* name)
{
    editor->setObjectName(QLatin1String(name));
    return editor;
}

// Opens a register's list as a picker for the columns asked for (Tag 1, modal); whether a row was
// picked, its values then being in PickValues in the order asked for.
// A picked value into an editor, cut to its length limit as typing would cut it.
void showPicked(ui::LineEdit* editor, QString value)
{
    // Only a positive maxLength cuts the value: with a limit of 33, a 40-character place name
    // keeps its first 33 characters.
    if (editor->maxLength() > 0 && value.size() > editor->maxLength())
        value.truncate(editor->maxLength());
    editor->setText(value);
}

} // namespace

TONastavitve::TONastavitve(QWidget* parent) : QDialog(parent, ui::fixedDialogFlags())
{
    setObjectName(QStringLiteral("ONastavitve"));
    setWindowTitle(QStringLiteral("Trivelnik - NASTAVITVE"));
    // The dialog is deleted when it closes, so no pointer to it may be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(clientWidth, clientHeight);
    setSizeGripEnabled(false);
    m_variable.bind(ONastavitve, this);

    // The button row sits one margin above the bottom edge, at 498 - 8 - 25 = 465; the group bar
    // ends 10 pixels higher, at 455, which leaves room for Bevel1.
    const int buttonsTop = clientHeight - margin - buttonHeight;
    const int contentHeight = buttonsTop - 10; // above the rule and the buttons

    // The group bar with its one group and two items.
    RzGroupBar1 = named(new QFrame(this), "RzGroupBar1");
    RzGroupBar1->setFrameShape(QFrame::StyledPanel);
    RzGroupBar1->setGeometry(0, 0, groupBarWidth, contentHeight);
    auto* bar = new QVBoxLayout(RzGroupBar1);
    bar->setContentsMargins(4, 4, 4, 4);
    RzGroup1 = named(new QFrame(RzGroupBar1), "RzGroup1");
    auto* group = new QVBoxLayout(RzGroup1);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(2);
    auto* groupCaption = boldLabel(QStringLiteral("Področja"), nullptr, RzGroup1);
    groupCaption->setObjectName(QStringLiteral("RzGroup1Caption"));
    group->addWidget(groupCaption);
    group->addWidget(rule(RzGroup1));
    RzGroup1Items0 = named(new QToolButton(RzGroup1), "RzGroup1Items0");
    RzGroup1Items0->setText(QStringLiteral("Podjetje"));
    RzGroup1Items1 = named(new QToolButton(RzGroup1), "RzGroup1Items1");
    RzGroup1Items1->setText(QStringLiteral("Tiskanje"));
    for (QToolButton* item : {RzGroup1Items0, RzGroup1Items1}) {
        item->setCheckable(true);
        item->setAutoExclusive(true);
        item->setAutoRaise(true);
        item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group->addWidget(item);
    }
    bar->addWidget(RzGroup1);
    bar->addStretch(1);

    Notebook1 = named(new QStackedWidget(this), "Notebook1");
    // Right-aligned with a 4-pixel gap: x = 647 - 505 - 4 = 138, just right of the 133-pixel group
    // bar.
    Notebook1->setGeometry(clientWidth - notebookWidth - 4, 2, notebookWidth, notebookHeight);
    // The page order is what the two item click handlers rely on: index 0 is the company page,
    // index 1 the printing page. These calls also create the editors and combos that the connects
    // below use.
    Notebook1->addWidget(createCompanyPage());
    Notebook1->addWidget(createPrintingPage());

    Bevel1 = named(new QFrame(this), "Bevel1");
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(margin / 2, buttonsTop - 6, clientWidth - margin, 2);
    cxButton2 = named(new QPushButton(QStringLiteral("Potrdi"), this), "cxButton2");
    cxButton1 = named(new QPushButton(QStringLiteral("Prekliči"), this), "cxButton1");
    // The cancel button sits at x = 647 - 8 - 75 = 564, and "Potrdi" sits 4 pixels to its left, at
    // 485.
    cxButton1->setGeometry(clientWidth - margin - buttonWidth, buttonsTop, buttonWidth, buttonHeight);
    cxButton2->setGeometry(cxButton1->x() - 4 - buttonWidth, buttonsTop, buttonWidth, buttonHeight);
    for (QPushButton* b : {cxButton2, cxButton1}) {
        b->setAutoDefault(false); // neither is the form's default button
        b->setDefault(false);
    }

    // These connects must come after both pages exist, because createCompanyPage and
    // createPrintingPage create the editors and combos they name.
    connect(RzGroup1Items0, &QToolButton::clicked, this, &TONastavitve::RzGroup1Items0Click);
    connect(RzGroup1Items1, &QToolButton::clicked, this, &TONastavitve::RzGroup1Items1Click);
    connect(cxButtonEdit1, &ui::ButtonEdit::buttonClicked, this,
            &TONastavitve::cxButtonEdit1PropertiesButtonClick);
    connect(cxButtonEdit2, &ui::ButtonEdit::buttonClicked, this,
            &TONastavitve::cxButtonEdit2PropertiesButtonClick);
    connect(cxButtonEdit3, &ui::ButtonEdit::buttonClicked, this,
            &TONastavitve::cxButtonEdit3PropertiesButtonClick);
    connect(cxComboBox1, &QComboBox::currentIndexChanged, this, &TONastavitve::cxComboBox1PropertiesChange);
    connect(cxComboBox3, &QComboBox::currentIndexChanged, this, &TONastavitve::cxComboBox3PropertiesChange);
    connect(cxComboBox5, &QComboBox::currentIndexChanged, this, &TONastavitve::cxComboBox5PropertiesChange);
    connect(cxButton2, &QPushButton::clicked, this, &TONastavitve::cxButton2Click);
    connect(cxButton1, &QPushButton::clicked, this, &TONastavitve::cxButton1Click);
    ui::bindConfirmKeys(this, cxButton2, cxButton1);

    // FormCreate runs after the connects; it blocks the printer combos' signals while it fills
    // them and calls printerChanged itself.
    FormCreate();
}

TONastavitve::~TONastavitve()
{
    m_variable.reset();
}

// --- the pages -------------------------------------------------------------------------------------

QWidget* TONastavitve::createCompanyPage()
{
    // The page is created without a parent; QStackedWidget::addWidget in the constructor reparents
    // it.
    auto* page = named(new QWidget, "Podjetje");
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(8, 8, 8, 8);
    addPageTitle(column, page, QStringLiteral("Podjetje"),
                 QStringLiteral("Vnos osnovnih podatkov o podjetju, Vam omogoča hitrejši vnos obrazcev z "
                                "predizpolnjenimi polji."));

    PodjetjePanel = named(new QFrame(page), "PodjetjePanel");
    PodjetjePanel->setFrameShape(QFrame::StyledPanel);
    column->addWidget(PodjetjePanel);
    // The stretch keeps the panel at its natural height at the top of the page.
    column->addStretch(1);

    cxTextEdit1 = named(new ui::LineEdit(PodjetjePanel), "cxTextEdit1");
    cxTextEdit1->setMaxLength(33);
    cxTextEdit2 = named(new ui::LineEdit(PodjetjePanel), "cxTextEdit2");
    cxTextEdit2->setMaxLength(33);
    cxButtonEdit3 = named(new ui::ButtonEdit(PodjetjePanel), "cxButtonEdit3");
    cxButtonEdit1 = named(new ui::ButtonEdit(PodjetjePanel), "cxButtonEdit1");
    cxButtonEdit2 = named(new ui::ButtonEdit(PodjetjePanel), "cxButtonEdit2");
    cxButtonEdit2->setMaxLength(33);
    cxMaskEdit1 = named(new ui::DBMaskEdit(PodjetjePanel), "cxMaskEdit1");
    cxMaskEdit1->setUpperCase(true);
    cxMaskEdit1->setEditMask(QStringLiteral("LL00\\ 0000\\ 0000\\ 0000\\ 000"));
    cxTextEdit5 = named(new ui::LineEdit(PodjetjePanel), "cxTextEdit5");
    cxTextEdit5->setMaxLength(8);
    cxTextEdit5->setUpperCase(true); // a BIC is written in capitals, as the order form writes it
    cxImageComboBox1 = named(new QComboBox(PodjetjePanel), "cxImageComboBox1");
    cxImageComboBox1->addItem(QStringLiteral("Ne"), 0);
    cxImageComboBox1->addItem(QStringLiteral("Da"), 1);

    // Each editor under its label: Naziv; Naslov; Država, Poštna št., Kraj; IBAN, BIC; automatic entry.
    auto* grid = new QGridLayout(PodjetjePanel);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setVerticalSpacing(2);
    grid->setHorizontalSpacing(8);
    struct Item
    {
        const char* label;
        QWidget* editor;
        int column;
        int span;
    };
    // Each inner vector is one visual row; column and span place an item on the three-column grid.
    const std::vector<std::vector<Item>> rows = {
        {{"Naziv:", cxTextEdit1, 0, 3}},
        {{"Naslov:", cxTextEdit2, 0, 3}},
        {{"Država:", cxButtonEdit3, 0, 1},
         {"Poštna št.", cxButtonEdit1, 1, 1},
         {"Kraj:", cxButtonEdit2, 2, 1}},
        {{"IBAN:", cxMaskEdit1, 0, 2}, {"BIC banke prejemnika:", cxTextEdit5, 2, 1}},
        {{"Avtomatski vnos podatkov na obrazec:", cxImageComboBox1, 0, 2}},
    };
    int line = 0;
    for (const std::vector<Item>& row : rows) {
        if (line > 0)
            grid->addItem(new QSpacerItem(0, 6), line++, 0);
        for (const Item& item : row) {
            grid->addWidget(boldLabel(QString::fromUtf8(item.label), item.editor, PodjetjePanel), line,
                            item.column, 1, item.span);
            grid->addWidget(item.editor, line + 1, item.column, 1, item.span);
        }
        line += 2;
    }
    // The stretch ratio 3:2:3 makes the middle column, which holds the post code, the narrowest.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 3);
    return page;
}

QWidget* TONastavitve::createPrintingPage()
{
    auto* page = named(new QWidget, "Tiskanje");
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(8, 8, 8, 8);
    addPageTitle(column, page, QStringLiteral("Tiskanje"),
                 QStringLiteral("Podrobne nastavitve za tiskalnik in tiskanje."));
    // The numbers 1, 3 and 5 name each section's editors, pairing printer n with bin n + 1; the
    // references assign the members that printRow returns.
    createPrintSection(page, QStringLiteral("3 Obrazci na A4 listu"), 1, cxComboBox1, cxComboBox2,
                       cxSpinEdit1, cxSpinEdit2);
    createPrintSection(page, QStringLiteral("1 Obrazec na A4 listu"), 3, cxComboBox3, cxComboBox4,
                       cxSpinEdit3, cxSpinEdit4);
    createPrintSection(page, QStringLiteral("1 Obrazec z dopisom na A4 listu"), 5, cxComboBox5, cxComboBox6,
                       cxSpinEdit5, cxSpinEdit6);
    column->addStretch(1);
    return page;
}

// A layout's heading, a rule, and under the column labels its printer, its paper bin and its two
// offsets in millimetres. The editors are named from their number: printer and top offset n, paper
// bin and left offset n + 1.
void TONastavitve::createPrintSection(QWidget* page, const QString& heading, int n, QComboBox*& printer,
                                      QComboBox*& bin, ui::SpinEdit*& top, ui::SpinEdit*& left)
{
    // The page's layout is the QVBoxLayout made by createPrintingPage; each section is appended to
    // it, so sections appear in call order.
    auto* column = static_cast<QVBoxLayout*>(page->layout());
    auto* title = new QLabel(heading, page);
    QFont font = title->font();
    font.setBold(true);
    font.setItalic(true);
    title->setFont(font);
    column->addSpacing(6);
    column->addWidget(title);
    column->addWidget(rule(page));

    // Assigning through the reference parameters sets the caller's member pointers.
    printer = new QComboBox(page); // fixed lists: only their items can be chosen
    bin = new QComboBox(page);
    top = new ui::SpinEdit(page);
    left = new ui::SpinEdit(page);
    printer->setObjectName(QStringLiteral("cxComboBox%1").arg(n));
    bin->setObjectName(QStringLiteral("cxComboBox%1").arg(n + 1));
    top->setObjectName(QStringLiteral("cxSpinEdit%1").arg(n));
    left->setObjectName(QStringLiteral("cxSpinEdit%1").arg(n + 1));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    grid->addWidget(boldLabel(QStringLiteral("Privzeti tiskalnik"), printer, page), 0, 0);
    grid->addWidget(boldLabel(QStringLiteral("Predal za obrazce"), bin, page), 0, 1);
    // Each offset label spans two columns, over its spin box and the "mm" unit beside it.
    grid->addWidget(boldLabel(QStringLiteral("Zamik zgoraj"), top, page), 0, 2, 1, 2);
    grid->addWidget(boldLabel(QStringLiteral("Zamik levo"), left, page), 0, 4, 1, 2);
    grid->addWidget(printer, 1, 0);
    grid->addWidget(bin, 1, 1);
    grid->addWidget(top, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("mm"), page), 1, 3);
    grid->addWidget(left, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("mm"), page), 1, 5);
    // the same widths in every section, so that the three rows stand in columns
    printer->setFixedWidth(150);
    bin->setFixedWidth(130);
    for (ui::SpinEdit* offset : {top, left})
        offset->setFixedWidth(64);
    // Column 6 takes the spare width, so the fixed-width editors stay packed at the left.
    grid->setColumnStretch(6, 1);
    column->addLayout(grid);
}

TONastavitve::PrintRow TONastavitve::printRow(int index) const
{
    // Indexes 0 and 1 select the first two rows, and any other index gives the "1nadopis" row. The
    // layout name is the suffix of the row's setting keys, e.g. "tiskalnik_3na1".
    switch (index) {
    case 0:
        return {"3na1", cxComboBox1, cxComboBox2, cxSpinEdit1, cxSpinEdit2};
    case 1:
        return {"1na1", cxComboBox3, cxComboBox4, cxSpinEdit3, cxSpinEdit4};
    default:
        return {"1nadopis", cxComboBox5, cxComboBox6, cxSpinEdit5, cxSpinEdit6};
    }
}

// --- loading and showing ---------------------------------------------------------------------------

void TONastavitve::FormCreate()
{
    cxTextEdit1->setText(ReadSetting(company, QStringLiteral("naziv")));
    cxTextEdit2->setText(ReadSetting(company, QStringLiteral("naslov")));
    cxButtonEdit3->setText(ReadSetting(company, QStringLiteral("drzava")));
    cxButtonEdit1->setText(ReadSetting(company, QStringLiteral("postna")));
    cxButtonEdit2->setText(ReadSetting(company, QStringLiteral("kraj")));
    cxMaskEdit1->setText(ReadSetting(company, QStringLiteral("iban")));
    cxTextEdit5->setText(ReadSetting(company, QStringLiteral("bic")));
    // This value is kept for cxButton2Click. If the stored number matches no item, findData
    // returns -1 and no item shows; a stored 7 is then written back as 7.
    m_vnosPodatkov = readNumber(company, QStringLiteral("vnos_podatkov"), 0);
    cxImageComboBox1->setCurrentIndex(cxImageComboBox1->findData(m_vnosPodatkov));

    QStringList printers;
    // m_printersListed becomes true only when listing succeeds; a thrown PrintError leaves it
    // false.
    try {
        printers = print::installedPrinters();
        m_printersListed = true;
    } catch (const print::PrintError& e) {
        // The company data can still be kept; the printer lists stay empty, and the stored printers
        // and bins are kept as they are. The user reads our sentence, not the print system's words.
        ui::showError(e.message());
    }
    for (int i = 0; i < 3; ++i) {
        const PrintRow row = printRow(i);
        // Blocking keeps currentIndexChanged from calling printerChanged while the lists are
        // filled, and index -1 leaves each row without a printer until its stored one is looked
        // up.
        const QSignalBlocker quiet(row.printer);
        row.printer->addItems(printers);
        row.printer->setCurrentIndex(-1);
    }

    for (int i = 0; i < 3; ++i) {
        const PrintRow row = printRow(i);
        const QString layout = QLatin1String(row.layout);
        {
            // A printer no longer installed is not in the list: the row then has none.
            const QSignalBlocker quiet(row.printer);
            // The match is exact and case-sensitive; no match gives -1, and the row then shows no
            // printer.
            row.printer->setCurrentIndex(
                row.printer->findText(ReadSetting(printing, QStringLiteral("tiskalnik_") + layout),
                                      Qt::MatchExactly | Qt::MatchCaseSensitive));
        }
        // printerChanged is called directly because the signal was blocked. It must run before the
        // bin index is set, since it clears and refills the bin list.
        printerChanged(i);
        // The bin is stored as a position in the list. A value outside the refilled list, such as
        // -1, or 4 in a list of 3 bins, leaves no bin chosen.
        const int bin = readNumber(printing, QStringLiteral("predal_") + layout, 0);
        row.bin->setCurrentIndex(bin >= 0 && bin < row.bin->count() ? bin : -1);
        // Both offsets default to 5 when the setting is unset or is not a whole number.
        row.top->setValue(readNumber(printing, QStringLiteral("zamik_zgoraj_") + layout, 5));
        row.left->setValue(readNumber(printing, QStringLiteral("zamik_levo_") + layout, 5));
    }
}

void TONastavitve::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormShow runs only when ui::centreOnFirstShow returns true; m_shown is handed to it for that
    // decision.
    if (ui::centreOnFirstShow(this, m_shown))
        FormShow();
}

void TONastavitve::FormShow()
{
    // Called directly, so each run of FormShow selects the company page and checks its button.
    RzGroup1Items0Click();
    cxTextEdit1->setFocus(Qt::OtherFocusReason);
}

void TONastavitve::RzGroup1Items0Click()
{
    // setChecked is needed when this runs from code; auto-exclusivity then unchecks the other
    // item.
    RzGroup1Items0->setChecked(true);
    Notebook1->setCurrentIndex(0);
}

void TONastavitve::RzGroup1Items1Click()
{
    RzGroup1Items1->setChecked(true);
    Notebook1->setCurrentIndex(1);
}

// --- the printers and their bins -------------------------------------------------------------------

void TONastavitve::cxComboBox1PropertiesChange()
{
    // Row 0 is the "3na1" row; the other two wrappers map to rows 1 and 2 in the same way.
    printerChanged(0);
}

void TONastavitve::cxComboBox3PropertiesChange()
{
    printerChanged(1);
}

void TONastavitve::cxComboBox5PropertiesChange()
{
    printerChanged(2);
}

// The row's bin list holds the bins of its printer, and no bin is chosen. When the bins could not be
// asked for, the list stays empty and the row's stored bin is kept.
void TONastavitve::printerChanged(int index)
{
    const PrintRow row = printRow(index);
    row.bin->clear();
    // The flag is reset first, so a failure return below leaves the row marked unlisted and its
    // stored bin untouched on save.
    m_binsListed[index] = false;
    const QString printer = row.printer->currentText();
    if (printer.isEmpty()) {
        m_binsListed[index] = true; // no printer, no bins: nothing was left unknown
        return;
    }
    PrinterBinList bins;
    try {
        QString failure;
        // ListPrinterBins can fail by returning false with a message or by throwing PrintError;
        // either way this returns with m_binsListed still false and the bin list empty.
        if (!ListPrinterBins(bins, printer, &failure)) {
            ui::showError(failure + QStringLiteral(" Shranjeni predal ostane, kot je."));
            return;
        }
    } catch (const print::PrintError& e) {
        ui::showException(e);
        return;
    }
    // Each item shows the bin's name and carries its keyword as data, but the value saved is the
    // item's index.
    m_binsListed[index] = true;
    for (const print::PaperBin& bin : bins)
        row.bin->addItem(bin.name, bin.keyword);
    // No bin is chosen after a printer change, so on save the row stores -1 unless the user picks
    // a bin.
    row.bin->setCurrentIndex(-1);
}

// --- the pickers -----------------------------------------------------------------------------------

void TONastavitve::cxButtonEdit1PropertiesButtonClick()
{
    // Both the post-code editor and the place editor open the same post-office picker, which fills
    // both editors.
    pickPostOffice();
}

void TONastavitve::cxButtonEdit2PropertiesButtonClick()
{
    pickPostOffice();
}

void TONastavitve::pickPostOffice()
{
    // Nothing changes when no row was picked; otherwise PickValues holds POSTNA and then KRAJ.
    if (!ui::pickFromRegister(SPoste, this, {QStringLiteral("POSTNA"), QStringLiteral("KRAJ")}))
        return;
    showPicked(cxButtonEdit1, PickValues->value(0));
    showPicked(cxButtonEdit2, PickValues->value(1));
}

void TONastavitve::cxButtonEdit3PropertiesButtonClick()
{
    // Only the country name is taken from the picked row.
    if (ui::pickFromRegister(SDrzave, this, {QStringLiteral("NAZIV")}))
        showPicked(cxButtonEdit3, PickValues->value(0));
}

// --- the buttons -----------------------------------------------------------------------------------

void TONastavitve::cxButton2Click()
{
    // Uses the chosen item's number, or the value read at creation when no item is chosen.
    const int vnos =
        cxImageComboBox1->currentIndex() >= 0 ? cxImageComboBox1->currentData().toInt() : m_vnosPodatkov;
    WriteSetting(company, QStringLiteral("naziv"), cxTextEdit1->valueText());
    WriteSetting(company, QStringLiteral("naslov"), cxTextEdit2->valueText());
    WriteSetting(company, QStringLiteral("drzava"), cxButtonEdit3->valueText());
    WriteSetting(company, QStringLiteral("postna"), cxButtonEdit1->valueText());
    WriteSetting(company, QStringLiteral("kraj"), cxButtonEdit2->valueText());
    WriteSetting(company, QStringLiteral("iban"), cxMaskEdit1->valueText());
    WriteSetting(company, QStringLiteral("bic"), cxTextEdit5->valueText());
    WriteSetting(company, QStringLiteral("vnos_podatkov"), QString::number(vnos));
    // The offsets are written for every row, while the printer and bin are written only under the
    // conditions below.
    for (int i = 0; i < 3; ++i) {
        const PrintRow row = printRow(i);
        const QString layout = QLatin1String(row.layout);
        // Without the printers, or without the row's bins, there was nothing to choose from: what is
        // stored stays.
        if (m_printersListed)
            WriteSetting(printing, QStringLiteral("tiskalnik_") + layout, row.printer->currentText());
        // A row with no printer counts as listed, so its bin is written as -1, the current index
        // of its empty list.
        if (m_printersListed && m_binsListed[i])
            WriteSetting(printing, QStringLiteral("predal_") + layout,
                         QString::number(row.bin->currentIndex()));
        WriteSetting(printing, QStringLiteral("zamik_zgoraj_") + layout, row.top->valueText());
        WriteSetting(printing, QStringLiteral("zamik_levo_") + layout, row.left->valueText());
    }
    leave(Accepted);
}

void TONastavitve::cxButton1Click()
{
    leave(Rejected);
}

void TONastavitve::leave(int result)
{
    // m_leaving is set before done(); reject() passes it to ui::rejectThroughCancel.
    m_leaving = true;
    done(result);
}

void TONastavitve::reject()
{
    // Escape and a close button the window manager still shows work as "Prekliči".
    ui::rejectThroughCancel(this, m_leaving, cxButton1);
}
