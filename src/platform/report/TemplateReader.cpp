/*
 * Parses the line-based template text into a Report. Each line that is not blank and does not
 * start with '#' is split into a lowercased keyword and the rest of the line, and statement()
 * applies it to the report under construction. The reader keeps cursors to the dataset, page, band
 * and object declared most recently, and to the last page, band or object. Each statement applies
 * to one of these, so order matters: report first, then a page before its paper, margins and
 * bands, a band before its objects, and an object before its properties. Any error throws
 * TemplateError naming the source and the line, and the finished report is validated once at the
 * end.
 */
#include "TemplateReader.h"

#include "Report.h"

#include <QColor>
#include <QStringList>

#include <map>

namespace report {

namespace {

// At 96 pixels per inch, one pixel is about 0.2646 mm.
constexpr qreal kMmPerPixel = 25.4 / 96;

class Reader
{
public:
    explicit Reader(const QString& source) : m_source(source) {}

    std::unique_ptr<Report> read(const QString& text)
    {
        // Splitting on '\n' and then removing a trailing '\r' reads files with either line ending.
        // m_line counts from 1 and is the number that fail() reports.
        const QStringList lines = text.split(u'\n');
        for (m_line = 1; m_line <= lines.size(); ++m_line) {
            QString line = lines[m_line - 1];
            if (line.endsWith(u'\r'))
                line.chop(1);
            const QStringView s = QStringView(line).trimmed();
            if (s.isEmpty() || s.front() == u'#')
                continue;
            // the keyword, then what follows it after one blank
            qsizetype end = 0;
            // Only the single blank after the keyword is dropped, so further leading spaces stay
            // in the rest. For example, "line   x" gives the rest "  x", which matters for line
            // and condition.
            while (end < s.size() && !s[end].isSpace())
                ++end;
            const QString keyword = s.left(end).toString().toLower();
            QStringView rest = s.mid(end);
            if (!rest.isEmpty())
                rest = rest.mid(1);
            statement(keyword, rest.toString());
        }
        // A file that is empty or holds only comments fails without a line number.
        if (!m_report)
            fail(QStringLiteral("predloga je prazna"), false);
        // Validation waits until the whole file is read, because a band may name a child or a
        // dataset that is declared further down.
        m_report->validate(m_source);
        return std::move(m_report);
    }

private:
    [[noreturn]] void fail(const QString& message, bool withLine = true) const
    {
        const QString where = withLine ? QStringLiteral("Predloga %1, vrstica %2: ").arg(m_source).arg(m_line)
                                       : QStringLiteral("Predloga %1: ").arg(m_source);
        throw TemplateError((where + message).toStdString());
    }

    // Values separated by blanks; a value in double quotes may hold blanks.
    QStringList tokens(const QString& rest) const
    {
        // Surrounding quotes are removed and there is no escape for a quote inside them, so ""
        // yields an empty token. A quote in the middle of an unquoted token is kept as it is, so
        // a"b stays a"b.
        QStringList out;
        qsizetype i = 0;
        while (i < rest.size()) {
            if (rest[i].isSpace()) {
                ++i;
                continue;
            }
            if (rest[i] == u'"') {
                const qsizetype close = rest.indexOf(u'"', i + 1);
                if (close < 0)
                    fail(QStringLiteral("narekovaj ni zaključen"));
                out << rest.mid(i + 1, close - i - 1);
                i = close + 1;
            } else {
                qsizetype j = i;
                while (j < rest.size() && !rest[j].isSpace())
                    ++j;
                out << rest.mid(i, j - i);
                i = j;
            }
        }
        return out;
    }

    QStringList exactly(const QString& rest, int count, const char* usage) const
    {
        const QStringList t = tokens(rest);
        // A count of 0 is used for flag statements such as reprint, so that any text after them is
        // rejected.
        if (t.size() != count)
            fail(QStringLiteral("pričakovano: %1").arg(QLatin1String(usage)));
        return t;
    }

    // The first value, and the text after it to the end of the line.
    std::pair<QString, QString> nameAndText(const QString& rest, const char* usage) const
    {
        // The rest after the name is trimmed but its quotes are not interpreted. For example,
        // "dataset Obrazci SELECT * FROM t" gives the name Obrazci and the SQL "SELECT * FROM t".
        const QString s = rest.trimmed();
        qsizetype end = 0;
        while (end < s.size() && !s[end].isSpace())
            ++end;
        if (end == 0)
            fail(QStringLiteral("pričakovano: %1").arg(QLatin1String(usage)));
        return {s.left(end), s.mid(end).trimmed()};
    }

