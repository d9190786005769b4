/*
 * Builds and runs the modal dialog in which one payment order is typed: a payer panel and a
 * recipient panel of editors, each bound to a column of dbform->ObrazciSrc, then a legend and the
 * "Potrdi" and "Prekliči" buttons. The constructor lays out the panels, then the tab order and the
 * accessible names, and last makes the form the event filter of the IBAN, reference, amount and
 * date editors, so that leaving one of them runs its check. leave() raises m_leaving before the
 * dialog ends, and the filter then stops checking. ShowObrazciVpis makes the form over the main
 * window and runs it, and the form deletes itself when it closes.
 */
#include "obrazci_vpis.h"

#include "app/dbfrm.h"
#include "orders/mainfrm.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBCurrencyEdit.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/Editors.h"
#include "platform/ui/VerticalLabel.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QPainter>
#include <QPushButton>

// Set by ShowObrazciVpis each time the form is opened.
TDObrazci_vpis* DObrazci_vpis = nullptr;

// Shared colours: the payer and recipient panel backgrounds, the red text of the vertical
// captions, and yellow, the field background of the editors the QR code needs, which the legend
// square repeats.
const QColor TDObrazci_vpis::payerColour(255, 186, 166);
const QColor TDObrazci_vpis::recipientColour(254, 244, 211);
const QColor TDObrazci_vpis::captionColour(255, 89, 89);
const QColor TDObrazci_vpis::qrColour(255, 255, 0);
const QColor TDObrazci_vpis::invalidColour(255, 0, 0);

namespace {

// Places of the editors: rows of a panel, the label column and the editor column.
constexpr int formWidth = 456;
// Two 240-pixel panels with a 4-pixel gap end at 484; the bottom strip starts at 492 and its
// buttons end at 533, which leaves 13 pixels below them in the 546-pixel form.
constexpr int formHeight = 546;
constexpr int panelHeight = 240;
constexpr int rowTop = 12;
// Row r starts at 12 + 28r, so the last row, 7, spans 208 to 229 and stays inside the 240-pixel
// panel.
constexpr int rowStep = 28;
constexpr int rowHeight = 21;
constexpr int labelLeft = 26;
constexpr int labelWidth = 84;
constexpr int editLeft = 116;
// 456 - 10 - 116 = 330, so a full-width editor runs from x 116 to 446 and keeps a 10-pixel right
// margin.
constexpr int fullWidth = formWidth - 10 - editLeft;

int rowY(int row)
{
    return rowTop + row * rowStep;
}

// Takes the font by value, so the widget's own font is not changed until the caller sets the copy
// back.
QFont boldFont(QFont font)
{
    font.setBold(true);
    return font;
}

// A field label, bold, ending just before the place given.
QLabel* label(QWidget* panel, const QString& text, int row, int left = labelLeft, int width = labelWidth)
{
    auto* l = new QLabel(text, panel);
    l->setFont(boldFont(l->font()));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Callers that pass their own left and width put a second label on an editor's row, e.g.
    // "Kraj" at 200 with width 40, ending just before its editor at 244.
    l->setGeometry(left, rowY(row), width, rowHeight);
    return l;
}

// Makes, names, places and binds an editor to one column of the orders source; any Editor type
// used here must offer bind(source, column).
template <class Editor>
Editor* editor(QWidget* panel, const char* name, const char* column, int row, int left, int width)
{
    auto* e = new Editor(panel);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(left, rowY(row), width, rowHeight);
    e->bind(dbform->ObrazciSrc, QLatin1String(column));
    return e;
}

// Adds a length limit and forced upper case to editor(); the masked editors pass 0 as the limit.
template <class Editor>
Editor* lineEditor(QWidget* panel, const char* name, const char* column, int row, int left, int width,
                   int maxLength, bool upperCase)
{
    auto* e = editor<Editor>(panel, name, column, row, left, width);
    e->setMaxLength(maxLength);
    e->setUpperCase(upperCase);
    return e;
}

// A fixed width of 70 lets three boxes share a row at steps of 80 with 10 pixels between them.
ui::DBCheckBox* checkBox(QWidget* panel, const char* name, const char* column, const QString& text, int row,
                         int left)
{
    auto* box = editor<ui::DBCheckBox>(panel, name, column, row, left, 70);
    box->setText(text);
    box->setFont(boldFont(box->font()));
    return box;
}

// The Window colour of a plain QFrame is only painted when auto-fill is on, so both calls are
// needed for the panel colour to show.
QFrame* panel(QWidget* form, const char* name, const QColor& colour, int top)
{
    auto* p = new QFrame(form);
    p->setObjectName(QLatin1String(name));
    p->setGeometry(0, top, formWidth, panelHeight);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, colour);
    p->setPalette(pal);
    p->setAutoFillBackground(true);
    return p;
}

