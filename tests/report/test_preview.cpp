// The preview window: a prepared report's sheets shown, moved through, zoomed, printed, exported
// and searched, driven through the window's own actions and fields.

#include "ModalHelper.h"
#include "PayloadText.h"
#include "PdfProbe.h"
#include "ReportFixture.h"
#include "platform/report/ExportFilter.h"
#include "platform/report/Preview.h"
#include "platform/report/PreviewPages.h"
#include "platform/report/TextSearch.h"
#include "platform/ui/Application.h"
#include "platform/ui/FileDialog.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QWheelEvent>

namespace {

using report::Preview;
using report::PreviewPages;
using Zoom = PreviewPages::ZoomMode;

constexpr int kGap = 12; // pixels above a sheet brought to the top of the view

// A random grid of 21 x 21 modules (Format_Mono, 1 dark) and its picture as a BMP file.
QImage moduleGrid()
{
    QImage grid(21, 21, QImage::Format_Mono);
    grid.setColorCount(2);
    grid.setColor(0, qRgb(255, 255, 255));
    grid.setColor(1, qRgb(0, 0, 0));
    // A fixed seed makes the grid the same on every run, so a module that fails to match fails at
    // the same x, y each time.
    QRandomGenerator random(11);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
            grid.setPixel(x, y, random.bounded(2));
    // The top-left module is forced dark, so the grid has at least one dark module whatever the
    // generator draws.
    grid.setPixel(0, 0, 1);
    return grid;
}

QByteArray bmp(const QImage& grid)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The grid goes to RGB32 before scaling to 42 x 42, two pixels per module. scaled() uses fast,
    // unsmoothed scaling by default, so each module stays a 2 x 2 block of pure black or white.
    grid.convertToFormat(QImage::Format_RGB32).scaled(42, 42).save(&buffer, "BMP");
    return bytes;
}

