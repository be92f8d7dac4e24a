#include "Lib/Db/NameIndex.h"

#include <QChar>

namespace {
// Names are mostly ASCII: fold those without asking the character tables.
inline char32_t folded(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    return QChar::toCaseFolded(c);
}
} // namespace

size_t TNameIndex::FoldedHash::operator()(const QString& name) const noexcept {
    // FNV-1a over the folded code points.
    size_t h = 1469598103934665603ull;
    const QChar* p = name.constData();
    const QChar* end = p + name.size();
    while (p < end) {
        char32_t c = p->unicode();
        if (QChar::isHighSurrogate(c) && p + 1 < end && p[1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(p->unicode(), p[1].unicode());
            ++p;
        }
        ++p;
        h = (h ^ folded(c)) * 1099511628211ull;
    }
    return h;
}

bool TNameIndex::FoldedEqual::operator()(const QString& a, const QString& b) const noexcept {
    if (a.size() != b.size()) return false;
    if (a == b) return true; // mostly written alike
    const QChar* p = a.constData();
    const QChar* q = b.constData();
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = p[i].unicode();
        const char16_t y = q[i].unicode();
        if (x >= 0x80 || y >= 0x80) // the rest by the full rules
            return QStringView(p + i, a.size() - i)
                       .compare(QStringView(q + i, b.size() - i), Qt::CaseInsensitive) == 0;
        if (folded(x) != folded(y)) return false;
    }
    return true;
}
