#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QPrinter;
class QSpinBox;
class QToolBar;

namespace report {

class ExportFilter;
class PreparedReport;
class PreviewPages;
class Report;

struct PreviewOptions
{
    QString title;       // in the window's caption; the title of the PDF files and print jobs
    QString printerName; // chosen in the print dialog at first; empty, "Default" or a printer that is
                         // not installed: the default printer
    int zoom = 100;      // per cent, at opening
};

// The print dialog of the preview. Tests answer it without a window: setNextAnswer() makes the next
// execute() hand its printer to the answer instead of showing the dialog; the answer sets what the
// user would choose (a PDF file as the output, a range of pages) and returns whether to print.
class PrintDialog
{
public:
    using Answer = std::function<bool(QPrinter& printer)>;
    // Shows the dialog for sheets 1 to pageCount; true when the user chose to print.
    static bool execute(QPrinter& printer, int pageCount, QWidget* parent);
    static void setNextAnswer(Answer answer);
};

// The preview of a prepared report: a modal, maximised window that shows its sheets, moves between
// them, zooms, prints them with the printer dialog, exports them to a PDF file and, through every
// registered image export filter (JpegExport), to a picture per sheet, and finds a text in them.
// Esc closes it. The report must live as long as the window.
class Preview : public QDialog
{
    Q_OBJECT
public:
    explicit Preview(const PreparedReport& report, PreviewOptions options = {}, QWidget* parent = nullptr);
    ~Preview() override;

    PreviewPages* pages() const { return m_pages; }

    // What the window's buttons do.
    void print();
    void exportPdf();
    void exportPictures(const ExportFilter& filter);
    void findNext();

    // Dots per inch of the pictures of sheets.
    static constexpr int kPictureResolution = 300;
    // A sheet's picture file: the chosen name with the sheet's number (from 1, as many digits as the
    // last one has) before its extension: "izpis.jpg" gives "izpis_01.jpg" ... "izpis_12.jpg".
    static QString pictureFileName(const QString& chosen, int page, int pageCount);

private:
    QToolBar* buildToolBar();
    void showPage(int page);
    void showZoom();
    void say(const QString& message);

    const PreparedReport& m_report;
    PreviewOptions m_options;
    PreviewPages* m_pages = nullptr;
    QSpinBox* m_pageField = nullptr;
    QLineEdit* m_findField = nullptr;
    QLabel* m_zoomLabel = nullptr;
    QLabel* m_status = nullptr;
    QAction* m_first = nullptr;
    QAction* m_previous = nullptr;
    QAction* m_next = nullptr;
    QAction* m_last = nullptr;
    QAction* m_fitWidth = nullptr;
    QAction* m_fitPage = nullptr;
};

// Shows the prepared report in the preview and returns when the preview is closed.
void showPreview(const PreparedReport& report, QWidget* parent, const PreviewOptions& options = {});
// Shows the report's sheets of its last run, with its title, printer and zoom.
void showPreview(const Report& report, QWidget* parent);

} // namespace report
