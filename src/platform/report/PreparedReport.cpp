/*
 * Keeps the sheets of a prepared report and draws them to any paint device, printers and PDF files
 * among them. addPage serialises each sheet with a QDataStream into the Store, which is a
 * temporary file or, failing that, memory, and records its place, paper size and bin in an index.
 * page() reads one sheet back and keeps the last one read. Fonts and rich-text documents are held
 * once for all sheets, and items refer to them by index. drawPage turns millimetres into device
 * units, and print and exportPdf call it sheet by sheet.
 */
#include "PreparedReport.h"

#include "Picture.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <QTextDocument>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace report {

// --- the sheets' store -----------------------------------------------------------------------

// Sheets, serialised, one after the other in a temporary file; in memory when no temporary file can
// be made.
class PreparedReport::Store
{
public:
    Store()
    {
        // If the temporary file can't be opened, every append and read uses m_memory instead.
        if (!m_file.open())
            m_inMemory = true;
    }

    // Appends a sheet; its place in the store.
    std::pair<qint64, qint64> append(const QByteArray& bytes)
    {
        // In memory, the returned offset is the sheet's index in m_memory, and read takes it back
        // as such.
        if (m_inMemory) {
            m_memory.push_back(bytes);
            return {qint64(m_memory.size()) - 1, bytes.size()};
        }
        const qint64 offset = m_end;
        // Seeking to m_end is needed because a read in between may have moved the file position.
        if (!m_file.seek(offset) || m_file.write(bytes) != bytes.size())
            throw std::runtime_error(QStringLiteral("Pripravljenih strani ni mogoče shraniti: %1")
                                         .arg(m_file.errorString())
                                         .toStdString());
        m_end += bytes.size();
        return {offset, bytes.size()};
    }

    QByteArray read(qint64 offset, qint64 size)
    {
        if (m_inMemory)
            return m_memory.at(size_t(offset));
        if (!m_file.seek(offset))
            throw std::runtime_error(QStringLiteral("Pripravljene strani ni mogoče prebrati: %1")
                                         .arg(m_file.errorString())
                                         .toStdString());
        QByteArray bytes = m_file.read(size);
        if (bytes.size() != size)
            throw std::runtime_error(QStringLiteral("Pripravljene strani ni mogoče prebrati: %1")
                                         .arg(m_file.errorString())
                                         .toStdString());
        return bytes;
    }

private:
    QTemporaryFile m_file;
    qint64 m_end = 0;
    bool m_inMemory = false;
    std::vector<QByteArray> m_memory;
};

namespace {

// The first byte of each serialised item; deserialise throws on any other value.
enum ItemTag : quint8
{
    TextTag = 1,
    SymbolTag = 2,
    ImageTag = 3,
    RichTag = 4
};

QByteArray serialise(const PageContent& page)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    // The version is fixed in both directions, so a sheet reads back in the format it was written
    // in.
    s.setVersion(QDataStream::Qt_6_0);
    // The layout is paper size, bin and item count, then each item as its tag followed by its
    // fields, in the order deserialise reads them.
    s << page.paperSize << qint32(page.bin) << quint32(page.items.size());
    for (const PageItem& item : page.items) {
        if (const auto* t = std::get_if<TextRun>(&item)) {
            s << quint8(TextTag) << t->origin << t->width << t->ascent << t->descent << qint32(t->font)
              << t->text;
        } else if (const auto* m = std::get_if<SymbolItem>(&item)) {
            s << quint8(SymbolTag) << m->box << qint32(m->modules.width()) << qint32(m->modules.height());
            // Only the bytes holding pixels are written, not a scan line's padding: 21 modules
            // take 3 bytes per row.
            const int bytesPerLine = (m->modules.width() + 7) / 8;
            for (int y = 0; y < m->modules.height(); ++y)
                s.writeRawData(reinterpret_cast<const char*>(m->modules.constScanLine(y)), bytesPerLine);
        } else if (const auto* i = std::get_if<ImageItem>(&item)) {
            s << quint8(ImageTag) << i->box << i->image;
        } else if (const auto* r = std::get_if<RichItem>(&item)) {
            s << quint8(RichTag) << r->box << qint32(r->document);
        }
    }
    return bytes;
}

