/*
 * Gives an SQLite connection the T-SQL functions that translated statements call, from GETDATE and
 * CONVERT to IDENT_INCR. RegisterSqliteCompat walks a table of names, argument counts and flags,
 * and SQLite then calls the listed callback for each use in a statement. A callback reads its
 * arguments through textArg or numberOf, works on plain Qt and C++ values, and sets one result on
 * the context. Most inputs that cannot be read become NULL, while overflow, an unknown target type
 * and a non-numeric ROUND become SQL errors. The callbacks share no state; only the host name and
 * the user name are kept between calls, each by its own function.
 */
#ifdef QUIREL_SQLITE_EXTENSION
#include <sqlite3ext.h>
// In this build the sqlite3_ calls go through a table of function pointers that this macro only
// declares. Another source file of the extension has to define and fill it (SQLITE_EXTENSION_INIT1
// and INIT2) before anything here runs.
SQLITE_EXTENSION_INIT3
#else
#include <sqlite3.h>
#endif

#include "Lib/Db/SqliteCompat.h"
#include "platform/Clock.h"

#include <QDate>
#include <QSysInfo>
#include <QTime>
#include <QUuid>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace {

// ---- values in and out ----

QString textArg(sqlite3_value* v) {
    // The text has to be fetched before its size: sqlite3_value_text may convert the value to
    // UTF-8, and sqlite3_value_bytes then gives the length of that converted form.
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(p, sqlite3_value_bytes(v));
}

void resultText(sqlite3_context* ctx, const QByteArray& utf8) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, which is needed because the buffer is
    // often a temporary that dies when the caller returns.
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}
void resultText(sqlite3_context* ctx, const QString& text) {
    resultText(ctx, text.toUtf8());
}

void resultError(sqlite3_context* ctx, const QString& message) {
    const QByteArray utf8 = message.toUtf8();
    sqlite3_result_error(ctx, utf8.constData(), int(utf8.size()));
}

bool anyNull(int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
    return false;
}

// A number read from a value the way SQLite's numeric affinity reads it (texts such as
// " 12 " or "1.5e3" included); nothing for NULL, blobs and texts that are not numbers.
struct Number {
    bool integral;
    // Meaningful only when integral is true; d is filled in both cases, but as a double it loses
    // precision for integers beyond 2^53.
    sqlite3_int64 i;
    double d;
};

std::optional<Number> numberOf(sqlite3_value* v) {
    switch (sqlite3_value_numeric_type(v)) {
    case SQLITE_INTEGER: {
        const sqlite3_int64 i = sqlite3_value_int64(v);
        return Number{true, i, double(i)};
    }
    case SQLITE_FLOAT:
        return Number{false, 0, sqlite3_value_double(v)};
    default:
        return std::nullopt;
    }
}

// ---- decimal rounding ----