// One row a sheet: its name at (20, 30) mm, and on the first sheet a symbol of 1 mm modules at
// (10, 10) mm.
class PreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Collects every reported error in errors, so a test can count the messages or read them
        // after an action.
        ui::setErrorSink([this](const QString& message) { errors << message; });
    }
    void TearDown() override
    {
        // The preview is destroyed while the sink still points at this fixture. The sink is
        // cleared afterwards, so its lambda, which holds this, does not outlive the fixture.
        preview.reset();
        ui::setErrorSink({});
    }

    // Ids run from 1 and only row 1 carries the BMP, so only the first sheet shows the symbol. The
    // 280 mm master band on a sheet with zero margins fits one row a sheet, which the page count
    // check then requires.
    void prepare(const QStringList& names)
    {
        int id = 0;
        for (const QString& name : names) {
            ++id;
            rows.add(id, name, QVariant(), QVariant(), id == 1 ? bmp(grid) : QByteArray());
        }
        r = reportOver(rows, templateText({"report R", "title Naslov", "dataset Rows", "page P",
                                           "margins 0 0 0 0", "band M masterdata 280", "data Rows",
                                           "picture Pic 10 10 21 21", "field Rows.PIC", "text T 20 30 120 10",
                                           "font \"Courier New\" 12pt bold", "line [Rows.\"NAME\"]"}));
        // This is a fatal assertion inside a void helper, so a failure only leaves prepare. The
        // calling test goes on with whatever r holds.
        ASSERT_TRUE(r->prepare()) << r->errors().join(u'\n').toStdString();
        // An empty list must give zero sheets; the last test relies on that.
        ASSERT_EQ(r->prepared().pageCount(), names.size());
    }
    void prepare(int sheets)
    {
        QStringList names;
        // Names are row1, row2 and so on, the words the PDF export checks look for on each sheet.
        for (int i = 1; i <= sheets; ++i)
            names << QStringLiteral("row%1").arg(i);
        prepare(names);
    }

    // The preview of the prepared sheets, shown and painted.
    void open(int zoom = 100)
    {
        // The zoom is given in percent, so the default of 100 gives the 100 % the zoom test reads
        // at opening. Assigning replaces any preview opened earlier.
        preview =
            std::make_unique<Preview>(r->prepared(), report::PreviewOptions{r->title, QString(), zoom, {}});
        preview->show();
        // Painting is awaited only after the window is exposed, since an unexposed viewport does
        // not paint.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(preview.get()));
        waitForPaint();
    }
    void waitForPaint()
    {
        // With no sheets nothing is painted, and waiting for painted would only time out.
        if (pages()->pageCount() == 0)
            return;
        bool painted = false;
        // The lambda writes to a local, so the connection is removed before returning. A later
        // paint cannot then reach a dead variable.
        const auto c = QObject::connect(pages(), &PreviewPages::painted, [&] { painted = true; });
        pages()->viewport()->update();
        EXPECT_TRUE(QTest::qWaitFor([&] { return painted; }, 3000));
        QObject::disconnect(c);
    }

    PreviewPages* pages() const { return preview->pages(); }
    QAction* action(const char* name) const
    {
        // The action is looked up by object name among the preview's children; a missing one is
        // reported with its name.
        auto* a = preview->findChild<QAction*>(QLatin1String(name));
        EXPECT_TRUE(a) << name;
        return a;
    }
    void trigger(const char* name) { action(name)->trigger(); }
    // The spin box's text includes its prefix and suffix, so callers compare the whole field, such
    // as Stran 3 od 5.
    QString pageField() const { return preview->findChild<QSpinBox*>(QStringLiteral("edtPage"))->text(); }
    QString status() const { return preview->findChild<QLabel*>(QStringLiteral("lblStatus"))->text(); }
    QSize view() const { return pages()->viewport()->size(); }

    void find(const QString& text)
    {
        auto* field = preview->findChild<QLineEdit*>(QStringLiteral("edtFind"));
        field->setFocus();
        // The text is set only when it differs. Repeating a search leaves the field alone and only
        // sends Enter again, which the find test needs to step from match to match.
        if (field->text() != text)
            field->setText(text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    // Kept as a member, so the checks compare the drawn and exported modules with the very grid
    // the picture was made from.
    const QImage grid = moduleGrid();
    RowsTable rows;
    std::unique_ptr<report::Report> r;
    std::unique_ptr<Preview> preview;
    QStringList errors;
    // Each test gets its own empty folder, so the export tests can list its exact contents.
    QTemporaryDir dir;
};

// --- the window ------------------------------------------------------------------------------

TEST_F(PreviewTest, OpensModalAndMaximisedAtTheFirstSheetAndEscClosesIt)
{
    prepare(5);
    // The zoom is set on the report after it is prepared. The check for 0.5 inside the callback
    // shows showPreview takes it from there.
    r->previewZoom = 50;
    // Esc closes the window wherever the focus is
    for (const char* focus : {"pages", "edtFind", "edtPage"}) {
        bool seen = false;
        // The callback is registered before showPreview, which does not return while the window is
        // open. The Esc it sends is what ends the call.
        whenModalShown([&](QWidget* modal) {
            seen = true;
            auto* shown = qobject_cast<Preview*>(modal);
            ASSERT_TRUE(shown);
            EXPECT_TRUE(shown->isModal());
            EXPECT_TRUE(shown->isMaximized());
            EXPECT_EQ(shown->windowTitle(), QStringLiteral("Predogled tiskanja - Naslov"));
            EXPECT_EQ(shown->pages()->currentPage(), 0);
            EXPECT_EQ(shown->findChild<QSpinBox*>(QStringLiteral("edtPage"))->text(),
                      QStringLiteral("Stran 1 od 5"));
            EXPECT_DOUBLE_EQ(shown->pages()->zoom(), 0.5) << "the report's zoom";
            auto* target = shown->findChild<QWidget*>(QLatin1String(focus));
            ASSERT_TRUE(target) << focus;
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Escape);
        });
        report::showPreview(*r, nullptr);
        EXPECT_TRUE(seen) << focus;
        // The call has returned and no modal widget is left: the window closed.
        EXPECT_FALSE(QApplication::activeModalWidget()) << "closed with Esc from " << focus;
    }
}

