/*
 * Checks the report template reader and the expression expander. A template is built line by line
 * with templateText, read by report::Report::fromText, and each setting is then looked up through
 * the report's finders and compared with the text. Faulty templates must throw
 * report::TemplateError with a message that starts with the template's name and contains a
 * fragment naming what is wrong. Expressions are parsed as column or variable references, expanded
 * against a one-row table under a Slovenian locale, and formatted as numbers or dates with their
 * rounding and errors.
 */
#include "ReportFixture.h"
#include "platform/report/Expression.h"

#include <cmath>

namespace {

// Uses each statement kind once. Indented statements belong to the dataset, text or picture above
// them. Sizes mix plain numbers with px and pt, so the reader's unit conversions show up in the
// expectations below.
const QString kTemplate = templateText({
    "# a comment",
    "report Test",
    "title Naslov poročila",
    "printer Default",
    "printdialog no",
    "scaletosheet no",
    "previewzoom 100",
    "previewbuttons print export find",
    "passes 2",
    "variable Who Ana",
    "variable Empty",
    "dataset Rows Select * From Rows Where ID = :ID",
    "    param ID Who",
    "fontdef small \"Courier New\" 9px bold",
    "page Page1",
    "    paper 210 297",
    "    margins 5 6.5 5 0",
    "    bins 7 3",
    "    onbeforeprint PageStart",
    "band Master masterdata 83.5",
    "    data Rows",
    "    child Gap",
    "    text Name 1.5 2 51 10",
    "        font small",
    "        line [Rows.\"NAME\"]",
    "        line   two blanks kept",
    "        line",
    "    text Amount 13 31 96px 5",
    "        font \"Times New Roman\" 12pt italic color #ff0000",
    "        format number %2.2n",
    "        nowrap",
    "        align right bottom",
    "        hidden",
    "        onbeforeprint AmountBefore",
    "        line ***[Rows.\"AMOUNT\"]",
    "    picture Pic 61 4.5 32.59 32.59",
    "        field Rows.PIC",
    "        transparent white",
    "band Gap child 15.5",
});

TEST(TemplateReader, ReadsEveryPartOfATemplate)
{
    // The second argument is the name that error messages start with. The unique_ptr owns the
    // report for the whole test.
    const std::unique_ptr<report::Report> r = report::Report::fromText(kTemplate, "test");
    EXPECT_EQ(r->name(), QLatin1String("Test"));
    EXPECT_EQ(r->title, QString::fromUtf8("Naslov poročila"));
    EXPECT_EQ(r->printerName, QLatin1String("Default"));
    EXPECT_FALSE(r->showPrintDialog);
    EXPECT_FALSE(r->scaleToSheet);
    EXPECT_EQ(r->previewZoom, 100);
    EXPECT_EQ(r->previewButtons, QStringList({"print", "export", "find"}));
    // passes 2 is read as the doublePass flag, not kept as a count.
    EXPECT_TRUE(r->doublePass);
    // Variable names match without regard to case: Who is declared and who is read. A variable
    // declared with no value exists but holds a null QVariant.
    EXPECT_EQ(r->variable("who"), QVariant(QStringLiteral("Ana")));
    EXPECT_TRUE(r->hasVariable("Empty"));
    EXPECT_TRUE(r->variable("Empty").isNull());

    // Dataset names also ignore case. The SQL keeps everything after the name, and the indented
    // param pairs the :ID parameter with the Who variable.
    const report::ReportDataSet* rows = r->findDataSet("ROWS");
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->sql(), QLatin1String("Select * From Rows Where ID = :ID"));
    ASSERT_EQ(rows->paramVariables.size(), 1u);
    EXPECT_EQ(rows->paramVariables[0], std::make_pair(QStringLiteral("ID"), QStringLiteral("Who")));

    const report::Page* page = r->find<report::Page>("page1");
    ASSERT_TRUE(page);
    EXPECT_EQ(page, r->page());
    EXPECT_EQ(page->paperSize, QSizeF(210, 297));
    // The four margins are in QMarginsF order: left, top, right, bottom. bins gives the first
    // page's bin, then the bin for the other pages.
    EXPECT_EQ(page->margins, QMarginsF(5, 6.5, 5, 0));
    EXPECT_EQ(page->firstPageBin, 7);
    EXPECT_EQ(page->otherPagesBin, 3);
    EXPECT_EQ(page->beforePrintHandler, QLatin1String("PageStart"));

