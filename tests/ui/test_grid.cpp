// The grid over a dataset: the model follows the dataset's rows and cursor, sorting, selection,
// incremental search, the empty text and double-clicks, driven with the mouse and the keyboard; row
// heights of one-line and wrapped texts, the wrapped preview, and dates and times shown whole.

#include "LocaleScope.h"
#include "TestDatabase.h"
#include "app/dbfrm.h"
#include "platform/db/Collation.h"
#include "platform/db/MemTable.h"
#include "platform/ui/DataGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTextLayout>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// A double-click as the mouse gives it: press, release, double-click, release.
static void doubleClick(QWidget* widget, QPoint pos)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
}

namespace {

// A table whose rows may also arrive at its end without moving its cursor, as a dataset that reads
// the rest of its rows while its grid is already shown gives them.
class ArrivingTable : public db::MemTable
{
public:
    void arrive(const std::vector<QVariant>& values)
    {
        addRow(db::PackedRow::pack(layout(), values));
        emit rowInserted(recordCount() - 1);
    }
};

// A small register in memory: ID, NAZIV, KRAJ and a note.
class GridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        table.setObjectName("Tabela");
        table.addFieldDef("ID", db::FieldType::Integer);
        table.addFieldDef("NAZIV", db::FieldType::String, 40);
        table.addFieldDef("KRAJ", db::FieldType::String, 40);
        table.addFieldDef("OPOMBA", db::FieldType::String, 200);
        table.open();
        const char* rows[][3] = {{"Cvetka", "Maribor", ""},
                                 {"ana", "Ljubljana", "prva"},
                                 {"Boris", "Celje", ""},
                                 {"Anton", "Koper", ""},
                                 {"Čebelar", "Kranj", "zadnja"}};
        int id = 1;
        for (const auto& r : rows)
            add(id++, r[0], r[1], r[2]);
        table.first();
        grid = std::make_unique<ui::DataGrid>();
        grid->setObjectName("cxGrid1DBTableView1");
        grid->resize(600, 300);
        grid->setDataSource(&source);
        grid->setColumns({{"ID", "", 40}, {"NAZIV", "Naziv", 200}, {"KRAJ", "Kraj", 100}});
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    }

    void add(int id, const QString& naziv, const QString& kraj, const QString& opomba = QString())
    {
        table.append();
        table.fieldByName("ID").setValue(id);
        table.fieldByName("NAZIV").setValue(naziv);
        table.fieldByName("KRAJ").setValue(kraj);
        if (!opomba.isEmpty())
            table.fieldByName("OPOMBA").setValue(opomba);
        table.post();
    }

    // The shown texts of a column, top to bottom.
    QStringList column(int c)
    {
        QStringList texts;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            texts << grid->model()->index(r, c).data().toString();
        return texts;
    }
    QString current() { return table.fieldByName("NAZIV").asString(); }
    QPoint cellCentre(int row, int column)
    {
        return grid->visualRect(grid->model()->index(row, column)).center();
    }
    void click(int row, int column, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, cellCentre(row, column));
    }
    // Typed characters as the keyboard sends them (letters beyond ASCII included).
    void type(const QString& text)
    {
        for (const QChar ch : text) {
            const int key = ch.toUpper().unicode();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(grid.get(), &press);
            QApplication::sendEvent(grid.get(), &release);
        }
    }

    // The row a new search for the keys finds (NAZIV focused), and the search text taken.
    QString search(const QString& keys)
    {
        grid->setCurrentIndex(grid->model()->index(grid->currentIndex().row(), 1));
        QTest::keyClick(grid.get(), Qt::Key_Escape); // ends the search before
        type(keys);
        return current();
    }

    ArrivingTable table;
    db::DataSource source{&table};
    std::unique_ptr<ui::DataGrid> grid;
};

TEST_F(GridTest, ColumnsHaveCaptionsNamesWidthsAndFillTheGrid)
{
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), "ID"); // the field's own label
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "Naziv");
    EXPECT_EQ(grid->columnByName("cxGrid1DBTableView1KRAJ"), 2);
    EXPECT_EQ(column(1), QStringList({"Cvetka", "ana", "Boris", "Anton", "Čebelar"}));
    const int total = grid->columnWidth(0) + grid->columnWidth(1) + grid->columnWidth(2);
    EXPECT_EQ(total, grid->viewport()->width());
    EXPECT_NEAR(grid->columnWidth(1), 2 * grid->columnWidth(2), 4); // in the proportion of the widths
    EXPECT_TRUE(grid->verticalHeader()->isVisible());               // the row indicator

    grid->setColumns({{"ID", "", 40, false}, {"NAZIV", "Naziv", 100}, {"KRAJ", "Kraj", 100}});
    EXPECT_TRUE(grid->isColumnHidden(0));
    EXPECT_EQ(grid->columnWidth(1) + grid->columnWidth(2), grid->viewport()->width());
}

