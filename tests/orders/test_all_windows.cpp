// Every window and dialog of the program opened as the user opens it, under the fonts on hand: no
// label, button or caption shows a text wider (or, wrapped, taller) than itself.

#include "ModalHelper.h"
#include "ProgramFixture.h"
#include "app/opozorilo.h"
#include "common/clock.h"
#include "forms/ListForm.h"
#include "letters/dopisi.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/Preview.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/VerticalLabel.h"
#include "registers/drzave.h"
#include "registers/kode_namena.h"
#include "registers/nameni.h"
#include "registers/partnerji.h"
#include "registers/poste.h"
#include "settings/nastavitve.h"
#include "update/update.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The text as the widget shows it: "&" marks the mnemonic and "&&" stands for itself.
QString shownText(QString text)
{
    text.replace(QLatin1String("&&"), QString(QChar(0x1)));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0x1), QLatin1Char('&'));
    return text;
}

// The width of the widest line of the text in the widget's font.
int textWidth(const QWidget* widget, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, widget->fontMetrics().horizontalAdvance(line));
    return widest;
}

// The texts of the window's visible widgets that do not fit, one line each.
QStringList cutTexts(QWidget* window)
{
    QStringList cut;
    const auto note = [&](const QWidget* w, const QString& text, int needs, int has) {
        if (needs > has)
            cut << QStringLiteral("%1 / %2: \"%3\" needs %4 px, has %5")
                       .arg(window->objectName(), w->objectName(), text)
                       .arg(needs)
                       .arg(has);
    };
    for (QLabel* l : window->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(window) || l->text().isEmpty() || Qt::mightBeRichText(l->text()))
            continue;
        const QString text = l->buddy() ? shownText(l->text()) : l->text();
        const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        if (dynamic_cast<ui::VerticalLabel*>(l)) {
            note(l, text, textWidth(l, text), room.height());
        } else if (l->wordWrap()) {
            note(l, text, l->heightForWidth(l->width()), l->height());
        } else {
            note(l, text, textWidth(l, text), room.width());
            note(l, text,
                 (int)text.count(QLatin1Char('\n')) * l->fontMetrics().lineSpacing() +
                     l->fontMetrics().height(),
                 room.height());
        }
    }
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(window) || b->text().isEmpty())
            continue;
        const QString text = shownText(b->text());
        QStyle* style = b->style();
        if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
            note(b, text, b->sizeHint().width(), b->width());
            note(b, text, b->sizeHint().height(), b->height());
        } else if (qobject_cast<QPushButton*>(b)) {
            const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
            const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
            note(b, text,
                 textWidth(b, text) + icon + 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) / 2,
                 b->width() - 2 * frame);
        } else if (auto* tool = qobject_cast<QToolButton*>(b)) {
            const bool pictureOnly = tool->toolButtonStyle() == Qt::ToolButtonIconOnly &&
                                     (!tool->icon().isNull() || tool->arrowType() != Qt::NoArrow);
            if (!pictureOnly)
                note(b, text, textWidth(b, text) + 4, b->width());
        } else {
            note(b, text, textWidth(b, text) + 4, b->width());
        }
    }
    for (QGroupBox* g : window->findChildren<QGroupBox*>())
        if (g->isVisibleTo(window) && !g->title().isEmpty())
            note(g, g->title(), textWidth(g, shownText(g->title())) + 16, g->width());
    for (ui::DataGrid* grid : window->findChildren<ui::DataGrid*>()) {
        if (!grid->isVisibleTo(window))
            continue;
        const int margin = 2 * grid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, grid);
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (!grid->isColumnHidden(c)) {
                const QString caption = grid->model()->headerData(c, Qt::Horizontal).toString();
                note(grid->horizontalHeader(), caption, textWidth(grid->horizontalHeader(), caption) + margin,
                     grid->columnWidth(c));
            }
    }
    return cut;
}

class AllWindowsTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        addOrder("2025-01-01 08:00:00", "Prejemnik");
    }

    // Checks the modal window the action opens, then closes it with its named button.
    void checkModal(const std::function<void()>& open, const char* closeButton,
                    const std::function<void(QWidget*)>& more = {})
    {
        bool seen = false;
        whenModalShown([&](QWidget* modal) {
            seen = true;
            (void)QTest::qWaitForWindowExposed(modal);
            cut << cutTexts(modal);
            if (more)
                more(modal);
            if (auto* b = modal->findChild<QAbstractButton*>(QLatin1String(closeButton)))
                b->click();
            else
                ADD_FAILURE() << "no " << closeButton << " in " << modal->objectName().toStdString();
        });
        open();
        EXPECT_TRUE(seen);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Checks a register's list, the edit form its "Dodaj" opens, and closes both.
    void checkList(ui::ListForm* list, const char* editFormCancel = "cxButton1")
    {
        ASSERT_NE(list, nullptr);
        (void)QTest::qWaitForWindowExposed(list);
        cut << cutTexts(list);
        checkModal([list] { list->cxButton1->click(); }, editFormCancel);
        list->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QStringList cut;
};

TEST_F(AllWindowsTest, NoTextIsWiderThanItsWidget)
{
    cut << cutTexts(mainform);

    // the registers, from the ribbon, each with its edit form; the purpose codes open from the entry form
    mainform->dxBarLargeButton1->click();
    checkList(SPartnerji);
    mainform->dxBarLargeButton2->click();
    checkList(SDrzave);
    mainform->dxBarLargeButton3->click();
    checkList(SPoste);
    mainform->dxBarLargeButton4->click();
    checkList(SNameni);
    mainform->dxBarLargeButton5->click();
    checkList(SDopisi);
    checkList(openList<TSKode_namena>());

    // the entry form, the settings' two pages, the two imports, the print with a letter
    checkModal([] { mainform->dxBarLargeButton6->click(); }, "cxButton1");
    checkModal([] { mainform->dxBarLargeButton10->click(); }, "cxButton1",
               [this](QWidget* modal) {
                   auto* settings = qobject_cast<TONastavitve*>(modal);
                   ASSERT_NE(settings, nullptr)
                       << "not the settings but " << modal->objectName().toStdString();
                   settings->RzGroup1Items1->click();
                   cut << cutTexts(settings);
               });
    checkModal([] { mainform->dxBarButton5->trigger(); }, "cxButton2");
    checkModal([] { mainform->dxBarButton6->trigger(); }, "cxButton1");
    checkModal([] { mainform->dxBarButton4->trigger(); }, "cxButton1");

    // the message dialog, asking and telling
    checkModal([] { SOpozorilo->print(true, QStringLiteral("Ali želite izbrisati obrazec?")); }, "bitbtn2");
    checkModal([] { SOpozorilo->print(false, QStringLiteral("Uvoz je uspešno zaključen!")); }, "bitbtn2");

    // the update prompt (its news come from the update server: not here), the preview
    checkModal(
        [] {
            QPointer<TOUpdate> prompt = new TOUpdate(mainform->WebUpdate1, mainform);
            prompt->exec();
            delete prompt.data(); // unless it released itself
        },
        "cxButton5");
    const report::PreparedReport nothing;
    report::Preview preview(nothing);
    preview.show();
    (void)QTest::qWaitForWindowExposed(&preview);
    cut << cutTexts(&preview);

    EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
}

} // namespace
