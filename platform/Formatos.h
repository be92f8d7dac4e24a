#pragma once

#include "platform/DateTime.h"

#include <QChar>
#include <QLocale>
#include <QString>
#include <QVariantList>

// The number and date settings that format texts follow (the shop's regional settings).
struct TFormatSettings {
    QChar thousandSeparator = QLatin1Char('.');
    QChar decimalSeparator = QLatin1Char(',');
    int currencyDecimals = 2;
};

// The locale numbers and dates are typed and shown in (the shop's regional settings):
// Brazilian Portuguese, whose numbers read without group separators ("1.500,50" is not a
// number). Never the process-wide locale.
const QLocale& RegionalLocale();

// Brazilian separators ("1.234,56") and the currency decimals of the system's monetary
// settings; every rounding to currency decimals uses these.
const TFormatSettings& DefaultFormatSettings();

// Formats a number by a format text of the form library: up to three sections separated
// by ";" (positive; negative; zero), "0" a required digit, "#" an optional digit, ","
// anywhere in the integer part for thousand separators, "." the decimal point, any other
// character (or text in quotes) written as it stands. The value is rounded half away from
// zero to the decimals the section shows; the zero section applies to a value that rounds
// to zero. With one section a negative value gets "-" in front.
QString FormatFloat(const QString& format, double value,
                    const TFormatSettings& settings = DefaultFormatSettings());

// Formats a date-time by a format text of the form library: "dd", "d", "MM", "M", "yyyy",
// "yy", "hh", "h", "nn" (minutes), "ss", "zzz"; other characters as they stand.
QString FormatDateTime(const QString& format, TDateTime value);

// printf-style formatting of the system's messages and statements: "%s", "%d", "%u", "%x",
// "%f", "%g" and "%%", with an optional "-", width and precision.
QString Format(const char* format, const QVariantList& arguments);