TEST_F(GridTest, FocusedRowAndTheDatasetCursorFollowEachOther)
{
    table.setRecNo(3);
    EXPECT_EQ(grid->currentIndex().row(), 3);
    click(1, 1);
    EXPECT_EQ(table.recNo(), 1);
    EXPECT_EQ(current(), "ana");
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(current(), "Boris");
    QTest::keyClick(grid.get(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(current(), "Čebelar");
}

TEST_F(GridTest, FollowsInsertsDeletesEditsAndCancels)
{
    table.setRecNo(2);
    table.append();
    EXPECT_EQ(grid->model()->rowCount(), 6); // the new row shows at once, focused
    EXPECT_EQ(grid->currentIndex().row(), 5);
    table.fieldByName("NAZIV").setValue("Novi");
    EXPECT_EQ(column(1).last(), "Novi");
    table.cancel();
    EXPECT_EQ(grid->model()->rowCount(), 5);

    click(1, 1);
    table.edit();
    table.fieldByName("NAZIV").setValue("Ana Marija");
    table.post();
    EXPECT_EQ(column(1)[1], "Ana Marija");

    table.remove();
    EXPECT_EQ(column(1), QStringList({"Cvetka", "Boris", "Anton", "Čebelar"}));
    EXPECT_EQ(grid->currentIndex().row(), table.recNo());

    table.close();
    EXPECT_EQ(grid->model()->rowCount(), 0);
    table.open();
    EXPECT_EQ(grid->model()->rowCount(), 0);
}

TEST_F(GridTest, SortsByAColumnBothWaysAndKeepsTheFocusedRecord)
{
    click(3, 1); // Anton
    grid->sortBy("NAZIV", Qt::AscendingOrder);
    EXPECT_EQ(column(1), QStringList({"ana", "Anton", "Boris", "Cvetka", "Čebelar"}));
    EXPECT_EQ(current(), "Anton");
    EXPECT_EQ(grid->currentIndex().row(), 1);

    // clicking a header sorts by it; clicking again turns the order round
    const QHeaderView* header = grid->horizontalHeader();
    const QPoint kraj(header->sectionViewportPosition(2) + 5, header->height() / 2);
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, kraj);
    const QStringList ascending = column(2);
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, kraj);
    QStringList descending = column(2);
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(ascending, descending);
    EXPECT_EQ(ascending, QStringList({"Celje", "Koper", "Kranj", "Ljubljana", "Maribor"}));

    // a sorted grid maps its rows to the dataset's: clicking moves the cursor to the shown row
    click(0, 1);
    EXPECT_EQ(current(), "Cvetka"); // Maribor first, descending
    // rows inserted and removed keep the mapping straight
    table.append();
    table.fieldByName("NAZIV").setValue("Zadnji");
    table.post();
    EXPECT_EQ(grid->model()->index(grid->currentIndex().row(), 1).data().toString(), "Zadnji");
    click(2, 1);
    const QString removed = current();
    table.remove();
    EXPECT_FALSE(column(1).contains(removed));
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        EXPECT_EQ(grid->dataModel()->viewRow(grid->dataModel()->dataSetRow(r)), r);

    grid->sortBy(QString(), Qt::AscendingOrder); // the dataset's own order again
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        EXPECT_EQ(grid->dataModel()->dataSetRow(r), r);
}

TEST_F(GridTest, SortingFromCodeSortsOnceAndShowsTheIndicator)
{
    QSignalSpy sorts(grid->model(), &QAbstractItemModel::layoutChanged);
    const struct
    {
        const char* field;
        Qt::SortOrder order;
        int section;
    } steps[] = {{"NAZIV", Qt::AscendingOrder, 1},
                 {"NAZIV", Qt::AscendingOrder, 1}, // the same order again still sorts
                 {"NAZIV", Qt::DescendingOrder, 1},
                 {"KRAJ", Qt::DescendingOrder, 2},
                 {"", Qt::AscendingOrder, -1}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.field);
        sorts.clear();
        grid->sortBy(s.field, s.order);
        EXPECT_EQ(sorts.count(), 1);
        EXPECT_EQ(grid->horizontalHeader()->sortIndicatorSection(), s.section);
        EXPECT_EQ(grid->dataModel()->sortColumn(), s.section);
        EXPECT_EQ(grid->dataModel()->sortOrder(), s.order);
    }
    EXPECT_EQ(column(1), QStringList({"Cvetka", "ana", "Boris", "Anton", "Čebelar"}));
}

