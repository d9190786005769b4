#include "obrazci_tiskdopis.h"

#include "app/dbfrm.h"
#include "dbprn.h"
#include "platform/db/Field.h"
#include "platform/report/Report.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSetUse.h"
#include "platform/ui/LookupCombo.h"
#include "printcommands.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include <stdexcept>

TDObrazci_tiskDopis* DObrazci_tiskDopis = nullptr;

namespace {

constexpr int clientWidth = 353;
constexpr int clientHeight = 62;

// The template's design units, 96 to an inch, in millimetres.
constexpr qreal designUnit = 25.4 / 96;

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    return button;
}

// A margin of the letter in the letters' dataset row with the ID, read without moving its current
// record; 0 when it is null or the row is not there.
qreal letterMargin(const QVariant& letterId, const char* column)
{
    db::DataSet* letters = dbform->Dopisi;
    const db::Field* id = letters->active() ? letters->findField(QStringLiteral("ID")) : nullptr;
    const db::Field* margin = id ? letters->findField(QLatin1String(column)) : nullptr;
    if (!margin)
        return 0;
    for (int row = 0; row < letters->recordCount(); ++row)
        if (letters->valueAt(row, id->index()).toString() == letterId.toString())
            return letters->valueAt(row, margin->index()).toDouble();
    return 0;
}

} // namespace

TDObrazci_tiskDopis::TDObrazci_tiskDopis(ui::DataGrid& ordersGrid, QWidget* parent)
    : QDialog(parent, ui::fixedDialogFlags()), m_grid(&ordersGrid)
{
    setObjectName(QStringLiteral("DObrazci_tiskDopis"));
    setWindowTitle(QStringLiteral("Trivelnik - OBRAZEC"));
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(false);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    m_variable.bind(DObrazci_tiskDopis, this);

    Label1 = new QLabel(QStringLiteral("Izberite obrazec :"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // The caption is never cut: where the font on hand is wider than the one the window was laid
    // out for, the window grows by the difference.
    const int captionWidth = std::max(86, Label1->sizeHint().width() + 2);
    const int width = clientWidth + captionWidth - 86;
    setFixedSize(width, clientHeight);
    Label1->setGeometry(8, 8, captionWidth, 21);
    cxLookupComboBox1 = new ui::LookupComboBox(this);
    cxLookupComboBox1->setObjectName(QStringLiteral("cxLookupComboBox1"));
    cxLookupComboBox1->setGeometry(8 + captionWidth, 8, 253, 21);
    Label1->setBuddy(cxLookupComboBox1);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setGeometry(4, 32, width - 8, 2);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);

    cxButton2 = makeButton(this, "cxButton2", QStringLiteral("Potrdi"), QRect(width - 159, 36, 75, 23));
    cxButton2->setDefault(true);
    cxButton1 = makeButton(this, "cxButton1", QStringLiteral("Prekliči"), QRect(width - 81, 36, 75, 23));
    setTabOrder(cxLookupComboBox1, cxButton2);
    setTabOrder(cxButton2, cxButton1);

    connect(cxButton2, &QPushButton::clicked, this, &TDObrazci_tiskDopis::cxButton2Click);
    connect(cxButton1, &QPushButton::clicked, this, &TDObrazci_tiskDopis::cxButton1Click);

    FormCreate();
    cxLookupComboBox1->setFocus();
}

TDObrazci_tiskDopis::~TDObrazci_tiskDopis()
{
    releaseLetters(); // a dialog released without closing still gives the letters back
    m_variable.reset();
}

void TDObrazci_tiskDopis::FormCreate()
{
    // the box lists the letters without moving the dataset's current record
    cxLookupComboBox1->setListSource(dbform->DopisiSrc, QStringLiteral("ID"), QStringLiteral("NAZIV"));
    ui::DataSetUse::acquire(dbform->Dopisi);
    m_lettersHeld = true;
}

void TDObrazci_tiskDopis::FormClose()
{
    releaseLetters();
}

void TDObrazci_tiskDopis::releaseLetters()
{
    if (m_lettersHeld && dbform) {
        m_lettersHeld = false;
        ui::DataSetUse::release(dbform->Dopisi);
    }
}

void TDObrazci_tiskDopis::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ui::centreOnScreen(this);
}

void TDObrazci_tiskDopis::done(int result)
{
    if (!m_closed) {
        m_closed = true;
        FormClose();
    }
    QDialog::done(result);
}

void TDObrazci_tiskDopis::cxButton1Click()
{
    reject();
}

void TDObrazci_tiskDopis::cxButton2Click()
{
    const QVariant letter = cxLookupComboBox1->value();
    if (cxLookupComboBox1->currentText().isEmpty() || letter.isNull())
        return; // no letter chosen: the dialog stays
    report::Report* report = dbprint ? dbprint->frxObrazec1onDopis : nullptr;
    if (!report)
        throw std::runtime_error("Predloga za tiskanje \"1nadopis\" ni naložena, zato ni mogoče tiskati.");
    if (!m_grid)
        throw std::logic_error("TDObrazci_tiskDopis: the grid of orders is gone");

    ApplyPrintSettings(*report, QStringLiteral("1nadopis"), 5);
    SelectOrdersToPrint(*report, *m_grid);
    report->setVariable(QStringLiteral("IDDopis"), letter);
    placeLetter(*report, letter);
    // Errors of the run are shown by the report; the preview shows what it prepared until then.
    report->prepare();
    PreviewWithJobPrinting(*report, this);
    accept();
}

void TDObrazci_tiskDopis::placeLetter(report::Report& report, const QVariant& letterId)
{
    auto* letter = report.find<report::ReportObject>(QStringLiteral("Rich1"));
    if (!letter)
        throw std::runtime_error(
            QStringLiteral("Poročilo %1 nima objekta Rich1.").arg(report.name()).toStdString());
    // the letter editor keeps each margin as twips / 1000; a hundred design units for each of those
    auto units = [&](const char* column) { return letterMargin(letterId, column) * 100; };
    letter->setLeft(units("ODMIK_LEVO") * designUnit);
    letter->setWidth((2000 - units("ODMIK_DESNO")) * designUnit);
    letter->setTop(units("ODMIK_ZGORAJ") * designUnit);
    letter->setHeight((1980 - units("ODMIK_SPODAJ")) * designUnit);
}

void ShowObrazciTiskDopis(QWidget* parent, ui::DataGrid& ordersGrid)
{
    if (!dbform || dbform->Obrazci->isEmpty())
        return;
    DObrazci_tiskDopis = new TDObrazci_tiskDopis(ordersGrid, parent);
    DObrazci_tiskDopis->exec();
}