    const report::Band* master = r->find<report::Band>("Master");
    ASSERT_TRUE(master);
    EXPECT_EQ(master->type, report::Band::Type::MasterData);
    EXPECT_EQ(master->height, 83.5);
    EXPECT_EQ(master->childName, QLatin1String("Gap"));
    // The band's three objects are Name, Amount and Pic, the statements between this band and the
    // next band.
    EXPECT_EQ(master->objects().size(), 3u);

    const report::TextObject* name = r->find<report::TextObject>("Name");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->bounds(), QRectF(1.5, 2, 51, 10));
    // Each line after the first adds a newline. "line   two blanks kept" drops only the one
    // separating blank, and the bare line leaves an empty last line, hence the trailing newline.
    EXPECT_EQ(name->text(), QStringLiteral("[Rows.\"NAME\"]\n  two blanks kept\n"));
    EXPECT_EQ(name->font.family, QLatin1String("Courier New"));
    // A px size becomes points at 96 dpi: 9 × 72 / 96 = 6.75. A text with no nowrap, align or
    // hidden wraps words, sits at the top left and is visible.
    EXPECT_DOUBLE_EQ(name->font.pointSize, 6.75); // 9 pixels at 96 dpi
    EXPECT_TRUE(name->font.bold);
    EXPECT_TRUE(name->wordWrap);
    EXPECT_EQ(name->alignment, Qt::AlignLeft | Qt::AlignTop);
    EXPECT_TRUE(name->visible());

    const report::TextObject* amount = r->find<report::TextObject>("Amount");
    ASSERT_TRUE(amount);
    // 96 px is one inch, 25.4, so plain numbers in bounds are millimetres.
    EXPECT_NEAR(amount->bounds().width(), 25.4, 1e-9); // 96 pixels
    EXPECT_EQ(amount->font.family, QLatin1String("Times New Roman"));
    EXPECT_DOUBLE_EQ(amount->font.pointSize, 12);
    EXPECT_TRUE(amount->font.italic);
    EXPECT_FALSE(amount->font.bold);
    EXPECT_EQ(amount->font.color, QColor(Qt::red));
    EXPECT_EQ(amount->format.kind, report::DisplayFormat::Kind::Number);
    EXPECT_FALSE(amount->wordWrap);
    EXPECT_EQ(amount->alignment, Qt::AlignRight | Qt::AlignBottom);
    EXPECT_FALSE(amount->visible());
    EXPECT_EQ(amount->beforePrintHandler, QLatin1String("AmountBefore"));

    const report::PictureObject* picture = r->find<report::PictureObject>("Pic");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->dataSetName, QLatin1String("Rows"));
    EXPECT_EQ(picture->fieldName, QLatin1String("PIC"));
    // keepAspect is true although no statement sets it. "field Rows.PIC" splits at the dot into
    // dataset and column.
    EXPECT_TRUE(picture->keepAspect);
    EXPECT_TRUE(picture->transparentWhite);

    EXPECT_EQ(r->findObject("nobody"), nullptr);
    // A known name asked for as the wrong type gives nullptr, just as an unknown name does.
    EXPECT_EQ(r->find<report::Band>("Name"), nullptr) << "a text is not a band";
}

