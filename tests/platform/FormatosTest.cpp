/*
 * Checks the text of numbers and dates against fixed patterns. A pattern writes "," for grouping
 * and "." for decimals, while the result swaps them: ",0.00" turns 1234.5 into "1.234,50".
 */
#include "platform/Formatos.h"

#include <gtest/gtest.h>

// Sections parted by ";" serve positive, negative and zero values. A value that rounds to zero
// takes the zero section, so 0.0004 at three decimals gives "-". Halves round away from zero by
// their decimal digits: 2.675 gives "2,68" although its double lies just below.
TEST(FormatFloat, TheSystemsFormats) {
    const struct {
        const char* format;
        double value;
        const char* text;
    } cases[] = {
        {",0.00;-,0.00", 1234.5, "1.234,50"},
        {",0.00;-,0.00", -1234.5, "-1.234,50"},
        {",0.00;-,0.00", 0, "0,00"},
        {",0.00;-,0.00", 0.005, "0,01"},
        {",0.00;-,0.00", 1234567.891, "1.234.567,89"},
        {",0.000;(,0.000);-", 1.5, "1,500"},
        {",0.000;(,0.000);-", -1.5, "(1,500)"},
        {",0.000;(,0.000);-", 0, "-"},
        {",0.000;(,0.000);-", 0.0004, "-"},
        {",0.##;-,0.##", 2, "2"},
        {",0.##;-,0.##", 2.25, "2,25"},
        {",0.##;-,0.##", 2.5, "2,5"},
        {",0.##;-,0.##", 1500, "1.500"},
        {",0.##;-,0.##", -0.125, "-0,13"},
        {"#000", 7, "007"},
        {"#000", 1234, "1234"},
        {"#00", 5, "05"},
        {"00,000", 12345, "12.345"},
        {"00,000", 5, "00.005"},
        {"0.00", -3.333, "-3,33"},
        {"0.00", 2.675, "2,68"},
        {"0.00", 999.995, "1000,00"},
        {",0.00", 0.0, "0,00"},
        {"#", 0.4, ""},
        {"'R$ ',0.00", 10, "R$ 10,00"},
        // Text between the integer digits stands at its place, counted from the right.
        {"000\".\"000\".\"000\"-\"00", 12345678909, "123.456.789-09"},
        {"000\".\"000\".\"000\"-\"00", 1234567890, "012.345.678-90"},
        {"00\".\"000\".\"000\"/\"0000\"-\"00", 12345678000195, "12.345.678/0001-95"},
        {"#\"-\"##", 5, "5"},
        {"#\"-\"##", 1234, "12-34"},
        {",0.00\"%\";-,0.00\"%\"", -12.5, "-12,50%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.text))
            << c.format << " " << c.value;
}

TEST(FormatDateTime, DayMonthYearHoursMinutes) {
    const TDateTime t(TDateTime::fromDate(2026, 3, 7).value + TDateTime::fromTime(9, 5, 30).value);
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd/MM/yyyy hh:nn"), t),
              QStringLiteral("07/03/2026 09:05"));
    // "nn" is the minutes, as "MM" is the month; single letters drop the leading zero, so 09:05
    // under "h:nn" is "9:05".
    EXPECT_EQ(FormatDateTime(QStringLiteral("d/m/yy h:nn:ss"), t),
              QStringLiteral("7/3/26 9:05:30"));
}
