#pragma once

// What the RTF tests look at in a document: the format of the first character of a text.

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace rtf_test {

// The character format of the first character of Text in Document; fails the test when the text
// is not there.
inline QTextCharFormat formatOf(const QTextDocument& Document, const QString& Text)
{
    const QTextCursor found = Document.find(Text);
    EXPECT_FALSE(found.isNull()) << "not found: " << Text.toStdString();
    if (found.isNull())
        return {};
    QTextCursor at(const_cast<QTextDocument*>(&Document));
    at.setPosition(found.selectionStart() + 1);
    return at.charFormat();
}

inline QString familyOf(const QTextCharFormat& Format)
{
    const QStringList families = Format.fontFamilies().toStringList();
    return families.isEmpty() ? QString() : families.first();
}

} // namespace rtf_test
