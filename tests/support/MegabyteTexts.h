#pragma once

// A megabyte of text of the kinds that lay out at different speeds, and the time laying it out may
// take, for the tests that measure it.

#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <ctime>
#include <vector>

struct MegabyteText
{
    const char* Name;
    QString Text;
};

// One word; the words of a letter; words just short of and just over the length from which a
// document breaks its lines anywhere (1000 characters).
inline std::vector<MegabyteText> megabyteTexts()
{
    constexpr int Size = 1'000'000;
    return {
        {"one word", QString(Size, u'a')},
        {"words", QStringLiteral("Lep pozdrav ").repeated(Size / 12)},
        {"long words", (QString(1000, u'b') + u' ').repeated(Size / 1001)},
        {"longer words", (QString(1001, u'b') + u' ').repeated(Size / 1002)},
    };
}

// Two seconds; the sanitizers slow everything down about tenfold.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr qint64 LayoutAllowedMs = 20'000;
#else
inline constexpr qint64 LayoutAllowedMs = 2'000;
#endif

// Measures the time of a piece of work: the time on the clock and the processor time of this
// process, which the other work of a shared machine does not lengthen.
class LayoutTiming
{
public:
    LayoutTiming() : m_cpu(std::clock()) { m_wall.start(); }

    // The processor milliseconds since the start, printed with the clock's and the text's name.
    qint64 report(const char* Name) const
    {
        const qint64 cpu = qint64(std::clock() - m_cpu) * 1000 / CLOCKS_PER_SEC;
        std::printf("[ timing   ] %s: %lld ms on the clock, %lld ms of the processor\n", Name,
                    static_cast<long long>(m_wall.elapsed()), static_cast<long long>(cpu));
        return cpu;
    }

private:
    QElapsedTimer m_wall;
    std::clock_t m_cpu;
};
