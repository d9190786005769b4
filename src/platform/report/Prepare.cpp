#include "Prepare.h"

#include "Expression.h"
#include "Picture.h"
#include "PreparedReport.h"
#include "Report.h"
#include "TextLayout.h"
#include "platform/db/DataSet.h"
#include "platform/rtf/Document.h"
#include "platform/rtf/Picture.h"
#include "platform/ui/DBDateEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

namespace report {

namespace {

constexpr qreal kEpsilon = 0.001; // mm
constexpr int kMaxChildDepth = 32;

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

// A value as rich text shows it, without a display format: a date as the program's date editors show
// it, with its four-digit year (20. 12. 2026), a number with its decimals as they are and no
// thousands mark (1234,5); anything else as its text.
QString plainText(const ReferenceValue& v)
{
    const QLocale locale;
    switch (v.value.typeId()) {
    case QMetaType::QDate:
        return locale.toString(v.value.toDate(), ui::DBDateEdit::dateFormat(locale));
    case QMetaType::QDateTime: {
        const QDateTime at = v.value.toDateTime();
        return locale.toString(at.date(), ui::DBDateEdit::dateFormat(locale)) + u' ' +
               locale.toString(at.time(), QLocale::ShortFormat);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        QLocale plain = locale;
        plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
        return plain.toString(v.value.toDouble(), 'g', 15);
    }
    default:
        return v.plain;
    }
}

// The rich text of a document with its expressions replaced by the values of the current rows: the
// expressions written as text in square brackets, and the merge fields, each one object character
// that carries its expression (the letters' merge fields, platform/rtf/Document.h). A value takes the
// character format of what it stands for; an expression that names nothing of the report stays as its
// text. Values are not read again for expressions.
std::shared_ptr<QTextDocument> mergedDocument(const Report& report, const QTextDocument& source)
{
    std::shared_ptr<QTextDocument> document(source.clone());

    struct Replacement
    {
        int start = 0;
        int end = 0;
        QString text;
        std::optional<QTextCharFormat> format; // a merge field's format without its object
    };
    std::vector<Replacement> replacements;
    auto value = [&](QStringView expression) -> std::optional<QString> {
        const std::optional<Reference> ref = parseReference(expression);
        if (ref && resolves(report, *ref))
            return plainText(evaluate(report, *ref));
        return std::nullopt;
    };

    // expressions in brackets that hold no merge field
    static const QRegularExpression expression(QStringLiteral("\\[([^\\[\\]\\x{FFFC}]*)\\]"));
    for (QTextCursor found = document->find(expression, 0); !found.isNull();
         found = document->find(expression, found.selectionEnd())) {
        const QString text = found.selectedText();
        if (std::optional<QString> v = value(QStringView(text).mid(1, text.size() - 2)))
            replacements.push_back(
                {found.selectionStart(), found.selectionEnd(), std::move(*v), std::nullopt});
    }
    // merge fields; one whose expression names nothing shows its text
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (format.objectType() != rtf::MergeFieldObject)
                continue;
            const QString text = format.stringProperty(rtf::MergeFieldTextProperty);
            const bool bracketed = text.size() >= 2 && text.startsWith(u'[') && text.endsWith(u']');
            std::optional<QString> v =
                bracketed ? value(QStringView(text).mid(1, text.size() - 2)) : std::nullopt;
            format.setObjectType(QTextFormat::NoObject);
            format.clearProperty(rtf::MergeFieldTextProperty);
            for (int i = 0; i < fragment.length(); ++i)
                replacements.push_back(
                    {fragment.position() + i, fragment.position() + i + 1, v ? *v : text, format});
        }
    }

    // from the end, so that the positions before each replacement stay as they were
    std::sort(replacements.begin(), replacements.end(),
              [](const Replacement& a, const Replacement& b) { return a.start > b.start; });
    for (const Replacement& r : replacements) {
        QTextCursor cursor(document.get());
        cursor.setPosition(r.start);
        cursor.setPosition(r.end, QTextCursor::KeepAnchor);
        if (r.format)
            cursor.insertText(r.text, *r.format);
        else
            cursor.insertText(r.text);
    }
    return document;
}