TEST(TemplateReader, ErrorsNameTheLineAndWhatIsWrong)
{
    const struct
    {
        const char* what;
        std::initializer_list<const char*> lines;
        const char* message; // a part of it
    } cases[] = {
        {"the first statement", {"page Page1"}, "vrstica 1: prvi stavek predloge je »report«"},
        {"an unknown statement", {"report R", "page P", "colour red"}, "vrstica 3: stavek »colour« ni znan"},
        {"a text outside a band",
         {"report R", "page P", "text T 0 0 1 1"},
         "vrstica 3: pred tem stavkom manjka »band«"},
        {"not a number", {"report R", "page P", "margins 5 five 5 0"}, "vrstica 3: »five« ni število"},
        {"too few values", {"report R", "page P", "band B child"}, "vrstica 3: pričakovano: band IME"},
        {"an unknown band type",
         {"report R", "page P", "band B footer 5"},
         "vrstica 3: vrsta pasu »footer« ni znana"},
        {"a font not defined",
         {"report R", "page P", "band B child 5", "text T 0 0 1 1", "font tiny"},
         "vrstica 5: pisava tiny ni določena"},
        {"a font size without its unit",
         {"report R", "page P", "band B child 5", "text T 0 0 1 1", "font Arial 9"},
         "vrstica 5: velikost pisave je v pt ali px"},
        {"an open quote", {"report R", "fontdef f \"Courier New 9px"}, "vrstica 2: narekovaj ni zaključen"},
        {"a format it cannot read",
         {"report R", "page P", "band B child 5", "text T 0 0 1 1", "format number #,##0"},
         "vrstica 5: Oblika števila »#,##0« ni znana."},
        {"a text's statement on a picture",
         {"report R", "dataset D x", "page P", "band B child 5", "picture I 0 0 1 1", "nowrap"},
         "vrstica 6: stavek velja le za besedilo"},
        {"no page", {"report R"}, "nima strani"},
        {"a name twice",
         {"report R", "page P", "band B child 5", "text P 0 0 1 1"},
         "ime P je uporabljeno večkrat"},
        {"a master band without a dataset",
         {"report R", "page P", "band B masterdata 5"},
         "pas B nima podatkovnega niza"},
        {"a child band that is not there",
         {"report R", "dataset D x", "page P", "band B masterdata 5", "data D", "child C"},
         "pas B nima podrejenega pasu C"},
        {"a group condition that is no column",
         {"report R", "dataset D x", "page P", "band G groupheader 5", "condition 1 + 1"},
         "pogoj skupine G ni stolpec podatkovnega niza"},
        {"a picture without its column",
         {"report R", "page P", "band B child 5", "picture I 0 0 1 1"},
         "slika I nima stolpca"},
    };
    // Each fragment names the 1-based line of the faulting statement; in the colour case the third
    // statement gives vrstica 3. The last cases have no line because they concern the template as
    // a whole: no page, the name P used by both the page and a text, a band missing its dataset or
    // child, a group condition, and a picture's column.
    for (const auto& c : cases) {
        QString text;
        for (const char* line : c.lines)
            text += QString::fromUtf8(line) + u'\n';
        try {
            report::Report::fromText(text, QStringLiteral("vzorec.tmpl"));
            ADD_FAILURE() << c.what << ": no error";
        } catch (const report::TemplateError& e) {
            const QString message = QString::fromUtf8(e.what());
            // The name given to fromText must follow the leading word Predloga.
            EXPECT_TRUE(message.startsWith(QLatin1String("Predloga vzorec.tmpl"))) << c.what;
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.message))) << c.what << ": " << e.what();
        }
    }
    // A path that cannot be read throws the same TemplateError type as a parse fault.
    EXPECT_THROW(report::Report::load(QStringLiteral("/nonexistent/none.tmpl")), report::TemplateError);
}

TEST(Expressions, ReferencesToColumnsAndVariables)
{
    // A reference fills either dataset and field, or only variable; the fields it does not fill
    // stay empty.
    const struct
    {
        const char* text;
        const char* dataSet;
        const char* field;
        const char* variable;
    } cases[] = {
        {"Obrazci.\"PLACNIK_NAZIV\"", "Obrazci", "PLACNIK_NAZIV", ""},
        {" OBRAZCI . \"ZNESEK\" ", "OBRAZCI", "ZNESEK", ""},
        {"Obrazci.NAMEN", "Obrazci", "NAMEN", ""},
        {"IDDopis", "", "", "IDDopis"},
    };
    for (const auto& c : cases) {
        const auto ref = report::parseReference(QString::fromUtf8(c.text));
        ASSERT_TRUE(ref) << c.text;
        EXPECT_EQ(ref->dataSet, QLatin1String(c.dataSet)) << c.text;
        EXPECT_EQ(ref->field, QLatin1String(c.field)) << c.text;
        EXPECT_EQ(ref->variable, QLatin1String(c.variable)) << c.text;
    }
    // parseReference gives a value that tests false for: empty text, a number, two words, a
    // dataset with no field, an empty or unclosed quoted field, text after the quote, three dotted
    // parts, and a phrase with a blank.
    for (const char* notOne : {"", "1", "a b", "Obrazci.", "Obrazci.\"\"", "Obrazci.\"A", "Obrazci.\"A\" x",
                               "A.B.C", "brez oznake"})
        EXPECT_FALSE(report::parseReference(QString::fromUtf8(notOne))) << notOne;
}

