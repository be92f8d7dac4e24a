#pragma once

#include "Lib/Db/Table.h"
#include "platform/Formatos.h"

#include <QDate>
#include <QLocale>
#include <QString>

// The input behaviour every data field of every window shares: typed text is trimmed,
// numbers may be typed as small expressions with percentages, empty texts and zeros
// become NULL, dates outside what the database accepts are refused, booleans show as
// "X", and display formats, masks and value ranges get their defaults.

// Bits of a field's tag.
constexpr int ftAllowZero = 1; // a zero is stored, not turned into NULL
constexpr int ftWideRange = 2; // the whole range of the type, negative values included

// Edit masks ("pattern;keep literals;blank").
inline const QString TimeMask = QStringLiteral("99:99;1;_");
inline const QString TimeSecondsMask = QStringLiteral("99:99:99;1;_");
inline const QString TimeDisplayFormat = QStringLiteral("hh:nn");
inline const QString DateDisplayFormat = QStringLiteral("dd/MM/yyyy");
// The date mask of a short date format: every character that is not the separator becomes
// "9", the separator "/", a group of odd length before a separator gets one more "9"
// ("dd/MM/yyyy" gives "99/99/9999;1;_").
QString DateMask(const QString& shortDateFormat);
// The date mask's pattern, a space and the time mask.
QString DateTimeMask(const QString& shortDateFormat);
// The masks of the regional short date format.
const QString& RegionalDateMask();
const QString& RegionalDateTimeMask();

// The date completion of the date edits: trailing non-digits go, "0" becomes empty, and a
// short text or one with "/" (no space) gets its missing day, month and year from today,
// when the short date format begins "dd/MM/yy" and the mask "00/00/00" or "99/99/99"
// ("5" gives day 5 of this month, "5/3" 5 March of this year).
QString CompleteDate(const QString& text, const QDate& today, const QString& editMask,
                     const QString& shortDateFormat = DateDisplayFormat);

// A number typed as an expression: operands in the regional format separated by "+",
// "-", "*" and "/", evaluated from left to right without precedence; a sign at the start
// of an operand is its own; "n%" is n/100, and after "+" or "-" that fraction of the value
// so far ("200+10%" is 220). A trailing operator is ignored. Raises the conversion error
// for a malformed number and the field's error for a division by zero or a result that is
// not a number; label names the field in that error.
double EvaluateExpression(const QString& text, const QString& label,
                          const QLocale& locale = RegionalLocale());

// The dates the database takes: from 01/Jan/1900 to 06/Jun/2079.
bool InDatabaseDateRange(TDateTime value);

// The handlers the rules install.
void flSetText(TDataField& field, const QString& text);
void flChange(TDataField& field);
void flValidate(TDataField& field);
QString BooleanFieldGetText(const TDataField& field, const QVariant& value, bool display);

// Installs the rules on one field; a handler, format or mask set before is kept.
void InstallFieldRules(TDataField& field);
// ... on every field of a dataset, and on the fields it creates when it opens.
void InstallFieldRules(TTable& dataSet);
