#include "previous/uvozi.h"

#include "app/opozorilo.h"
#include "platform/ui/FileDialog.h"
#include "previous/previousimport.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

TOUvozi* OUvozi = nullptr;

namespace {

constexpr int clientWidth = 331;
constexpr int clientHeight = 194;

template <class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The busy cursor and the disabled window for as long as an import runs, whatever way it ends.
class BusyScope
{
public:
    explicit BusyScope(std::function<void(bool)> set) : m_set(std::move(set))
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_set(true);
    }
    ~BusyScope()
    {
        m_set(false);
        QApplication::restoreOverrideCursor();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    std::function<void(bool)> m_set;
};

} // namespace

TOUvozi::TOUvozi(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("OUvozi"));
    setWindowTitle(QStringLiteral("Trivelnik - UVOZI"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(clientWidth, clientHeight);
    setSizeGripEnabled(false);
    m_variable.bind(OUvozi, this);

    cxGroupBox1 = named(new QGroupBox(QStringLiteral(" Uvozi "), this), "cxGroupBox1");
    cxGroupBox1->setGeometry(8, 6, 315, 144);
    cxLabel1 = named(
        new QLabel(QStringLiteral("Uvozi šifrantov in obrazec iz starejše verzije programa."), cxGroupBox1),
        "cxLabel1");
    // The line is never cut: where the font on hand is wider than the one the window was laid out
    // for, the window grows by the difference.
    const int grow = std::max(0, cxLabel1->sizeHint().width() - 297);
    cxLabel1->setGeometry(10, 20, 297 + grow, 18);
    setFixedSize(clientWidth + grow, clientHeight);
    cxGroupBox1->resize(cxGroupBox1->width() + grow, cxGroupBox1->height());
    const int firstRow = 44;

    const auto box = [this](const char* name, const QString& caption, int x, int y) {
        auto* check = named(new QCheckBox(caption, cxGroupBox1), name);
        check->setGeometry(x, y, x == 10 ? 150 : 137, 20);
        check->setChecked(false);
        return check;
    };
    ChkDrzave = box("ChkDrzave", QStringLiteral("Države"), 10, firstRow);
    ChkPoste = box("ChkPoste", QStringLiteral("Pošte"), 168, firstRow);
    ChkNameni = box("ChkNameni", QStringLiteral("Namene"), 10, firstRow + 22);
    ChkKode = box("ChkKode", QStringLiteral("Kode namenov"), 168, firstRow + 22);
    ChkPartnerji = box("ChkPartnerji", QStringLiteral("Partnerje"), 10, firstRow + 44);
    ChkObrazci = box("ChkObrazci", QStringLiteral("Obrazce"), 168, firstRow + 44);
    ChkBrisanje = box("ChkBrisanje", QStringLiteral("Izbrišem podatke v bazi pred uvozom"), 10,
                      std::max(116, firstRow + 70));
    ChkBrisanje->setFixedWidth(295);

    cxButton2 = named(new QPushButton(QStringLiteral("Uvozi"), this), "cxButton2");
    cxButton2->setGeometry(166 + grow, 160, 75, 25);
    cxButton1 = named(new QPushButton(QStringLiteral("Izhod"), this), "cxButton1");
    cxButton1->setGeometry(248 + grow, 160, 75, 25);
    cxButton2->setAutoDefault(false);
    cxButton1->setAutoDefault(false);

    OpenFBDialog1 = named(new ui::FileDialog(ui::FileDialog::Mode::Open, this), "OpenFBDialog1");
    OpenFBDialog1->title = QStringLiteral("Baza za uvoz");
    OpenFBDialog1->filter = QStringLiteral("Firebase Database|*.gdb;*.fdb");

    connect(cxButton2, &QPushButton::clicked, this, &TOUvozi::cxButton2Click);
    // The program is ending: an import under way stops as when the form is closed.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (m_busy)
            m_closeAsked = true;
    });
    connect(cxButton1, &QPushButton::clicked, this, &TOUvozi::cxButton1Click);
}

TOUvozi::~TOUvozi()
{
    m_variable.reset();
}

void TOUvozi::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    ui::centreOnScreen(this);
}

void TOUvozi::cxButton2Click()
{
    if (m_busy)
        return;
    if (ChkBrisanje->isChecked() &&
        !SOpozorilo->print(true, QStringLiteral("Ali res želite izbrisati podatke pred uvozom?")))
        return;
    if (!OpenFBDialog1->execute(this))
        return;
    const QString failure = previous::ConnectPreviousDatabase(OpenFBDialog1->fileName);
    if (!failure.isEmpty()) {
        SOpozorilo->print(false, failure);
        return;
    }

    previous::ImportRequest request;
    const QCheckBox* ticks[] = {ChkDrzave, ChkPoste, ChkNameni, ChkKode, ChkPartnerji, ChkObrazci};
    for (int i = 0; i < previous::StepCount; ++i)
        request.steps[static_cast<size_t>(i)] = ticks[i]->isChecked();
    request.deleteFirst = ChkBrisanje->isChecked();
    m_closeAsked = false;
    try {
        BusyScope busy([this](bool on) { setBusy(on); });
        // Windows repaint between rows; this one takes no input meanwhile (it is disabled). Closing it
        // from outside, as the program does when it ends, stops the import.
        previous::RunImport(
            request, [] { QCoreApplication::processEvents(); }, [this] { return m_closeAsked; });
    } catch (const previous::EImportStopped&) {
        // the program is closing: the table being imported was rolled back, and the form goes too
        close();
        return;
    }
    SOpozorilo->print(false, QStringLiteral("Uvoz je uspešno zaključen!"));
}

void TOUvozi::cxButton1Click()
{
    if (!m_busy)
        close();
}

void TOUvozi::setBusy(bool on)
{
    m_busy = on;
    cxGroupBox1->setEnabled(!on);
    cxButton1->setEnabled(!on);
    cxButton2->setEnabled(!on);
}

void TOUvozi::closeEvent(QCloseEvent* event)
{
    if (m_busy) {
        // The import stops at its next breath and rolls back the table it was importing; the form
        // closes then.
        m_closeAsked = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TOUvozi::reject()
{
    // Esc presses "Izhod".
    if (!m_busy)
        QDialog::reject();
}

void ShowOUvozi(QWidget* parent)
{
    OUvozi = new TOUvozi(parent);
    OUvozi->exec(); // the form releases itself when it closes
}
