#pragma once

#include "platform/DateTime.h"
#include <functional>

// The local clock of this computer. Tests set and advance it instead of sleeping.
namespace Clock {
TDateTime Now();
// Replaces the clock; an empty function restores the system clock.
void SetSource(std::function<TDateTime()> source);

// A fixed clock for tests: starts at the given time, moves only when told.
class Manual {
public:
    explicit Manual(TDateTime start);
    ~Manual();
    Manual(const Manual&) = delete;
    Manual& operator=(const Manual&) = delete;
    void set(TDateTime t) { m_now = t; }
    void advanceMs(qint64 ms) { m_now = TDateTime::fromTotalMs(m_now.totalMs() + ms); }
    TDateTime now() const { return m_now; }

private:
    TDateTime m_now;
};
} // namespace Clock