    qreal number(const QString& token) const
    {
        bool ok = false;
        const qreal v = token.toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("»%1« ni število").arg(token));
        return v;
    }

    // A length is in px, in mm, or a bare number taken as mm. For example, "96px" is 25.4 mm.
    qreal length(const QString& token) const
    {
        if (token.endsWith(QLatin1String("px")))
            return number(token.chopped(2)) * kMmPerPixel;
        if (token.endsWith(QLatin1String("mm")))
            return number(token.chopped(2));
        return number(token);
    }

    bool yesNo(const QString& token) const
    {
        if (token == QLatin1String("yes"))
            return true;
        if (token == QLatin1String("no"))
            return false;
        // fail() never returns, so this path needs no return value.
        fail(QStringLiteral("pričakovano: yes ali no"));
    }

    FontStyle font(const QStringList& t) const
    {
        // A single token is the name of a fontdef, looked up in any letter case. That fontdef must
        // appear earlier in the file.
        if (t.size() == 1) {
            const auto it = m_fontDefs.find(t[0].toLower());
            if (it == m_fontDefs.end())
                fail(QStringLiteral("pisava %1 ni določena").arg(t[0]));
            return it->second;
        }
        if (t.size() < 2)
            fail(QStringLiteral("pričakovano: font DRUŽINA VELIKOST [bold] [italic] [color #RRGGBB]"));
        FontStyle f;
        f.family = t[0];
        const QString& size = t[1];
        // A pixel size is converted to points at 72/96, so "16px" gives 12 pt. A size with no unit
        // is rejected.
        if (size.endsWith(QLatin1String("px")))
            f.pointSize = number(size.chopped(2)) * 72 / 96;
        else if (size.endsWith(QLatin1String("pt")))
            f.pointSize = number(size.chopped(2));
        else
            fail(QStringLiteral("velikost pisave je v pt ali px"));
        for (int i = 2; i < t.size(); ++i) {
            if (t[i] == QLatin1String("bold")) {
                f.bold = true;
            } else if (t[i] == QLatin1String("italic")) {
                f.italic = true;
            } else if (t[i] == QLatin1String("color") && i + 1 < t.size()) {
                // "color" takes the next token, which QColor parses as #RRGGBB or a colour name.
                // When "color" is the last token, it falls to the else branch and fails.
                f.color = QColor(t[++i]);
                if (!f.color.isValid())
                    fail(QStringLiteral("barva »%1« ni znana").arg(t[i]));
            } else {
                fail(QStringLiteral("»%1« ni lastnost pisave").arg(t[i]));
            }
        }
        return f;
    }

    QRectF bounds(const QStringList& t) const
    {
        // t[0] is the object's name, so the four lengths are t[1] to t[4].
        return QRectF(length(t[1]), length(t[2]), length(t[3]), length(t[4]));
    }

    Report& report() const
    {
        // These guards turn a statement that comes before its container into a TemplateError,
        // rather than letting it dereference null.
        if (!m_report)
            fail(QStringLiteral("prvi stavek predloge je »report«"));
        return *m_report;
    }
    Page& page() const
    {
        if (!m_page)
            fail(QStringLiteral("pred tem stavkom manjka »page«"));
        return *m_page;
    }
    Band& band() const
    {
        if (!m_band)
            fail(QStringLiteral("pred tem stavkom manjka »band«"));
        return *m_band;
    }
    template <class T>
    T& object(const char* what) const
    {
        // The statement fails both when there is no current object and when the current object is
        // of another kind.
        T* o = dynamic_cast<T*>(m_object);
        if (!o)
            fail(QStringLiteral("stavek velja le za %1").arg(QLatin1String(what)));
        return *o;
    }
    ReportObject& anyObject() const
    {
        if (!m_object)
            fail(QStringLiteral("pred tem stavkom manjka objekt"));
        return *m_object;
    }