// Whether the line holds a picture.
bool holdsPicture(const QTextBlock& block, const QTextLine& line)
{
    const int start = block.position() + line.textStart();
    const int end = start + line.textLength();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.position() < end && fragment.position() + fragment.length() > start &&
            fragment.charFormat().isImageFormat())
            return true;
    }
    return false;
}

// Takes off the lines of a laid-out document below its height (pixels). A line of text that does
// not fit wholly is cut off, not drawn half; a line with a picture that begins above the bottom
// stays, drawn down to the bottom, so that a picture taller than the room left shows what fits.
void cutDocument(QTextDocument& document, qreal height)
{
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QRectF blockBox = layout->blockBoundingRect(block);
        if (blockBox.bottom() <= height + 0.01)
            continue;
        int cut = block.position();
        const QTextLayout* lines = block.layout();
        for (int i = 0; lines && i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const bool fits = blockBox.top() + line.rect().bottom() <= height + 0.01;
            if (!fits && !(blockBox.top() + line.y() < height && holdsPicture(block, line)))
                break;
            cut = block.position() + line.textStart() + line.textLength();
            if (!fits)
                break;
        }
        QTextCursor cursor(&document);
        cursor.setPosition(cut);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        return;
    }
}

// The box of a document's text inside Box (mm) when its own page has its corner at Corner: between
// the page's left and right margins and below its top margin, never outside Box.
QRectF textOnPage(const QTextDocument& document, const QRectF& box, QPointF corner)
{
    constexpr qreal mmPerTwip = 25.4 / 1440;
    const rtf::PageLayout page = rtf::pageLayout(document);
    corner += box.topLeft();
    const qreal left = std::max(box.left(), corner.x() + page.MarginLeft * mmPerTwip);
    const qreal right = std::min(box.right(), corner.x() + (page.PaperWidth - page.MarginRight) * mmPerTwip);
    const qreal top = std::max(box.top(), corner.y() + page.MarginTop * mmPerTwip);
    if (right - left < 10 || box.bottom() - top < 1)
        return box; // margins that leave no room for the text are not followed
    return QRectF(left, top, right - left, box.bottom() - top);
}

class Runner
{
public:
    Runner(Report& report, PreparedReport& out) : m_report(report), m_out(out) {}

    void run()
    {
        for (const auto& page : m_report.pages())
            runPage(*page);
    }

private:
    void call(const QString& handlerName, Component& sender)
    {
        if (handlerName.isEmpty())
            return;
        const Report::Handler* handler = m_report.handler(handlerName);
        if (!handler)
            fail(QStringLiteral("Obdelovalec dogodka %1 (%2) ni na voljo.").arg(handlerName, sender.name()));
        (*handler)(sender);
    }

    void runPage(Page& page)
    {
        m_page = &page;
        m_groups.clear();
        m_master = nullptr;
        for (const auto& band : page.bands()) {
            if (band->type == Band::Type::GroupHeader && !m_master) {
                const std::optional<Reference> condition = parseReference(band->condition);
                if (!condition)
                    fail(QStringLiteral("Pas %1: pogoja %2 ni mogoče izračunati.")
                             .arg(band->name(), band->condition));
                m_groups.push_back(Group{band.get(), *condition, QVariant(), false});
            } else if (band->type == Band::Type::MasterData && !m_master)
                m_master = band.get();
        }
        call(page.beforePrintHandler, page);
        startSheet();
        try {
            if (m_master)
                runMaster();
        } catch (...) {
            finishSheet();
            throw;
        }
        finishSheet();
        call(page.afterPrintHandler, page);
    }