PageContent deserialise(const QByteArray& bytes)
{
    PageContent page;
    QDataStream s(bytes);
    s.setVersion(QDataStream::Qt_6_0);
    qint32 bin = 0;
    quint32 count = 0;
    s >> page.paperSize >> bin >> count;
    page.bin = bin;
    page.items.reserve(count);
    // The loop stops at the first stream error, and the status check after it throws for the whole
    // sheet.
    for (quint32 n = 0; n < count && s.status() == QDataStream::Ok; ++n) {
        quint8 tag = 0;
        s >> tag;
        switch (tag) {
        case TextTag: {
            TextRun t;
            qint32 font = 0;
            s >> t.origin >> t.width >> t.ascent >> t.descent >> font >> t.text;
            t.font = font;
            page.items.emplace_back(std::move(t));
            break;
        }
        case SymbolTag: {
            SymbolItem m;
            qint32 w = 0, h = 0;
            s >> m.box >> w >> h;
            // The grid gets the same colour table as moduleGrid gives it: index 0 white, index 1
            // black.
            m.modules = QImage(w, h, QImage::Format_Mono);
            m.modules.setColorCount(2);
            m.modules.setColor(0, qRgb(255, 255, 255));
            m.modules.setColor(1, qRgb(0, 0, 0));
            const int bytesPerLine = (w + 7) / 8;
            for (int y = 0; y < h; ++y)
                s.readRawData(reinterpret_cast<char*>(m.modules.scanLine(y)), bytesPerLine);
            page.items.emplace_back(std::move(m));
            break;
        }
        case ImageTag: {
            ImageItem i;
            s >> i.box >> i.image;
            page.items.emplace_back(std::move(i));
            break;
        }
        case RichTag: {
            RichItem r;
            qint32 document = 0;
            s >> r.box >> document;
            r.document = document;
            page.items.emplace_back(std::move(r));
            break;
        }
        default:
            throw std::runtime_error("Pripravljena stran je poškodovana.");
        }
    }
    if (s.status() != QDataStream::Ok)
        throw std::runtime_error("Pripravljena stran je poškodovana.");
    return page;
}

QPageLayout sheetLayout(const QSizeF& paper)
{
    // The size is always given upright and the orientation carries the turn: 297×210 mm becomes
    // 210×297 in landscape. FuzzyMatch lets a size close to a standard one take the standard one.
    const bool landscape = paper.width() > paper.height();
    const QSizeF portrait = landscape ? paper.transposed() : paper;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

} // namespace

// --- building --------------------------------------------------------------------------------

PreparedReport::PreparedReport() = default;
PreparedReport::~PreparedReport() = default;

int PreparedReport::fontIndex(const FontStyle& font)
{
    // Equal styles share one index, so each distinct style is stored once and earlier indexes
    // never change.
    for (size_t i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i] == font)
            return int(i);
    m_fonts.push_back(font);
    return int(m_fonts.size()) - 1;
}

int PreparedReport::addDocument(std::shared_ptr<QTextDocument> document)
{
    // RichItem holds this index, so a document must stay in this list as long as sheets referring
    // to it are drawn.
    m_documents.push_back(std::move(document));
    return int(m_documents.size()) - 1;
}

void PreparedReport::addPage(const PageContent& content)
{
    // The store, and with it the temporary file, is made only when the first sheet is added.
    if (!m_store)
        m_store = std::make_unique<Store>();
    const auto [offset, size] = m_store->append(serialise(content));
    m_index.push_back(PageEntry{content.paperSize, content.bin, offset, size});
}

std::shared_ptr<const PageContent> PreparedReport::page(int index) const
{
    // Only the last sheet read is kept, so asking again for the same index neither reads nor
    // deserialises it again.
    if (index == m_cachedPage)
        return m_cached;
    const PageEntry& entry = m_index.at(size_t(index));
    // at throws for an index outside the sheets added.
    m_cached = std::make_shared<const PageContent>(deserialise(m_store->read(entry.offset, entry.size)));
    m_cachedPage = index;
    return m_cached;
}

// --- drawing ---------------------------------------------------------------------------------