    std::pair<QString, QString> field(const QString& rest) const
    {
        const QStringList t = exactly(rest, 1, "field NIZ.STOLPEC");
        const qsizetype dot = t[0].indexOf(u'.');
        // The value is split at the first dot, so "A.B.C" gives the dataset A and the column
        // "B.C". A dot at the start or at the end is rejected.
        if (dot <= 0 || dot == t[0].size() - 1)
            fail(QStringLiteral("pričakovano: field NIZ.STOLPEC"));
        return {t[0].left(dot), t[0].mid(dot + 1)};
    }

    void statement(const QString& k, const QString& rest)
    {
        if (k == QLatin1String("report")) {
            // Only one report statement is allowed. Clearing m_last means an onbeforeprint that
            // comes before the first page fails.
            if (m_report)
                fail(QStringLiteral("predloga ima eno poročilo"));
            m_report = std::make_unique<Report>(exactly(rest, 1, "report IME")[0]);
            m_last = nullptr;
            return;
        }
        // Every statement other than report requires the report to exist already.
        Report& r = report();
        if (k == QLatin1String("title")) {
            r.title = rest.trimmed();
        } else if (k == QLatin1String("printer")) {
            r.printerName = rest.trimmed();
        } else if (k == QLatin1String("passes")) {
            const QString p = exactly(rest, 1, "passes 1|2")[0];
            if (p != QLatin1String("1") && p != QLatin1String("2"))
                fail(QStringLiteral("pričakovano: passes 1|2"));
            r.doublePass = p == QLatin1String("2");
        } else if (k == QLatin1String("printdialog")) {
            r.showPrintDialog = yesNo(exactly(rest, 1, "printdialog yes|no")[0]);
        } else if (k == QLatin1String("scaletosheet")) {
            r.scaleToSheet = yesNo(exactly(rest, 1, "scaletosheet yes|no")[0]);
        } else if (k == QLatin1String("previewzoom")) {
            // The zoom is truncated, so "150.7" gives 150.
            r.previewZoom = static_cast<int>(number(exactly(rest, 1, "previewzoom ODSTOTEK")[0]));
        } else if (k == QLatin1String("previewbuttons")) {
            r.previewButtons = tokens(rest);
        } else if (k == QLatin1String("previewcache")) {
            const QString p = exactly(rest, 1, "previewcache memory|file")[0];
            if (p != QLatin1String("memory") && p != QLatin1String("file"))
                fail(QStringLiteral("pričakovano: previewcache memory|file"));
            r.previewCacheInFile = p == QLatin1String("file");
        } else if (k == QLatin1String("variable")) {
            const auto [name, value] = nameAndText(rest, "variable IME [VREDNOST]");
            // An empty value declares the variable with a null QVariant; otherwise the value is
            // the rest of the line as a string.
            r.declareVariable(name, value.isEmpty() ? QVariant() : QVariant(value));
        } else if (k == QLatin1String("dataset")) {
            const auto [name, sql] = nameAndText(rest, "dataset IME SQL");
            // The new dataset becomes the target of the param statements that follow. At this
            // point no dataset is bound, so setSql only stores the statement.
            m_dataSet = &r.addDataSet(name);
            m_dataSet->setSql(sql);
        } else if (k == QLatin1String("param")) {
            if (!m_dataSet)
                fail(QStringLiteral("pred tem stavkom manjka »dataset«"));
            const QStringList t = exactly(rest, 2, "param PARAMETER SPREMENLJIVKA");
            m_dataSet->paramVariables.emplace_back(t[0], t[1]);
        } else if (k == QLatin1String("fontdef")) {
            QStringList t = tokens(rest);
            if (t.size() < 3)
                fail(QStringLiteral("pričakovano: fontdef IME DRUŽINA VELIKOST [bold] [italic]"));
            const QString name = t.takeFirst();
            // The token list had at least three entries, so at least two remain after the name,
            // and font() parses them as a full style rather than looking up a name. A repeated
            // name replaces the earlier definition.
            m_fontDefs[name.toLower()] = font(t);
        } else if (k == QLatin1String("page")) {
            // The band and object cursors are cleared so that later band or object statements
            // cannot attach to the previous page. m_dataSet is kept.
            m_page = &r.addPage(exactly(rest, 1, "page IME")[0]);
            m_band = nullptr;
            m_object = nullptr;
            m_last = m_page;
        } else if (k == QLatin1String("paper")) {
            const QStringList t = exactly(rest, 2, "paper ŠIRINA VIŠINA");
            page().paperSize = QSizeF(length(t[0]), length(t[1]));
        } else if (k == QLatin1String("margins")) {
            const QStringList t = exactly(rest, 4, "margins LEVO ZGORAJ DESNO SPODAJ");
            page().margins = QMarginsF(length(t[0]), length(t[1]), length(t[2]), length(t[3]));
        } else if (k == QLatin1String("bins")) {
            const QStringList t = exactly(rest, 2, "bins PRVA OSTALE");
            page().firstPageBin = static_cast<int>(number(t[0]));
            page().otherPagesBin = static_cast<int>(number(t[1]));
        } else if (k == QLatin1String("onbeforeprint")) {
            if (!m_last)
                fail(QStringLiteral("dogodek velja za stran, pas ali objekt"));
            // This applies to the latest page, band or object. A dataset statement does not change
            // m_last.
            m_last->beforePrintHandler = exactly(rest, 1, "onbeforeprint OBDELOVALEC")[0];
        } else if (k == QLatin1String("onafterprint")) {
            page().afterPrintHandler = exactly(rest, 1, "onafterprint OBDELOVALEC")[0];
        } else if (k == QLatin1String("band")) {
            const QStringList t = exactly(rest, 3, "band IME masterdata|child|groupheader VIŠINA");
            Band::Type type;
            if (t[1] == QLatin1String("masterdata"))
                type = Band::Type::MasterData;
            else if (t[1] == QLatin1String("child"))
                type = Band::Type::Child;
            else if (t[1] == QLatin1String("groupheader"))
                type = Band::Type::GroupHeader;
            else
                fail(QStringLiteral("vrsta pasu »%1« ni znana").arg(t[1]));
            m_band = &page().addBand(t[0], type);
            m_band->height = length(t[2]);
            // Clearing the object cursor stops property statements from reaching an object of the
            // previous band.
            m_object = nullptr;
            m_last = m_band;
        } else if (k == QLatin1String("data")) {
            band().dataSetName = exactly(rest, 1, "data NIZ")[0];
        } else if (k == QLatin1String("child")) {
            band().childName = exactly(rest, 1, "child PAS")[0];
        } else if (k == QLatin1String("condition")) {
            // The condition is the whole trimmed rest of the line, spaces and quotes included.
            band().condition = rest.trimmed();
        } else if (k == QLatin1String("reprint")) {
            exactly(rest, 0, "reprint");
            band().reprintOnNewPage = true;
        } else if (k == QLatin1String("text") || k == QLatin1String("picture") ||
                   k == QLatin1String("rich")) {
            // The five tokens are the name, left, top, width and height.
            const QStringList t = exactly(rest, 5, "IME LEVO ZGORAJ ŠIRINA VIŠINA");
            if (k == QLatin1String("text"))
                m_object = &band().addObject<TextObject>(t[0]);
            else if (k == QLatin1String("picture"))
                m_object = &band().addObject<PictureObject>(t[0]);
            else
                m_object = &band().addObject<RichObject>(t[0]);
            m_object->setBounds(bounds(t));
            m_last = m_object;
        } else if (k == QLatin1String("font")) {
            object<TextObject>("besedilo").font = font(tokens(rest));
        } else if (k == QLatin1String("format")) {
            const auto [kind, pattern] = nameAndText(rest, "format number|date VZOREC");
            // DisplayFormat reports a bad pattern as std::invalid_argument, which is rethrown here
            // as TemplateError with the line number. The TemplateError from fail() inside the try
            // is not an invalid_argument, so it passes through untouched.
            try {
                if (kind == QLatin1String("number"))
                    object<TextObject>("besedilo").format = DisplayFormat::number(pattern);
                else if (kind == QLatin1String("date"))
                    object<TextObject>("besedilo").format = DisplayFormat::date(pattern);
                else
                    fail(QStringLiteral("pričakovano: format number|date VZOREC"));
            } catch (const std::invalid_argument& e) {
                fail(QString::fromStdString(e.what()));
            }
        } else if (k == QLatin1String("nowrap")) {
            exactly(rest, 0, "nowrap");
            object<TextObject>("besedilo").wordWrap = false;
        } else if (k == QLatin1String("align")) {
            const QStringList t = exactly(rest, 2, "align left|center|right top|center|bottom");
            Qt::Alignment a;
            // The word's position decides the axis, so "center center" means horizontally and
            // vertically centred. An unknown word leaves that axis empty and is rejected below.
            a |= t[0] == QLatin1String("left")     ? Qt::AlignLeft
                 : t[0] == QLatin1String("center") ? Qt::AlignHCenter
                 : t[0] == QLatin1String("right")  ? Qt::AlignRight
                                                   : Qt::Alignment();
            a |= t[1] == QLatin1String("top")      ? Qt::AlignTop
                 : t[1] == QLatin1String("center") ? Qt::AlignVCenter
                 : t[1] == QLatin1String("bottom") ? Qt::AlignBottom
                                                   : Qt::Alignment();
            if (!(a & Qt::AlignHorizontal_Mask) || !(a & Qt::AlignVertical_Mask))
                fail(QStringLiteral("pričakovano: align left|center|right top|center|bottom"));
            object<TextObject>("besedilo").alignment = a;
        } else if (k == QLatin1String("hidden")) {
            exactly(rest, 0, "hidden");
            anyObject().setVisible(false);
        } else if (k == QLatin1String("line")) {
            TextObject& o = object<TextObject>("besedilo");
            // Whether the object has had a line is tracked apart from its text, so an empty first
            // line is kept. For example, "line" followed by "line Foo" gives "\nFoo".
            o.setText(m_hasLines[&o] ? o.text() + u'\n' + rest : rest);
            m_hasLines[&o] = true;
        } else if (k == QLatin1String("field")) {
            const auto [dataSet, column] = field(rest);
            // field applies to a picture or a rich object. On a text object it fails through
            // object<RichObject>.
            if (auto* p = dynamic_cast<PictureObject*>(m_object)) {
                p->dataSetName = dataSet;
                p->fieldName = column;
            } else {
                RichObject& rich = object<RichObject>("sliko ali obogateno besedilo");
                rich.dataSetName = dataSet;
                rich.fieldName = column;
            }
        } else if (k == QLatin1String("keepaspect")) {
            object<PictureObject>("sliko").keepAspect = yesNo(exactly(rest, 1, "keepaspect yes|no")[0]);
        } else if (k == QLatin1String("transparent")) {
            const QString v = exactly(rest, 1, "transparent white|none")[0];
            if (v != QLatin1String("white") && v != QLatin1String("none"))
                fail(QStringLiteral("pričakovano: transparent white|none"));
            // Only "white" and "none" are accepted; "none" turns transparency off.
            object<PictureObject>("sliko").transparentWhite = v == QLatin1String("white");
        } else if (k == QLatin1String("fillband")) {
            exactly(rest, 0, "fillband");
            object<RichObject>("obogateno besedilo").fillBand = true;
        } else if (k == QLatin1String("gaps")) {
            const QStringList t = exactly(rest, 4, "gaps LEVO ZGORAJ DESNO SPODAJ");
            object<RichObject>("obogateno besedilo").gaps =
                QMarginsF(length(t[0]), length(t[1]), length(t[2]), length(t[3]));
        } else if (k == QLatin1String("pagecorner")) {
            const QStringList t = exactly(rest, 2, "pagecorner LEVO ZGORAJ");
            // Setting pageCorner switches the rich object from filling its box to keeping the
            // document's page layout.
            object<RichObject>("obogateno besedilo").pageCorner = QPointF(length(t[0]), length(t[1]));
        } else {
            // Keywords were lowercased, so this message shows the keyword in lower case.
            fail(QStringLiteral("stavek »%1« ni znan").arg(k));
        }
    }

    QString m_source;
    int m_line = 0;
    std::unique_ptr<Report> m_report;
    ReportDataSet* m_dataSet = nullptr;
    Page* m_page = nullptr;
    Band* m_band = nullptr;
    ReportObject* m_object = nullptr;
    Component* m_last = nullptr;
    std::map<QString, FontStyle> m_fontDefs;
    // The key is the object's pointer, which the report owns and which stays valid for the whole
    // read.
    std::map<const TextObject*, bool> m_hasLines;
};

} // namespace

std::unique_ptr<Report> readTemplate(const QString& text, const QString& source)
{
    // Each call builds a new Reader, so cursors and fontdefs never carry over from one template to
    // the next.
    return Reader(source).read(text);
}

} // namespace report
