/*
 * Shows the text of changes.log from the program folder in a read-only, resizable window, and
 * SaveChangesLog writes that same file. A log that cannot be opened leaves the view empty and
 * shows a warning through SOpozorilo when that object exists. Esc or the "Zapri - Esc" button
 * closes the window, which is then deleted.
 */
#include "update/update_novosti.h"

#include "app/dbfrm.h"
#include "app/opozorilo.h"

#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QStringDecoder>
#include <QVBoxLayout>

TOUpdate_novosti* OUpdate_novosti = nullptr;

QString ChangesLogPath()
{
    return Tdbform::programFolder() + QStringLiteral("changes.log");
}

bool SaveChangesLog(const QStringList& text)
{
    // QSaveFile writes to a temporary file and replaces the log only on commit, so a failed write
    // leaves the old log in place. The function returns false when open or commit fails.
    QSaveFile file(ChangesLogPath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QString& line : text)
        file.write(line.toUtf8() + '\n');
    return file.commit();
}

TOUpdate_novosti::TOUpdate_novosti(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("OUpdate_novosti"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Trivelnik - [Nadgradnja]"));
    setSizeGripEnabled(true);

    cxMemo1 = new QPlainTextEdit(this);
    cxMemo1->setObjectName(QStringLiteral("cxMemo1"));
    cxMemo1->setReadOnly(true);
    cxMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    cxButton4 = new QPushButton(QStringLiteral("&Zapri - Esc"), this);
    cxButton4->setObjectName(QStringLiteral("cxButton4"));
    cxButton4->setAutoDefault(false);
    cxButton4->setMinimumWidth(100);

    auto* strip = new QHBoxLayout;
    strip->addStretch(1);
    strip->addWidget(cxButton4);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 6);
    column->addWidget(cxMemo1, 1);
    column->addLayout(strip);

    connect(cxButton4, &QPushButton::clicked, this, &TOUpdate_novosti::cxButton4Click);

    resize(740, 421);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormCreate();
}

TOUpdate_novosti::~TOUpdate_novosti()
{
    if (OUpdate_novosti == this)
        OUpdate_novosti = nullptr;
}

void TOUpdate_novosti::FormCreate()
{
    QFile file(ChangesLogPath());
    if (!file.open(QIODevice::ReadOnly)) {
        cxMemo1->clear();
        if (SOpozorilo)
            SOpozorilo->print(false, QStringLiteral("Ni povezave do strežnika za posodobitve !"));
        return;
    }
    const QByteArray data = file.readAll();
    // UTF-8 unless a byte-order mark names another encoding.
    QStringDecoder decode(QStringConverter::encodingForData(data).value_or(QStringConverter::Utf8));
    QString text = decode(data);
    // Line endings are normalised to '\n' before the trailing newline is checked.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Drops the single newline that SaveChangesLog puts after the last line, so no empty line
    // shows at the end.
    if (text.endsWith(u'\n'))
        text.chop(1);
    cxMemo1->setPlainText(text);
}

void TOUpdate_novosti::cxButton4Click()
{
    close();
}

// "Zapri - Esc" is the cancel button.
void TOUpdate_novosti::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Only a bare Esc is handled here; clicking the button runs cxButton4Click, which closes
        // the window.
        cxButton4->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