// Rounds half away from zero, or truncates toward zero, to `digits` decimals (negative:
// tens, hundreds, ...). The work is done on the value's decimal text of 15 significant
// digits, the most a double holds exactly: 2.675 (stored as 2.67499999...) truncates to
// 2.67 and rounds to 2.68, and 0.29 * 100 (stored as 28.999999999999996) is 29.
double roundDecimal(double x, int digits, bool truncate) {
    // Infinity and NaN have no digits to work on: to_chars would write "inf" or "nan" and break
    // the fixed positions read below.
    if (!std::isfinite(x) || x == 0.0) return x;
    char buf[32];
    // d.dddddddddddddde±x: 15 significant digits and the exponent of the first.
    const auto written =
        std::to_chars(buf, buf + sizeof buf - 1, std::fabs(x), std::chars_format::scientific, 14);
    *written.ptr = '\0';
    char mantissa[15];
    mantissa[0] = buf[0];
    std::memcpy(mantissa + 1, buf + 2, 14);
    int exponent = 0;
    // from_chars accepts a leading "-" but not a "+", so a plus sign is stepped over and a minus
    // sign is left for it to read.
    const char* sign = buf + 17; // after "d.<14 digits>e"
    std::from_chars(*sign == '+' ? sign + 1 : sign, written.ptr, exponent);
    // The value is 0.<mantissa> * 10^(exponent + 1); keep the digits down to 10^-digits.
    const int keep = exponent + 1 + digits;
    // All 15 digits are kept, so the value goes back untouched instead of being rebuilt from its
    // shortened text.
    if (keep >= 15) return x;
    // For 2.675 and 2 digits the mantissa is 267500000000000 and the exponent 0, so keep is 3 and
    // kept becomes 267. The next digit is 5, which makes it 268, and the text "268e-2" is read
    // back as 2.68.
    sqlite3_int64 kept = 0;
    for (int k = 0; k < keep; ++k)
        kept = kept * 10 + (mantissa[k] - '0');
    // With keep at 0 no digit survives but the first may still round up: 0.6 to 0 digits gives 1.
    // With keep below 0 the value is under a tenth of the rounding unit, so it becomes 0 and
    // mantissa must not be indexed.
    if (!truncate && keep >= 0 && mantissa[keep] >= '5') ++kept;
    // Returning here also keeps a small negative value, such as -0.001 to 2 digits, from coming
    // out as -0.0.
    if (kept == 0) return 0.0;
    char text[48];
    auto end = std::to_chars(text, text + 24, kept).ptr;
    *end++ = 'e';
    // Reading the number back from decimal text gives the double nearest to the rounded value,
    // without the error that multiplying by an inexact power such as 0.01 could add.
    end = std::to_chars(end, text + sizeof text, -digits).ptr;
    double result = 0.0;
    std::from_chars(text, end, result);
    return x < 0 ? -result : result;
}

// The same for integers; only negative digit counts change them.
std::optional<sqlite3_int64> roundInteger(sqlite3_int64 v, int digits, bool truncate) {
    if (digits >= 0) return v;
    if (digits < -18) return 0;
    sqlite3_int64 unit = 1;
    // 10^18 is the largest power of ten that a 64-bit integer holds, so with digits at -18 or
    // above this loop cannot overflow.
    for (int k = 0; k < -digits; ++k)
        unit *= 10;
    sqlite3_int64 q = v / unit;
    const sqlite3_int64 r = v % unit;
    // Division truncates toward zero, so r carries the sign of v and the step goes away from zero.
    // For -1250 and -2 digits, unit is 100, q is -12 and r is -50; twice 50 reaches 100, so q
    // becomes -13 and the result -1300.
    if (!truncate && (r >= 0 ? r : -r) * 2 >= unit) q += v < 0 ? -1 : 1;
    sqlite3_int64 result = 0;
    // Rounding up can leave the 64-bit range: 9223372036854775807 to -14 digits would be
    // 9223400000000000000. The caller gets nothing and falls back to doubles.
    if (__builtin_mul_overflow(q, unit, &result)) return std::nullopt;
    return result;
}

// ROUND(x, n, f)
void sqlRound(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // A NULL in any of the three arguments makes the result NULL, before the value is checked for
    // being numeric.
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const auto x = numberOf(argv[0]);
    if (!x) return resultError(ctx, QStringLiteral("ROUND: o valor não é numérico."));
    const int digits = sqlite3_value_int(argv[1]);
    const bool truncate = sqlite3_value_double(argv[2]) != 0.0;
    // Integers stay integers in the result, so ROUND(1250, -2, 0) is 1300 and not 1300.0. Only a
    // result too large for 64 bits is answered as a double.
    if (x->integral) {
        if (const auto r = roundInteger(x->i, digits, truncate))
            return sqlite3_result_int64(ctx, *r);
        return sqlite3_result_double(ctx, roundDecimal(x->d, digits, truncate));
    }
    sqlite3_result_double(ctx, roundDecimal(x->d, digits, truncate));
}

// ---- date-times ----

struct Moment {
    QDate date;
    QTime time;
};

