/*
 * Turns text into exactly one byte for each UTF-16 unit, so the output is sized up front and
 * written through a bare pointer; a mapping to two bytes would overrun it. TransliterateText tries
 * printable ASCII, then the code page 850 table when asked for, then the look-alikes.
 */
#include "printing/Transliteration.h"

namespace {

// The two arrays are matched by position, so a new letter needs its byte at the same place. 0 can
// mean "not found" because no listed byte is 0.
char codePage850(char16_t c) {
    static const char16_t letters[] = u"ÁáÂâÃãÉéÊêÍíÕõÔôÚúÇçÜü»«";
    static const unsigned char bytes[] = {0xB5, 0xA0, 0xB5, 0x83, 0xC7, 0xC6, 0x90, 0x82,
                                          0xD2, 0x88, 0xD6, 0xA1, 0xE5, 0xE4, 0xE2, 0x93,
                                          0xE9, 0xA3, 0x80, 0x87, 0x9A, 0x81, 0xAF, 0xAE};
    static_assert(sizeof(letters) / sizeof(letters[0]) - 1 == sizeof(bytes));
    for (size_t i = 0; i < sizeof(bytes); ++i)
        if (letters[i] == c) return static_cast<char>(bytes[i]);
    return 0;
}

char lookAlike(char16_t c) {
    struct Range {
        char16_t first, last;
        char to;
    };
    static const Range ranges[] = {
        {u'ª', u'ª', 'a'}, {u'«', u'«', '<'}, {u'°', u'°', 'o'}, {u'»', u'»', '>'},
        {u'À', u'Æ', 'A'}, {u'Ç', u'Ç', 'C'}, {u'È', u'Ë', 'E'}, {u'Ì', u'Ï', 'I'},
        {u'Ñ', u'Ñ', 'N'}, {u'Ò', u'Ø', 'O'}, {u'Ù', u'Ü', 'U'}, {u'Ý', u'Ý', 'Y'},
        {u'à', u'æ', 'a'}, {u'ç', u'ç', 'c'}, {u'è', u'ë', 'e'}, {u'ì', u'ï', 'i'},
        {u'ñ', u'ñ', 'n'}, {u'ò', u'ö', 'o'}, {u'ù', u'ü', 'u'}, {u'ý', u'ý', 'y'}};
    for (const Range& r : ranges)
        if (c >= r.first && c <= r.last) return r.to;
    return ' ';
}

} // namespace

QByteArray TransliterateText(const QString& text, int codePage) {
    QByteArray out(text.size(), Qt::Uninitialized);
    char* o = out.data();
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        // Control characters fall outside this range and the tables, so a line break inside the
        // text comes out as a space.
        if (c >= 32 && c <= 126) {
            *o++ = static_cast<char>(c);
            continue;
        }
        // With code page 850, "ö" is not in the table and becomes "o".
        const char mapped = codePage == 850 ? codePage850(c) : 0;
        *o++ = mapped ? mapped : lookAlike(c);
    }
    return out;
}

QByteArray LatinBytes(const QString& text) {
    QByteArray out(text.size(), Qt::Uninitialized);
    char* o = out.data();
    for (const QChar qc : text)
        *o++ = qc.unicode() <= 0xFF ? static_cast<char>(qc.unicode()) : '?';
    return out;
}