TEST_F(GridTest, SelectsSeveralRowsAndGivesTheirValuesInGridOrder)
{
    grid->sortBy("NAZIV", Qt::DescendingOrder);
    click(0, 1);
    click(2, 1, Qt::ControlModifier);
    click(4, 1, Qt::ControlModifier);
    EXPECT_EQ(grid->selectedValues("NAZIV"), QVariantList({"Čebelar", "Boris", "ana"}));
    EXPECT_EQ(grid->selectedValues("ID"), QVariantList({5, 3, 2}));
    EXPECT_EQ(current(), "ana"); // the focused row is the last one clicked
    click(1, 1);
    click(3, 1, Qt::ShiftModifier);
    EXPECT_EQ(grid->selectedValues("ID"), QVariantList({1, 3, 4}));
    EXPECT_THROW(grid->selectedValues("NI_POLJA"), std::exception);

    // sorting again keeps the same records selected and focused
    grid->sortBy("ID", Qt::AscendingOrder);
    EXPECT_EQ(grid->selectedValues("ID"), QVariantList({1, 3, 4}));
    EXPECT_EQ(grid->model()->index(grid->currentIndex().row(), 0).data().toString(), "4");
    EXPECT_EQ(table.fieldByName("ID").asInteger(), 4);
}

TEST_F(GridTest, IncrementalSearchFindsTheFirstRowStartingWithTheTypedText)
{
    struct Case
    {
        const char* keys; // typed into the focused column NAZIV; '<' is Backspace
        const char* found;
        const char* searchText;
    };
    const Case cases[] = {
        {"a", "ana", "a"},        // case ignored, the first row in grid order
        {"ant", "Anton", "ant"},  // a longer text moves on
        {"antx", "Anton", "ant"}, // a character that matches nothing is not taken
        {"ant<", "ana", "an"},    // Backspace takes the last character back
        {"ant<<<", "ana", ""},    // down to nothing: the row stays
        {"č", "Čebelar", "č"},    // letters beyond ASCII, in small letters
        {"b", "Boris", "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        click(2, 1);
        click(0, 1); // a move: every case starts a new search
        for (const QChar key : QString::fromUtf8(c.keys)) {
            if (key == u'<')
                QTest::keyClick(grid.get(), Qt::Key_Backspace);
            else
                type(QString(key));
        }
        EXPECT_EQ(current(), c.found);
        EXPECT_EQ(grid->searchText(), c.searchText);
    }
    // a pause starts a new search, and so does a move
    type("b");
    EXPECT_EQ(current(), "Boris");
    QTest::qWait(ui::DataGrid::searchPauseMs + 50);
    type("a");
    EXPECT_EQ(current(), "ana");
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(grid->searchText(), "");
    // the focused column is searched
    click(0, 2);
    type("k");
    EXPECT_EQ(table.fieldByName("KRAJ").asString(), "Koper");
    // from the last row, the first row in grid order that matches, above it
    click(4, 1);
    type("a");
    EXPECT_EQ(current(), "ana");
}

// The search finds rows that were added, changed or removed and the grid's new order, between two
// searches and between two keys of one search.
TEST_F(GridTest, IncrementalSearchFollowsTheRowsAndTheOrder)
{
    EXPECT_EQ(search("d"), "Cvetka"); // no row starts with D: the row stays
    EXPECT_EQ(grid->searchText(), "");

    // rows arrive at the end while a search goes on
    EXPECT_EQ(search("b"), "Boris");
    table.arrive({6, "Dušan", "Ptuj", QVariant()});
    table.arrive({7, "Borut", "Kranj", QVariant()});
    EXPECT_EQ(grid->searchText(), "b");
    type("oru");
    EXPECT_EQ(current(), "Borut");
    EXPECT_EQ(search("du"), "Dušan");

    // another order between two keys: the longer text finds the first row in the new order
    EXPECT_EQ(search("an"), "ana");
    grid->sortBy("NAZIV", Qt::DescendingOrder); // Dušan, Čebelar, Cvetka, Borut, Boris, Anton, ana
    EXPECT_EQ(grid->searchText(), "an");
    type("t");
    EXPECT_EQ(current(), "Anton");
    EXPECT_EQ(search("bor"), "Borut");
    grid->sortBy("", Qt::AscendingOrder);

    // a changed row is found by its new text only, and the rows after an inserted or removed one
    // by theirs
    ASSERT_TRUE(table.locate("NAZIV", "Boris"));
    table.edit();
    table.fieldByName("NAZIV").setValue("Zoran");
    table.post();
    table.first();
    table.insert();
    table.fieldByName("ID").setValue(8);
    table.fieldByName("NAZIV").setValue("Špela");
    table.post(); // Špela, Cvetka, ana, Zoran, Anton, Čebelar, Dušan, Borut
    ASSERT_TRUE(table.locate("NAZIV", "ana"));
    table.remove();
    const struct
    {
        const char* keys;
        const char* found;
        const char* searchText;
    } cases[] = {
        {"z", "Zoran", "z"},    {"bor", "Borut", "bor"}, {"s", "Špela", "s"},   {"č", "Čebelar", "č"},
        {"cv", "Cvetka", "cv"}, {"du", "Dušan", "du"},   {"an", "Anton", "an"}, {"boris", "Borut", "bor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        EXPECT_EQ(search(QString::fromUtf8(c.keys)), QString::fromUtf8(c.found));
        EXPECT_EQ(grid->searchText(), QString::fromUtf8(c.searchText));
    }
    // a row edited and not yet posted is searched by what it shows
    table.edit();
    table.fieldByName("NAZIV").setValue("Erika");
    EXPECT_EQ(search("er"), "Erika");
    table.cancel();
    EXPECT_EQ(search("er"), "Borut"); // Erika is gone: the row stays
    EXPECT_EQ(grid->searchText(), "");
}

// Long texts that begin alike are told apart by their ends.
TEST_F(GridTest, IncrementalSearchReadsLongTextsToTheirEnd)
{
    const QString head = QString::fromUtf8("Društvo upokojencev Šentvid pri ");
    add(6, head + "Stični", "");
    add(7, head + "Ljubljani", "");
    for (const QString& keys : {head + "Lj", head.toUpper() + "LJUBLJANI", head + "St"}) {
        SCOPED_TRACE(keys.toStdString());
        const QString found = search(keys);
        EXPECT_TRUE(db::startsWithIgnoringMarks(found, keys)) << found.toStdString();
        EXPECT_EQ(grid->searchText(), keys);
    }
    EXPECT_EQ(grid->dataModel()->findPrefix(1, head + "Ljubljanix"), -1);
}

// Over more rows than a key reads one by one before it waits for the search index, than the index
// reads at a time, and than one thread gathers when the key waits: the first row from a start that
// shows a text beginning with the typed one, whether the index is whole or still being read, for texts
// read as stored and the record being edited, after rows change, come and go, and in another order.
TEST_F(GridTest, IncrementalSearchOverManyRowsFindsWhatTheRowsShow)
{
    const QString head = QString::fromUtf8("Društvo upokojencev Šentvid pri ");
    const char* const names[] = {"Čebelar", "cesta", "Šrilanka", "Žaba", "zebra", "đak", "Ålandski", "Ana"};
    const int rows = ui::DataSetModel::directSearchRows * 3;
    grid->setDataSource(nullptr); // the rows come quicker without a grid that follows each
    for (int i = static_cast<int>(table.recordCount()); i < rows; ++i) {
        table.append();
        table.fieldByName("ID").setValue(i + 1);
        if (i % 7 != 3) { // a null now and then
            const QString number = QString::number(i % 97);
            table.fieldByName("NAZIV").setValue(i % 5 == 0 ? head + number
                                                           : QString::fromUtf8(names[i % 8]) + number);
        }
        table.post();
    }
    // found far down only: after the rows a key reads one by one
    const int far = ui::DataSetModel::directSearchRows + 200;
    ASSERT_TRUE(table.locate("ID", far + 1));
    table.edit();
    table.fieldByName("NAZIV").setValue(QString::fromUtf8("Žužek ") + head);
    table.post();
    ASSERT_TRUE(table.locate("ID", far + 101));
    table.edit();
    table.fieldByName("NAZIV").setValue(QString::fromUtf8("Čopič"));
    table.post();
    grid->setDataSource(&source);
    ui::DataSetModel* model = grid->dataModel();
    // a text no row begins with, typed among the last rows (too few to share among threads), waits
    // for the index
    const auto makeSearchIndexWhole = [&] {
        ASSERT_EQ(model->findPrefix(1, "x", model->rowCount() - 1), -1);
    };

    const auto expectFound = [&](const char* when) {
        SCOPED_TRACE(when);
        QStringList typed;
        for (const char* t : {"č", "Č", "c", "ces", "š", "s", "ž", "z", "zu", "žuž", "d", "đ", "å", "a",
                              "čop", "cop", "eri", "x", "12"})
            typed << QString::fromUtf8(t);
        // longer than the index keeps of a text
        const QString zuzek = QString::fromUtf8("Žužek ");
        typed << head.toLower() + "1" << zuzek + head.chopped(5) << zuzek + head.trimmed()
              << zuzek + head.trimmed() + "x";
        // the first row from each start whose shown text begins with each typed text
        std::vector<std::vector<bool>> begins(typed.size());
        for (int v = 0; v < model->rowCount(); ++v) {
            const QString shown = model->displayText(v, 1);
            for (qsizetype t = 0; t < typed.size(); ++t)
                begins[t].push_back(db::startsWithIgnoringMarks(shown, typed[t]));
        }
        const auto firstFrom = [&](qsizetype t, int from) {
            for (int v = from; v < model->rowCount(); ++v)
                if (begins[t][v])
                    return v;
            return -1;
        };
        // with the index as it followed the rows, whole, then before it is read anew (a search in
        // another column drops it): a key before it is whole reads the rows on threads
        for (const bool whole : {true, false}) {
            if (whole)
                makeSearchIndexWhole();
            for (qsizetype t = 0; t < typed.size(); ++t) {
                for (const int from : {0, 5, far - 10, far + 50, model->rowCount() - 3}) {
                    SCOPED_TRACE(typed[t].toStdString() + " from " + std::to_string(from) +
                                 (whole ? ", index whole" : ""));
                    if (!whole)
                        model->prepareSearch(2);
                    EXPECT_EQ(model->findPrefix(1, typed[t], from), firstFrom(t, from));
                }
            }
        }
    };
    expectFound("as read");

    // a record being edited is searched by what it shows; rows changed, added and removed after the
    // index read them
    makeSearchIndexWhole();
    ASSERT_TRUE(table.locate("ID", far + 101));
    table.edit();
    table.fieldByName("NAZIV").setValue(QString::fromUtf8("Cvetličarna"));
    table.fieldByName("NAZIV").setValue(QString::fromUtf8("Erika"));
    expectFound("edited");
    table.post();
    table.setRecNo(far - 1);
    table.remove();
    table.setRecNo(10);
    table.insert();
    table.fieldByName("ID").setValue(rows + 1);
    table.fieldByName("NAZIV").setValue(QString::fromUtf8("Žužemberk"));
    table.post();
    table.setRecNo(20);
    table.edit();
    table.fieldByName("NAZIV").setValue(QVariant());
    table.post();
    expectFound("changed");
    grid->sortBy("NAZIV", Qt::DescendingOrder);
    expectFound("sorted");
}

TEST_F(GridTest, DoubleClickSignalsOnDataCellsOnly)
{
    QSignalSpy spy(grid.get(), &ui::DataGrid::cellDoubleClicked);
    doubleClick(grid->viewport(), cellCentre(2, 1));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
    EXPECT_EQ(current(), "Boris");
    // below the last row
    doubleClick(grid->viewport(), QPoint(50, grid->viewport()->height() - 3));
    // on a header
    doubleClick(grid->horizontalHeader()->viewport(), QPoint(50, 5));
    EXPECT_EQ(spy.count(), 1);
    // on an empty list
    table.close();
    table.open();
    doubleClick(grid->viewport(), QPoint(50, 10));
    EXPECT_EQ(spy.count(), 1);
}

// Whether any pixel of the area differs from the grid's background.
bool inked(const QImage& image, const QRect& area, QColor background)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) != background)
                return true;
    return false;
}