void PreparedReport::drawPage(QPainter& painter, int index) const
{
    const std::shared_ptr<const PageContent> content = page(index);
    const QPaintDevice* device = painter.device();
    // Device units per millimetre are logical dots per inch over 25.4: 11.81 at 300 dpi.
    const qreal kx = device->logicalDpiX() / 25.4;
    const qreal ky = device->logicalDpiY() / 25.4;
    auto toDevice = [&](const QRectF& mm) {
        return QRectF(mm.x() * kx, mm.y() * ky, mm.width() * kx, mm.height() * ky);
    };

    painter.save();
    // Each font is built only when a run in this call first needs it. The painter's font and pen
    // change only when consecutive runs differ in font.
    std::vector<std::optional<QFont>> fonts(m_fonts.size());
    int currentFont = -1;
    for (const PageItem& item : content->items) {
        if (const auto* t = std::get_if<TextRun>(&item)) {
            if (t->font != currentFont) {
                std::optional<QFont>& f = fonts.at(size_t(t->font));
                if (!f)
                    f = m_fonts[size_t(t->font)].font();
                painter.setFont(*f);
                painter.setPen(m_fonts[size_t(t->font)].color);
                currentFont = t->font;
            }
            painter.drawText(QPointF(t->origin.x() * kx, t->origin.y() * ky), t->text);
        } else if (const auto* m = std::get_if<SymbolItem>(&item)) {
            drawModules(painter, toDevice(m->box), m->modules);
        } else if (const auto* i = std::get_if<ImageItem>(&item)) {
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawImage(toDevice(i->box), i->image);
            painter.restore();
        } else if (const auto* r = std::get_if<RichItem>(&item)) {
            QTextDocument* document = m_documents.at(size_t(r->document)).get();
            const QRectF box = toDevice(r->box);
            painter.save();
            painter.translate(box.topLeft());
            // the document is laid out in pixels of 96 per inch
            painter.scale(device->logicalDpiX() / 96.0, device->logicalDpiY() / 96.0);
            const QRectF clip(0, 0, r->box.width() * 96 / 25.4, r->box.height() * 96 / 25.4);
            // The clip is in document pixels, after the scale, and keeps content outside the
            // item's box from being drawn.
            painter.setClipRect(clip, Qt::IntersectClip);
            document->drawContents(&painter, clip);
            painter.restore();
        }
    }
    painter.restore();
}

bool PreparedReport::print(QPagedPaintDevice& device, int fromPage, int toPage, const StopCheck& stop) const
{
    // A negative toPage means the last sheet, and a larger one is clamped to it. An empty range
    // prints nothing and counts as complete.
    const int last = toPage < 0 ? pageCount() - 1 : std::min(toPage, pageCount() - 1);
    fromPage = std::max(fromPage, 0);
    if (fromPage > last)
        return true;
    // The first layout is set before begin; later ones only when the paper size changes, just
    // before newPage.
    device.setPageLayout(sheetLayout(paperSize(fromPage)));
    QPainter painter;
    if (!painter.begin(&device))
        throw std::runtime_error("Tiskanja ni mogoče začeti.");
    for (int i = fromPage; i <= last; ++i) {
        // A stop between sheets ends the painter and returns false; sheets already painted stay on
        // the device.
        if (stop && stop()) {
            painter.end();
            return false;
        }
        if (i > fromPage) {
            if (paperSize(i) != paperSize(i - 1))
                device.setPageLayout(sheetLayout(paperSize(i)));
            device.newPage();
        }
        // a device that keeps margins of its own paints from inside them: the sheet's corner is
        // moved back to the paper's
        const QRect paint = device.pageLayout().paintRectPixels(device.logicalDpiX());
        painter.save();
        painter.translate(-paint.topLeft());
        drawPage(painter, i);
        painter.restore();
    }
    painter.end();
    return true;
}

bool PreparedReport::exportPdf(const QString& fileName, const QString& title, int fromPage, int toPage,
                               const StopCheck& stop) const
{
    bool complete = true;
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(QStringLiteral("Datoteke %1 ni mogoče zapisati: %2")
                                     .arg(fileName, file.errorString())
                                     .toStdString());
    {
        // The writer is scoped so that it is gone before the file's error state is checked below.
        QPdfWriter writer(&file);
        writer.setResolution(kPdfResolution);
        writer.setCreator(QStringLiteral("Trivelnik"));
        writer.setTitle(title);
        const int last = toPage < 0 ? pageCount() - 1 : std::min(toPage, pageCount() - 1);
        if (std::max(fromPage, 0) > last) {
            // a document without pages cannot be written: it gets one empty sheet
            writer.setPageLayout(sheetLayout(QSizeF(210, 297)));
            // Beginning and at once ending a painter on the writer produces the one empty sheet.
            QPainter painter(&writer);
        } else {
            // False when stop cut the export short; the sheets painted until then stay in the
            // file.
            complete = print(writer, fromPage, last, stop);
        }
    }
    // Write errors are detected here from the file's own error state, after the writer is done.
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(QStringLiteral("Datoteke %1 ni mogoče zapisati: %2")
                                     .arg(fileName, file.errorString())
                                     .toStdString());
    return complete;
}

} // namespace report
