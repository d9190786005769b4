#include "import/CSVUtf8.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace csv {

namespace {

constexpr auto DecoderFlags = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

// Length of the well-formed sequence at p, or 0.
qsizetype SequenceLength(const unsigned char* p, qsizetype n)
{
    const unsigned char b = p[0];
    if (b < 0x80) {
        return 1;
    }
    auto continuation = [&](qsizetype i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return i < n && p[i] >= low && p[i] <= high;
    };
    if (b >= 0xC2 && b <= 0xDF) {
        return continuation(1) ? 2 : 0;
    }
    if (b >= 0xE0 && b <= 0xEF) {
        const unsigned char low = b == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        const unsigned char high = b == 0xED ? 0x9F : 0xBF; // no surrogates
        return continuation(1, low, high) && continuation(2) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        const unsigned char low = b == 0xF0 ? 0x90 : 0x80;  // no overlong forms
        const unsigned char high = b == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
        return continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
}

// Index of the first ill-formed sequence, or n.
qsizetype FirstInvalid(const char* text, qsizetype n)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    qsizetype i = 0;
    while (i < n) {
#if defined(__SSE2__)
        // sixteen ASCII bytes at a time
        while (i + 16 <= n) {
            const unsigned high = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))));
            if (high) {
                i += std::countr_zero(high);
                break;
            }
            i += 16;
        }
#endif
        // eight ASCII bytes at a time
        while (i + 8 <= n) {
            quint64 block;
            std::memcpy(&block, p + i, 8);
            if (block & 0x8080808080808080ULL) {
                break;
            }
            i += 8;
        }
        if (i >= n) {
            break;
        }
        const qsizetype length = SequenceLength(p + i, n - i);
        if (length == 0) {
            return i;
        }
        i += length;
    }
    return n;
}

} // namespace

QString DecodeUtf8(const char* p, qsizetype n)
{
    QStringDecoder decoder(QStringDecoder::Utf8, DecoderFlags);
    return decoder.decode(QByteArrayView(p, n));
}

void AppendUtf8(std::string& Target, QStringView Text)
{
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    const size_t at = Target.size();
    Target.resize(at + static_cast<size_t>(encoder.requiredSpace(Text.size())));
    char* end = encoder.appendToBuffer(Target.data() + at, Text);
    Target.resize(static_cast<size_t>(end - Target.data()));
}

std::string EncodeUtf8(QStringView Text)
{
    std::string result;
    AppendUtf8(result, Text);
    return result;
}

QChar* DecodeValidUtf8(const char* text, qsizetype n, QChar* Out)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    char16_t* out = reinterpret_cast<char16_t*>(Out);
    qsizetype i = 0;
    while (i < n) {
#if defined(__SSE2__)
        // ASCII is widened sixteen bytes at a time, not decoded. The units written never run ahead
        // of the bytes read (out - Out <= i), so all sixteen fit in Out even when fewer are ASCII.
        while (i + 16 <= n) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(block, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(block, zero));
            const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(block));
            const int ascii = high ? std::countr_zero(high) : 16;
            out += ascii;
            i += ascii;
            if (high) {
                break;
            }
        }
#endif
        // eight ASCII bytes at a time
        while (i + 8 <= n) {
            quint64 block;
            std::memcpy(&block, p + i, 8);
            if (block & 0x8080808080808080ULL) {
                break;
            }
#if defined(__SSE2__)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                             _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i)),
                                               _mm_setzero_si128()));
#else
            for (int k = 0; k < 8; ++k) {
                out[k] = p[i + k];
            }
#endif
            out += 8;
            i += 8;
        }
        if (i == n) {
            break;
        }
        const unsigned char b = p[i];
        if (b < 0x80) {
            *out++ = b;
            ++i;
            continue;
        }
        if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
            // two bytes, the letters of Slovenian and the other Latin scripts
            *out++ = static_cast<char16_t>(((b & 0x1F) << 6) | (p[i + 1] & 0x3F));
            i += 2;
            continue;
        }
        const qsizetype length = SequenceLength(p + i, n - i);
        if (length == 2) {
            *out++ = static_cast<char16_t>(((b & 0x1F) << 6) | (p[i + 1] & 0x3F));
        } else if (length == 3) {
            *out++ = static_cast<char16_t>(((b & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
        } else if (length == 4) {
            const char32_t c =
                ((b & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) | ((p[i + 2] & 0x3F) << 6) | (p[i + 3] & 0x3F);
            *out++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            return nullptr;
        }
        i += length;
    }
    return reinterpret_cast<QChar*>(out);
}

bool IsValidUtf8(const char* p, qsizetype n)
{
    return FirstInvalid(p, n) == n;
}

QByteArray ReplaceInvalidUtf8(const char* p, qsizetype n)
{
    // The text is taken in chunks that end just after an ASCII byte: no sequence spans two chunks,
    // and the decoder starts each chunk as it would in the whole text. Valid chunks are copied.
    QByteArray result;
    result.reserve(n + n / 8);
    qsizetype begin = 0;
    while (begin < n) {
        qsizetype end = std::min(n, begin + 65536);
        while (end < n && static_cast<unsigned char>(p[end - 1]) >= 0x80) {
            ++end;
        }
        const qsizetype invalid = FirstInvalid(p + begin, end - begin);
        if (invalid == end - begin) {
            result.append(p + begin, end - begin);
        } else {
            result.append(p + begin, invalid);
            // from the fault on, through the decoder and back
            const QString chunk = DecodeUtf8(p + begin + invalid, end - begin - invalid);
            result.append(QStringView(chunk).toUtf8());
        }
        begin = end;
    }
    result.squeeze();
    return result;
}

} // namespace csv
