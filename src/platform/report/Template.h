#pragma once

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTextDocument;

namespace db {
class DataSet;
class Query;
} // namespace db

namespace report {

class Band;
class Page;
class Report;

// A named part of a report template: its page, a band, an object on a band, a dataset. Names are
// unique in a report and found regardless of letter case. The handler a component names for "before
// print" runs just before the component is printed and receives the component.
class Component
{
public:
    enum class Kind
    {
        Page,
        Band,
        Text,
        Picture,
        Rich,
        DataSet
    };

    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    Kind kind() const { return m_kind; }
    const QString& name() const { return m_name; }
    Report& report() const { return *m_report; }

    // The name of the handler run before the component is printed; empty for none.
    QString beforePrintHandler;

protected:
    Component(Kind kind, QString name, Report* report)
        : m_kind(kind), m_name(std::move(name)), m_report(report)
    {
    }

private:
    Kind m_kind;
    QString m_name;
    Report* m_report;
};

// How the values of a text's expressions are shown: as they are; as a number with a fixed count of
// decimals (the pattern "%2.2n" gives two, with the locale's decimal and thousands separators, "%2.2f"
// without thousands separators); or as a date after a pattern of d, m and y ("dd.mm.yyyy").
struct DisplayFormat
{
    enum class Kind
    {
        None,
        Number,
        Date
    };
    Kind kind = Kind::None;
    QString pattern; // as the template gives it
    int decimals = 0;
    bool thousands = false;
    QString qtDatePattern; // the date pattern in QDate::toString's letters

    // Throws std::invalid_argument with a Slovenian message for a pattern it cannot read.
    static DisplayFormat number(const QString& pattern);
    static DisplayFormat date(const QString& pattern);

    // The value as text under the format and the program's locale (QLocale()); null gives "".
    // A value the format does not fit (text under a number format) is shown as it is.
    QString apply(const QVariant& value, const QString& plainText) const;
};

struct FontStyle
{
    QString family = QStringLiteral("Courier New");
    qreal pointSize = 10;
    bool bold = false;
    bool italic = false;
    QColor color = Qt::black;

    QFont font() const;
    bool operator==(const FontStyle& other) const = default;
};

// An object placed on a band. Its bounds are millimetres from the band's top left corner.
class ReportObject : public Component
{
public:
    Band& band() const { return *m_band; }

    QRectF bounds() const { return m_bounds; }
    void setBounds(const QRectF& bounds) { m_bounds = bounds; }
    void setLeft(qreal mm) { m_bounds.moveLeft(mm); }
    void setTop(qreal mm) { m_bounds.moveTop(mm); }
    void setWidth(qreal mm) { m_bounds.setWidth(mm); }
    void setHeight(qreal mm) { m_bounds.setHeight(mm); }

    bool visible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }

protected:
    ReportObject(Kind kind, QString name, Band* band);

private:
    Band* m_band;
    QRectF m_bounds;
    bool m_visible = true;
};

// Text in a box: its lines, separated by '\n', may hold expressions in square brackets
// ([Obrazci."NAMEN"], [Variable]) that are replaced by their values when the band is printed. The
// text is set at the box's alignment, wrapped at word boundaries inside the box (a word longer than
// the box is broken) unless wordWrap is off; what does not fit into the box is left out: whole lines
// below its bottom, characters beyond its right edge.
class TextObject : public ReportObject
{
public:
    TextObject(QString name, Band* band) : ReportObject(Kind::Text, std::move(name), band) {}

    QString text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }

    FontStyle font;
    DisplayFormat format;
    bool wordWrap = true;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;

private:
    QString m_text;
};

// A picture from a blob column of the current row (any format QImage reads; empty draws nothing),
// fitted into the box with its aspect ratio kept, from the box's top left. A black-and-white picture
// such as a stored barcode symbol is drawn as its dark modules, filled rectangles that stay sharp at
// any resolution; other pictures are scaled smoothly. With transparentWhite, white shows the paper.
class PictureObject : public ReportObject
{
public:
    PictureObject(QString name, Band* band) : ReportObject(Kind::Picture, std::move(name), band) {}

    QString dataSetName;
    QString fieldName;
    bool keepAspect = true;
    bool transparentWhite = false;
};

