#include "bank/Windows1251.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define MAVO_DECODE_SSE2 1
#endif

namespace {

// Windows-1251 bytes 128 to 255 as the platform's decoder gives them (0x98, which the code page
// leaves unassigned, as U+0098); bytes 0 to 127 are ASCII.
constexpr char16_t kUpperHalf[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// All 256 bytes; made once from the two halves.
struct TCodePage {
    char16_t units[256];
    constexpr TCodePage() : units()
    {
        for (int b = 0; b < 128; ++b)
            units[b] = char16_t(b);
        for (int b = 128; b < 256; ++b)
            units[b] = kUpperHalf[b - 128];
    }
};
constexpr TCodePage kCodePage;

} // namespace

QString DecodeWindows1251(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(text.data());
    const auto *in = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
#ifdef MAVO_DECODE_SSE2
    // Sixteen bytes at a time when all of them are ASCII (kept as they are) or 0xC0 to 0xFF,
    // the letters А to я, which are U+0410 to U+044F: the byte plus 0x350. Blocks with any other
    // byte take the table, like the tail.
    const __m128i zero = _mm_setzero_si128();
    const __m128i belowLetters = _mm_set1_epi8(char(0xC0));
    const __m128i letterShift = _mm_set1_epi16(0x350);
    for (; i + 16 <= n; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        // As signed bytes, 0x80 to 0xBF are the ones below 0xC0 = -64.
        if (_mm_movemask_epi8(_mm_cmplt_epi8(block, belowLetters)) != 0) {
            for (qsizetype k = i; k < i + 16; ++k)
                out[k] = kCodePage.units[in[k]];
            continue;
        }
        const __m128i letters = _mm_cmplt_epi8(block, zero);
        const __m128i low = _mm_add_epi16(_mm_unpacklo_epi8(block, zero),
                                          _mm_and_si128(_mm_unpacklo_epi8(letters, letters), letterShift));
        const __m128i high = _mm_add_epi16(_mm_unpackhi_epi8(block, zero),
                                           _mm_and_si128(_mm_unpackhi_epi8(letters, letters), letterShift));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), low);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 8), high);
    }
#endif
    for (; i < n; ++i)
        out[i] = kCodePage.units[in[i]];
    return text;
}

QByteArray EncodeWindows1251(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        char byte = '?';
        if (c < 0x80) {
            byte = char(c);
        } else if (c >= 0x0410 && c <= 0x044F) {
            byte = char(c - 0x350); // А to я, 0xC0 to 0xFF
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i; // one character beyond the plane, which the code page has none of
        } else {
            for (int b = 0; b < 128; ++b) {
                if (kUpperHalf[b] == c) {
                    byte = char(0x80 + b);
                    break;
                }
            }
        }
        bytes[n++] = byte;
    }
    bytes.truncate(n);
    return bytes;
}
