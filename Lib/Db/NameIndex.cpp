#include "Db/NameIndex.h"

#include <QChar>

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
        h = (h ^ QChar::toCaseFolded(c)) * 1099511628211ull;
    }
    return h;
}