    void runMaster()
    {
        db::DataSet* data = m_report.dataSet(m_master->dataSetName);
        if (!data || !data->active())
            fail(QStringLiteral("Podatkovni niz %1 pasu %2 ni odprt.")
                     .arg(m_master->dataSetName, m_master->name()));
        for (data->first(); !data->eof(); data->next()) {
            // the outermost group whose value changed, and every group inside it, begins again
            size_t changed = m_groups.size();
            for (size_t i = 0; i < m_groups.size(); ++i) {
                const QVariant value = evaluate(m_report, m_groups[i].condition).value;
                if (changed == m_groups.size() && (!m_groups[i].started || value != m_groups[i].value))
                    changed = i;
                m_groups[i].value = value;
            }
            for (size_t i = changed; i < m_groups.size(); ++i) {
                m_groups[i].started = true;
                printBand(*m_groups[i].band, int(i), 0);
            }
            printBand(*m_master, int(m_groups.size()), 0);
        }
    }

    // Prints a band at the current height, starting a new sheet first when it does not fit; then
    // its child. level: the group it belongs to (group headers) or the number of groups (the rest).
    // A band its handler hides takes no room, and its child is not printed either.
    void printBand(Band& band, int level, int depth)
    {
        if (depth > kMaxChildDepth)
            fail(QStringLiteral("Pas %1: podrejeni pasovi se ponavljajo.").arg(band.name()));
        call(band.beforePrintHandler, band);
        if (!band.visible())
            return; // and its child with it
        std::vector<PageItem> items = bandItems(band);
        const qreal bottom = m_page->paperSize.height() - m_page->margins.bottom();
        // A sheet that holds nothing but the headers of the current groups would only repeat them
        // above the band: the band stays there, cut at the paper's edge.
        if (m_y + band.height > bottom + kEpsilon && !m_onlyCurrentHeaders)
            newSheet(level);
        place(std::move(items), m_page->margins.left(), m_y);
        m_y += band.height;
        m_sheetUsed = true;
        if (band.type != Band::Type::GroupHeader)
            m_onlyCurrentHeaders = false;
        if (!band.childName.isEmpty())
            if (auto* child = m_report.find<Band>(band.childName))
                printBand(*child, level, depth + 1);
    }

    void newSheet(int level)
    {
        finishSheet();
        startSheet();
        for (int i = 0; i < level && i < int(m_groups.size()); ++i)
            if (m_groups[size_t(i)].started && m_groups[size_t(i)].band->reprintOnNewPage)
                printBand(*m_groups[size_t(i)].band, i, 0);
    }

    void startSheet()
    {
        m_sheet = PageContent();
        m_sheet.paperSize = m_page->paperSize;
        m_sheet.bin = m_out.pageCount() == 0 ? m_page->firstPageBin : m_page->otherPagesBin;
        m_sheetOpen = true;
        m_sheetUsed = false;
        m_y = m_page->margins.top();
        m_onlyCurrentHeaders = true;
    }

    // Keeps the sheet being filled, unless no band was placed on it (a run without rows prints no
    // empty sheet).
    void finishSheet()
    {
        if (!m_sheetOpen)
            return;
        m_sheetOpen = false;
        if (m_sheetUsed)
            m_out.addPage(m_sheet);
        m_sheet = PageContent();
    }

    void place(std::vector<PageItem> items, qreal x, qreal y)
    {
        const QPointF offset(x, y);
        for (PageItem& item : items) {
            std::visit(
                [&](auto& i) {
                    if constexpr (std::is_same_v<std::decay_t<decltype(i)>, TextRun>)
                        i.origin += offset;
                    else
                        i.box.translate(offset);
                },
                item);
            m_sheet.items.push_back(std::move(item));
        }
    }

    // The band's visible objects, each after its handler ran, from the band's top left corner.
    std::vector<PageItem> bandItems(Band& band)
    {
        std::vector<PageItem> items;
        for (const auto& object : band.objects()) {
            call(object->beforePrintHandler, *object);
            if (!object->visible())
                continue;
            switch (object->kind()) {
            case Component::Kind::Text:
                addText(static_cast<TextObject&>(*object), items);
                break;
            case Component::Kind::Picture:
                addPicture(static_cast<PictureObject&>(*object), items);
                break;
            case Component::Kind::Rich:
                addRich(static_cast<RichObject&>(*object), band, items);
                break;
            default:
                break;
            }
        }
        return items;
    }