// The caption stands upright down the whole panel height in the 20-pixel strip at x 2, left of the
// labels, which start at 26.
QLabel* caption(QWidget* panel, const char* name, const QString& text)
{
    auto* c = new ui::VerticalLabel(text, panel);
    c->setObjectName(QLatin1String(name));
    c->setFont(boldFont(c->font()));
    QPalette pal = c->palette();
    pal.setColor(QPalette::WindowText, TDObrazci_vpis::captionColour);
    c->setPalette(pal);
    c->setGeometry(2, 0, 20, panelHeight);
    return c;
}

// Colours the Base role, the field's own background, so the yellow marks the editing area and not
// the label or the panel.
void markForQr(QWidget* editor)
{
    QPalette pal = editor->palette();
    pal.setColor(QPalette::Base, TDObrazci_vpis::qrColour);
    editor->setPalette(pal);
}

// In Qt input-mask syntax: two required letters, two required digits, then groups of four, four,
// four and three digits, with escaped spaces as literal separators; both IBAN editors share it.
const QString ibanMask = QStringLiteral("LL00\\ 0000\\ 0000\\ 0000\\ 000");

} // namespace

// CustomizeWindowHint with only WindowTitleHint gives a title bar without the close, minimise or
// maximise buttons.
TDObrazci_vpis::TDObrazci_vpis(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("DObrazci_vpis"));
    setWindowTitle(QStringLiteral("Trivelnik - OBRAZEC"));
    // The form frees itself when it closes, so whoever opens it never deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(false);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(formWidth, formHeight);
    // Pairs with m_variable.reset() in the destructor.
    m_variable.bind(DObrazci_vpis, this);

    // The editors must exist before setTabOrder and nameEditors, which use every one of their
    // pointers.
    createPayer();
    createRecipient();
    createBottom();
    setTabOrder();
    nameEditors();

    // Only these six editors get focus-out checks; eventFilter picks the check by which of them
    // lost the focus.
    for (QWidget* e : {static_cast<QWidget*>(cxDBMaskEdit1), static_cast<QWidget*>(cxDBMaskEdit2),
                       static_cast<QWidget*>(cxDBMaskEdit4), static_cast<QWidget*>(cxDBMaskEdit6),
                       static_cast<QWidget*>(cxDBCurrencyEdit1), static_cast<QWidget*>(cxDBDateEdit1)})
        e->installEventFilter(this);
}

TDObrazci_vpis::~TDObrazci_vpis()
{
    m_variable.reset();
}

