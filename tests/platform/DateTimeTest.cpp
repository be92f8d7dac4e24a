#include "platform/DateTime.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {
const QString kStored = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
}

// Stored text is written and read without the time-zone machinery: the same text and
// value as the calendar gives, for any day the shop may meet, the earliest and the latest.
TEST(DateTimeText, StoredTextAgreesWithTheCalendar) {
    for (const double value : {0.0, 1.5, 46378.4166666667, 46378.999999, 2.0 / 86400000.0, -1.25,
                               -693593.0, 2958465.999988426}) {
        const TDateTime t(value);
        SCOPED_TRACE(value);
        EXPECT_EQ(t.toText(), t.toQDateTime().toString(kStored));
        // Days before 1899-12-30 count their time forwards, so their text reads back as
        // another value; later ones read back as themselves.
        if (value >= 0) {
            EXPECT_EQ(TDateTime::fromText(t.toText()).totalMs(), t.totalMs());
        }
    }
    const struct {
        const char* text;
        const char* read; // the stored text it reads as, empty for none
    } cases[] = {
        {"2026-12-22 10:00:00.123", "2026-12-22 10:00:00.123"},
        {"2026-12-22T10:00:00", "2026-12-22 10:00:00.000"},
        {" 2026-12-22 10:00:00 ", "2026-12-22 10:00:00.000"},
        {"2026-12-22 10:00", "2026-12-22 10:00:00.000"},
        {"2026-12-22", "2026-12-22 00:00:00.000"},
        {"2026-02-30 10:00:00", ""},
        {"2026-12-22 24:00:00", ""},
        {"2026-12-22 10:00:00.12x", ""},
    };
    for (const auto& c : cases) {
        const TDateTime t = TDateTime::fromText(QString::fromLatin1(c.text));
        EXPECT_EQ(t.value == 0 ? QString() : t.toText(), QString::fromLatin1(c.read)) << c.text;
    }
}

TEST(DateTimeText, TheClockGivesTheLocalTime) {
    const qint64 before = TDateTime::fromQDateTime(QDateTime::currentDateTime()).totalMs();
    const qint64 now = Clock::Now().totalMs();
    const qint64 after = TDateTime::fromQDateTime(QDateTime::currentDateTime()).totalMs();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}
