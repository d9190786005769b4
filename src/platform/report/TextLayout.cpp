#include "TextLayout.h"

#include "PreparedReport.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>

#include <array>
#include <map>
#include <memory>

namespace report {

namespace {
constexpr qreal kUnitsPerMm = PreparedReport::kPdfResolution / 25.4;
constexpr qreal kEpsilon = 0.001; // mm

// The number of characters of a line that end at most at x.
int fittingLength(const QTextLine& line, qreal x)
{
    int n = 0;
    while (n < line.textLength() &&
           line.cursorToX(line.textStart() + n + 1) - line.cursorToX(line.textStart()) <= x)
        ++n;
    return n;
}
} // namespace

const QPaintDevice& layoutDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_Mono);
        const int dotsPerMeter = qRound(PreparedReport::kPdfResolution / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

namespace {

// What setting a text in a font needs, measured once: the font for the layout device, its ascent and
// descent, and the advances of the characters met so far (mm).
struct Measures
{
    QFont font;
    qreal ascent = 0;
    qreal descent = 0;
    std::array<qreal, 0x590> advances;

    explicit Measures(const QFont& f) : font(f, &layoutDevice())
    {
        const QFontMetricsF fm(font, &layoutDevice());
        ascent = fm.ascent() / kUnitsPerMm;
        descent = fm.descent() / kUnitsPerMm;
        advances.fill(-1);
    }

    qreal advance(QChar c)
    {
        qreal& a = advances[c.unicode()];
        if (a < 0)
            a = QFontMetricsF(font, &layoutDevice()).horizontalAdvance(c) / kUnitsPerMm;
        return a;
    }
};

Measures& measuresFor(const QFont& font)
{
    static std::map<QString, std::unique_ptr<Measures>> cache;
    std::unique_ptr<Measures>& m = cache[font.key()];
    if (!m)
        m = std::make_unique<Measures>(font);
    return *m;
}

// Text whose width is the sum of its characters' advances: Latin, Greek and Cyrillic letters without
// combining marks, which the template's fonts set one glyph per character, without kerning.
bool isSimple(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x0590 || c.isMark() || (c.isSpace() && c != u' '))
            return false;
    return true;
}

// Adds a line of text to lines: trailing blanks off, aligned in the box.
void addLine(std::vector<LaidLine>& lines, QString text, qreal width, qreal y, qreal ascent, qreal descent,
             const QSizeF& box, Qt::Alignment alignment)
{
    LaidLine laid;
    laid.baseline = y + ascent;
    laid.width = width;
    laid.ascent = ascent;
    laid.descent = descent;
    laid.text = std::move(text);
    if (alignment & Qt::AlignRight)
        laid.x = box.width() - width;
    else if (alignment & Qt::AlignHCenter)
        laid.x = (box.width() - width) / 2;
    lines.push_back(std::move(laid));
}

} // namespace

std::vector<LaidLine> layoutText(const QString& text, const QFont& font, const QSizeF& box, bool wordWrap,
                                 Qt::Alignment alignment)
{
    const QPaintDevice& device = layoutDevice();
    Measures& measures = measuresFor(font);
    const qreal width = box.width() * kUnitsPerMm;
    const qreal limit = width + kEpsilon * kUnitsPerMm;
    const qreal lineHeight = measures.ascent + measures.descent;

    std::vector<LaidLine> lines;
    qreal y = 0; // mm
    bool full = false;
    const QStringList paragraphs = text.split(u'\n');
    for (const QString& paragraph : paragraphs) {
        if (full || y + lineHeight > box.height() + kEpsilon)
            break;
        if (isSimple(paragraph)) {
            // the usual case: the paragraph on one line, cut at the box's edge when it may not wrap
            qreal w = 0;
            qsizetype fits = 0;
            for (QChar c : paragraph) {
                const qreal next = w + measures.advance(c);
                if (next > box.width() + kEpsilon)
                    break;
                w = next;
                ++fits;
            }
            if (fits == paragraph.size() || !wordWrap) {
                QString piece = paragraph.left(fits);
                while (!piece.isEmpty() && piece.back() == u' ') {
                    w -= measures.advance(u' ');
                    piece.chop(1);
                }
                if (!piece.isEmpty())
                    addLine(lines, std::move(piece), w, y, measures.ascent, measures.descent, box, alignment);
                y += lineHeight;
                continue;
            }
        }

        // a paragraph to wrap, or of characters that need shaping
        QTextOption option;
        option.setWrapMode(wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        option.setUseDesignMetrics(true);
        QTextLayout layout(paragraph, measures.font, &device);
        layout.setTextOption(option);
        layout.setCacheEnabled(false);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(wordWrap ? width : 1e9);
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            const qreal ascent = line.ascent() / kUnitsPerMm;
            const qreal descent = line.descent() / kUnitsPerMm;
            if (y + ascent + descent > box.height() + kEpsilon) {
                full = true;
                break;
            }
            int length = line.textLength();
            if (line.naturalTextWidth() > limit)
                length = fittingLength(line, limit);
            QString piece = paragraph.mid(line.textStart(), length);
            while (!piece.isEmpty() && piece.back().isSpace())
                piece.chop(1);
            const qreal pieceWidth =
                (line.cursorToX(line.textStart() + int(piece.size())) - line.cursorToX(line.textStart())) /
                kUnitsPerMm;
            if (!piece.isEmpty())
                addLine(lines, std::move(piece), pieceWidth, y, ascent, descent, box, alignment);
            y += ascent + descent;
        }
    }
    if (alignment & (Qt::AlignVCenter | Qt::AlignBottom)) {
        const qreal shift = alignment & Qt::AlignBottom ? box.height() - y : (box.height() - y) / 2;
        for (LaidLine& l : lines)
            l.baseline += shift;
    }
    return lines;
}

} // namespace report