void TDObrazci_vpis::createPayer()
{
    Placnik = panel(this, "Placnik", payerColour, 0);
    cxLabel1 = caption(Placnik, "cxLabel1", QStringLiteral("PLAČNIK"));

    label(Placnik, QStringLiteral("IBAN"), 0);
    // Payer rows: IBAN, then the three flags, then the reference model and number, name, address,
    // post code and town, purpose code, and purpose.
    cxDBMaskEdit2 =
        lineEditor<ui::DBMaskEdit>(Placnik, "cxDBMaskEdit2", "PLACNIK_IBAN", 0, editLeft, 170, 0, true);
    cxDBMaskEdit2->setEditMask(ibanMask);

    cxDBCheckBox1 = checkBox(Placnik, "cxDBCheckBox1", "POLOG", QStringLiteral("Polog"), 1, editLeft);
    cxDBCheckBox2 = checkBox(Placnik, "cxDBCheckBox2", "DVIG", QStringLiteral("Dvig"), 1, editLeft + 80);
    cxDBCheckBox3 = checkBox(Placnik, "cxDBCheckBox3", "NUJNO", QStringLiteral("Nujno"), 1, editLeft + 160);

    label(Placnik, QStringLiteral("Referenca"), 2);
    cxDBMaskEdit3 = lineEditor<ui::DBMaskEdit>(Placnik, "cxDBMaskEdit3", "PLACNIK_REFERENCA_MODEL", 2,
                                               editLeft, 50, 0, true);
    cxDBMaskEdit4 = lineEditor<ui::DBMaskEdit>(Placnik, "cxDBMaskEdit4", "PLACNIK_REFERENCA", 2,
                                               editLeft + 54, 180, 0, true);

    label(Placnik, QStringLiteral("Ime"), 3);
    cxDBButtonEdit1 = lineEditor<ui::DBButtonEdit>(Placnik, "cxDBButtonEdit1", "PLACNIK_NAZIV", 3, editLeft,
                                                   fullWidth, 33, false);
    label(Placnik, QStringLiteral("Naslov"), 4);
    cxDBTextEdit4 = lineEditor<ui::DBTextEdit>(Placnik, "cxDBTextEdit4", "PLACNIK_NASLOV", 4, editLeft,
                                               fullWidth, 33, false);
    label(Placnik, QStringLiteral("Poštna št."), 5);
    cxDBButtonEdit2 =
        lineEditor<ui::DBButtonEdit>(Placnik, "cxDBButtonEdit2", "PLACNIK_POSTNA", 5, editLeft, 80, 0, false);
    label(Placnik, QStringLiteral("Kraj"), 5, editLeft + 84, 40);
    cxDBButtonEdit3 = lineEditor<ui::DBButtonEdit>(Placnik, "cxDBButtonEdit3", "PLACNIK_KRAJ", 5,
                                                   editLeft + 128, fullWidth - 128, 33, false);
    label(Placnik, QStringLiteral("Koda namena"), 6);
    cxDBButtonEdit4 =
        lineEditor<ui::DBButtonEdit>(Placnik, "cxDBButtonEdit4", "NAMEN_KODA", 6, editLeft, 80, 0, true);
    label(Placnik, QStringLiteral("Namen"), 7);
    cxDBButtonEdit5 =
        lineEditor<ui::DBButtonEdit>(Placnik, "cxDBButtonEdit5", "NAMEN", 7, editLeft, fullWidth, 42, false);

    for (QWidget* e : {static_cast<QWidget*>(cxDBButtonEdit1), static_cast<QWidget*>(cxDBTextEdit4),
                       static_cast<QWidget*>(cxDBButtonEdit2), static_cast<QWidget*>(cxDBButtonEdit3),
                       static_cast<QWidget*>(cxDBButtonEdit4), static_cast<QWidget*>(cxDBButtonEdit5)})
        markForQr(e);

    // Connected before the direct call below, so every later edit of the model runs the same
    // handler as the form's opening does.
    connect(cxDBMaskEdit3, &QLineEdit::textChanged, this, &TDObrazci_vpis::cxDBMaskEdit3PropertiesChange);
    cxDBMaskEdit3PropertiesChange(); // the mask of the stored model
    // Each button editor's button is wired to its own handler; the recipient panel does the same
    // for its four.
    connect(cxDBButtonEdit1, &ui::ButtonEdit::buttonClicked, this,
            &TDObrazci_vpis::cxDBButtonEdit1PropertiesButtonClick);
    connect(cxDBButtonEdit2, &ui::ButtonEdit::buttonClicked, this,
            &TDObrazci_vpis::cxDBButtonEdit2PropertiesButtonClick);
    connect(cxDBButtonEdit3, &ui::ButtonEdit::buttonClicked, this,
            &TDObrazci_vpis::cxDBButtonEdit3PropertiesButtonClick);
    connect(cxDBButtonEdit4, &ui::ButtonEdit::buttonClicked, this,
            &TDObrazci_vpis::cxDBButtonEdit4PropertiesButtonClick);
    connect(cxDBButtonEdit5, &ui::ButtonEdit::buttonClicked, this,
            &TDObrazci_vpis::cxDBButtonEdit5PropertiesButtonClick);
}

