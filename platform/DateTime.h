#pragma once

#include <QDateTime>
#include <QMetaType>
#include <cmath>

// A date-time as the system counts it: days since 1899-12-30, the fraction being the
// time of day. Arithmetic on it (grace periods, "one minute since") is plain double
// arithmetic; conversions round to whole milliseconds.
struct TDateTime {
    double value = 0.0;

    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double days) : value(days) {}

    static constexpr double MsPerDay = 86400000.0;

    static TDateTime fromQDateTime(const QDateTime& dt);
    static TDateTime fromDate(int year, int month, int day);
    static TDateTime fromTime(int hour, int minute, int second, int msec = 0);
    // Parses "yyyy-MM-dd[ HH:mm:ss[.zzz]]" and ISO forms; an empty or invalid text gives 0.
    static TDateTime fromText(const QString& text);

    QDateTime toQDateTime() const;
    // Whole milliseconds since 1899-12-30 00:00, rounded to the nearest.
    qint64 totalMs() const { return std::llround(value * MsPerDay); }
    static TDateTime fromTotalMs(qint64 ms) { return TDateTime(double(ms) / MsPerDay); }

    double datePart() const { return std::trunc(value); }
    double timePart() const { return std::fabs(value - std::trunc(value)); }
    bool isZero() const { return value == 0.0; }

    // "yyyy-MM-dd HH:mm:ss.zzz", as the SQLite connection stores date-times.
    QString toText() const;

    friend bool operator==(TDateTime a, TDateTime b) { return a.value == b.value; }
    friend auto operator<=>(TDateTime a, TDateTime b) { return a.value <=> b.value; }
};

Q_DECLARE_METATYPE(TDateTime)