TEST(Expressions, ValuesInTheirFormatsUnderTheProgramsLocale)
{
    // The Slovenian locale gives the comma decimals and dot thousands separators seen below.
    LocaleScope slovenian(QLocale(QLocale::Slovenian, QLocale::Slovenia));
    // The one row holds ID 1, NAME Žan, AMOUNT 1234.5 and DAY 2024-03-01, as the expected outputs
    // show. reportOver binds a minimal template to it.
    RowsTable rows;
    rows.add(1, QString::fromUtf8("Žan"), 1234.5, QDate(2024, 3, 1));
    const std::unique_ptr<report::Report> r = reportOver(rows, templateText({"report R", "page P"}));
    r->setVariable("Who", QStringLiteral("Eva"));
    rows.table.first();

    const report::DisplayFormat none;
    // %2.2n gives two decimals with thousands grouping, %2.2f gives two decimals without it, and
    // dd.mm.yyyy gives zero-padded day and month with a four-digit year.
    const report::DisplayFormat amount = report::DisplayFormat::number("%2.2n");
    const report::DisplayFormat plainNumber = report::DisplayFormat::number("%2.2f");
    const report::DisplayFormat day = report::DisplayFormat::date("dd.mm.yyyy");
    const struct
    {
        const char* text;
        const report::DisplayFormat& format;
        const char* expected;
    } cases[] = {
        {"***[Rows.\"AMOUNT\"]", amount, "***1.234,50"},
        {"[Rows.\"AMOUNT\"]", plainNumber, "1234,50"},
        {"[Rows.\"DAY\"]", day, "01.03.2024"},
        {"[rows.\"name\"] in [Who]", none, "Žan in Eva"},
        {"[Rows.\"NAME\"]", amount, "Žan"}, // text under a number format shows as it is
        {"no expression", amount, "no expression"},
        {"[Rows.ID][Rows.ID]", none, "11"},
    };
    // expandText replaces each bracketed expression with its formatted value and keeps the text
    // around it, such as the asterisks. The one format applies to every expression, yet text under
    // a number format stays as it is. Names match in any case. Two adjacent expressions give 11
    // for ID 1. T is the object name used in errors.
    for (const auto& c : cases)
        EXPECT_EQ(report::expandText(*r, QString::fromUtf8(c.text), c.format, "T"),
                  QString::fromUtf8(c.expected))
            << c.text;

    // numbers after the two decimals' rounding, null and zero
    const struct
    {
        QVariant value;
        const char* expected;
    } numbers[] = {{0.0, "0,00"},   {QVariant(), ""},     {-3, "-3,00"}, {1234567.891, "1.234.567,89"},
                   {0.005, "0,01"}, {999.999, "1.000,00"}};
    // apply rounds to two decimals: 0.005 gives 0,01, and 999.999 carries into the thousands as
    // 1.000,00. A null value gives an empty string.
    for (const auto& n : numbers)
        EXPECT_EQ(amount.apply(n.value, n.value.toString()), QString::fromUtf8(n.expected)) << n.expected;
    // yyyy pads year 999 to 0999. d, m and yy drop leading zeros and keep the year's last two
    // digits.
    EXPECT_EQ(day.apply(QDate(999, 1, 2), QString()), QLatin1String("02.01.0999"));
    EXPECT_EQ(report::DisplayFormat::date("d.m.yy").apply(QDate(2024, 3, 1), QString()),
              QLatin1String("1.3.24"));
    // %.0n rounds 12345.6 up to 12346 and still groups the thousands.
    EXPECT_EQ(report::DisplayFormat::number("%.0n").apply(12345.6, QString()), QLatin1String("12.346"));
    // This pattern is refused when the format is made, not when it is applied.
    EXPECT_THROW(report::DisplayFormat::date("..."), std::invalid_argument);

    const struct
    {
        const char* text;
        const char* message;
    } errors[] = {
        {"[Rows.\"NONE\"]",
         "Objekt T: izraza [Rows.\"NONE\"] ni mogoče izračunati. Podatkovni niz Rows nima polja NONE."},
        {"[Other.\"NAME\"]", "Podatkovnega niza Other ni."},
        {"[Nobody]", "Spremenljivke Nobody ni."},
        {"[1 + 2]", "Objekt T: izraza [1 + 2] ni mogoče izračunati."},
        {"***[Rows.\"NAME\"", "Objekt T: izraz »[Rows.\"NAME\"« nima zaključnega oklepaja."},
    };
    // Each failure arrives as a std::runtime_error or a subclass. Only the distinctive part of
    // each message is compared: a missing field or dataset, an unknown variable, an expression
    // that is no reference, or an unclosed bracket.
    for (const auto& e : errors) {
        try {
            report::expandText(*r, QString::fromUtf8(e.text), none, "T");
            ADD_FAILURE() << e.text << ": no error";
        } catch (const std::runtime_error& error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QString::fromUtf8(e.message)))
                << error.what();
        }
    }
}

} // namespace