TEST_F(GridTest, AnEmptyGridSaysNiPodatkov)
{
    const QRect textArea(grid->viewport()->width() / 2 - 20, 8, 40, grid->fontMetrics().height());
    const QColor base = grid->palette().color(QPalette::Base);
    table.close();
    table.open();
    QImage empty = grid->viewport()->grab().toImage();
    EXPECT_TRUE(inked(empty, textArea, base));
    // a grid whose only row is blank shows nothing there
    grid->setColumns({{"OPOMBA", "Opomba", 100}});
    table.append();
    table.post();
    grid->selectionModel()->clear();
    grid->setFocus();
    QImage blankRow = grid->viewport()->grab().toImage();
    const QRect below(textArea.left(), grid->rowHeight(0) + 8, 40, grid->fontMetrics().height());
    EXPECT_FALSE(inked(blankRow, below, base));
}

TEST_F(GridTest, PreviewLineShowsAFieldUnderEachRow)
{
    const int plainHeight = grid->rowHeight(0);
    grid->setPreviewField("OPOMBA");
    ui::DataSetModel* model = grid->dataModel();
    EXPECT_EQ(model->previewText(1), "prva");
    EXPECT_EQ(model->previewText(0), "");
    QApplication::processEvents();
    EXPECT_GT(grid->rowHeight(0), plainHeight);

    grid->setColumns({{"NAZIV", "Naziv", 100, true, true}});
    grid->setPreviewField("OPOMBA", true);
    click(4, 0);
    table.edit();
    table.fieldByName("OPOMBA").setValue("ena\ndve\ntri");
    table.post();
    EXPECT_EQ(model->index(4, 0).data(ui::DataSetModel::PreviewLinesRole).toInt(), 3);
    QApplication::processEvents();
    EXPECT_GT(grid->rowHeight(4), grid->rowHeight(3));
}