TEST_F(PreviewTest, MovesBetweenSheetsByTheButtonsThePageFieldAndScrolling)
{
    prepare(5);
    open();
    auto* field = preview->findChild<QSpinBox*>(QStringLiteral("edtPage"));
    // After every step, the same checks run. They cover the current sheet, the field's text, that
    // sheet brought kGap below the top, and the four move actions, enabled only where a move is
    // possible.
    const struct
    {
        const char* what;
        std::function<void()> step;
        int page;
    } steps[] = {
        {"next", [&] { trigger("actNext"); }, 1},
        {"next again", [&] { trigger("actNext"); }, 2},
        {"last", [&] { trigger("actLast"); }, 4},
        {"next past the last", [&] { trigger("actNext"); }, 4},
        {"previous", [&] { trigger("actPrevious"); }, 3},
        {"first", [&] { trigger("actFirst"); }, 0},
        {"previous before the first", [&] { trigger("actPrevious"); }, 0},
        {"a number typed into the field",
         [&] {
             // The field counts from 1, so typing 3 goes to sheet index 2.
             field->setFocus();
             field->selectAll();
             QTest::keyClicks(field, "3");
             QTest::keyClick(field, Qt::Key_Return);
         },
         2},
        {"a number the field does not take",
         [&] {
             // Focus is still in the field from the previous step. Nine is past the five sheets,
             // so the view stays on index 2.
             field->selectAll();
             QTest::keyClicks(field, "9");
             QTest::keyClick(field, Qt::Key_Return);
         },
         2},
        {"Home in the view",
         [&] {
             // Home and End act only with the focus in the view, so it is given once here and kept
             // for End.
             pages()->setFocus();
             QTest::keyClick(pages(), Qt::Key_Home);
         },
         0},
        {"End in the view", [&] { QTest::keyClick(pages(), Qt::Key_End); }, 4},
    };
    for (const auto& s : steps) {
        s.step();
        EXPECT_EQ(pages()->currentPage(), s.page) << s.what;
        EXPECT_EQ(pageField(), QStringLiteral("Stran %1 od 5").arg(s.page + 1)) << s.what;
        EXPECT_EQ(pages()->pageRect(s.page).top(), kGap) << s.what << ": the sheet at the top of the view";
        EXPECT_EQ(action("actFirst")->isEnabled(), s.page > 0) << s.what;
        EXPECT_EQ(action("actPrevious")->isEnabled(), s.page > 0) << s.what;
        EXPECT_EQ(action("actNext")->isEnabled(), s.page < 4) << s.what;
        EXPECT_EQ(action("actLast")->isEnabled(), s.page < 4) << s.what;
    }

    // scrolling by hand: the field follows the sheet that comes to the top
    pages()->verticalScrollBar()->setValue(pages()->verticalScrollBar()->value() +
                                           pages()->pageRect(1).top() - kGap);
    EXPECT_EQ(pages()->currentPage(), 1);
    EXPECT_EQ(pageField(), QStringLiteral("Stran 2 od 5"));
}

