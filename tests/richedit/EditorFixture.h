#pragma once

// An editor with an empty letter, driven with keys, clicks and its actions as a user does.

#include "platform/richedit/PageView.h"
#include "platform/richedit/RichEdit.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

class EditorTest : public ::testing::Test
{
protected:
    using A = ui::RichEdit::Action;

    ui::RichEdit editor;

    ui::PageTextEdit* edit() const { return static_cast<ui::PageTextEdit*>(editor.textEdit()); }
    void type(const QString& text) { QTest::keyClicks(edit(), text); }
    void key(Qt::Key which, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(edit(), which, modifiers);
    }
    void trigger(A which)
    {
        QAction* act = editor.action(which);
        ASSERT_TRUE(act->isEnabled()) << act->objectName().toStdString();
        act->trigger();
    }
    int position() const { return edit()->textCursor().position(); }
    // Selects the document's text from From to To.
    void select(int from, int to)
    {
        QTextCursor cursor = edit()->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        edit()->setTextCursor(cursor);
    }
    // The format of the character at Position.
    QTextCharFormat formatAt(int position) const
    {
        QTextCursor cursor(editor.document());
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    }
};

// Runs Action with the next modal dialog once it is shown.
inline void whenModal(std::function<void(QWidget*)> action)
{
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr && clock->elapsed() < 5000)
            return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (modal == nullptr)
            ADD_FAILURE() << "no dialog was shown";
        else
            action(modal);
    });
    timer->start();
}
