#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QPrinter;
class QRadioButton;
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
    // Prints sheets from..to (from 0) to the printer the report names by a way of its own, such as a
    // job of the print system with options a QPrinter cannot carry (the paper bin); errors are thrown
    // as exceptions. With it the print button asks only which sheets to print (PageRangeDialog), for
    // the printer is the report's; without it, the printer dialog chooses and a QPrinter prints.
    std::function<void(const PreparedReport& report, int from, int to)> printSheets;
};

// Which sheets to print, from 0, both included.
struct PageRange
{
    int from = 0;
    int to = 0;
    bool operator==(const PageRange&) const = default;
};

// The preview's print dialog when the report names its printer (dlgPrintRange): it shows the printer
// and asks for the sheets, all of them (rbAll), the one in view (rbCurrent) or a range (rbRange,
// edtFrom, edtTo, counted from 1), and prints with btnPrint or cancels with btnCancel.
class PageRangeDialog : public QDialog
{
    Q_OBJECT
public:
    // printerName: empty or "Default" names the default printer. currentPage from 0.
    PageRangeDialog(const QString& printerName, int pageCount, int currentPage, QWidget* parent = nullptr);

    // The sheets chosen, from 0.
    PageRange range() const;

    // Shows the dialog; the sheets chosen, or nothing when cancelled.
    static std::optional<PageRange> ask(const QString& printerName, int pageCount, int currentPage,
                                        QWidget* parent);

private:
    int m_pageCount;
    int m_currentPage;
    QRadioButton* m_all;
    QRadioButton* m_current;
    QRadioButton* m_range;
    QSpinBox* m_from;
    QSpinBox* m_to;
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
