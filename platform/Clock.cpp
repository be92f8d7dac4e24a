#include "Clock.h"

namespace {
std::function<TDateTime()>& source() {
    static std::function<TDateTime()> s;
    return s;
}
} // namespace

namespace Clock {
TDateTime Now() {
    if (const auto& s = source()) return s();
    return TDateTime::fromQDateTime(QDateTime::currentDateTime());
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
