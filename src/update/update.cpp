/*
 * Builds the fixed-size new-version prompt, centred on the primary screen, with a red message
 * label, a progress bar and two buttons. "Posodobi" calls DoUpdate on the TWebUpdate given to the
 * constructor, and showProgress maps the download's byte counts onto the bar's int range. The
 * window flags give it a title bar without a close button, and keyPressEvent swallows Esc.
 */
#include "update/update.h"

#include "platform/webupdate/WebUpdate.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <limits>

TOUpdate* OUpdate = nullptr;

TOUpdate::TOUpdate(TWebUpdate* update, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_update(update)
{
    setObjectName(QStringLiteral("OUpdate"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Trivelnik - [Nadgradnja]"));
    setFixedSize(433, 163);
    QFont formFont(QStringLiteral("Arial"));
    formFont.setPointSize(8);
    setFont(formFont);

    GroupBox1 = new QGroupBox(QStringLiteral(" Sporočilo "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(4, 4, 425, 122);

    Label1 = new QLabel(GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 18, 409, 77);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    // Plain text, so the message is never interpreted as rich text.
    Label1->setTextFormat(Qt::PlainText);
    QFont labelFont(QStringLiteral("Arial Narrow"));
    labelFont.setPointSize(10);
    labelFont.setBold(true);
    Label1->setFont(labelFont);
    QPalette red = Label1->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label1->setPalette(red);

    ProgressBar1 = new QProgressBar(GroupBox1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(7, 99, 411, 16);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    cxButton1 = new QPushButton(QStringLiteral("&Posodobi"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setGeometry(272, 132, 75, 25);
    cxButton5 = new QPushButton(QStringLiteral("Pre&zri"), this);
    cxButton5->setObjectName(QStringLiteral("cxButton5"));
    cxButton5->setGeometry(352, 132, 75, 25);
    for (QPushButton* button : {cxButton1, cxButton5}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    setTabOrder(cxButton1, cxButton5);

    connect(cxButton1, &QPushButton::clicked, this, &TOUpdate::cxButton1Click);
    connect(cxButton5, &QPushButton::clicked, this, &TOUpdate::cxButton5Click);

    // The prompt is centred only when a primary screen exists; otherwise its position is left to
    // the window system.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TOUpdate::~TOUpdate()
{
    // The global is cleared only when it still points to this prompt.
    if (OUpdate == this)
        OUpdate = nullptr;
}

// The update runs while the prompt stays open; a failure reaches the default error display.
void TOUpdate::cxButton1Click()
{
    m_update->DoUpdate();
}

void TOUpdate::cxButton5Click()
{
    close();
}

void TOUpdate::showProgress(qint64 pos, qint64 size)
{
    // Counts beyond the bar's int range are divided by scale. For a size of 5,000,000,000, scale =
    // 5,000,000,000 / 2,147,483,647 + 1 = 3, the maximum becomes 1,666,666,666, and pos
    // 2,500,000,000 shows as 833,333,333. A negative size counts as 0, and pos is clamped into
    // 0..size.
    constexpr qint64 range = std::numeric_limits<int>::max();
    const qint64 scale = size > range ? size / range + 1 : 1;
    ProgressBar1->setMaximum(static_cast<int>(std::max<qint64>(size, 0) / scale));
    ProgressBar1->setValue(static_cast<int>(std::clamp<qint64>(pos, 0, std::max<qint64>(size, 0)) / scale));
}

// Neither button is a cancel button: Esc does not leave the prompt.
void TOUpdate::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Accepting the event here keeps it from QDialog, which would otherwise reject the prompt
        // on Esc.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
