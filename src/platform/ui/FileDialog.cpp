/*
 * Runs a file-open or file-save choice. execute() first uses a name set by setNextFileName() and
 * otherwise shows Qt's dialog, with the pipe-separated filter turned into Qt's notation. An empty
 * result means Cancel. In Save mode a name without a suffix gets defaultExt.
 */
#include "FileDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <optional>

namespace ui {

namespace {
std::optional<QString>& nextName()
{
    static std::optional<QString> n;
    return n;
}

// "Name|*.ext|Other|*.a;*.b" -> "Name (*.ext);;Other (*.a *.b)"
QString qtFilter(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList out;
    // Takes name and pattern in pairs; a trailing unpaired part is dropped ("Text|*.txt|Bad" gives
    // "Text (*.txt)").
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(u';', u' '));
    return out.join(QStringLiteral(";;"));
}
} // namespace

void FileDialog::setNextFileName(const QString& name)
{
    nextName() = name;
}

bool FileDialog::execute(QWidget* parent)
{
    QString chosen;
    // The name answers one call only, so the next execute() shows a window again.
    if (nextName()) {
        chosen = *nextName();
        nextName().reset();
    } else if (m_mode == Mode::Open) {
        chosen = QFileDialog::getOpenFileName(parent, title, initialDir, qtFilter(filter));
    } else {
        chosen = QFileDialog::getSaveFileName(parent, title, initialDir, qtFilter(filter));
    }
    if (chosen.isEmpty())
        return false;
    QString ext = defaultExt;
    // Accepts "*.csv", ".csv" or "csv" alike, each giving "csv".
    ext.remove(QLatin1String("*")).remove(QLatin1Char('.'));
    // "report" becomes "report.csv", while "report.txt" and any name in Open mode stay as chosen.
    if (m_mode == Mode::Save && !ext.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
        chosen += u'.' + ext;
    fileName = chosen;
    return true;
}

} // namespace ui
