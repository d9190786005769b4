#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

namespace ui {

// A file-open or file-save dialog with the settings a form gives it before showing it. Tests
// answer it without a window: setNextFileName() makes the next execute() return that name (an
// empty name answers as Cancel).
class FileDialog : public QObject
{
    Q_OBJECT
public:
    enum class Mode
    {
        Open,
        Save
    };
    explicit FileDialog(Mode mode, QObject* parent = nullptr) : QObject(parent), m_mode(mode) {}

    Mode mode() const { return m_mode; }
    QString title;
    QString filter;     // entries "Name|*.ext" separated by "|", as "Comma seperated file|*.csv"
    QString defaultExt; // added to a typed name without an extension
    QString fileName;   // the chosen file after execute() returned true
    QString initialDir;

    // Shows the dialog; true when a file was chosen.
    bool execute(QWidget* parent = nullptr);

    static void setNextFileName(const QString& name);

private:
    Mode m_mode;
};

} // namespace ui