// Writes the one form that every CONVERT to a date-time type returns. For four-digit years the
// width is fixed, so comparing the texts also orders them by time, and convertToText recognises
// the form by its hyphens.
QByteArray momentText(const Moment& m) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", m.date.year(),
                  m.date.month(), m.date.day(), m.time.hour(), m.time.minute(), m.time.second(),
                  m.time.msec());
    return QByteArray(buf);
}

// Reads the digits at p (at most max, at least min) into value.
bool readNumber(const QChar*& p, const QChar* end, int min, int max, int& value) {
    value = 0;
    int n = 0;
    // isDigit accepts the digits of every script, so the second test keeps only 0 to 9, the ones
    // for which subtracting '0' gives the value.
    while (p < end && n < max && p->isDigit() && p->unicode() < 128) {
        value = value * 10 + (p->unicode() - u'0');
        ++p;
        ++n;
    }
    return n >= min;
}

// Reads H:mm or HH:mm with optional seconds and fraction, moving p past what it used. On failure p
// may have moved already, so callers give up instead of trying another form from there.
bool readTime(const QChar*& p, const QChar* end, QTime& time) {
    int h = 0, mi = 0, s = 0, ms = 0;
    if (!readNumber(p, end, 1, 2, h) || p >= end || *p != u':') return false;
    ++p;
    if (!readNumber(p, end, 2, 2, mi)) return false;
    if (p < end && *p == u':') {
        ++p;
        if (!readNumber(p, end, 2, 2, s)) return false;
        if (p < end && (*p == u'.' || *p == u',')) {
            ++p;
            int scale = 100;
            const QChar* start = p;
            while (p < end && p->isDigit() && p->unicode() < 128) {
                // Each digit weighs a tenth of the one before: ".5" is 500 ms. From the fourth
                // digit on scale is 0, so ".1239" is cut to 123 ms and not rounded.
                ms += (p->unicode() - u'0') * scale;
                scale /= 10;
                ++p;
            }
            if (p == start) return false;
        }
    }
    time = QTime(h, mi, s, ms);
    return time.isValid();
}

// Reads the date-time texts that SQL Server accepts: "yyyy-MM-dd[ HH:mm[:ss[.fff]]]" (also
// with "T", "/" or "."), "yyyyMMdd[ ...]", a time alone (on 1900-01-01, as SQL Server has it)
// and day-first "dd/MM/yyyy[ ...]" (month-first with the styles 101 and 110).
std::optional<Moment> parseMoment(const QString& input, int style) {
    const QString text = input.trimmed();
    const QChar* p = text.constData();
    const QChar* end = p + text.size();
    Moment m{QDate(1900, 1, 1), QTime(0, 0)};
    // The count of leading digits selects the form: eight are a compact date, one to four followed
    // by something other than ":" start a separated date, and anything else has to be a time
    // alone.
    const QChar* digitsEnd = p;
    while (digitsEnd < end && digitsEnd->isDigit())
        ++digitsEnd;
    const auto width = digitsEnd - p;
    int a = 0, b = 0, c = 0;
    if (width == 8) {
        readNumber(p, end, 4, 4, a);
        readNumber(p, end, 2, 2, b);
        readNumber(p, end, 2, 2, c);
        m.date = QDate(a, b, c);
    } else if (width >= 1 && width <= 4 && digitsEnd < end && *digitsEnd != u':') {
        const QChar sep = *digitsEnd;
        if (sep != u'-' && sep != u'/' && sep != u'.') return std::nullopt;
        readNumber(p, end, 1, 4, a);
        // Both separators must be the same character, so "2024-03/05" is refused.
        if (p >= end || *p++ != sep || !readNumber(p, end, 1, 2, b) || p >= end || *p++ != sep ||
            !readNumber(p, end, 1, 4, c))
            return std::nullopt;
        // Four leading digits mean year first, whatever the style. Otherwise the style decides:
        // "03/04/2024" is 3 April, but 4 March with style 101 or 110.
        if (width == 4)
            m.date = QDate(a, b, c);
        else if (style == 101 || style == 110)
            m.date = QDate(c, a, b);
        else
            m.date = QDate(c, b, a);
    } else if (!readTime(p, end, m.time)) {
        return std::nullopt;
    }
    if (!m.date.isValid()) return std::nullopt;
    if (p < end && (*p == u' ' || *p == u'T')) {
        ++p;
        if (!readTime(p, end, m.time)) return std::nullopt;
    }
    // A closing "Z" is accepted and dropped; the time is not shifted between zones.
    if (p < end && *p == u'Z') ++p;
    // Anything left over refuses the whole text, so a valid date followed by other words is not
    // taken for a date.
    if (p != end) return std::nullopt;
    return m;
}

