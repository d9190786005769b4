#pragma once

#include "Template.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QTextDocument;

namespace report {

// What a prepared sheet holds. Positions and sizes are millimetres from the sheet's top left corner.

// One line of text as it was set: the left end of its baseline, its width, its font's ascent and
// descent, and the font as an index into PreparedReport::fonts().
struct TextRun
{
    QPointF origin;
    qreal width = 0;
    qreal ascent = 0;
    qreal descent = 0;
    int font = 0;
    QString text;

    QRectF box() const { return QRectF(origin.x(), origin.y() - ascent, width, ascent + descent); }
};

// A black-and-white picture as its grid of modules (QImage::Format_Mono, pixel index 1 dark), each
// module box.width() / modules.width() wide; only the dark modules are drawn.
struct SymbolItem
{
    QRectF box;
    QImage modules;
};

// Any other picture, scaled smoothly into its box.
struct ImageItem
{
    QRectF box;
    QImage image;
};

// Rich text inside its box (the gaps already taken off), as an index into the report's documents.
struct RichItem
{
    QRectF box;
    int document = 0;
};

using PageItem = std::variant<TextRun, SymbolItem, ImageItem, RichItem>;

struct PageContent
{
    QSizeF paperSize;
    int bin = 0;
    std::vector<PageItem> items; // in drawing order
};

// The sheets of one run of a report, ready to be drawn. Every output draws them through the same
// path, drawPage(): a PDF file, a printer and the preview are devices for the same sheets.
//
// Finished sheets are written to a temporary file rather than kept in memory, so that a run of
// thousands of sheets takes no more memory than a run of one; a sheet is read back when it is drawn.
// Rich-text documents stay in memory.
class PreparedReport
{
public:
    PreparedReport();
    ~PreparedReport();
    PreparedReport(const PreparedReport&) = delete;
    PreparedReport& operator=(const PreparedReport&) = delete;

    int pageCount() const { return static_cast<int>(m_index.size()); }
    QSizeF paperSize(int page) const { return m_index.at(page).paperSize; }
    // The printer's paper bin for the sheet, as the page of the template gives it.
    int paperBin(int page) const { return m_index.at(page).bin; }
    std::shared_ptr<const PageContent> page(int index) const;
    const std::vector<FontStyle>& fonts() const { return m_fonts; }
    // The rich-text document a RichItem names, laid out as it is drawn (96 pixels to the inch).
    const QTextDocument& document(int index) const { return *m_documents.at(size_t(index)); }

    // Draws a sheet with its top left corner at the painter's origin, at the resolution of the
    // painter's device (its logical dots per inch; a world transform such as a preview's zoom
    // scales the whole sheet).
    void drawPage(QPainter& painter, int index) const;

    // Asked before each sheet is printed or written; true stops the run there.
    using StopCheck = std::function<bool()>;

    // Prints sheets from..to (to = -1: the last) to a paged device (QPdfWriter, a QPrinter), each as
    // a page of the sheet's size without margins, positions unchanged. Prints nothing when there
    // is no sheet in the range. Throws std::runtime_error when the device cannot be painted on.
    // Returns false when stop ended it before the last sheet.
    bool print(QPagedPaintDevice& device, int fromPage = 0, int toPage = -1,
               const StopCheck& stop = {}) const;

    // Writes sheets from..to (to = -1: the last; every sheet by default) to a PDF file at
    // kPdfResolution, with the fonts they use embedded; a range without sheets gives one empty A4
    // page. Throws std::runtime_error with a Slovenian message when the file cannot be written.
    // Returns false when stop ended it before the last sheet: the file is then incomplete.
    bool exportPdf(const QString& fileName, const QString& title = QString(), int fromPage = 0,
                   int toPage = -1, const StopCheck& stop = {}) const;

    // Dots per inch of the PDF: high enough that fonts are set by their design metrics and that
    // positions are written unrounded (a dot is 0.0026 mm).
    static constexpr int kPdfResolution = 9600;

    // For the engine: fonts and documents are shared by the sheets; a sheet is stored when it is
    // complete.
    int fontIndex(const FontStyle& font);
    int addDocument(std::shared_ptr<QTextDocument> document);
    void addPage(const PageContent& content);

private:
    struct PageEntry
    {
        QSizeF paperSize;
        int bin = 0;
        qint64 offset = 0;
        qint64 size = 0;
    };
    class Store;

    std::vector<PageEntry> m_index;
    std::vector<FontStyle> m_fonts;
    std::vector<std::shared_ptr<QTextDocument>> m_documents;
    std::unique_ptr<Store> m_store;
    mutable int m_cachedPage = -1;
    mutable std::shared_ptr<const PageContent> m_cached;
};

} // namespace report