void TDObrazci_vpis::createRecipient()
{
    // Placed 4 pixels below the payer panel, at 244, which leaves a strip of the form between the
    // two colours.
    Prejemnik = panel(this, "Prejemnik", recipientColour, panelHeight + 4);
    cxLabel2 = caption(Prejemnik, "cxLabel2", QStringLiteral("PREJEMNIK"));

    label(Prejemnik, QStringLiteral("Znesek"), 0);
    cxDBCurrencyEdit1 =
        editor<ui::DBCurrencyEdit>(Prejemnik, "cxDBCurrencyEdit1", "ZNESEK", 0, editLeft, 110);
    label(Prejemnik, QStringLiteral("Datum valute"), 0, editLeft + 114, 90);
    cxDBDateEdit1 = editor<ui::DBDateEdit>(Prejemnik, "cxDBDateEdit1", "DATUM_PLACILA", 0, editLeft + 208,
                                           fullWidth - 208);

    // The long label spans 26 to 176, wider than the label column, so the BIC editor starts at
    // editLeft + 64 = 180 and ends at 270, before the "Izjava" box at 286.
    label(Prejemnik, QStringLiteral("BIC banka prejemnika"), 1, labelLeft, editLeft + 60 - labelLeft);
    cxDBTextEdit5 = lineEditor<ui::DBTextEdit>(Prejemnik, "cxDBTextEdit5", "PREJEMNIK_BIC", 1, editLeft + 64,
                                               90, 8, true);
    cxDBCheckBox4 =
        checkBox(Prejemnik, "cxDBCheckBox4", "IZJAVA", QStringLiteral("Izjava"), 1, editLeft + 170);

    label(Prejemnik, QStringLiteral("IBAN"), 2);
    cxDBMaskEdit1 =
        lineEditor<ui::DBMaskEdit>(Prejemnik, "cxDBMaskEdit1", "PREJEMNIK_IBAN", 2, editLeft, 170, 0, true);
    cxDBMaskEdit1->setEditMask(ibanMask);

    label(Prejemnik, QStringLiteral("Referenca"), 3);
    cxDBMaskEdit5 = lineEditor<ui::DBMaskEdit>(Prejemnik, "cxDBMaskEdit5", "PREJEMNIK_REFERENCA_MODEL", 3,
                                               editLeft, 50, 0, true);
    cxDBMaskEdit6 = lineEditor<ui::DBMaskEdit>(Prejemnik, "cxDBMaskEdit6", "PREJEMNIK_REFERENCA", 3,
                                               editLeft + 54, 180, 0, true);

    label(Prejemnik, QStringLiteral("Ime"), 4);
    cxDBButtonEdit6 = lineEditor<ui::DBButtonEdit>(Prejemnik, "cxDBButtonEdit6", "PREJEMNIK_NAZIV", 4,
                                                   editLeft, fullWidth, 33, false);
    label(Prejemnik, QStringLiteral("Naslov"), 5);
    cxDBTextEdit9 = lineEditor<ui::DBTextEdit>(Prejemnik, "cxDBTextEdit9", "PREJEMNIK_NASLOV", 5, editLeft,
                                               fullWidth, 33, false);
    label(Prejemnik, QStringLiteral("Država"), 6);
    cxDBButtonEdit7 = lineEditor<ui::DBButtonEdit>(Prejemnik, "cxDBButtonEdit7", "PREJEMNIK_DRZAVA", 6,
                                                   editLeft, 200, 0, false);
    label(Prejemnik, QStringLiteral("Poštna št."), 7);
    cxDBButtonEdit8 = lineEditor<ui::DBButtonEdit>(Prejemnik, "cxDBButtonEdit8", "PREJEMNIK_POSTNA", 7,
                                                   editLeft, 80, 0, false);
    label(Prejemnik, QStringLiteral("Kraj"), 7, editLeft + 84, 40);
    cxDBButtonEdit9 = lineEditor<ui::DBButtonEdit>(Prejemnik, "cxDBButtonEdit9", "PREJEMNIK_KRAJ", 7,
                                                   editLeft + 128, fullWidth - 128, 33, false);

    // On this panel the amount and the date are QR fields too, unlike the BIC and the "Izjava"
    // box.
    for (QWidget* e : {static_cast<QWidget*>(cxDBCurrencyEdit1), static_cast<QWidget*>(cxDBDateEdit1),
                       static_cast<QWidget*>(cxDBMaskEdit1), static_cast<QWidget*>(cxDBMaskEdit5),
                       static_cast<QWidget*>(cxDBMaskEdit6), static_cast<QWidget*>(cxDBButtonEdit6),
                       static_cast<QWidget*>(cxDBTextEdit9), static_cast<QWidget*>(cxDBButtonEdit7),
                       static_cast<QWidget*>(cxDBButtonEdit8), static_cast<QWidget*>(cxDBButtonEdit9)})
        markForQr(e);

    connect(cxDBMaskEdit5, &QLineEdit::textChanged, this, &TDObrazci_vpis::cxDBMaskEdit5PropertiesChange);
    cxDBMaskEdit5PropertiesChange(); // the mask of the stored model
    connect(cxDBButtonEdit6, &ui::ButtonEdit::buttonClicked, this,
            &TDObrazci_vpis::cxDBButtonEdit6PropertiesButtonClick);
    connect(cxDBButtonEdit7, &ui::ButtonEdit::buttonClicked, this,
            &TDObrazci_vpis::cxDBButtonEdit7PropertiesButtonClick);
    connect(cxDBButtonEdit8, &ui::ButtonEdit::buttonClicked, this,
            &TDObrazci_vpis::cxDBButtonEdit8PropertiesButtonClick);
    connect(cxDBButtonEdit9, &ui::ButtonEdit::buttonClicked, this,
            &TDObrazci_vpis::cxDBButtonEdit9PropertiesButtonClick);
}

