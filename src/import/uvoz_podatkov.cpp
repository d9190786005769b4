/*
 * Builds and runs the CSV import dialog. The left side reads a file into the in-memory table that
 * the preview grid shows. The right side holds mapping edits and tri-state flag boxes whose texts
 * may carry "[Stolpec-N]" placeholders, which a click on a preview column title adds. Mapping and
 * templates find the edits by the object names listed in ImportTemplateTextKeys and
 * ImportTemplateFlagKeys. An import hands a snapshot of the form's choices, and the form itself,
 * to RunCsvImport, and the form shows that run through Started, Finding, Progress and
 * ProcessEvents. The flags m_running, m_stop and m_leaving decide whether "Prekliči", Escape or a
 * close stops a run, rolls back and leaves, or is ignored.
 */
#include "import/uvoz_podatkov.h"

#include "app/dbfrm.h"
#include "common/iban.h"
#include "common/settings.h"
#include "import/CSV.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/Editors.h"
#include "platform/ui/VerticalLabel.h"
#include "registers/drzave.h"
#include "registers/kode_namena.h"
#include "registers/nameni.h"
#include "registers/partnerji.h"
#include "registers/poste.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <thread>
#include <vector>

// Points to the form that ShowUvozPodatkov opened.
TDUvoz_podatkov* DUvoz_podatkov = nullptr;

// Starts partially checked, the unset state, which a template writes as unticked.
TImportFlagBox::TImportFlagBox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    setTristate(true);
    setCheckState(Qt::PartiallyChecked);
}

void TImportFlagBox::nextCheckState()
{
    // A click moves only between ticked and unticked: an unset box becomes ticked on its first
    // click, and the user can never make it unset again.
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

namespace {

const QColor payerColour(255, 186, 166);
const QColor recipientColour(254, 244, 211);
const QColor captionColour(255, 89, 89);
// Marks the edits needed for a QR code and also fills the legend square Shape1, so both show the
// same colour.
const QColor qrColour(255, 255, 0);

constexpr int formWidth = 1097;
constexpr int formHeight = 581;
constexpr int mappingLeft = 552;
// mappingWidth = 1097 - 552 - 8 = 537 and editWidth = 537 - 150 - 10 = 377, so a full-width edit
// ends at x 527 inside its panel.
constexpr int mappingWidth = formWidth - mappingLeft - 8;
constexpr int rowTop = 10;
constexpr int rowStep = 28;
constexpr int rowHeight = 21;
constexpr int labelLeft = 26;
constexpr int labelWidth = 118;
constexpr int editLeft = 150;
constexpr int editWidth = mappingWidth - editLeft - 10;
constexpr int previewColumnWidth = 100;

int rowY(int row)
{
    // Row 0 sits at y 10 and each row 28 pixels lower, e.g. row 7 at 206; rows are 21 pixels tall,
    // which leaves 7 pixels between them.
    return rowTop + row * rowStep;
}

QFont boldFont(QFont font)
{
    font.setBold(true);
    return font;
}

QLabel* label(QWidget* parent, const QString& text, int x, int y, int width, bool bold = true,
              Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter)
{
    auto* l = new QLabel(text, parent);
    if (bold)
        l->setFont(boldFont(l->font()));
    l->setAlignment(align);
    l->setGeometry(x, y, width, rowHeight);
    return l;
}

template <class Edit>
Edit* mappingEdit(QWidget* panel, const char* name, int row, int left = editLeft, int width = editWidth)
{
    // The object name is what mapping(), setMapping() and the constructor look up through
    // ImportTemplateTextKeys, so it has to equal the edit's key.
    auto* e = new Edit(panel);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(left, rowY(row), width, rowHeight);
    return e;
}

TImportFlagBox* flagBox(QWidget* panel, const char* name, const QString& text, int row, int left,
                        int width = 70)
{
    auto* box = new TImportFlagBox(text, panel);
    // The name is looked up through ImportTemplateFlagKeys, and the width grows to the caption's
    // size hint when the given width is too small.
    box->setObjectName(QLatin1String(name));
    box->setFont(boldFont(box->font()));
    // the caption whole in the font on hand
    box->setGeometry(left, rowY(row), std::max(width, box->sizeHint().width()), rowHeight);
    return box;
}

QFrame* panel(QWidget* form, const char* name, const QString& title, const QColor& colour, int top,
              int height)
{
    auto* p = new QFrame(form);
    p->setObjectName(QLatin1String(name));
    p->setGeometry(mappingLeft, top, mappingWidth, height);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, colour);
    p->setPalette(pal);
    p->setAutoFillBackground(true);
    auto* c = new ui::VerticalLabel(title, p);
    c->setFont(boldFont(c->font()));
    QPalette cpal = c->palette();
    cpal.setColor(QPalette::WindowText, captionColour);
    c->setPalette(cpal);
    // The vertical caption fills x 2 to 22 of the panel, which is why labels start at labelLeft
    // 26.
    c->setGeometry(2, 0, 20, height);
    return p;
}

void markForQr(QWidget* editor)
{
    QPalette pal = editor->palette();
    pal.setColor(QPalette::Base, qrColour);
    editor->setPalette(pal);
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, int x, int y, int width,
                    int height = 25)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(x, y, width, height);
    // With auto-default off, no push button becomes the dialog's default when it takes focus, so
    // Enter in an edit presses none of them.
    b->setAutoDefault(false);
    return b;
}