// A purpose of 73 characters, as long as a purpose usually gets.
const QString longPurpose = "Plačilo računa za električno energijo za mesec februar 2026, številka 123";
// A description that takes several lines in any of the widths below.
const QString description =
    "Plačila iz naslova aktivne politike zaposlovanja, kot so plačila storitev, subvencije za "
    "samozaposlitev ali zaposlitev, povračila stroškov, nadomestila za plače";

// The width the style wraps a cell's text at: the column less its grid line and the text margins.
int cellTextWidth(const ui::DataGrid& grid, int column)
{
    const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    return grid.columnWidth(column) - (grid.showGrid() ? 1 : 0) - 2 * margin;
}

// A text of several lines in a column of one line shows on one line, its breaks as blanks, so that
// the lines do not overlap in the row; a column that wraps shows the lines as they are.
TEST_F(GridTest, LineBreaksShowAsBlanksInAOneLineColumn)
{
    click(1, 1);
    table.edit();
    table.fieldByName("OPOMBA").setValue(QStringLiteral("Prva\r\nDruga\nTretja\rČetrta"));
    table.post();
    grid->setColumns({{"OPOMBA", "Tekst", 200}, {"OPOMBA", "Tekst", 200, true, true}});
    QApplication::processEvents();
    EXPECT_EQ(grid->model()->index(1, 0).data().toString(), "Prva Druga Tretja Četrta");
    EXPECT_EQ(grid->model()->index(1, 1).data().toString(), "Prva\r\nDruga\nTretja\rČetrta");
    EXPECT_EQ(grid->rowHeight(0), grid->verticalHeader()->defaultSectionSize());
}