TEST_F(PreviewTest, ZoomModesGiveTheScaleTheyName)
{
    prepare(3);
    open();
    // At 96 dpi this is about 3.78 pixels for each millimetre.
    const qreal realSize = pages()->logicalDpiX() / 25.4; // screen pixels of a millimetre on paper
    auto label = [&] { return preview->findChild<QLabel*>(QStringLiteral("lblZoom"))->text(); };
    // A wheel event at the viewport's centre with only a vertical angle delta. 120 is one notch in
    // Qt's eighths of a degree.
    auto wheel = [&](Qt::KeyboardModifiers modifiers, int delta) {
        const QPointF at(view().width() / 2.0, view().height() / 2.0);
        QWheelEvent event(at, pages()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(pages()->viewport(), &event);
    };
    const struct
    {
        const char* what;
        std::function<void()> step;
        std::function<void()> check;
    } steps[] = {
        {"100 % at opening", [] {},
         [&] {
             EXPECT_DOUBLE_EQ(pages()->pixelsPerMm(), realSize);
             // An A4 sheet is 210 mm wide.
             EXPECT_NEAR(pages()->pageRect(0).width(), 210 * realSize, 1);
             EXPECT_EQ(label(), QStringLiteral("100 %"));
         }},
        {"fit width", [&] { trigger("actFitWidth"); },
         [&] {
             EXPECT_NEAR(pages()->pageRect(0).width(), view().width(), 1);
             EXPECT_EQ(pages()->pageRect(0).left(), 0);
             // A maximum of 0 means the sheet fits across and no horizontal scrolling is left.
             EXPECT_EQ(pages()->horizontalScrollBar()->maximum(), 0);
             EXPECT_TRUE(action("actFitWidth")->isChecked());
         }},
        {"fit page", [&] { trigger("actFitPage"); },
         [&] {
             const QRect sheet = pages()->pageRect(pages()->currentPage());
             EXPECT_TRUE(pages()->viewport()->rect().contains(sheet));
             // Either the width fills the view, or the height does once kGap above and below are
             // counted.
             EXPECT_TRUE(std::abs(sheet.width() - view().width()) <= 1 ||
                         std::abs(sheet.height() + 2 * kGap - view().height()) <= 1);
             // 297 / 210 is the A4 height to width ratio, about 1.414.
             EXPECT_NEAR(qreal(sheet.height()) / sheet.width(), 297.0 / 210, 0.01) << "its proportions kept";
             EXPECT_TRUE(action("actFitPage")->isChecked());
             EXPECT_FALSE(action("actFitWidth")->isChecked());
         }},
        {"100 %", [&] { trigger("actActualSize"); },
         [&] {
             EXPECT_DOUBLE_EQ(pages()->pixelsPerMm(), realSize);
             EXPECT_FALSE(action("actFitPage")->isChecked());
         }},
        {"zoom in", [&] { trigger("actZoomIn"); }, [&] { EXPECT_DOUBLE_EQ(pages()->zoom(), 1.25); }},
        {"zoom out twice",
         [&] {
             // Zoom steps by 0.25. From 1.25, two steps down give 0.75.
             trigger("actZoomOut");
             trigger("actZoomOut");
         },
         [&] {
             EXPECT_DOUBLE_EQ(pages()->zoom(), 0.75);
             EXPECT_EQ(label(), QStringLiteral("75 %"));
         }},
        {"+ in the view",
         [&] {
             pages()->setFocus();
             QTest::keyClick(pages(), Qt::Key_Plus);
         },
         [&] { EXPECT_DOUBLE_EQ(pages()->zoom(), 1.0); }},
        {"- in the view", [&] { QTest::keyClick(pages(), Qt::Key_Minus); },
         [&] { EXPECT_DOUBLE_EQ(pages()->zoom(), 0.75); }},
        {"Ctrl and the wheel up", [&] { wheel(Qt::ControlModifier, 120); },
         [&] { EXPECT_DOUBLE_EQ(pages()->zoom(), 1.0); }},
        {"Ctrl and the wheel down, half a notch twice",
         [&] {
             // Two half notches add up to one notch, taking the zoom from 1.0 down one step to
             // 0.75, so partial deltas accumulate rather than being dropped.
             wheel(Qt::ControlModifier, -60);
             wheel(Qt::ControlModifier, -60);
         },
         [&] { EXPECT_DOUBLE_EQ(pages()->zoom(), 0.75); }},
        {"the wheel alone scrolls",
         [&] {
             // Going to the first sheet puts the scroll bar at 0, so a value above 0 afterwards
             // can only come from the wheel.
             trigger("actFirst");
             wheel(Qt::NoModifier, -120);
         },
         [&] {
             EXPECT_DOUBLE_EQ(pages()->zoom(), 0.75);
             EXPECT_GT(pages()->verticalScrollBar()->value(), 0);
         }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.step();
        s.check();
    }

    // a fitted zoom follows the window's size
    trigger("actFitWidth");
    // showNormal leaves any maximised state so resize takes effect. The short wait lets the
    // layout, and with it the fitted zoom, follow.
    preview->showNormal();
    preview->resize(500, 400);
    QTest::qWait(50);
    EXPECT_NEAR(pages()->pageRect(0).width(), view().width(), 1);
}

TEST_F(PreviewTest, DrawsOnlyTheSheetsInViewAtTheScreensResolution)
{
    prepare(400);
    open();
    // Of 400 sheets, one or two are drawn: the first, and the second if its top shows below it.
    EXPECT_GE(pages()->renderCount(), 1);
    EXPECT_LE(pages()->renderCount(), 2) << "of 400 sheets, those in view";
    const int before = pages()->renderCount();
    trigger("actLast");
    waitForPaint();
    // Jumping to the last sheet draws at most two more, not every sheet passed over.
    EXPECT_LE(pages()->renderCount() - before, 2);

    // the symbol's 1 mm modules drawn from the sheet at the zoom, not blown up from a picture at 100 %:
    // at 200 % the sheet is kept whole, at 400 % only its part in view is drawn
    trigger("actFirst");
    for (qreal zoom : {2.0, 4.0}) {
        SCOPED_TRACE(zoom);
        pages()->setZoom(zoom);
        // The symbol's top-left in view pixels: at 200 % and about 7.56 px/mm, 10 mm lies about 76
        // px from the sheet's corner.
        const QPoint at =
            pages()->pageRect(0).topLeft() + (QPointF(10, 10) * pages()->pixelsPerMm()).toPoint();
        // Scrolls so that corner sits 4 pixels in from the viewport's top left, bringing as much
        // of the symbol as fits into view.
        pages()->horizontalScrollBar()->setValue(pages()->horizontalScrollBar()->value() + at.x() - 4);
        pages()->verticalScrollBar()->setValue(pages()->verticalScrollBar()->value() + at.y() - 4);
        waitForPaint();
        const QImage shown = pages()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // grab() returns device pixels, so the scale and the sheet's corner are multiplied by the
        // device pixel ratio.
        const qreal k = pages()->pixelsPerMm() * shown.devicePixelRatio();
        const QPointF corner = QPointF(pages()->pageRect(0).topLeft()) * shown.devicePixelRatio();
        const QRect symbol =
            QRectF(corner + QPointF(10, 10) * k, QSizeF(21, 21) * k).toRect().adjusted(1, 1, -1, -1);
        ASSERT_TRUE(QRect(QPoint(), shown.size()).contains(symbol));
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 21; ++x)
                EXPECT_EQ(shown.pixel((corner + QPointF(10.5 + x, 10.5 + y) * k).toPoint()),
                          grid.pixelIndex(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255))
                    << x << ", " << y;
        int grey = 0;
        for (int y = symbol.top(); y <= symbol.bottom(); ++y)
            for (int x = symbol.left(); x <= symbol.right(); ++x)
                grey += shown.pixel(x, y) != qRgb(0, 0, 0) && shown.pixel(x, y) != qRgb(255, 255, 255);
        EXPECT_EQ(grey, 0) << "module edges stay sharp";
    }
}

// --- exports ---------------------------------------------------------------------------------

TEST_F(PreviewTest, ExportsToPdfTheSheetsAsTheyAre)
{
    prepare(3);
    open();
    const struct
    {
        const char* what;
        QString chosen; // what the file dialog answers
        QString written;
        bool error;
    } cases[] = {
        {"a name without extension", dir.filePath("izpis"), dir.filePath("izpis.pdf"), false},
        {"cancelled", QString(), QString(), false},
        {"a folder that does not exist", dir.filePath("ni/izpis.pdf"), QString(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        errors.clear();
        // Sets the answer the next file dialog gives, so the export runs without a dialog being
        // shown.
        ui::FileDialog::setNextFileName(c.chosen);
        trigger("actExportPdf");
        EXPECT_EQ(errors.size(), c.error ? 1 : 0);
        if (c.error) {
            EXPECT_TRUE(errors.value(0).contains(QStringLiteral("ni mogoče zapisati")))
                << errors.value(0).toStdString();
        }
        if (c.written.isEmpty())
            continue;
        const PdfText text = readPdfText(c.written);
        ASSERT_EQ(text.pages.size(), 3u);
        for (int p = 0; p < 3; ++p) {
            // Widths are read in millimetres, 210 for A4, and the word's left edge must be the
            // text's 20 mm position.
            EXPECT_NEAR(text.pages[size_t(p)].width(), 210, 0.1);
            const auto words = text.find(p, QStringLiteral("row%1").arg(p + 1));
            ASSERT_EQ(words.size(), 1u) << "page " << p;
            EXPECT_NEAR(words[0].box.left(), 20, 0.05);
        }
        EXPECT_TRUE(status().contains(QLatin1String("Shranjeno")));
    }
    // Only the first case's file is left, so the cancelled and failed exports created nothing in
    // the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"izpis.pdf"});
}

TEST_F(PreviewTest, ExportsAPictureOfEverySheetThroughTheJpegFilter)
{
    prepare(3);
    {
        open();
        EXPECT_FALSE(preview->findChild<QAction*>(QStringLiteral("actExport_jpg")))
            << "no filter, no JPEG export";
    }
    // The filter must exist before the preview is built. Only the second open, made while it
    // exists, offers the JPEG action.
    report::JpegExport jpeg;
    // With progress off, no progress window is shown during the export.
    jpeg.showProgress = false;
    open();
    ASSERT_TRUE(preview->findChild<QAction*>(QStringLiteral("actExport_jpg")));
    ui::FileDialog::setNextFileName(dir.filePath("strani.jpg"));
    trigger("actExport_jpg");
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{"strani_1.jpg", "strani_2.jpg", "strani_3.jpg"}));

    // A4 at 300 dots per inch, the symbol's modules where the sheet has them
    QImageReader reader(dir.filePath("strani_1.jpg"));
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    const QImage page = reader.read().convertToFormat(QImage::Format_Grayscale8);
    // 210 mm at 300 dpi is 210 / 25.4 * 300, about 2480.3 pixels. 297 mm gives about 3507.9.
    EXPECT_NEAR(page.width(), 2480, 1);
    EXPECT_NEAR(page.height(), 3508, 1);
    // 300 dots per inch is about 11811 dots per metre.
    EXPECT_NEAR(page.dotsPerMeterX(), 300 / 0.0254, 1);
    const qreal k = 300 / 25.4;
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
            EXPECT_EQ(qGray(page.pixel(qRound((10.5 + x) * k), qRound((10.5 + y) * k))) < 128,
                      grid.pixelIndex(x, y) == 1)
                << x << ", " << y;
    EXPECT_TRUE(status().contains(QLatin1String("3")));
    preview.reset(); // before the filter it lists
}

TEST(PreviewPictureNames, CarryTheSheetNumberBeforeTheExtension)
{
    const struct
    {
        const char* chosen;
        int page, count;
        const char* name;
    } cases[] = {
        {"/tmp/izpis.jpg", 0, 5, "/tmp/izpis_1.jpg"},    {"/tmp/izpis.jpg", 0, 12, "/tmp/izpis_01.jpg"},
        {"/tmp/izpis.jpg", 11, 12, "/tmp/izpis_12.jpg"}, {"/tmp/a.b/izpis", 2, 3, "/tmp/a.b/izpis_3"},
        {"/tmp/x.y.jpeg", 99, 334, "/tmp/x.y_100.jpeg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Preview::pictureFileName(QString::fromUtf8(c.chosen), c.page, c.count),
                  QString::fromUtf8(c.name))
            << c.chosen << " " << c.page;
}

// --- printing --------------------------------------------------------------------------------

TEST_F(PreviewTest, PrintsThroughThePrintDialogTheSameSheetsAsThePdf)
{
    prepare(4);
    open();
    const QString exported = dir.filePath("izvoz.pdf");
    // The exported PDF is the reference each printout is compared against, word by word.
    r->prepared().exportPdf(exported);
    const PdfText reference = readPdfText(exported);

    const struct
    {
        const char* what;
        std::function<void(QPrinter&)> choose;
        int current;
        std::vector<int> sheets; // printed, from 0; none: cancelled
    } cases[] = {
        {"all", [](QPrinter&) {}, 0, {0, 1, 2, 3}},
        {"pages 2 to 3",
         [](QPrinter& p) {
             p.setPrintRange(QPrinter::PageRange);
             p.setFromTo(2, 3);
         },
         0,
         {1, 2}},
        {"the current page", [](QPrinter& p) { p.setPrintRange(QPrinter::CurrentPage); }, 3, {3}},
        {"cancelled", nullptr, 0, {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Sets the sheet the current page range refers to.
        pages()->goToPage(c.current);
        const QString file = dir.filePath(QStringLiteral("tisk%1.pdf").arg(++n));
        bool asked = false;
        // Answers the next print dialog. Returning false is cancelling it. Before answering, it
        // checks that the printer comes preset for the whole A4 sheet with the report title as
        // document name, then sends the output to a PDF that can be read back.
        report::PrintDialog::setNextAnswer([&](QPrinter& printer) {
            asked = true;
            EXPECT_TRUE(printer.fullPage());
            EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
            EXPECT_EQ(printer.docName(), QStringLiteral("Naslov"));
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
            if (!c.choose)
                return false;
            c.choose(printer);
            return true;
        });
        trigger("actPrint");
        EXPECT_TRUE(asked);
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        if (c.sheets.empty()) {
            // A cancelled dialog leaves no file behind.
            EXPECT_FALSE(QFileInfo::exists(file));
            continue;
        }
        const PdfText printed = readPdfText(file);
        ASSERT_EQ(printed.pages.size(), c.sheets.size());
        for (size_t i = 0; i < c.sheets.size(); ++i) {
            EXPECT_NEAR(printed.pages[i].width(), 210, 0.1);
            EXPECT_NEAR(printed.pages[i].height(), 297, 0.1);
            const auto want = reference.onPage(c.sheets[i]);
            const auto got = printed.onPage(int(i));
            ASSERT_EQ(got.size(), want.size()) << "sheet " << c.sheets[i];
            for (size_t w = 0; w < want.size(); ++w) {
                EXPECT_EQ(got[w].text, want[w].text);
                EXPECT_NEAR(got[w].box.left(), want[w].box.left(), 0.05) << "unscaled, without margins";
                EXPECT_NEAR(got[w].box.top(), want[w].box.top(), 0.05);
            }
        }
    }
}

// --- finding a text --------------------------------------------------------------------------

TEST_F(PreviewTest, EnterFindsTheNextOccurrenceOnLaterSheetsAndGoesThere)
{
    // The search ignores case, so ČEBELA on the last sheet matches čebela.
    prepare(QStringList{"Ana", "Borut", "Čebela in čmrlj", "Dare", "ČEBELA"});
    open();
    const struct
    {
        const char* text;
        int page;     // where the view goes; -1: not found, the view stays
        int start;    // the character found
        bool wrapped; // found after going on from the first sheet
    } steps[] = {
        {"čebela", 2, 0, false}, {"čebela", 4, 0, false}, {"čebela", 2, 0, true},   {"Č", 2, 0, false},
        {"Č", 2, 10, false},     {"Č", 4, 0, false},      {"nikjer", -1, 0, false}, {"ut", 1, 3, true},
    };
    // The last sheet reached, which a failed search must leave the view on.
    int page = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.text);
        find(QString::fromUtf8(s.text));
        const auto& match = pages()->match();
        if (s.page < 0) {
            EXPECT_FALSE(match);
            EXPECT_EQ(pages()->currentPage(), page);
            EXPECT_EQ(status(), QStringLiteral("Besedila »nikjer« ni mogoče najti."));
            continue;
        }
        page = s.page;
        ASSERT_TRUE(match);
        EXPECT_EQ(match->at.page, s.page);
        EXPECT_EQ(match->at.start, s.start);
        EXPECT_EQ(pages()->currentPage(), s.page);
        EXPECT_EQ(pageField(), QStringLiteral("Stran %1 od 5").arg(s.page + 1));
        EXPECT_EQ(status().contains(QStringLiteral("začetku")), s.wrapped);
        // The found sheet must at least partly show in the viewport.
        EXPECT_TRUE(pages()->viewport()->rect().intersects(pages()->pageRect(s.page)));
    }
}

TEST(TextSearch, MarksTheFoundCharactersOfTheLine)
{
    RowsTable rows;
    rows.add(1, "abcdef abc");
    const auto r = reportOver(rows, templateText({"report R", "dataset Rows", "page P", "margins 0 0 0 0",
                                                  "band M masterdata 50", "data Rows", "text T 20 30 120 10",
                                                  "font \"Courier New\" 12pt bold", "line [Rows.\"NAME\"]"}));
    ASSERT_TRUE(r->prepare());
    const auto& run = std::get<report::TextRun>(r->prepared().page(0)->items.at(0));
    // The run is ten characters in a monospaced font, so each takes a tenth of its width.
    const qreal advance = run.width / 10; // a monospaced font

    const struct
    {
        const char* text;
        report::TextPosition from;
        int start; // -1: none
        bool wrapped;
    } cases[] = {
        {"cde", {0, 0, 0}, 2, false}, {"ABC", {0, 0, 1}, 7, false},  {"abc", {0, 0, 8}, 0, true},
        {"abc", {7, 3, 2}, 0, false}, {"xyz", {0, 0, 0}, -1, false}, {"", {0, 0, 0}, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto match = report::findText(r->prepared(), QString::fromUtf8(c.text), c.from);
        ASSERT_EQ(match.has_value(), c.start >= 0);
        if (!match)
            continue;
        EXPECT_EQ(match->at.start, c.start);
        EXPECT_EQ(match->wrapped, c.wrapped);
        // The box starts start advances from the run's origin and spans three characters, the
        // length of every text found here, over the run's full height.
        EXPECT_NEAR(match->box.left(), run.origin.x() + c.start * advance, 0.01);
        EXPECT_NEAR(match->box.width(), 3 * advance, 0.01);
        EXPECT_NEAR(match->box.top(), run.box().top(), 1e-9);
        EXPECT_NEAR(match->box.height(), run.box().height(), 1e-9);
    }
}

// The lines of rich text (a letter) are searched as the text runs are.
TEST(TextSearch, FindsTheTextOfRichText)
{
    RowsTable rows;
    rows.add(1, "Spoštovani na obrazcu");
    const auto r = reportOver(
        rows, templateText({"report R", "dataset Rows", "page P", "margins 0 0 0 0", "band M masterdata 80",
                            "data Rows", "rich L 20 30 120 40", "text T 20 10 120 10",
                            "font \"Courier New\" 12pt bold", "line [Rows.\"NAME\"]"}));
    auto letter = std::make_shared<QTextDocument>();
    letter->setPlainText(QString::fromUtf8("Spoštovani gospod Novak,\nprosimo za plačilo. Lep pozdrav"));
    r->find<report::RichObject>(QStringLiteral("L"))->setDocument(letter);
    ASSERT_TRUE(r->prepare());
    const auto& items = r->prepared().page(0)->items;
    ASSERT_EQ(items.size(), 2u);
    // The letter comes first among the sheet's items, so item 0 is the rich text and item 1 the
    // text run.
    const QRectF letterBox = std::get<report::RichItem>(items[0]).box;

    const struct
    {
        const char* text;
        report::TextPosition from;
        int item;  // -1: none
        int start; // in the run's text or the letter
    } cases[] = {
        {"POZDRAV", {0, 0, 0}, 0, 49},
        {"spoštovani", {0, 0, 1}, 1, 0},
        {"spoštovani", {0, 1, 1}, 0, 0},
        {"Novak, prosimo", {0, 0, 0}, -1, 0}, // not across lines
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto match = report::findText(r->prepared(), QString::fromUtf8(c.text), c.from);
        ASSERT_EQ(match.has_value(), c.item >= 0);
        if (!match)
            continue;
        EXPECT_EQ(match->at.item, c.item);
        EXPECT_EQ(match->at.start, c.start);
        if (c.item == 0) {
            EXPECT_TRUE(letterBox.contains(match->box)) << "the characters within the letter";
            EXPECT_GT(match->box.width(), 2);
        }
    }
}

TEST_F(PreviewTest, AReportWithoutSheetsOffersNothingToPrintOrSearch)
{
    prepare(QStringList{});
    open();
    EXPECT_EQ(pages()->pageCount(), 0);
    EXPECT_FALSE(action("actPrint")->isEnabled());
    EXPECT_FALSE(action("actNext")->isEnabled());
    EXPECT_FALSE(preview->findChild<QWidget*>(QStringLiteral("btnExport"))->isEnabled());
    EXPECT_FALSE(preview->findChild<QWidget*>(QStringLiteral("edtFind"))->isEnabled());
    // Fitting and zooming with no sheets must not fail and must leave the field at 0 of 0.
    trigger("actFitPage");
    trigger("actZoomIn");
    EXPECT_EQ(pageField(), QStringLiteral("Stran 0 od 0"));
}

} // namespace