// SQL Server counts datetime numbers in days since 1900-01-01.
Moment momentOfDays(double days) {
    const qint64 msPerDay = 86400000;
    // Rounding to whole milliseconds comes before the split into days, so a fraction that rounds
    // up to midnight carries into the next day.
    const qint64 ms = std::llround(days * double(msPerDay));
    qint64 whole = ms / msPerDay;
    qint64 rest = ms % msPerDay;
    // The remainder is negative for moments before 1900, and QTime needs a count from 0 up. For
    // -0.25 days, rest goes from -21600000 to 64800000 and whole from 0 to -1, which is 1899-12-31
    // 18:00.
    if (rest < 0) {
        rest += msPerDay;
        --whole;
    }
    return {QDate(1900, 1, 1).addDays(whole), QTime::fromMSecsSinceStartOfDay(int(rest))};
}

// A date-time written in one of SQL Server's CONVERT styles; nothing for other styles.
std::optional<QString> styled(const Moment& m, int style) {
    const QDate& d = m.date;
    const QTime& t = m.time;
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    const QString yyyy = QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
    const QString MM = two(d.month()), dd = two(d.day());
    const QString hms = two(t.hour()) + u':' + two(t.minute()) + u':' + two(t.second());
    const QString zzz = QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
    switch (style) {
    case 23:
        return yyyy + u'-' + MM + u'-' + dd;
    case 101:
        return MM + u'/' + dd + u'/' + yyyy;
    case 102:
        return yyyy + u'.' + MM + u'.' + dd;
    case 103:
        return dd + u'/' + MM + u'/' + yyyy;
    case 104:
        return dd + u'.' + MM + u'.' + yyyy;
    case 105:
        return dd + u'-' + MM + u'-' + yyyy;
    case 108:
        return hms;
    case 110:
        return MM + u'-' + dd + u'-' + yyyy;
    case 111:
        return yyyy + u'/' + MM + u'/' + dd;
    case 112:
        return yyyy + MM + dd;
    case 114:
        return hms + u':' + zzz;
    case 20:
    case 120:
        return yyyy + u'-' + MM + u'-' + dd + u' ' + hms;
    case 21:
    case 25:
    case 121:
        return yyyy + u'-' + MM + u'-' + dd + u' ' + hms + u'.' + zzz;
    case 126:
    case 127:
        return yyyy + u'-' + MM + u'-' + dd + u'T' + hms + u'.' + zzz;
    default:
        return std::nullopt;
    }
}

// GETDATE()
void sqlGetDate(sqlite3_context* ctx, int, sqlite3_value**) {
    const QString now = Clock::Now().toText();
    // The length is expected in bytes, hence the factor for the 16-bit units of QString.
    sqlite3_result_text16(ctx, now.utf16(), int(now.size() * sizeof(QChar)), SQLITE_TRANSIENT);
}

// ---- CONVERT('TYPE[(n[, m])]', x[, style]) ----

struct TargetType {
    // Upper-cased and without the parentheses, which is why the type names can be compared exactly
    // further on.
    QString name;
    // It stays -1 when no number is given, and also for MAX, which sets max instead.
    int length = -1; // first number in the parentheses (length or precision)
    int scale = -1;  // second number
    bool max = false;
};

