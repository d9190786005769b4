#pragma once

// The main window over a fresh test database, with the entry form that "Nov obrazec" and "Uredi
// obrazec" open, Slovenian settings, a fixed clock, and the message dialog answered with its right-hand
// button while every message it showed is kept.

#include "ModalHelper.h"
#include "TestDatabase.h"
#include "WindowTest.h"
#include "app/dbfrm.h"
#include "app/opozorilo.h"
#include "common/clock.h"
#include "forms/ListForm.h"
#include "orders/mainfrm.h"
#include "orders/obrazci_vpis.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Editors.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace entry {

// Gives the editor the focus in its active window, as a click into it does.
inline void focus(QWidget* editor)
{
    focusInWindow(editor);
}

// Types the text key by key, letters beyond ASCII ("č", "€") included.
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar ch : text) {
        if (ch.unicode() < 128)
            QTest::keyClick(widget, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Puts the focus into the editor and replaces its text by typing.
inline void typeInto(QLineEdit* editor, const QString& text)
{
    focus(editor);
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    typeText(editor, text);
}

// Leaves the editor with Tab.
inline void tabOut(QWidget* editor)
{
    focus(editor);
    QTest::keyClick(editor, Qt::Key_Tab);
}

class EntryFormTest : public ::testing::Test, public QObject
{
protected:
    const QDateTime created{QDate(2024, 3, 1), QTime(9, 30)};
    const QDateTime confirmed{QDate(2024, 3, 1), QTime(9, 45, 10)};

    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::Slovenian, QLocale::Slovenia));
        data = std::make_unique<TestDatabase>();
        SOpozorilo = new TSOpozorilo;
        SOpozorilo->installEventFilter(this);
        SetNowForTesting(created);
        exec("insert into SPARTNERJI (ID, NAZIV, NASLOV, POSTNA, KRAJ, DRZAVA, RACUN, SKLIC, SWIFT,"
             " PREFIX_SKLIC) values (1, 'Kovač d.o.o.', 'Glavna 1', '9999', 'Nikjer', 'HR',"
             " 'SI56 1910 0000 0123 438', '123455', 'LJBASI2X', 'SI12')");
        exec("insert into SNAMENI (ID, TEKST) values (1, 'Plačilo računa')");
        mainform = new Tmainform;
        mainform->show();
        // the main window is active before the entry form opens over it, as it is for the user
        ASSERT_TRUE(QTest::qWaitForWindowActive(mainform));
    }

    void TearDown() override
    {
        mainform->close();
        delete mainform;
        delete SOpozorilo;
        SOpozorilo = nullptr;
        SetNowForTesting(QDateTime());
        EXPECT_TRUE(data->errors().isEmpty()) << data->errors().join('\n').toStdString();
        data.reset();
        QLocale::setDefault(QLocale::c());
    }

    // Every message shown is kept and answered with "Ok" (or "Prekliči").
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == SOpozorilo && event->type() == QEvent::Show) {
            messages << SOpozorilo->Label1->text();
            QMetaObject::invokeMethod(SOpozorilo->bitbtn2, &QPushButton::click, Qt::QueuedConnection);
        }
        return false;
    }

    void exec(const QString& sql) { execAndCommit(sql); }

    // A value as committed to the database, read through a connection of its own.
    QString committedText(const QString& sql) { return ::committedText(data->databasePath(), sql); }

    QString column(const char* name) { return dbform->Obrazci->fieldByName(name).asString(); }

    // Runs the steps in the entry form that the button opens. A form the steps leave open (a failed
    // check) is cancelled, so that the test goes on.
    void inEntryForm(QAbstractButton* button, std::function<void(TDObrazci_vpis*)> steps)
    {
        whenModalShown([steps](QWidget* modal) {
            QPointer<TDObrazci_vpis> form = qobject_cast<TDObrazci_vpis*>(modal);
            ASSERT_TRUE(form) << "the entry form did not open";
            EXPECT_TRUE(QTest::qWaitForWindowActive(form));
            EXPECT_EQ(form, DObrazci_vpis);
            steps(form);
            if (form && form->isVisible()) {
                ADD_FAILURE() << "the entry form is still open";
                form->cxButton1Click();
            }
        });
        click(button);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(DObrazci_vpis, nullptr) << "the entry form was not released";
    }
    void newOrder(std::function<void(TDObrazci_vpis*)> steps)
    {
        inEntryForm(mainform->dxBarLargeButton6, steps);
    }
    void editOrder(std::function<void(TDObrazci_vpis*)> steps)
    {
        inEntryForm(mainform->dxBarLargeButton7, steps);
    }

    // In the register list that the button opens: double-clicks the row showing the text in the
    // column, or closes the list with "Zapri" when text is null.
    static void pickFrom(QToolButton* button, const char* field, const char* text)
    {
        whenModalShown([field, text](QWidget* modal) {
            auto* list = qobject_cast<ui::ListForm*>(modal);
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->Tag, 1);
            if (text) {
                ui::DataGrid* grid = list->cxGrid1DBTableView1;
                const int row = rowShowing(grid, field, text);
                ASSERT_GE(row, 0);
                doubleClickRow(grid, row);
            } else {
                click(list->cxButton4);
            }
        });
        click(button);
    }

    std::unique_ptr<TestDatabase> data;
    QStringList messages;
};

} // namespace entry
