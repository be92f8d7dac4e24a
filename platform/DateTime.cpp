#include "DateTime.h"

namespace {
const QDate kEpoch(1899, 12, 30);
}

TDateTime TDateTime::fromQDateTime(const QDateTime& dt) {
    if (!dt.isValid()) return TDateTime();
    const qint64 days = kEpoch.daysTo(dt.date());
    const qint64 ms = dt.time().msecsSinceStartOfDay();
    return fromTotalMs(days * qint64(MsPerDay) + ms);
}

TDateTime TDateTime::fromDate(int year, int month, int day) {
    return TDateTime(double(kEpoch.daysTo(QDate(year, month, day))));
}

TDateTime TDateTime::fromTime(int hour, int minute, int second, int msec) {
    return fromTotalMs(((hour * 60LL + minute) * 60LL + second) * 1000LL + msec);
}

TDateTime TDateTime::fromText(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return TDateTime();
    for (const char* format : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm",
                               "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss"}) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(format));
        if (dt.isValid()) return fromQDateTime(dt);
    }
    const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (d.isValid()) return TDateTime(double(kEpoch.daysTo(d)));
    const QTime tm = QTime::fromString(t, QStringLiteral("HH:mm:ss.zzz"));
    if (tm.isValid()) return fromTotalMs(tm.msecsSinceStartOfDay());
    return TDateTime();
}

QDateTime TDateTime::toQDateTime() const {
    const qint64 ms = totalMs();
    const qint64 msPerDay = qint64(MsPerDay);
    qint64 days = ms / msPerDay;
    qint64 rest = ms % msPerDay;
    if (rest < 0) {
        // Negative values count the time of day forwards from the (earlier) date.
        rest = -rest;
    }
    return QDateTime(kEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(int(rest)));
}

QString TDateTime::toText() const {
    return toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}