// A plain message box with a single OK button.
void message(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, QStringLiteral("Trivelnik"), text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("UvozSporocilo"));
    box.exec();
}

// The form's push and edit buttons but one, disabled while an import runs and enabled again after
// it.
class ButtonsDisabled
{
public:
    ButtonsDisabled(QWidget* form, QAbstractButton* keep)
    {
        // Only push and tool buttons enabled at this moment are taken and remembered, so a button
        // that was already off stays off afterwards; check boxes and flag boxes stay usable.
        for (QAbstractButton* b : form->findChildren<QAbstractButton*>())
            if ((qobject_cast<QPushButton*>(b) || qobject_cast<QToolButton*>(b)) && b != keep &&
                b->isEnabled()) {
                b->setEnabled(false);
                m_buttons.push_back(b);
            }
    }
    ~ButtonsDisabled()
    {
        // QPointer skips any button that was destroyed while the run let events through.
        for (const QPointer<QAbstractButton>& b : m_buttons)
            if (b)
                b->setEnabled(true);
    }
    ButtonsDisabled(const ButtonsDisabled&) = delete;
    ButtonsDisabled& operator=(const ButtonsDisabled&) = delete;

private:
    std::vector<QPointer<QAbstractButton>> m_buttons;
};

// How often the window shows the progress, and lets its messages run, while an import runs.
constexpr qint64 progressEveryMs = 33;
// With 33 ms, progress is drawn about 30 times a second; events run at most about 66 times a
// second, and a check in between costs only a timer read.
constexpr qint64 eventsEveryMs = 15;

// Symbols are rendered on all cores but the one the rows are written on.
int defaultRenderThreads()
{
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency gives 0 when it cannot tell. Zero or one core leaves no render threads,
    // and 8 cores give 7.
    return cores > 1 ? static_cast<int>(cores) - 1 : 0;
}

} // namespace

