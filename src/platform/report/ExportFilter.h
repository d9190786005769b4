#pragma once

#include <QObject>
#include <QString>
#include <vector>

namespace report {

// An export of report pages to files. Creating one registers it with the report engine, so that
// the preview offers it among its ways of saving; it is taken back when it is destroyed.
class ExportFilter : public QObject
{
    Q_OBJECT
public:
    ExportFilter(QString description, QString extension, QObject* parent = nullptr);
    ~ExportFilter() override;

    QString description() const { return m_description; }
    QString extension() const { return m_extension; }

    bool useFileCache = true;
    bool showProgress = true;
    bool overwritePrompt = false;
    bool dataOnly = false;

    // Every export filter that exists now, in the order they were created.
    static const std::vector<ExportFilter*>& registered();

private:
    QString m_description;
    QString m_extension;
};

// Saves report pages as JPEG pictures.
class JpegExport : public ExportFilter
{
    Q_OBJECT
public:
    explicit JpegExport(QObject* parent = nullptr)
        : ExportFilter(QStringLiteral("JPEG slika"), QStringLiteral("jpg"), parent)
    {
    }
};

} // namespace report
