/*
 * Converts between day counts from 1899-12-30, Qt dates and text. Time of day is handled in whole
 * milliseconds, and dates as calendar day differences, so no time zone enters the arithmetic.
 * Reading text tries a strict hand-written parser first and falls back to Qt's slower format
 * matching. Missing or unreadable input gives zero, which is also the value of the epoch's
 * midnight, so callers can't tell the two apart.
 */
#include "platform/DateTime.h"

#include <optional>

namespace {
const QDate kEpoch(1899, 12, 30);

// "yyyy-MM-dd HH:mm:ss[.zzz]" (or with "T"), the form every stored date-time takes.
std::optional<TDateTime> fromStoredText(QStringView t) {
    // Only these two lengths pass, so the unchecked indexing below stays inside the text.
    if (t.size() != 19 && t.size() != 23) return std::nullopt;
    int at = 0;
    const auto digits = [&](int n, int& out) {
        out = 0;
        for (int i = 0; i < n; ++i, ++at) {
            const char16_t c = t[at].unicode();
            if (c < u'0' || c > u'9') return false;
            out = out * 10 + (c - u'0');
        }
        return true;
    };
    const auto sep = [&](char16_t a, char16_t b = 0) {
        const char16_t c = t[at++].unicode();
        return c == a || (b && c == b);
    };
    int y, mo, d, h, mi, sec, ms = 0;
    // The && chain must keep the field order, since each call moves the shared position forward.
    if (!(digits(4, y) && sep(u'-') && digits(2, mo) && sep(u'-') && digits(2, d) &&
          sep(u' ', u'T') && digits(2, h) && sep(u':') && digits(2, mi) && sep(u':') &&
          digits(2, sec)))
        return std::nullopt;
    if (t.size() == 23 && !(sep(u'.') && digits(3, ms))) return std::nullopt;
    const QDate date(y, mo, d);
    if (!date.isValid() || h > 23 || mi > 59 || sec > 59) return std::nullopt;
    return TDateTime::fromTotalMs(kEpoch.daysTo(date) * qint64(TDateTime::MsPerDay) +
                                  ((h * 60LL + mi) * 60LL + sec) * 1000LL + ms);
}
} // namespace

TDateTime TDateTime::fromQDateTime(const QDateTime& dt) {
    if (!dt.isValid()) return TDateTime();
    const qint64 days = kEpoch.daysTo(dt.date());
    const qint64 ms = dt.time().msecsSinceStartOfDay();
    return fromTotalMs(days * qint64(MsPerDay) + ms);
}

TDateTime TDateTime::fromDate(int year, int month, int day) {
    // An invalid date gives 0, because daysTo returns 0 for it.
    return TDateTime(double(kEpoch.daysTo(QDate(year, month, day))));
}

TDateTime TDateTime::fromTime(int hour, int minute, int second, int msec) {
    // Parts aren't range-checked: hour 24 simply gives 1.0, a whole day.
    return fromTotalMs(((hour * 60LL + minute) * 60LL + second) * 1000LL + msec);
}

TDateTime TDateTime::fromText(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return TDateTime();
    if (const auto stored = fromStoredText(t)) return *stored;
    for (const char* format : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm",
                               "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss"}) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(format));
        if (dt.isValid()) return fromQDateTime(dt);
    }
    const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (d.isValid()) return TDateTime(double(kEpoch.daysTo(d)));
    // A time alone becomes a fraction of day zero: "06:00:00.000" gives 0.25.
    const QTime tm = QTime::fromString(t, QStringLiteral("HH:mm:ss.zzz"));
    if (tm.isValid()) return fromTotalMs(tm.msecsSinceStartOfDay());
    return TDateTime();
}

QDateTime TDateTime::toQDateTime() const {
    const qint64 ms = totalMs();
    const qint64 msPerDay = qint64(MsPerDay);
    // Division truncates toward zero, so -1.25 gives day -1 and a rest of minus six hours, which
    // reads as 1899-12-29 06:00.
    qint64 days = ms / msPerDay;
    qint64 rest = ms % msPerDay;
    if (rest < 0) {
        // Negative values count the time of day forwards from the (earlier) date.
        rest = -rest;
    }
    return QDateTime(kEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(int(rest)));
}

QString TDateTime::toText() const {
    const qint64 ms = totalMs();
    const qint64 msPerDay = qint64(MsPerDay);
    qint64 rest = ms % msPerDay;
    if (rest < 0) rest = -rest; // as in toQDateTime
    int y, mo, d;
    kEpoch.addDays(ms / msPerDay).getDate(&y, &mo, &d);
    // The fixed buffer holds exactly four year digits, so other years go through Qt.
    if (y < 0 || y > 9999) return toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    char16_t text[23];
    const auto put = [&](int at, int n, qint64 value) {
        // Fills the field from its last digit backwards, which zero-pads it: 7 in two places gives
        // "07".
        for (int i = n - 1; i >= 0; --i, value /= 10)
            text[at + i] = char16_t(u'0' + value % 10);
    };
    put(0, 4, y);
    text[4] = u'-';
    put(5, 2, mo);
    text[7] = u'-';
    put(8, 2, d);
    text[10] = u' ';
    put(11, 2, rest / 3600000);
    text[13] = u':';
    put(14, 2, rest / 60000 % 60);
    text[16] = u':';
    put(17, 2, rest / 1000 % 60);
    text[19] = u'.';
    put(20, 3, rest % 1000);
    // The buffer has no terminator, so the length is passed; QString copies the characters before
    // the array goes away.
    return QString(reinterpret_cast<const QChar*>(text), 23);
}
