#include "platform/Clock.h"

namespace {
std::function<TDateTime()>& source() {
    static std::function<TDateTime()> s;
    return s;
}

// The local time from the system clock. The offset from UTC is looked up once a minute:
// it changes only at whole minutes, and the lookup is dear (the time zone rules are
// consulted under a lock each time).
TDateTime systemNow() {
    thread_local qint64 minute = -1;
    thread_local qint64 offsetMs = 0;
    const qint64 utc = QDateTime::currentMSecsSinceEpoch();
    if (utc / 60000 != minute) {
        minute = utc / 60000;
        offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(utc).offsetFromUtc()) * 1000;
    }
    constexpr qint64 unixEpochDays = 25569; // 1970-01-01 counted from 1899-12-30
    return TDateTime::fromTotalMs(utc + offsetMs + unixEpochDays * qint64(TDateTime::MsPerDay));
}
} // namespace

namespace Clock {
TDateTime Now() {
    if (const auto& s = source()) return s();
    return systemNow();
}

void SetSource(std::function<TDateTime()> s) {
    source() = std::move(s);
}

Manual::Manual(TDateTime start) : m_now(start) {
    SetSource([this] { return m_now; });
}
Manual::~Manual() {
    SetSource({});
}
} // namespace Clock