// Rich text: a QTextDocument, laid out in pixels of 96 per inch, drawn inside the box less its
// inner gaps and cut at the box's bottom. The document comes from the report's rich-text reader
// applied to the bound column of the current row when the report has a reader and the object a
// column; otherwise it is the one handed to the object. Expressions in square brackets inside the
// text that name a dataset of the report ([OBRAZCI."NAMEN"], dataset names in any letter case) or a
// report variable are replaced by their plain values, keeping the character format they stand in.
class RichObject : public ReportObject
{
public:
    RichObject(QString name, Band* band) : ReportObject(Kind::Rich, std::move(name), band) {}

    QString dataSetName;
    QString fieldName;
    bool fillBand = false; // the box is the whole band, whatever its bounds say
    QMarginsF gaps;        // mm inside the box: left, top, right, bottom
    // Where the corner of the document's own page (its size and margins as RTF gives them) stands,
    // in mm from the box's corner: the text then stands between the page's left and right margins,
    // below its top margin, as it stands on the page in the editor, always within the box less its
    // gaps. Without it the text fills the box less its gaps.
    std::optional<QPointF> pageCorner;

    std::shared_ptr<const QTextDocument> document() const { return m_document; }
    void setDocument(std::shared_ptr<const QTextDocument> document) { m_document = std::move(document); }

private:
    std::shared_ptr<const QTextDocument> m_document;
};

// A horizontal strip of the page, as wide as the page between its margins. A master data band is
// printed once for every row of its dataset; a child band right after its parent; group headers
// standing above the master data band are printed when the value of their condition changes from one
// row to the next (and for the first row), and, with reprintOnNewPage, again at the top of every sheet
// their group continues on. A band that its handler makes invisible takes no room, and its child is
// not printed.
class Band : public Component
{
public:
    enum class Type
    {
        MasterData,
        Child,
        GroupHeader
    };

    Band(QString name, Type type, Page* page);
    Page& page() const { return *m_page; }

    Type type;
    qreal height = 0;    // mm
    QString dataSetName; // MasterData
    QString childName;   // the band printed right after this one
    QString condition;   // GroupHeader: an expression such as Obrazci."ID"
    bool reprintOnNewPage = false;

    bool visible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }

    const std::vector<std::unique_ptr<ReportObject>>& objects() const { return m_objects; }
    template <class T>
    T& addObject(const QString& name)
    {
        auto object = std::make_unique<T>(name, this);
        T& added = *object;
        m_objects.push_back(std::move(object));
        return added;
    }

private:
    friend class Report;
    Page* m_page;
    bool m_visible = true;
    std::vector<std::unique_ptr<ReportObject>> m_objects;
};

// A report page: the sheet, its margins (mm), the printer's paper bins for the first sheet and the
// others, and its bands from top to bottom. Bands begin at the top margin; a band that does not fit
// into the height left above the bottom margin starts the next sheet at the top margin. The handler
// before print runs once, when the page begins to be filled; the one after print when the run ends.
class Page : public Component
{
public:
    Page(QString name, Report* report) : Component(Kind::Page, std::move(name), report) {}

    QSizeF paperSize{210, 297};
    QMarginsF margins{5, 5, 5, 0};
    int firstPageBin = 7;
    int otherPagesBin = 7;
    QString afterPrintHandler;

    void setLeftMargin(qreal mm) { margins.setLeft(mm); }
    void setTopMargin(qreal mm) { margins.setTop(mm); }
    qreal bandWidth() const { return paperSize.width() - margins.left() - margins.right(); }

    const std::vector<std::unique_ptr<Band>>& bands() const { return m_bands; }
    Band& addBand(const QString& name, Band::Type type);

private:
    std::vector<std::unique_ptr<Band>> m_bands;
};

// A dataset of the report: a name in the template, the statement the template stores for it and the
// report variables its parameters take their values from. The dataset itself is handed to the report
// (Report::setDataSet); a Query handed in gets the stored statement, and setSql() replaces the
// statement of both.
class ReportDataSet : public Component
{
public:
    ReportDataSet(QString name, Report* report) : Component(Kind::DataSet, std::move(name), report) {}

    QString sql() const { return m_sql; }
    void setSql(const QString& sql);

    db::DataSet* dataSet() const { return m_dataSet; }
    db::Query* query() const;
    void setDataSet(db::DataSet* dataSet);

    // parameter name -> variable name
    std::vector<std::pair<QString, QString>> paramVariables;

private:
    QString m_sql;
    db::DataSet* m_dataSet = nullptr;
};

} // namespace report
