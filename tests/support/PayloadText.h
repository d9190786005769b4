#pragma once

// Texts of UPN QR payloads in tests: a payload from its lines, the bytes a decoder gives back, and
// how gtest shows them.

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"';
    for (char c : bytes) {
        if (c == '\n')
            *os << "\\n";
        else if (c >= 0x20 && c < 0x7f)
            *os << c;
        else
            *os << "\\x" << QByteArray(1, c).toHex().toStdString();
    }
    *os << '"';
}

// The lines, each followed by LF.
inline QString lines(std::initializer_list<const char*> items)
{
    QString text;
    for (const char* item : items)
        text += QString::fromUtf8(item) + u'\n';
    return text;
}

// The payload of kCompleteOrder (CompleteOrder.h); the complete order of the previous version's
// database gives the same (the recipient's IBAN loses its blanks, model and reference are joined).
inline const QString kCompletePayload = lines({"UPNQR",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "Čedomir Šuštar Žnidaršič",
                                               "Ulica škofa Žiže 5",
                                               "1000 Ljubljana",
                                               "00000123450",
                                               "",
                                               "",
                                               "GDSV",
                                               "Plačilo za čevlje, šal in žlico",
                                               "01.03.2024",
                                               "SI56191000000123438",
                                               "SI12123455",
                                               "Čevljarstvo Šoštanj",
                                               "Žalska cesta 3",
                                               "3325 Šoštanj",
                                               "210"});

// The ISO 8859-2 bytes of a text of ASCII and the six Slovenian letters.
inline QByteArray latin2(const QString& text)
{
    QByteArray bytes;
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'č':
            bytes += '\xE8';
            break;
        case u'š':
            bytes += '\xB9';
            break;
        case u'ž':
            bytes += '\xBE';
            break;
        case u'Č':
            bytes += '\xC8';
            break;
        case u'Š':
            bytes += '\xA9';
            break;
        case u'Ž':
            bytes += '\xAE';
            break;
        default:
            EXPECT_LT(c.unicode(), 0x80) << "no mapping for U+" << std::hex << int(c.unicode());
            bytes += static_cast<char>(c.unicode());
        }
    }
    return bytes;
}
