/*
 * Converts between Windows-1252 bytes and QString. Bytes below 0x80 and from 0xA0 up map to the
 * same code point, and the 32 bytes 0x80..0x9F go through kHigh. Encoding applies that rule in
 * reverse through byteOf, a linear search of the table, and writes "?" where no byte fits.
 * canEncode and firstUnencodable use the same byteOf test, so they agree with what encode writes.
 */
#include "cp1252.h"

#include <array>

namespace {
// 0x80..0x9F of Windows-1252; 0 marks an unassigned byte.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The byte of a character; -1 when the code page lacks it.
int byteOf(char16_t c) {
    // Code points 0x80..0x9F are left out of this shortcut, so they get a byte only if kHigh holds
    // them.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c) return 0x80 + i;
    return -1;
}

char encodeChar(char16_t c) {
    const int b = byteOf(c);
    return b < 0 ? '?' : static_cast<char>(b);
}
} // namespace

namespace cp1252 {
QString decode(const char* data, qsizetype size) {
    // One byte gives one character, so the sizes match, and every position is written below.
    QString out(size, Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        dst[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return out;
}

void encodeAppend(const QString& text, QByteArray& out) {
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char* dst = out.data() + start;
    const QChar* src = text.constData();
    // The text is encoded one UTF-16 unit at a time, so each half of a surrogate pair fails byteOf
    // and becomes its own "?".
    for (qsizetype i = 0; i < text.size(); ++i) dst[i] = encodeChar(src[i].unicode());
}

bool canEncode(QChar c) {
    return byteOf(c.unicode()) >= 0;
}

qsizetype firstUnencodable(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (byteOf(text[i].unicode()) < 0) return i;
    return -1;
}

QByteArray encode(const QString& text) {
    QByteArray out;
    encodeAppend(text, out);
    return out;
}
} // namespace cp1252