    void addText(const TextObject& object, std::vector<PageItem>& items)
    {
        const QString text = expandText(m_report, object.text(), object.format, object.name());
        if (text.isEmpty())
            return;
        const int font = m_out.fontIndex(object.font);
        auto [it, added] = m_fonts.try_emplace(font);
        if (added)
            it->second = object.font.font();
        const QRectF box = object.bounds();
        for (LaidLine& line : layoutText(text, it->second, box.size(), object.wordWrap, object.alignment)) {
            TextRun run;
            run.origin = box.topLeft() + QPointF(line.x, line.baseline);
            run.width = line.width;
            run.ascent = line.ascent;
            run.descent = line.descent;
            run.font = font;
            run.text = std::move(line.text);
            items.emplace_back(std::move(run));
        }
    }

    QVariant columnValue(const QString& dataSetName, const QString& fieldName, const QString& objectName)
    {
        const ReferenceValue v = [&] {
            try {
                return evaluate(m_report, Reference{dataSetName, fieldName, QString()});
            } catch (const std::exception& e) {
                fail(QStringLiteral("Objekt %1: %2").arg(objectName, QString::fromStdString(e.what())));
            }
        }();
        return v.value;
    }

    void addPicture(const PictureObject& object, std::vector<PageItem>& items)
    {
        const QByteArray bytes =
            columnValue(object.dataSetName, object.fieldName, object.name()).toByteArray();
        if (bytes.isEmpty())
            return;
        QImage picture;
        if (!picture.loadFromData(bytes))
            fail(QStringLiteral("Objekt %1: slike v stolpcu %2 ni mogoče prebrati.")
                     .arg(object.name(), object.fieldName));
        const QRectF box = fitPicture(object.bounds(), picture.size(), object.keepAspect);
        QImage modules = moduleGrid(picture);
        if (!modules.isNull())
            items.emplace_back(SymbolItem{box, std::move(modules)});
        else
            items.emplace_back(
                ImageItem{box, object.transparentWhite ? withWhiteTransparent(picture) : picture});
    }

    void addRich(const RichObject& object, const Band& band, std::vector<PageItem>& items)
    {
        std::shared_ptr<const QTextDocument> source = object.document();
        if (m_report.richTextReader() && !object.fieldName.isEmpty()) {
            const QVariant value = columnValue(object.dataSetName, object.fieldName, object.name());
            source = value.isNull() ? nullptr : m_report.richTextReader()(value);
        }
        if (!source)
            return;
        std::shared_ptr<QTextDocument> document;
        try {
            document = mergedDocument(m_report, *source);
        } catch (const std::exception& e) {
            fail(QStringLiteral("Objekt %1: %2").arg(object.name(), QString::fromStdString(e.what())));
        }
        const QRectF bounds =
            object.fillBand ? QRectF(0, 0, m_page->bandWidth(), band.height) : object.bounds();
        QRectF box = bounds.marginsRemoved(object.gaps);
        if (object.pageCorner)
            box =
                textOnPage(*source, box, *object.pageCorner - QPointF(object.gaps.left(), object.gaps.top()));
        document->setDocumentMargin(0);
        const qreal width = box.width() * 96 / 25.4;
        rtf::fitPicturesToWidth(document.get(), width);
        rtf::setLineBreaking(*document);
        document->setTextWidth(width);
        cutDocument(*document, box.height() * 96 / 25.4);
        items.emplace_back(RichItem{box, m_out.addDocument(std::move(document))});
    }

    struct Group
    {
        Band* band;
        Reference condition;
        QVariant value;
        bool started;
    };

    Report& m_report;
    PreparedReport& m_out;
    Page* m_page = nullptr;
    Band* m_master = nullptr;
    std::vector<Group> m_groups;
    PageContent m_sheet;
    bool m_sheetOpen = false;
    bool m_sheetUsed = false;
    qreal m_y = 0;
    bool m_onlyCurrentHeaders = true;
    std::map<int, QFont> m_fonts;
};

} // namespace

void runReport(Report& report, PreparedReport& out)
{
    Runner(report, out).run();
}

} // namespace report