void TDObrazci_vpis::createBottom()
{
    // 2 × 240 + 12 = 492: the separator line sits 8 pixels below the recipient panel, and the
    // legend and buttons 16 pixels lower, at 508.
    const int top = 2 * panelHeight + 12;
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(4, top, formWidth - 8, 3);

    const int lineTop = top + 16;
    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::Box);
    Shape1->setGeometry(10, lineTop + 6, 13, 13);
    QPalette yellow = Shape1->palette();
    yellow.setColor(QPalette::Window, qrColour);
    Shape1->setPalette(yellow);
    Shape1->setAutoFillBackground(true);
    legend = new QLabel(QStringLiteral("Obvezna polja za QR kodo"), this);
    legend->setGeometry(28, lineTop + 4, 200, 17);

    cxButton2 = new QPushButton(QStringLiteral("Potrdi"), this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    cxButton1 = new QPushButton(QStringLiteral("Prekliči"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    // Right-aligned: "Prekliči" at 456 - 10 - 75 = 371 and "Potrdi" 4 pixels to its left, at 292.
    cxButton1->setGeometry(formWidth - 10 - 75, lineTop, 75, 25);
    cxButton2->setGeometry(cxButton1->x() - 4 - 75, lineTop, 75, 25);
    // With auto-default off, a focused button does not become the dialog's default button and take
    // Enter.
    for (QPushButton* b : {cxButton2, cxButton1})
        b->setAutoDefault(false);
    connect(cxButton2, &QPushButton::clicked, this, &TDObrazci_vpis::cxButton2Click);
    connect(cxButton1, &QPushButton::clicked, this, &TDObrazci_vpis::cxButton1Click);
    ui::bindConfirmKeys(this, cxButton2, cxButton1);
}

// Tab goes down the payer panel, then the recipient panel, then to "Potrdi" and "Prekliči"; each
// widget must appear once, as each pair links one widget to the next.
void TDObrazci_vpis::setTabOrder()
{
    QWidget* const order[] = {
        cxDBMaskEdit2,   cxDBCheckBox1,   cxDBCheckBox2,     cxDBCheckBox3,   cxDBMaskEdit3,
        cxDBMaskEdit4,   cxDBButtonEdit1, cxDBTextEdit4,     cxDBButtonEdit2, cxDBButtonEdit3,
        cxDBButtonEdit4, cxDBButtonEdit5, cxDBCurrencyEdit1, cxDBDateEdit1,   cxDBTextEdit5,
        cxDBCheckBox4,   cxDBMaskEdit1,   cxDBMaskEdit5,     cxDBMaskEdit6,   cxDBButtonEdit6,
        cxDBTextEdit9,   cxDBButtonEdit7, cxDBButtonEdit8,   cxDBButtonEdit9, cxButton2,
        cxButton1,
    };
    // Qualified, because this member hides the static QWidget::setTabOrder of the same name.
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TDObrazci_vpis::nameEditors()
{
    // The names by which messages (and screen readers) tell the fields of the two parties apart.
    const std::pair<QWidget*, const char*> names[] = {
        {cxDBMaskEdit2, "IBAN plačnika"},
        {cxDBMaskEdit3, "Model reference plačnika"},
        {cxDBMaskEdit4, "Referenca plačnika"},
        {cxDBButtonEdit1, "Ime plačnika"},
        {cxDBTextEdit4, "Naslov plačnika"},
        {cxDBButtonEdit2, "Poštna št. plačnika"},
        {cxDBButtonEdit3, "Kraj plačnika"},
        {cxDBButtonEdit4, "Koda namena"},
        {cxDBButtonEdit5, "Namen"},
        {cxDBCurrencyEdit1, "Znesek"},
        {cxDBDateEdit1, "Datum valute"},
        {cxDBTextEdit5, "BIC banka prejemnika"},
        {cxDBMaskEdit1, "IBAN prejemnika"},
        {cxDBMaskEdit5, "Model reference prejemnika"},
        {cxDBMaskEdit6, "Referenca prejemnika"},
        {cxDBButtonEdit6, "Ime prejemnika"},
        {cxDBTextEdit9, "Naslov prejemnika"},
        {cxDBButtonEdit7, "Država"},
        {cxDBButtonEdit8, "Poštna št. prejemnika"},
        {cxDBButtonEdit9, "Kraj prejemnika"},
    };
    // The literals hold UTF-8 bytes for letters such as č, so they are decoded with fromUtf8, not
    // as Latin-1.
    for (const auto& [editor, name] : names)
        editor->setAccessibleName(QString::fromUtf8(name));
}

// --- showing and leaving ---------------------------------------------------------------------------

void TDObrazci_vpis::showEvent(QShowEvent* event)
{
    // The base handler runs first so the dialog has its final size before it is centred, and the
    // focus goes to the payer IBAN last.
    QDialog::showEvent(event);
    ui::centreOnScreen(this);
    FormShow();
}

void TDObrazci_vpis::FormShow()
{
    cxDBMaskEdit2->setFocus();
}

// Escape and the window's close request both come here, and they are sent through
// ui::rejectThroughCancel with the leaving flag and the "Prekliči" button.
void TDObrazci_vpis::reject()
{
    ui::rejectThroughCancel(this, m_leaving, cxButton1);
}

// The flag is raised before done() because closing the dialog moves the focus out of an editor,
// and eventFilter must not run a check then.
void TDObrazci_vpis::leave(int result)
{
    m_leaving = true;
    done(result);
}

bool TDObrazci_vpis::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving an IBAN, reference, amount or date editor for another control of the form runs its
    // check; the focus going to another window (a message, a picker) or away with the form does not.
    // Nor does leaving the amount or the date for the buttons: "Potrdi" checks them itself, and
    // "Prekliči" drops what was typed.
    if (event->type() == QEvent::FocusOut && !m_leaving) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const QWidget* to = QApplication::focusWidget(); // already the control taking the focus
        const bool toButton = to == cxButton2 || to == cxButton1;
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            try {
                // At most one check runs per focus-out. For example, tabbing from the amount to
                // the date checks the amount, while clicking "Potrdi" straight from the amount
                // matches no branch and runs nothing.
                if (watched == cxDBMaskEdit1)
                    cxDBMaskEdit1Exit();
                else if (watched == cxDBMaskEdit2)
                    cxDBMaskEdit2Exit();
                else if (watched == cxDBMaskEdit4)
                    cxDBMaskEdit4Exit();
                else if (watched == cxDBMaskEdit6)
                    cxDBMaskEdit6Exit();
                else if (watched == cxDBCurrencyEdit1 && !toButton)
                    cxDBCurrencyEdit1Exit();
                else if (watched == cxDBDateEdit1 && !toButton)
                    cxDBDateEdit1Exit();
            } catch (const std::exception& e) {
                // shown here rather than thrown through the focus change that is under way
                ui::showException(e);
            }
        }
    }
    // The filter never swallows the event, so the editor still handles its own focus loss after
    // the check.
    return QDialog::eventFilter(watched, event);
}

// Runs the form modally over the main window and returns when it closes; the global points at this
// form while it runs.
void ShowObrazciVpis()
{
    DObrazci_vpis = new TDObrazci_vpis(mainform);
    DObrazci_vpis->exec(); // the form releases itself when it closes
}
