/*
 * Shifts a moment into its business day with whole-millisecond arithmetic on the day and the time
 * of day.
 */
#include "reference/DataDeRequisicao.h"

#include "Lib/ServerClock.h"
#include "platform/Clock.h"
#include "reference/Referencias.h"

namespace {
constexpr qint64 kMsPerDay = 86400000;
constexpr qint64 kLastMinute = (23 * 60 + 59) * 60000LL; // 23:59:00
} // namespace

TDateTime DataDeRequisicao(TDateTime now, TDateTime startHour) {
    const qint64 total = now.totalMs();
    const qint64 day = (total / kMsPerDay) * kMsPerDay;
    qint64 time = total - day;
    qint64 result = total;
    if (time > kLastMinute) {
        result = day + kLastMinute;
        time = kLastMinute;
    }
    const qint64 start = startHour.totalMs() % kMsPerDay;
    // Takes precedence over the 23:59:00 limit above: with a 06:00 start, 02:30 on the 10th
    // becomes 23:59:00 on the 9th.
    if (time < start) result = day - kMsPerDay + kLastMinute;
    return TDateTime::fromTotalMs(result);
}

TDateTime GetDataDeRequisicao(bool strict) {
    CheckServerTime(strict);
    return DataDeRequisicao(Clock::Now(), HoraInicial());
}