// Fitted to their texts, columns show them whole where the grid has room and share what is left;
// where it has not, the widest column gives up room first and the narrow ones keep theirs.
TEST_F(GridTest, ColumnsFittedToTheirTextsCutTheWidestFirst)
{
    add(6, "Gradbeništvo in inženiring Novak in sinovi", "Ivančna Gorica");
    grid->setFitToContent(true);
    const QFontMetrics fm(grid->font());
    const auto widest = [&](int column) {
        int w = 0;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            w = std::max(w, fm.horizontalAdvance(grid->model()->index(r, column).data().toString()));
        return w;
    };
    const auto total = [&] { return grid->columnWidth(0) + grid->columnWidth(1) + grid->columnWidth(2); };
    for (const int width : {900, 300}) {
        SCOPED_TRACE(width);
        grid->resize(width, 300);
        QApplication::processEvents();
        EXPECT_EQ(total(), grid->viewport()->width());
        EXPECT_GT(grid->columnWidth(0), widest(0));
        EXPECT_GT(grid->columnWidth(2), widest(2));
        if (width == 900)
            EXPECT_GT(grid->columnWidth(1), widest(1));
        else
            EXPECT_LT(grid->columnWidth(1), widest(1));
    }
}

// Rows added together fit the columns to their texts once, not once a row; a changed text that no
// longer fits its column widens it.
TEST_F(GridTest, ColumnsFittedToTheirTextsAreFittedOnceForRowsAddedTogether)
{
    grid->resize(900, 600); // room for the rows: no scroll bar comes to narrow the grid
    grid->setFitToContent(true);
    QApplication::processEvents();
    int resized = 0;
    QObject::connect(grid->horizontalHeader(), &QHeaderView::sectionResized, grid.get(),
                     [&resized](int column) { resized += column == 1 ? 1 : 0; });
    for (int i = 0; i < 12; ++i)
        add(100 + i, QString(i + 20, u'M'), "Kraj");
    QApplication::processEvents();
    EXPECT_EQ(resized, 1);
    const QFontMetrics fm(grid->font());
    EXPECT_GT(grid->columnWidth(1), fm.horizontalAdvance(QString(31, u'M')));

    const QString longer(60, u'M');
    table.edit();
    table.fieldByName("NAZIV").setValue(longer);
    table.post();
    QApplication::processEvents();
    EXPECT_GT(grid->columnWidth(1), fm.horizontalAdvance(longer));
}