TargetType parseType(const QString& text) {
    TargetType type;
    const QString t = text.simplified().toUpper();
    const qsizetype open = t.indexOf(u'(');
    type.name = (open < 0 ? t : t.left(open)).trimmed();
    if (open >= 0) {
        // For "decimal(10,2)" the name is DECIMAL, length 10 and scale 2. value() yields an empty
        // string for a missing part, toInt then fails, and the field keeps its -1.
        const QStringList args = t.mid(open + 1).remove(u')').split(u',');
        type.max = args.value(0).trimmed() == QLatin1String("MAX");
        bool ok = false;
        if (const int n = args.value(0).toInt(&ok); ok) type.length = n;
        if (const int n = args.value(1).toInt(&ok); ok) type.scale = n;
    }
    return type;
}

// Cuts fractions toward zero (2.9 gives 2, -2.9 gives -2) and then checks the range of the target
// type. A value that is not a number gives NULL; one outside the range, such as 300 for TINYINT,
// is an error.
void convertToInteger(sqlite3_context* ctx, const TargetType& type, sqlite3_value* v) {
    const auto n = numberOf(v);
    if (!n) return sqlite3_result_null(ctx);
    sqlite3_int64 lo = std::numeric_limits<sqlite3_int64>::min();
    sqlite3_int64 hi = std::numeric_limits<sqlite3_int64>::max();
    if (type.name == QLatin1String("TINYINT"))
        lo = 0, hi = 255;
    else if (type.name == QLatin1String("SMALLINT"))
        lo = -32768, hi = 32767;
    else if (type.name != QLatin1String("BIGINT"))
        lo = -2147483648LL, hi = 2147483647LL;
    sqlite3_int64 value = n->i;
    if (!n->integral) {
        const double t = std::trunc(n->d);
        // The bounds lie just inside the 64-bit range, because casting a double outside it is
        // undefined. The negated form also catches NaN, for which both comparisons are false.
        if (!(t >= -9.2e18 && t <= 9.2e18))
            return resultError(ctx,
                               QStringLiteral("CONVERT: estouro ao converter para ") + type.name);
        value = sqlite3_int64(t);
    }
    if (value < lo || value > hi)
        return resultError(ctx, QStringLiteral("CONVERT: estouro ao converter para ") + type.name);
    sqlite3_result_int64(ctx, value);
}

// MONEY keeps 4 decimals, DECIMAL/NUMERIC their scale (0 unless given).
void convertToDecimal(sqlite3_context* ctx, int scale, sqlite3_value* v) {
    const auto n = numberOf(v);
    if (!n) return sqlite3_result_null(ctx);
    if (n->integral) return sqlite3_result_int64(ctx, n->i);
    // Here a fraction is rounded half away from zero, not cut as for the integer types: 12.34565
    // with scale 4 becomes 12.3457.
    const double r = roundDecimal(n->d, scale, false);
    // Without decimals the result is returned as an integer, so 12.5 gives 13 and not 13.0. The
    // bound keeps the cast within 64 bits.
    if (scale <= 0 && std::fabs(r) < 9.2e18) return sqlite3_result_int64(ctx, sqlite3_int64(r));
    sqlite3_result_double(ctx, r);
}

