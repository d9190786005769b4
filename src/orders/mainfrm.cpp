#include "mainfrm.h"

#include "app/ExeInfo.h"
#include "app/dbfrm.h"
#include "common/picklists.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>

Tmainform* mainform = nullptr;

Tmainform::Tmainform(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainform"));
    ExeInfo1 = new TExeInfo(this);
    ExeInfo1->setObjectName(QStringLiteral("ExeInfo1"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(1115, 677);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

Tmainform::~Tmainform()
{
    if (mainform == this)
        mainform = nullptr;
}

void Tmainform::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_started) {
        m_started = true;
        FormShow();
    }
}

void Tmainform::closeEvent(QCloseEvent* event)
{
    FormClose();
    QMainWindow::closeEvent(event);
}

void Tmainform::checkForUpdate() {}

void Tmainform::FormShow()
{
    checkForUpdate();
    setWindowTitle(QStringLiteral("Veltrano - Trivelnik v.") + ExeInfo1->FileVersion());
    try {
        dbform->Obrazci->open();
    } catch (...) {
        // Start ends here and the error is shown; the picker lists exist all the same, so that
        // no picker opened later finds them missing.
        PickValues = new QStringList;
        PickFields = new QStringList;
        throw;
    }
    PickValues = new QStringList;
    PickFields = new QStringList;
}

void Tmainform::FormClose()
{
    delete PickValues;
    PickValues = nullptr;
    delete PickFields;
    PickFields = nullptr;
    if (dbform)
        dbform->Obrazci->close();
}