TEST_F(GridTest, OneLineTextsTakeOneLineRowsInAMultiLineColumn)
{
    ASSERT_EQ(longPurpose.size(), 73);
    click(1, 1);
    table.edit();
    table.fieldByName("OPOMBA").setValue(longPurpose);
    table.post();
    grid->setColumns({{"OPOMBA", "Tekst", 200, true, true}});
    QApplication::processEvents();
    ASSERT_LT(grid->fontMetrics().horizontalAdvance(longPurpose), cellTextWidth(*grid, 0));
    const int oneLine = grid->verticalHeader()->defaultSectionSize();
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        EXPECT_EQ(grid->rowHeight(r), oneLine) << "row " << r; // the long one, short ones and blanks
}

TEST_F(GridTest, AMultiLineCellWrapsAtWordsAndItsRowFitsTheLinesAtTheColumnsWidth)
{
    click(0, 1);
    table.edit();
    table.fieldByName("OPOMBA").setValue(description);
    table.post();
    grid->setColumns({{"NAZIV", "Naziv", 100}, {"OPOMBA", "Opomba", 200, true, true}});
    const int oneLine = grid->verticalHeader()->defaultSectionSize();
    int linesBefore = 0;
    for (const int gridWidth : {600, 420}) { // a narrower grid: narrower columns, more lines
        SCOPED_TRACE(gridWidth);
        grid->resize(gridWidth, 300);
        QApplication::processEvents();
        const int width = cellTextWidth(*grid, 1);
        QTextLayout layout(description, grid->font());
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(wrap);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(width);
        layout.endLayout();
        const int lines = layout.lineCount();
        ASSERT_GT(lines, linesBefore);
        linesBefore = lines;
        // every word fits on a line, and each line starts with a whole word
        for (const QString& word : description.split(' '))
            EXPECT_LE(grid->fontMetrics().horizontalAdvance(word), width) << word.toStdString();
        for (int i = 1; i < lines; ++i)
            EXPECT_EQ(description.at(layout.lineAt(i).textStart() - 1), u' ');
        // the row shows every line (the style cuts the last one short otherwise) and no more
        const int lineHeight = static_cast<int>(std::ceil(layout.lineAt(0).height()));
        EXPECT_GE(grid->rowHeight(0) - 1, lines * lineHeight);
        EXPECT_NEAR(grid->rowHeight(0), oneLine + (lines - 1) * lineHeight, 1);
        EXPECT_EQ(grid->rowHeight(1), oneLine);
    }
}

TEST_F(GridTest, AMultiLinePreviewWrapsAtWordsUnderItsRow)
{
    click(1, 1);
    table.edit();
    table.fieldByName("OPOMBA").setValue(description);
    table.post();
    click(0, 1); // the row under test unselected, on the grid's background
    grid->setPreviewField("OPOMBA", true);
    const int oneLine = grid->verticalHeader()->defaultSectionSize();
    const int spacing = grid->fontMetrics().lineSpacing();
    const QColor base = grid->palette().color(QPalette::Base);
    int linesBefore = 0;
    for (const int gridWidth : {600, 350}) {
        SCOPED_TRACE(gridWidth);
        grid->resize(gridWidth, 300);
        QApplication::processEvents();
        const int span = grid->columnWidth(0) + grid->columnWidth(1) + grid->columnWidth(2);
        const int needed =
            static_cast<int>(std::ceil(double(grid->fontMetrics().horizontalAdvance(description)) / span));
        const int preview = grid->previewHeight(1);
        EXPECT_EQ(preview % spacing, 0);
        const int lines = preview / spacing;
        EXPECT_GE(lines, std::max(needed, 2));
        EXPECT_GT(lines, linesBefore);
        linesBefore = lines;
        EXPECT_EQ(grid->previewHeight(0), spacing); // an empty preview keeps its line
        EXPECT_EQ(grid->rowHeight(1), oneLine + preview);
        // the last line is written inside the row
        const QImage shown = grid->viewport()->grab().toImage();
        const int lastLine = grid->rowViewportPosition(1) + grid->rowHeight(1) - 1 - spacing;
        EXPECT_TRUE(inked(shown, QRect(20, lastLine + 1, 30, spacing - 2), base));
    }
}