TDUvoz_podatkov::TDUvoz_podatkov(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      renderThreads(defaultRenderThreads())
{
    setObjectName(QStringLiteral("DUvoz_podatkov"));
    setWindowTitle(QStringLiteral("Trivelnik - UVOZ PODATKOV"));
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(false);
    setFixedSize(formWidth, formHeight);
    m_variable.bind(DUvoz_podatkov, this);

    createFile();
    createPreview();
    createImport();
    createPayer();
    createRecipient();
    createBottom();
    // Runs after the two panels, because it connects the payer and recipient edits made there.
    createPickers();

    // Each mapping edit gets the filter so eventFilter can record which one had focus last; that
    // edit is where a preview title click writes.
    for (const char* key : ImportTemplateTextKeys)
        findChild<QLineEdit*>(QLatin1String(key))->installEventFilter(this);

    // Runs once the edits exist, because it may fill the recipient's edits.
    FormCreate();
    ui::centreOnScreen(this);
}

TDUvoz_podatkov::~TDUvoz_podatkov()
{
    m_variable.reset();
}

void TDUvoz_podatkov::createFile()
{
    cxButton6 = button(this, "cxButton6", QStringLiteral("Naloži predlogo"), 8, 8, 130);
    cxButton5 = button(this, "cxButton5", QStringLiteral("Shrani predlogo"), 144, 8, 130);
    connect(cxButton6, &QPushButton::clicked, this, &TDUvoz_podatkov::cxButton6Click);
    connect(cxButton5, &QPushButton::clicked, this, &TDUvoz_podatkov::cxButton5Click);

    label(this, QStringLiteral("Datoteka:"), 8, 44, 90, false);
    edtFilename = new ui::ButtonEdit(this);
    edtFilename->setObjectName(QStringLiteral("edtFilename"));
    edtFilename->setGeometry(104, 44, 436, rowHeight);
    connect(edtFilename, &ui::ButtonEdit::buttonClicked, this,
            &TDUvoz_podatkov::cxButtonEdit1PropertiesButtonClick);

    label(this, QStringLiteral("Ločilni znak:"), 8, 72, 90, false);
    edtDelimiter = new QComboBox(this);
    edtDelimiter->setObjectName(QStringLiteral("edtDelimiter"));
    edtDelimiter->setGeometry(104, 72, 70, rowHeight);
    edtDelimiter->addItem(QStringLiteral(","), QStringLiteral(","));
    edtDelimiter->addItem(QStringLiteral(";"), QStringLiteral(";"));
    edtDelimiter->addItem(QStringLiteral("Tab"), QStringLiteral("tab"));
    // No separator is chosen at first, so reading or importing warns until one is picked.
    edtDelimiter->setCurrentIndex(-1);

    edtHeader = new QCheckBox(QStringLiteral("Prva vrstica so naslovi stolpcev"), this);
    edtHeader->setObjectName(QStringLiteral("edtHeader"));
    edtHeader->setGeometry(190, 72, 240, rowHeight);
    edtUTF8 = new QCheckBox(QStringLiteral("UTF8"), this);
    edtUTF8->setObjectName(QStringLiteral("edtUTF8"));
    edtUTF8->setGeometry(440, 72, 100, rowHeight);

    cxButton1 = button(this, "cxButton1", QStringLiteral("Preberi datoteko"), 104, 100, 150);
    connect(cxButton1, &QPushButton::clicked, this, &TDUvoz_podatkov::cxButton1Click);
}

void TDUvoz_podatkov::createPreview()
{
    label(this, QStringLiteral("Prikaz podatkov (prvih 10 postavk) :"), 8, 132, 400, false,
          Qt::AlignLeft | Qt::AlignVCenter);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(8, 154, 532, 240);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_preview = new ui::DataSetModel(DBGrid1);
    // The grid shows dbform's in-memory table through RAMTblSrc; cxButton1Click refills that table
    // and leave empties it.
    m_preview->setDataSource(dbform->RAMTblSrc);
    DBGrid1->setModel(m_preview);
    QHeaderView* titles = DBGrid1->horizontalHeader();
    titles->setSectionsClickable(true);
    titles->setHighlightSections(false);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setDefaultSectionSize(previewColumnWidth);
    titles->setMouseTracking(true); // the title under the mouse shows hot
    connect(titles, &QHeaderView::sectionClicked, this, &TDUvoz_podatkov::DBGrid1TitleClick);

    Label26 =
        new QLabel(QStringLiteral("Za uvoz podatkov iz željenega stolpca v željeno polje, najprej izberite "
                                  "polje, potem kliknite na naziv stolpca iz prikazanih podatkov."),
                   this);
    Label26->setObjectName(QStringLiteral("Label26"));
    Label26->setWordWrap(true);
    Label26->setGeometry(8, 398, 532, 32);
}

void TDUvoz_podatkov::createImport()
{
    cxCheckBox1 = new QCheckBox(QStringLiteral("Pred uvozom izbriši vse\nobstoječe obrazce"), this);
    cxCheckBox1->setObjectName(QStringLiteral("cxCheckBox1"));
    cxCheckBox1->setGeometry(8, 434, 250, 34);
    cxButton4 = button(this, "cxButton4", QStringLiteral("Uvoz podatkov"), 390, 438, 150);
    connect(cxButton4, &QPushButton::clicked, this, &TDUvoz_podatkov::cxButton4Click);

    Label28 =
        label(this, QStringLiteral("STATUS UVOZA:"), 8, 474, 100, true, Qt::AlignLeft | Qt::AlignVCenter);
    Label28->setObjectName(QStringLiteral("Label28"));
    // the caption whole in the font on hand: the progress bar gives up what it needs beyond 100 pixels
    Label28->resize(std::max(100, Label28->sizeHint().width()), rowHeight);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // QRect::right() is x + width - 1. A 100-pixel caption at x 8 ends at 107, so the bar starts
    // at 112 and is 300 wide, ending at 412 just before the "0 / 0" label at 420.
    const int barLeft = Label28->geometry().right() + 5;
    ProgressBar1->setGeometry(barLeft, 474, 412 - barLeft, rowHeight);
    // A range of 0..1 at value 0 shows an empty bar rather than a busy one until Started sets the
    // run's range.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    Label29 = label(this, QStringLiteral("0 / 0"), 420, 474, 120, true, Qt::AlignLeft | Qt::AlignVCenter);
    Label29->setObjectName(QStringLiteral("Label29"));

    logUvoz = new QPlainTextEdit(this);
    logUvoz->setObjectName(QStringLiteral("logUvoz"));
    logUvoz->setReadOnly(true);
    logUvoz->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    logUvoz->setGeometry(8, 500, 532, 73);
}

void TDUvoz_podatkov::createPayer()
{
    // Starts at y 8 and is 242 tall, holding rows 0 to 7; row 7 ends at 206 + 21 = 227.
    Placnik = panel(this, "Placnik", QStringLiteral("PLAČNIK"), payerColour, 8, 242);
    label(Placnik, QStringLiteral("IBAN"), labelLeft, rowY(0), labelWidth);
    edtPlacnikIBAN = mappingEdit<ui::LineEdit>(Placnik, "edtPlacnikIBAN", 0, editLeft, 190);
    edtPolog = flagBox(Placnik, "edtPolog", QStringLiteral("Polog"), 0, 346, 64);
    edtDvig = flagBox(Placnik, "edtDvig", QStringLiteral("Dvig"), 0, 412, 56);
    edtNujno = flagBox(Placnik, "edtNujno", QStringLiteral("Nujno"), 0, 470, 64);
    label(Placnik, QStringLiteral("Referenca"), labelLeft, rowY(1), labelWidth);
    // The reference takes two edits: the first is 60 pixels wide, and the second starts 6 pixels
    // after it and fills the remaining 377 - 66 = 311 pixels.
    edtPlacnikReferenca1Plain =
        mappingEdit<ui::LineEdit>(Placnik, "edtPlacnikReferenca1Plain", 1, editLeft, 60);
    edtPlacnikReferenca2Plain =
        mappingEdit<ui::LineEdit>(Placnik, "edtPlacnikReferenca2Plain", 1, editLeft + 66, editWidth - 66);
    label(Placnik, QStringLiteral("Ime"), labelLeft, rowY(2), labelWidth);
    edtPlacnikIme = mappingEdit<ui::ButtonEdit>(Placnik, "edtPlacnikIme", 2);
    label(Placnik, QStringLiteral("Naslov"), labelLeft, rowY(3), labelWidth);
    edtPlacnikNaslov = mappingEdit<ui::LineEdit>(Placnik, "edtPlacnikNaslov", 3);
    label(Placnik, QStringLiteral("Poštna št."), labelLeft, rowY(4), labelWidth);
    edtPlacnikPostna = mappingEdit<ui::ButtonEdit>(Placnik, "edtPlacnikPostna", 4, editLeft, 160);
    label(Placnik, QStringLiteral("Kraj"), labelLeft, rowY(5), labelWidth);
    edtPlacnikKraj = mappingEdit<ui::ButtonEdit>(Placnik, "edtPlacnikKraj", 5);
    label(Placnik, QStringLiteral("Koda namena"), labelLeft, rowY(6), labelWidth);
    edtKodaNamena = mappingEdit<ui::ButtonEdit>(Placnik, "edtKodaNamena", 6, editLeft, 160);
    label(Placnik, QStringLiteral("Namen"), labelLeft, rowY(7), labelWidth);
    edtNamen = mappingEdit<ui::ButtonEdit>(Placnik, "edtNamen", 7);
    // On the payer side only these six edits are marked as needed for the QR code; the IBAN, the
    // references and the flags are not.
    for (QWidget* e : {static_cast<QWidget*>(edtPlacnikIme), static_cast<QWidget*>(edtPlacnikNaslov),
                       static_cast<QWidget*>(edtPlacnikPostna), static_cast<QWidget*>(edtPlacnikKraj),
                       static_cast<QWidget*>(edtKodaNamena), static_cast<QWidget*>(edtNamen)})
        markForQr(e);
}

void TDUvoz_podatkov::createRecipient()
{
    // Starts at y 254 and is 270 tall, holding rows 0 to 8; row 8 ends at 234 + 21 = 255.
    Prejemnik = panel(this, "Prejemnik", QStringLiteral("PREJEMNIK"), recipientColour, 254, 270);
    label(Prejemnik, QStringLiteral("Znesek"), labelLeft, rowY(0), labelWidth);
    edtZnesekPlain = mappingEdit<ui::LineEdit>(Prejemnik, "edtZnesekPlain", 0, editLeft, 120);
    edtZnesekPlain->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label(Prejemnik, QStringLiteral("Datum valute"), 276, rowY(0), 96);
    // A width of 150 + 377 - 378 = 149 ends it at x 527, in line with the full-width edits.
    edtDatum = mappingEdit<ui::ButtonEdit>(Prejemnik, "edtDatum", 0, 378, editLeft + editWidth - 378);
    connect(edtDatum, &ui::ButtonEdit::buttonClicked, this, &TDUvoz_podatkov::edtDatumPropertiesButtonClick);
    // the longest caption: its edit moves right to give it room
    label(Prejemnik, QStringLiteral("BIC banka prejemnika"), labelLeft - 2, rowY(1), labelWidth + 50);
    edtPrejemnikBIC = mappingEdit<ui::LineEdit>(Prejemnik, "edtPrejemnikBIC", 1, editLeft + 50, 120);
    edtIzjava = flagBox(Prejemnik, "edtIzjava", QStringLiteral("Izjava"), 1, 378);
    label(Prejemnik, QStringLiteral("IBAN"), labelLeft, rowY(2), labelWidth);
    edtPrejemnikIBAN = mappingEdit<ui::LineEdit>(Prejemnik, "edtPrejemnikIBAN", 2, editLeft, 190);
    label(Prejemnik, QStringLiteral("Referenca"), labelLeft, rowY(3), labelWidth);
    edtPrejemnikReferenca1Plain =
        mappingEdit<ui::LineEdit>(Prejemnik, "edtPrejemnikReferenca1Plain", 3, editLeft, 60);
    edtPrejemnikReferenca2Plain =
        mappingEdit<ui::LineEdit>(Prejemnik, "edtPrejemnikReferenca2Plain", 3, editLeft + 66, editWidth - 66);
    label(Prejemnik, QStringLiteral("Ime"), labelLeft, rowY(4), labelWidth);
    edtPrejemnikIme = mappingEdit<ui::ButtonEdit>(Prejemnik, "edtPrejemnikIme", 4);
    label(Prejemnik, QStringLiteral("Naslov"), labelLeft, rowY(5), labelWidth);
    edtPrejemnikNaslov = mappingEdit<ui::LineEdit>(Prejemnik, "edtPrejemnikNaslov", 5);
    label(Prejemnik, QStringLiteral("Država"), labelLeft, rowY(6), labelWidth);
    edtPrejemnikDrzava = mappingEdit<ui::ButtonEdit>(Prejemnik, "edtPrejemnikDrzava", 6);
    label(Prejemnik, QStringLiteral("Poštna št."), labelLeft, rowY(7), labelWidth);
    edtPrejemnikPostna = mappingEdit<ui::ButtonEdit>(Prejemnik, "edtPrejemnikPostna", 7, editLeft, 160);
    label(Prejemnik, QStringLiteral("Kraj"), labelLeft, rowY(8), labelWidth);
    edtPrejemnikKraj = mappingEdit<ui::ButtonEdit>(Prejemnik, "edtPrejemnikKraj", 8);
    // Every recipient edit except the BIC is marked for the QR code, and no flag is.
    for (QWidget* e :
         {static_cast<QWidget*>(edtZnesekPlain), static_cast<QWidget*>(edtDatum),
          static_cast<QWidget*>(edtPrejemnikIBAN), static_cast<QWidget*>(edtPrejemnikReferenca1Plain),
          static_cast<QWidget*>(edtPrejemnikReferenca2Plain), static_cast<QWidget*>(edtPrejemnikIme),
          static_cast<QWidget*>(edtPrejemnikNaslov), static_cast<QWidget*>(edtPrejemnikDrzava),
          static_cast<QWidget*>(edtPrejemnikPostna), static_cast<QWidget*>(edtPrejemnikKraj)})
        markForQr(e);

    // A popup of its own under "Datum valute", placed inside the screen when it opens: drawn inside the
    // form it would be cut at the form's right edge.
    cxDateNavigator1 = new QCalendarWidget(this);
    cxDateNavigator1->setWindowFlags(Qt::Popup);
    cxDateNavigator1->setObjectName(QStringLiteral("cxDateNavigator1"));
    cxDateNavigator1->resize(250, 180);
    cxDateNavigator1->hide();
    // A clicked day fills edtDatum and hides the popup.
    connect(cxDateNavigator1, &QCalendarWidget::clicked, this, &TDUvoz_podatkov::cxDateNavigator1Click);
}

void TDUvoz_podatkov::createBottom()
{
    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    // A 16-pixel square in the QR colour, serving as the legend for the marked edits.
    Shape1->setGeometry(mappingLeft, 540, 16, 16);
    Shape1->setFrameShape(QFrame::Box);
    QPalette pal = Shape1->palette();
    pal.setColor(QPalette::Window, qrColour);
    Shape1->setPalette(pal);
    Shape1->setAutoFillBackground(true);
    Label27 = label(this, QStringLiteral("Obvezna polja za QR kodo"), mappingLeft + 22, 538, 200, false,
                    Qt::AlignLeft | Qt::AlignVCenter);
    Label27->setObjectName(QStringLiteral("Label27"));
    cxButton3 =
        button(this, "cxButton3", QStringLiteral("Potrdi"), formWidth - 8 - 2 * 110 - 6, 538, 110, 32);
    cxButton2 = button(this, "cxButton2", QStringLiteral("Prekliči"), formWidth - 8 - 110, 538, 110, 32);
    connect(cxButton3, &QPushButton::clicked, this, &TDUvoz_podatkov::cxButton3Click);
    connect(cxButton2, &QPushButton::clicked, this, &TDUvoz_podatkov::cxButton2Click);
}

// --- the pickers -----------------------------------------------------------------------------------

namespace {

// A register's answer written into the form's edits: the edit and the position of its value in
// PickValues.
struct PickTarget
{
    QLineEdit* edit;
    // An index into the request list passed to pick, which gives the value's position in
    // PickValues.
    int source;
};

// The positions run 0 NAZIV to 8 PREFIX_SKLIC. The targets in createPickers name them by number,
// so an entry inserted before the end shifts every later number.
const QStringList partnerRequest = {"NAZIV", "NASLOV", "POSTNA", "KRAJ",        "DRZAVA",
                                    "RACUN", "SKLIC",  "SWIFT",  "PREFIX_SKLIC"};
const QStringList postOfficeRequest = {"POSTNA", "KRAJ"};

// Opens the register's list as a picker and writes the chosen row's values into the edits; a list
// closed without a choice changes nothing.
template <class Form>
void pick(Form*& variable, QWidget* owner, const QStringList& request, const std::vector<PickTarget>& targets)
{
    if (!ui::pickFromRegister(variable, owner, request))
        return;
    // Every listed edit has its text replaced by the picked value, not added to.
    for (const PickTarget& t : targets)
        t.edit->setText(PickValues->value(t.source));
}

} // namespace

void TDUvoz_podatkov::createPickers()
{
    // on connects a ButtonEdit's button to a lambda; each lambda names the register to open and
    // which answer goes into which edit.
    const auto on = [this](ui::ButtonEdit* edit, auto handler) {
        connect(edit, &ui::ButtonEdit::buttonClicked, this, handler);
    };
    on(edtPlacnikIme, [this] {
        // The payer takes no DRZAVA (4) or SWIFT (7), since its panel has no country or BIC edit.
        // SKLIC fills the second reference edit and PREFIX_SKLIC the first.
        pick(SPartnerji, this, partnerRequest,
             {{edtPlacnikIme, 0},
              {edtPlacnikNaslov, 1},
              {edtPlacnikPostna, 2},
              {edtPlacnikKraj, 3},
              {edtPlacnikIBAN, 5},
              {edtPlacnikReferenca2Plain, 6},
              {edtPlacnikReferenca1Plain, 8}});
    });
    on(edtPrejemnikIme, [this] {
        pick(SPartnerji, this, partnerRequest,
             {{edtPrejemnikIme, 0},
              {edtPrejemnikNaslov, 1},
              {edtPrejemnikPostna, 2},
              {edtPrejemnikKraj, 3},
              {edtPrejemnikDrzava, 4},
              {edtPrejemnikIBAN, 5},
              {edtPrejemnikReferenca2Plain, 6},
              {edtPrejemnikBIC, 7},
              {edtPrejemnikReferenca1Plain, 8}});
    });
    // Poštna št. and Kraj share one picker, so either button fills both from the chosen post
    // office.
    const auto payerPost = [this] {
        pick(SPoste, this, postOfficeRequest, {{edtPlacnikPostna, 0}, {edtPlacnikKraj, 1}});
    };
    on(edtPlacnikPostna, payerPost);
    on(edtPlacnikKraj, payerPost);
    const auto recipientPost = [this] {
        pick(SPoste, this, postOfficeRequest, {{edtPrejemnikPostna, 0}, {edtPrejemnikKraj, 1}});
    };
    on(edtPrejemnikPostna, recipientPost);
    on(edtPrejemnikKraj, recipientPost);
    on(edtPrejemnikDrzava, [this] {
        pick(SDrzave, this, {QStringLiteral("NAZIV")}, {{edtPrejemnikDrzava, 0}});
    });
    on(edtKodaNamena, [this] { pick(SKode_namena, this, {QStringLiteral("KODA")}, {{edtKodaNamena, 0}}); });
    on(edtNamen, [this] { pick(SNameni, this, {QStringLiteral("TEKST")}, {{edtNamen, 0}}); });
}

// --- company prefill, file, preview ----------------------------------------------------------------

void TDUvoz_podatkov::FormCreate()
{
    // Prefill happens only when the company setting vnos_podatkov reads 1 after trimming. Any
    // other value, including text that is no number and so reads as 0, leaves the edits as they
    // are.
    if (ReadSetting(QStringLiteral("podjetje"), QStringLiteral("vnos_podatkov")).trimmed().toInt() != 1)
        return;
    const struct
    {
        const char* key;
        QLineEdit* edit;
    } prefill[] = {
        {"naziv", edtPrejemnikIme}, {"naslov", edtPrejemnikNaslov}, {"postna", edtPrejemnikPostna},
        {"kraj", edtPrejemnikKraj}, {"drzava", edtPrejemnikDrzava}, {"iban", edtPrejemnikIBAN},
        {"bic", edtPrejemnikBIC},
    };
    // Only recipient edits are filled, the BIC included.
    for (const auto& p : prefill)
        p.edit->setText(ReadSetting(QStringLiteral("podjetje"), QLatin1String(p.key)));
}

void TDUvoz_podatkov::cxButtonEdit1PropertiesButtonClick()
{
    // OpenDialog1 is shared with cxButton6Click, so its title, filter and extension are set again
    // before every use.
    ui::FileDialog* dialog = dbform->OpenDialog1;
    dialog->title = QStringLiteral("Uvoz datoteke");
    dialog->filter = QStringLiteral("Comma seperated file|*.csv");
    dialog->defaultExt = QStringLiteral("*.csv");
    if (dialog->execute(this))
        edtFilename->setText(dialog->fileName);
}

QChar TDUvoz_podatkov::chosenSeparator() const
{
    // The item's data decides, not its caption: "tab" gives a tab character, and "," or ";" give
    // themselves. With no item chosen the data is empty and a null QChar comes back, which
    // separatorChosen reads as no choice.
    const QString value = edtDelimiter->currentData().toString();
    if (value == QLatin1String("tab"))
        return QLatin1Char('\t');
    return value.size() == 1 ? value[0] : QChar();
}

bool TDUvoz_podatkov::separatorChosen()
{
    if (!chosenSeparator().isNull())
        return true;
    message(this, QMessageBox::Warning, NoSeparatorMessage());
    return false;
}

void TDUvoz_podatkov::cxButton1Click()
{
    if (!separatorChosen())
        return;
    // The file is loaded before the preview is touched: its errors leave the preview as it was.
    TCsv csv(chosenSeparator(), true, QLatin1Char('"'));
    if (edtUTF8->isChecked())
        csv.LoadUtf8File(edtFilename->text());
    else
        csv.LoadAnsiFile(edtFilename->text());

    db::MemTable* table = dbform->RAMTbl;
    // The table and grid are emptied first, and field definitions change only while the table is
    // closed.
    table->close();
    table->clearFieldDefs();
    table->open();
    m_preview->setColumns({});

    // Only the first line decides the number of columns, whether it is a header or not.
    const qint32 columns = csv.FieldCount(0);
    table->close();
    for (qint32 i = 0; i < columns; ++i)
        table->addFieldDef(QStringLiteral("Stolpec-") + QString::number(i), db::FieldType::String, 255);
    table->open();
    std::vector<ui::GridColumn> gridColumns;
    for (const auto& field : table->fields())
        gridColumns.emplace_back(field->fieldName(), QString(), previewColumnWidth);
    m_preview->setColumns(std::move(gridColumns));
    for (int i = 0; i < columns; ++i)
        DBGrid1->setColumnWidth(i, previewColumnWidth);

    const qint32 first = edtHeader->isChecked() ? 1 : 0;
    const qint32 last = std::min(first + 9, csv.LineCount() - 1);
    for (qint32 line = first; line <= last; ++line) {
        table->append();
        try {
            for (qint32 i = 0; i < columns; ++i)
                table->field(i).setValue(csv.Fields(line, i));
            table->post();
        } catch (...) {
            // A failing row is cancelled before the error goes on, so the table keeps no
            // half-filled row.
            table->cancel();
            throw;
        }
    }
}

void TDUvoz_podatkov::DBGrid1TitleClick(int column)
{
    db::MemTable* table = dbform->RAMTbl;
    // Ignored until a file has been read into the table, and for a column the table does not have.
    if (table->isEmpty() || column < 0 || column >= table->fieldCount())
        return;
    if (!lstEdit) {
        message(this, QMessageBox::Warning,
                QStringLiteral("Najprej izberite polje na obrazcu kamor želite uvoziti podatek!"));
        return;
    }
    // The placeholder goes to the end of the text, not to the cursor: a click on "Stolpec-2" turns
    // "Ref " into "Ref [Stolpec-2]".
    lstEdit->setText(lstEdit->text() + u'[' + table->field(column).fieldName() + u']');
}

bool TDUvoz_podatkov::eventFilter(QObject* watched, QEvent* event)
{
    // Only the mapping edits carry this filter, so only they can become lstEdit; the event is
    // passed on, not consumed.
    if (event->type() == QEvent::FocusIn)
        if (auto* edit = qobject_cast<QLineEdit*>(watched))
            lstEdit = edit;
    return QDialog::eventFilter(watched, event);
}

void TDUvoz_podatkov::edtDatumPropertiesButtonClick()
{
    ui::placePopup(cxDateNavigator1, edtDatum);
    cxDateNavigator1->show();
    ui::placePopup(cxDateNavigator1, edtDatum); // the size it has once shown
    cxDateNavigator1->raise();
    cxDateNavigator1->setFocus(Qt::PopupFocusReason);
}

void TDUvoz_podatkov::cxDateNavigator1Click(const QDate& date)
{
    // The date is written in the format the program's date edits use, so a typed and a picked date
    // look alike.
    edtDatum->setText(QLocale().toString(date, ui::DBDateEdit::dateFormat()));
    cxDateNavigator1->hide();
}

// --- the mapping and the templates -----------------------------------------------------------------

ImportTemplate TDUvoz_podatkov::mapping() const
{
    ImportTemplate t;
    // Texts and flags are read in key order from the widgets found by those names, so the result
    // follows the template's file order.
    for (int i = 0; i < ImportTemplateTextCount; ++i)
        t.Texts[i] = findChild<QLineEdit*>(QLatin1String(ImportTemplateTextKeys[i]))->text();
    for (int i = 0; i < ImportTemplateFlagCount; ++i)
        t.Flags[i] = findChild<TImportFlagBox*>(QLatin1String(ImportTemplateFlagKeys[i]))->ticked();
    return t;
}

void TDUvoz_podatkov::setMapping(const ImportTemplate& mapping)
{
    for (int i = 0; i < ImportTemplateTextCount; ++i)
        findChild<QLineEdit*>(QLatin1String(ImportTemplateTextKeys[i]))->setText(mapping.Texts[i]);
    for (int i = 0; i < ImportTemplateFlagCount; ++i)
        findChild<TImportFlagBox*>(QLatin1String(ImportTemplateFlagKeys[i]))
            ->setCheckState(mapping.Flags[i] ? Qt::Checked : Qt::Unchecked);
}

void TDUvoz_podatkov::cxButton5Click()
{
    ui::FileDialog* dialog = dbform->SaveDialog1;
    dialog->title = QStringLiteral("Shrani shemo uvoza");
    dialog->filter = QStringLiteral("Predloge uvoza|*.pim");
    dialog->defaultExt = QStringLiteral("*.pim");
    if (!dialog->execute(this))
        return;
    // Only this copy is changed for the file; the edits keep what the user typed.
    ImportTemplate t = mapping();
    // The IBAN edits are written as a typed IBAN shows in its groups, an empty one as its blanks.
    for (const char* key : {"edtPlacnikIBAN", "edtPrejemnikIBAN"}) {
        QString& text = *t.Text(key);
        const QString grouped = FormatIbanGroups(text);
        // Example: a blank IBAN edit is written as 23 blanks, and a text holding a "[" (a
        // placeholder) is written as typed. Any other text takes FormatIbanGroups' grouping when
        // that is not empty.
        if (text.trimmed().isEmpty())
            text = QString(23, u' ');
        else if (!grouped.isEmpty() && !text.contains(u'['))
            text = grouped;
    }
    // A failure to write raises std::runtime_error out of this slot; nothing here catches it.
    WriteImportTemplate(dialog->fileName, t);
}

void TDUvoz_podatkov::cxButton6Click()
{
    ui::FileDialog* dialog = dbform->OpenDialog1;
    dialog->title = QStringLiteral("Naloži shemo uvoza");
    dialog->filter = QStringLiteral("Predloge uvoza|*.pim");
    dialog->defaultExt = QStringLiteral("*.pim");
    if (!dialog->execute(this))
        return;
    // ReadImportTemplate reports no error, so a file that cannot be read clears every edit and
    // unticks every box.
    setMapping(ReadImportTemplate(dialog->fileName));
}

// --- the import run ----------------------------------------------------------------------------------

int TDUvoz_podatkov::runImport()
{
    ImportOptions options;
    // The options are taken from the form once, before the run starts.
    options.FileName = edtFilename->text();
    options.Separator = chosenSeparator();
    options.Utf8 = edtUTF8->isChecked();
    options.Header = edtHeader->isChecked();
    options.DeleteAll = cxCheckBox1->isChecked();
    options.Mapping = mapping();
    options.RenderThreads = renderThreads;
    // No second import, commit or template can start while this one lets the window's messages run;
    // "Prekliči" stays to stop it.
    const ButtonsDisabled disabled(this, cxButton2);
    m_stop = false;
    m_running = true;
    // m_line at -1 keeps showProgress from setting the label and bar before a row has been
    // reported.
    m_line = -1;
    m_shown.invalidate();
    m_events.invalidate(); // the first row lets the window's messages run

    // The guard's destructor runs on return and on any exception: it marks the run as over and
    // draws the last progress and any buffered findings. It is declared after disabled, so it ends
    // first and the buttons come back only after that final drawing.
    struct Running
    {
        TDUvoz_podatkov* form;
        ~Running()
        {
            form->m_running = false;
            form->showProgress();
        }
    } running{this};
    // The result is the count that cxButton4Click reports as imported forms.
    return RunCsvImport(options, *this);
}

void TDUvoz_podatkov::cxButton4Click()
{
    if (!separatorChosen())
        return;
    int imported = 0;
    try {
        imported = runImport();
    } catch (const std::exception&) {
        // Asked to stop, the user wants nothing of this run; else the error is shown.
        if (!m_stop)
            throw;
    }
    // Also reached after a normal return, so a stop asked for during the last row still undoes the
    // run. m_running is already false here, so cxButton2Click rolls back instead of asking again.
    if (m_stop) {
        // Stopped by "Prekliči" or by closing the form: everything is undone, as "Prekliči" does.
        cxButton2Click();
        return;
    }
    message(this, QMessageBox::Information, QStringLiteral("Uvoženi obrazci: ") + QString::number(imported));
}

void TDUvoz_podatkov::Started(int last)
{
    logUvoz->clear();
    // Clears what an earlier run left in the log and in the buffer.
    m_findings.clear();
    m_line = -1;
    m_last = 0;
    Label29->setText(ImportProgressText(0, 0));
    // A bar from 0 to 0 would show as busy: a single line fills a bar of one step.
    ProgressBar1->setRange(0, std::max(last, 1));
    ProgressBar1->setValue(0);
    // With the timer started, no progress is drawn in the first 33 ms of the run.
    m_shown.start();
}

void TDUvoz_podatkov::Finding(const QString& line)
{
    // Findings are buffered, and showProgress writes each batch to the log with a single append.
    m_findings << line;
}

void TDUvoz_podatkov::Progress(int line, int last)
{
    m_line = line;
    m_last = last;
    // The values are always stored but drawn only once 33 ms have passed since the last drawing;
    // the guard in runImport draws the final values.
    if (!m_shown.isValid() || m_shown.elapsed() >= progressEveryMs)
        showProgress();
}

void TDUvoz_podatkov::showProgress()
{
    if (!m_findings.isEmpty()) {
        logUvoz->appendPlainText(m_findings.join(u'\n'));
        m_findings.clear();
    }
    if (m_line >= 0) {
        Label29->setText(ImportProgressText(m_line, m_last));
        // With last at 0 the bar is set to 1, which fills the 0..1 range that Started made;
        // otherwise the line number is its value.
        ProgressBar1->setValue(m_last == 0 ? 1 : m_line);
    }
    m_shown.start();
}

void TDUvoz_podatkov::ProcessEvents()
{
    // Runs the event loop at most once every 15 ms, however often it is called; the invalid timer
    // that runImport leaves lets the first call through. During a run, clicks on "Prekliči",
    // Escape and close requests reach the form only here.
    if (m_events.isValid() && m_events.elapsed() < eventsEveryMs)
        return;
    QCoreApplication::processEvents();
    m_events.start();
}

void TDUvoz_podatkov::askToStop()
{
    QMessageBox question(QMessageBox::Question, QStringLiteral("Trivelnik"),
                         QStringLiteral("Ali želite prekiniti uvoz?"), QMessageBox::Yes | QMessageBox::No,
                         this);
    question.setObjectName(QStringLiteral("UvozPrekini"));
    question.button(QMessageBox::Yes)->setText(QStringLiteral("Da"));
    question.button(QMessageBox::No)->setText(QStringLiteral("Ne"));
    // No is the default so that a stray Enter does not stop the run. Yes only sets m_stop, which
    // cxButton4Click reads once the run returns or throws.
    question.setDefaultButton(QMessageBox::No);
    if (question.exec() == QMessageBox::Yes)
        m_stop = true;
}

// --- ending the form -------------------------------------------------------------------------------

void TDUvoz_podatkov::cxButton3Click()
{
    // Reachable only when no run is going, because ButtonsDisabled turns this button off during
    // one.
    dbform->Server->commitRetaining();
    leave(Accepted);
}

void TDUvoz_podatkov::cxButton2Click()
{
    // During a run the button only asks; the rollback comes after the run ends, through
    // cxButton4Click.
    if (m_running) {
        askToStop();
        return;
    }
    dbform->Server->rollbackRetaining();
    leave(Rejected);
}

void TDUvoz_podatkov::leave(int result)
{
    // Set first, so that from here on reject and closeEvent no longer hold the form back.
    m_leaving = true;
    // Drops the preview rows, so the in-memory table keeps nothing of this file after the form is
    // gone.
    if (dbform->RAMTbl->active())
        dbform->RAMTbl->emptyTable();
    dbform->RAMTbl->close();
    done(result);
}

void TDUvoz_podatkov::reject()
{
    // Escape during an import asks whether to stop it, as "Prekliči" does. Otherwise Escape and
    // closing from outside do not leave the form: only "Potrdi" and "Prekliči" end it.
    if (m_running && !m_leaving) {
        askToStop();
        return;
    }
    if (m_leaving)
        QDialog::reject();
}

void TDUvoz_podatkov::closeEvent(QCloseEvent* event)
{
    if (!m_leaving) {
        // Closed from outside during an import (the program is ending): the run stops after its
        // current row, and the form then rolls it back and closes.
        if (m_running)
            m_stop = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ShowUvozPodatkov(QWidget* parent)
{
    // exec blocks until leave ends the form with done().
    DUvoz_podatkov = new TDUvoz_podatkov(parent);
    DUvoz_podatkov->Tag = 0;
    DUvoz_podatkov->exec(); // the form releases itself when it closes
}