void convertToBit(sqlite3_context* ctx, sqlite3_value* v) {
    if (sqlite3_value_type(v) == SQLITE_TEXT) {
        const QString t = textArg(v).trimmed();
        if (t.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
            return sqlite3_result_int(ctx, 1);
        if (t.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
            return sqlite3_result_int(ctx, 0);
    }
    const auto n = numberOf(v);
    if (!n) return sqlite3_result_null(ctx);
    // Any number other than zero counts as 1, and fractions are not cut first, so 0.5 is 1 as
    // well.
    sqlite3_result_int(ctx, (n->integral ? n->i != 0 : n->d != 0.0) ? 1 : 0);
}

// CONVERT(VARCHAR(n), ...) keeps n characters (30 without a length, as SQL Server does);
// CHAR(n) pads with blanks. A date-time as this connection stores it ('yyyy-MM-dd ...') is
// written in the style given; other texts are taken as they are, whatever the style.
void convertToText(sqlite3_context* ctx, const TargetType& type, sqlite3_value* v,
                   std::optional<int> style) {
    QString text = textArg(v);
    // The size test has to come first, since the positions 4 and 7 are indexed after it.
    const bool dateTime = sqlite3_value_type(v) == SQLITE_TEXT && text.size() >= 10 &&
                          text[4] == u'-' && text[7] == u'-';
    // The style is applied before the cut to length, so a short length keeps the start of the
    // styled text: '2024-03-05 14:07:09.000' with style 120 and VARCHAR(7) gives "2024-03". If the
    // text does not parse or the style is unknown, it stays as stored.
    if (style && dateTime) {
        if (const auto m = parseMoment(text, *style))
            if (const auto s = styled(*m, *style)) text = *s;
    }
    const bool fixed = type.name == QLatin1String("CHAR") || type.name == QLatin1String("NCHAR");
    const bool sized =
        fixed || type.name == QLatin1String("VARCHAR") || type.name == QLatin1String("NVARCHAR");
    if (sized && !type.max) {
        const int length = type.length > 0 ? type.length : 30;
        text.truncate(length);
        if (fixed) text = text.leftJustified(length, u' ');
    }
    resultText(ctx, text);
}

void convertToDateTime(sqlite3_context* ctx, const TargetType& type, sqlite3_value* v,
                       std::optional<int> style) {
    std::optional<Moment> m;
    // Only values stored as numbers count as days since 1900. A text of digits is read as a date,
    // so '20240305' is 5 March 2024, while '45000' matches no form and gives NULL.
    if (sqlite3_value_type(v) == SQLITE_TEXT) {
        m = parseMoment(textArg(v), style.value_or(0));
    } else if (const auto n = numberOf(v)) {
        m = momentOfDays(n->d);
    }
    if (!m) return sqlite3_result_null(ctx);
    // A DATE is still written in the full form, with 00:00:00.000 as its time.
    if (type.name == QLatin1String("DATE")) m->time = QTime(0, 0);
    resultText(ctx, momentText(*m));
}

void sqlConvert(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return resultError(ctx, QStringLiteral("CONVERT: tipo não informado."));
    // This test precedes the reading of the type, so a NULL value gives NULL even when the type
    // name is not supported.
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const TargetType type = parseType(textArg(argv[0]));
    std::optional<int> style;
    // A NULL style is treated like a missing one.
    if (argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL) style = sqlite3_value_int(argv[2]);
    const QString& t = type.name;
    auto is = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (t == QLatin1String(n)) return true;
        return false;
    };
    if (is({"INT", "INTEGER", "BIGINT", "SMALLINT", "TINYINT"}))
        return convertToInteger(ctx, type, argv[1]);
    if (is({"REAL", "FLOAT", "DOUBLE"})) {
        const auto n = numberOf(argv[1]);
        return n ? sqlite3_result_double(ctx, n->d) : sqlite3_result_null(ctx);
    }
    if (is({"MONEY", "SMALLMONEY"})) return convertToDecimal(ctx, 4, argv[1]);
    if (is({"DECIMAL", "NUMERIC", "DEC"}))
        return convertToDecimal(ctx, std::max(type.scale, 0), argv[1]);
    if (is({"BIT"})) return convertToBit(ctx, argv[1]);
    if (is({"VARCHAR", "NVARCHAR", "CHAR", "NCHAR", "TEXT", "NTEXT", "SYSNAME"}))
        return convertToText(ctx, type, argv[1], style);
    if (is({"DATETIME", "DATETIME2", "SMALLDATETIME", "DATE"}))
        return convertToDateTime(ctx, type, argv[1], style);
    resultError(ctx, QStringLiteral("CONVERT: tipo não suportado: ") + t);
}

// ---- the other functions ----

// LEN(s): characters without the trailing blanks.
void sqlLen(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const auto* p = reinterpret_cast<const unsigned char*>(sqlite3_value_text(argv[0]));
    int bytes = sqlite3_value_bytes(argv[0]);
    // Works on the UTF-8 bytes without decoding them: a blank is the single byte 0x20, which never
    // occurs inside a longer character.
    while (bytes > 0 && p[bytes - 1] == ' ')
        --bytes;
    int characters = 0;
    // Bytes of the form 10xxxxxx continue a character and are skipped. "ção" followed by blanks is
    // 5 bytes after the cut and counts as 3 characters.
    for (int i = 0; i < bytes; ++i)
        if ((p[i] & 0xC0) != 0x80) ++characters;
    sqlite3_result_int(ctx, characters);
}

template <double (*F)(double)> void sqlWhole(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto n = numberOf(argv[0]);
    if (!n) return sqlite3_result_null(ctx);
    // Integers are already whole, and passing them through a double would damage those beyond
    // 2^53.
    if (n->integral) return sqlite3_result_int64(ctx, n->i);
    sqlite3_result_double(ctx, F(n->d));
}

// std::ceil is overloaded; this wrapper and the next have one signature each, so they can be named
// plainly as template arguments.
double ceilingOf(double x) {
    return std::ceil(x);
}
double floorOf(double x) {
    return std::floor(x);
}

void sqlIsNumeric(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_result_int(ctx, numberOf(argv[0]) ? 1 : 0);
}

void sqlHostName(sqlite3_context* ctx, int, sqlite3_value**) {
    static const QByteArray name = QSysInfo::machineHostName().toUtf8();
    resultText(ctx, name);
}

void sqlSystemUser(sqlite3_context* ctx, int, sqlite3_value**) {
    // Looked up on the first call and kept for the life of the process. The name is copied into
    // the byte array at once because getpwuid returns storage that a later call may overwrite.
    static const QByteArray name = [] {
        if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
            return QByteArray(pw->pw_name);
        return qgetenv("USER");
    }();
    resultText(ctx, name);
}

void sqlDbId(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_int(ctx, 1);
}
void sqlDbName(sqlite3_context* ctx, int, sqlite3_value**) {
    resultText(ctx, QByteArray("main"));
}
// Answers with the process id, so all connections of one process report the same number.
void sqlSpid(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_int64(ctx, getpid());
}

void sqlVersion(sqlite3_context* ctx, int, sqlite3_value**) {
    resultText(ctx, QByteArray("SQLite ") + sqlite3_libversion());
}

void sqlTranCount(sqlite3_context* ctx, int, sqlite3_value**) {
    // SQLite turns autocommit off while a transaction is open. The answer is therefore 0 or 1 and
    // does not count nested levels.
    sqlite3_result_int(ctx, sqlite3_get_autocommit(sqlite3_context_db_handle(ctx)) ? 0 : 1);
}

void sqlNewId(sqlite3_context* ctx, int, sqlite3_value**) {
    resultText(ctx, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

// The first column of a query of the schema table on a name as the server writes it
// ('[dbo].[Name]' is Name), or NULL when no row answers.
void schemaLookup(sqlite3_context* ctx, sqlite3_value* arg, const char* query) {
    if (sqlite3_value_type(arg) == SQLITE_NULL) return sqlite3_result_null(ctx);
    QString name = textArg(arg).trimmed();
    // Without a dot lastIndexOf gives -1, so mid(0) keeps the whole name. '[dbo].[Orders]' is
    // first cut to '[Orders]' and then loses its brackets below.
    name = name.mid(name.lastIndexOf(u'.') + 1);
    if (name.size() >= 2 && ((name.front() == u'[' && name.back() == u']') ||
                             (name.front() == u'"' && name.back() == u'"')))
        name = name.mid(1, name.size() - 2);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(sqlite3_context_db_handle(ctx), query, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return sqlite3_result_error(ctx, "falha ao ler o esquema.", -1);
    }
    const QByteArray utf8 = name.toUtf8();
    // SQLITE_STATIC means that SQLite does not copy the name, so utf8 has to live until the
    // statement is finalized.
    sqlite3_bind_text(st, 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
    if (sqlite3_step(st) == SQLITE_ROW)
        sqlite3_result_int64(ctx, sqlite3_column_int64(st, 0));
    else
        sqlite3_result_null(ctx);
    sqlite3_finalize(st);
}

// OBJECT_ID('[dbo].[Name]'): the name's row in the schema table.
void sqlObjectId(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Matches any kind of schema object, not just tables. sqlite_master covers the main database,
    // so temporary tables are not found, and NOCASE ignores case for ASCII letters only.
    schemaLookup(ctx, argv[0], "SELECT rowid FROM sqlite_master WHERE name = ?1 COLLATE NOCASE");
}

// IDENT_INCR('Name'): 1 for a table that numbers its rows itself, NULL otherwise.
void sqlIdentIncr(sqlite3_context* ctx, int, sqlite3_value** argv) {
    schemaLookup(ctx, argv[0],
                 "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE "
                 "AND sql LIKE '%AUTOINCREMENT%'");
}

struct Function {
    const char* name;
    int arguments;
    int flags;
    void (*call)(sqlite3_context*, int, sqlite3_value**);
};

// Pure functions may serve in indexes and CHECK constraints; the ones that read the clock,
// the process or the schema may not.
constexpr int kPure = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
// Without SQLITE_DETERMINISTIC SQLite does not treat repeated calls as equal, so NEWID can give
// each row its own value. SQLITE_INNOCUOUS keeps these usable in views, triggers and defaults even
// when trusted_schema is off.
constexpr int kHarmless = SQLITE_UTF8 | SQLITE_INNOCUOUS;
constexpr int kVolatile = SQLITE_UTF8;

// SQLite selects by name and argument count, which is why CONVERT has two rows. The three-argument
// ROUND leaves the built-in one- and two-argument forms in place. The callbacks index argv without
// checking argc, so each count here has to cover what its callback reads.
const Function kFunctions[] = {
    {"GETDATE", 0, kHarmless, sqlGetDate},
    {"ROUND", 3, kPure, sqlRound},
    {"CONVERT", 2, kPure, sqlConvert},
    {"CONVERT", 3, kPure, sqlConvert},
    {"LEN", 1, kPure, sqlLen},
    {"CEILING", 1, kPure, sqlWhole<ceilingOf>},
    {"FLOOR", 1, kPure, sqlWhole<floorOf>},
    {"ISNUMERIC", 1, kPure, sqlIsNumeric},
    {"HOST_NAME", 0, kVolatile, sqlHostName},
    {"SYSTEM_USER", 0, kVolatile, sqlSystemUser},
    {"DB_ID", 0, kPure, sqlDbId},
    {"DB_NAME", 0, kPure, sqlDbName},
    {"SPID", 0, kVolatile, sqlSpid},
    {"VERSION", 0, kVolatile, sqlVersion},
    {"TRANCOUNT", 0, kVolatile, sqlTranCount},
    {"NEWID", 0, kHarmless, sqlNewId},
    {"OBJECT_ID", 1, kVolatile, sqlObjectId},
    {"IDENT_INCR", 1, kVolatile, sqlIdentIncr},
};

} // namespace

// Functions belong to one connection, so this is needed for every connection that runs translated
// statements. It stops at the first failure and returns that SQLite code; functions added before
// it stay registered.
int RegisterSqliteCompat(sqlite3* db) {
    for (const Function& f : kFunctions) {
        const int rc = sqlite3_create_function_v2(db, f.name, f.arguments, f.flags, nullptr, f.call,
                                                  nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}