// Dates and times in little room: whole, in the order and marks of the locale.
TEST(GridDateTime, ACompactColumnShowsTheDateAndTimeWholeAndIsNeverNarrowerThanItsText)
{
    db::MemTable table;
    table.addFieldDef("NAZIV", db::FieldType::String, 40);
    table.addFieldDef("VNOS", db::FieldType::DateTime);
    table.open();
    for (const QDateTime& when : {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 41)),
                                  QDateTime(QDate(2026, 3, 1), QTime(8, 5)), QDateTime()}) {
        table.append();
        table.fieldByName("NAZIV").setValue("Obrazec");
        if (when.isValid())
            table.fieldByName("VNOS").setValue(when);
        table.post();
    }
    db::DataSource source{&table};
    ui::DataGrid grid;
    grid.resize(400, 200);
    grid.setDataSource(&source);
    grid.setColumns({{"NAZIV", "Naziv", 400},
                     {"VNOS", "Vnos", 20, true, false, ui::GridColumn::CompactDateTime},
                     {"VNOS", "Spremembe", 400}});
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    const struct
    {
        QLocale locale;
        const char* pattern;
        const char* first;
        const char* second;
    } cases[] = {
        {QLocale(QLocale::Slovenian, QLocale::Slovenia), "dd.MM.yyyy HH:mm", "31.12.2026 23:59",
         "01.03.2026 08:05"},
        {QLocale(QLocale::German, QLocale::Germany), "dd.MM.yyyy HH:mm", "31.12.2026 23:59",
         "01.03.2026 08:05"},
        {QLocale(QLocale::Croatian, QLocale::Croatia), "dd.MM.yyyy. HH:mm", "31.12.2026. 23:59",
         "01.03.2026. 08:05"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "MM/dd/yyyy h:mm AP", "12/31/2026 11:59 PM",
         "03/01/2026 8:05 AM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        LocaleScope locale(c.locale);
        EXPECT_EQ(ui::compactDateTimeFormat(c.locale), c.pattern);
        EXPECT_EQ(grid.model()->index(0, 1).data().toString(), c.first);
        EXPECT_EQ(grid.model()->index(1, 1).data().toString(), c.second);
        EXPECT_EQ(grid.model()->index(2, 1).data().toString(), "");
        // incremental search reads the text shown in the locale in force
        EXPECT_EQ(grid.dataModel()->findPrefix(1, QString::fromUtf8(c.second).left(6)), 1);
        EXPECT_EQ(grid.model()->index(0, 2).data().toString(),
                  db::Field::toText(table.valueAt(0, 1), db::FieldType::DateTime)); // a usual column
        // a column 20 wide among wide ones still takes what its text needs, measured as the style
        // lays it out; the columns still fill the grid
        grid.resize(grid.width() + 1, grid.height());
        const QFontMetricsF fm(grid.font());
        for (int r = 0; r < 2; ++r)
            EXPECT_LE(fm.horizontalAdvance(grid.model()->index(r, 1).data().toString()),
                      cellTextWidth(grid, 1));
        EXPECT_EQ(grid.columnWidth(0) + grid.columnWidth(1) + grid.columnWidth(2), grid.viewport()->width());
    }
    // incremental search reads the text shown
    LocaleScope locale(QLocale(QLocale::Slovenian, QLocale::Slovenia));
    EXPECT_EQ(grid.dataModel()->findPrefix(1, "01.03."), 1);
}

// Against the database: a refresh brings the grid in line and keeps the focused record.
TEST(GridOnDatabase, RefreshReadsTheRowsAgainAndKeepsTheRecord)
{
    TestDatabase database;
    db::Query* drzave = dbform->Drzave;
    drzave->open();
    ui::DataGrid grid;
    grid.resize(500, 300);
    grid.setDataSource(dbform->DrzaveSrc);
    grid.setColumns({{"NAZIV", "Naziv", 200}, {"KODA2", "Koda", 50}});
    grid.sortBy("NAZIV", Qt::AscendingOrder);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const int rows = grid.model()->rowCount();
    ASSERT_GT(rows, 200);
    drzave->locate("KODA2", "SI");
    const int focused = grid.currentIndex().row();
    EXPECT_EQ(grid.model()->index(focused, 1).data().toString(), "SI");

    dbform->SQL->setSql("INSERT INTO SDRZAVE (ID, NAZIV, KODA2) VALUES (9999, 'AAA dežela', 'AA')");
    dbform->SQL->execute();
    drzave->refresh();
    EXPECT_EQ(grid.model()->rowCount(), rows + 1);
    EXPECT_EQ(grid.model()->index(0, 0).data().toString(), "AAA dežela"); // still sorted
    EXPECT_EQ(drzave->fieldByName("KODA2").asString(), "SI");
    EXPECT_EQ(grid.model()->index(grid.currentIndex().row(), 1).data().toString(), "SI");
    dbform->Server->rollbackRetaining();
}

} // namespace
