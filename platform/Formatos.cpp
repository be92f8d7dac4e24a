/*
 * Turns numbers, date-times and printf-style argument lists into text. FormatFloat takes the
 * parsed sections of its format from a cache, picks one by the sign and the rounded value, and
 * passes it to formatSection. That function gets the rounded digits as decimal strings from
 * roundedDigits and sets separators and literal text among them. FormatDateTime and Format work
 * apart from this path, each scanning its format text from left to right.
 */
#include "platform/Formatos.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <langinfo.h>
#include <locale.h>
#include <string>
#include <vector>

namespace {
// The currency decimals of the system's monetary settings (2 when they say nothing).
int systemCurrencyDecimals() {
    // The empty name picks the locale named by the environment. It is opened as a separate object,
    // so the process-wide locale stays untouched.
    locale_t locale = newlocale(LC_MONETARY_MASK, "", locale_t(0));
    if (locale == locale_t(0)) return 2;
    const char* digits = nl_langinfo_l(FRAC_DIGITS, locale);
    // FRAC_DIGITS yields a byte holding the count itself, not a text digit. It is read before
    // freelocale because the data belongs to the locale.
    const int value = digits ? static_cast<unsigned char>(digits[0]) : CHAR_MAX;
    freelocale(locale);
    // CHAR_MAX is the C library's mark for "not specified"; it and counts above 4 fall back to 2.
    return value == CHAR_MAX || value > 4 ? 2 : value;
}
} // namespace

const QLocale& RegionalLocale() {
    static const QLocale locale = [] {
        QLocale l(QLocale::Portuguese, QLocale::Brazil);
        l.setNumberOptions(QLocale::RejectGroupSeparator);
        return l;
    }();
    return locale;
}

const TFormatSettings& DefaultFormatSettings() {
    // Built at the first call and kept, so a later change of the environment's locale has no
    // effect on a running program.
    static const TFormatSettings settings = [] {
        TFormatSettings s;
        s.currencyDecimals = systemCurrencyDecimals();
        return s;
    }();
    return settings;
}

namespace {

// One section of a number format: the text around its digits, the text standing between
// its integer digits ("000"."000"-"00"), and how many digits it shows.
struct Section {
    QString prefix;
    QString suffix;
    int integerZeros = 0;
    int integerPlaces = 0; // "0" and "#" before the decimal point
    int decimalZeros = 0;
    int decimalHashes = 0;
    bool thousands = false;
    bool hasDigits = false;
    std::vector<std::pair<int, QString>> inner; // integer places to its left, text
};

bool isPlaceholder(QChar c) {
    return c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char(',') ||
           c == QLatin1Char('.');
}

// Text before the first placeholder is the prefix. Text met after it waits in pending until the
// next character tells where it belongs. In "000"."000"-"00" with the dot and dash quoted, the dot
// is stored as (3, ".") and the dash as (6, "-"), with 8 integer places in all.
Section parseSection(const QString& text) {
    Section s;
    bool afterPoint = false;
    bool inDigits = false;
    bool digitsDone = false;
    QString pending; // text met among the digits: inner when more integer digits follow
    QChar quote;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Inside quotes even "0", "#", "," and "." are plain text. The other kind of quote mark is
        // also text there, and a quote left open runs to the end of the section.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (inDigits ? pending : digitsDone ? s.suffix : s.prefix) += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            continue;
        }
        if (!digitsDone && isPlaceholder(c)) {
            if (!pending.isEmpty()) {
                // Text after the decimals closes the number, and what follows is literal even if
                // it looks like a placeholder: "0.00 0" shows 1.5 as "1,50 0".
                if (afterPoint) {
                    s.suffix += pending;
                    pending.clear();
                    inDigits = false;
                    digitsDone = true;
                    s.suffix += c;
                    continue;
                }
                s.inner.emplace_back(s.integerPlaces, pending);
                pending.clear();
            }
            inDigits = true;
            // A comma before the point turns grouping on; one after it leaves the flag as it was.
            if (c == QLatin1Char('.'))
                afterPoint = true;
            else if (c == QLatin1Char(','))
                s.thousands = !afterPoint || s.thousands;
            else {
                s.hasDigits = true;
                if (afterPoint)
                    (c == QLatin1Char('0') ? s.decimalZeros : s.decimalHashes) += 1;
                else {
                    ++s.integerPlaces;
                    if (c == QLatin1Char('0')) ++s.integerZeros;
                }
            }
            continue;
        }
        if (inDigits) {
            pending += c;
            continue;
        }
        (digitsDone ? s.suffix : s.prefix) += c;
    }
    // Text still pending had no placeholder after it, so it follows the number, like the "%" of
    // "0.0%".
    s.suffix.prepend(pending);
    return s;
}

// The digits of a value rounded half up to a number of decimals, taken from its shortest
// text of 15 significant digits (2.675 rounds to 2.68, as it reads, not as it is stored).
void roundedDigits(double magnitude, int decimals, std::string& integer, std::string& fraction) {
    // A whole number of its last place (most quantities and prices) has those digits exactly:
    // counted as an integer, the same digits without the text.
    static constexpr double places[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
    // The range check also keeps the index inside places. For 12.34 with 2 decimals, n is 1234 and
    // unit 100, giving "12" and "34"; 2.675 scales to about 267.5, is no whole number, and goes on
    // to the text path.
    if (decimals >= 0 && decimals <= 6) {
        const double scaled = magnitude * places[decimals];
        const double whole = std::nearbyint(scaled);
        if (scaled < 1e12 && std::fabs(scaled - whole) <= 1e-6) {
            const auto n = static_cast<unsigned long long>(whole);
            const auto unit = static_cast<unsigned long long>(places[decimals]);
            integer = std::to_string(n / unit);
            fraction.clear();
            if (decimals > 0) {
                const std::string rest = std::to_string(n % unit);
                // The remainder loses its leading zeros as a number, so they are put back: 1.05
                // leaves 5, which must read "05".
                fraction.assign(size_t(decimals) - rest.size(), '0');
                fraction += rest;
            }
            return;
        }
    }
    char e[40]; // d.dddddddddddddde±x
    const auto end =
        std::to_chars(e, e + sizeof e, magnitude, std::chars_format::scientific, 14).ptr;
    std::string digits(1, e[0]);
    digits.append(e + 2, 14);
    const char* mark = std::find(e, end, 'e');
    int exponent = 0;
    // from_chars accepts a minus but not a plus, so the "+" of "e+05" has to be stepped over.
    if (mark != end) std::from_chars(mark + 1 + (mark + 1 < end && mark[1] == '+'), end, exponent);
    int point = exponent + 1; // digits before the decimal point
    // Small values need the zeros that scientific notation leaves out: 0.00123 has exponent -3, so
    // point is -2 and two zeros go in front of "123".
    if (point < 0) {
        digits.insert(0, size_t(-point), '0');
        point = 0;
    }
    // keep counts the digits that stay, and the one after them decides the rounding. For 2.675
    // with 2 decimals, keep is 3, the next digit is 5, and "267" becomes "268". The padding below
    // makes sure that next digit exists.
    const size_t keep = size_t(point + decimals);
    if (digits.size() < keep + 1) digits.append(keep + 1 - digits.size(), '0');
    const bool up = digits[keep] >= '5';
    digits.resize(keep);
    if (up) {
        // The carry runs left through the nines. When it runs off the front, a new digit moves the
        // point: 9.995 with 2 decimals turns "999" into "000", then "1000" with point 2, so "10"
        // and "00". With keep 0, 0.5 becomes "1" the same way.
        int i = int(keep) - 1;
        for (; i >= 0 && digits[size_t(i)] == '9'; --i)
            digits[size_t(i)] = '0';
        if (i >= 0)
            ++digits[size_t(i)];
        else {
            digits.insert(digits.begin(), '1');
            ++point;
        }
    }
    integer.assign(digits, 0, size_t(point));
    const size_t zeros = integer.find_first_not_of('0');
    integer.erase(0, zeros == std::string::npos ? integer.size() : zeros);
    if (integer.empty()) integer = "0";
    fraction.assign(digits, size_t(point), size_t(decimals));
}

QString formatSection(const Section& s, double magnitude, const TFormatSettings& settings) {
    // A section without "0" or "#" is fixed text, and the value does not appear in it.
    if (!s.hasDigits) return s.prefix + s.suffix;
    const int decimals = s.decimalZeros + s.decimalHashes;
    std::string integer, fraction;
    roundedDigits(magnitude, decimals, integer, fraction);
    // Trailing zeros go only as far as the required decimals: 1.5 under "0.0##" has the fraction
    // "500" and ends as "1,5".
    while (int(fraction.size()) > s.decimalZeros && fraction.back() == '0')
        fraction.pop_back();
    // Without a required integer digit a zero before the point is not shown, so 0.5 under "#.00"
    // gives ",50".
    if (integer == "0" && s.integerZeros == 0) integer.clear();
    if (int(integer.size()) < s.integerZeros)
        integer.insert(0, size_t(s.integerZeros) - integer.size(), '0');
    QString out;
    out.reserve(s.prefix.size() + qsizetype(integer.size() * 4 / 3 + fraction.size()) + 2 +
                s.suffix.size());
    out += s.prefix;
    // Text between the integer digits stands where its places put it, counted from the
    // right, when digits stand to its left.
    auto inner = s.inner.begin();
    for (size_t i = 0; i < integer.size(); ++i) {
        const int right = int(integer.size() - i); // digits from here to the point
        // integerPlaces minus the stored count is the number of places to the right of the text.
        // With 8 places, (3, ".") has 5 and (6, "-") has 2, so 12345678 becomes "123.456-78".
        // Texts that would stand before the first digit are passed over without being written.
        while (inner != s.inner.end() && s.integerPlaces - inner->first >= right) {
            if (i > 0 && s.integerPlaces - inner->first == right) out += inner->second;
            ++inner;
        }
        // Counting from the right puts a separator before every third digit, 1234567 giving
        // "1.234.567". Grouping is left out when the section has its own inner text.
        if (s.thousands && s.inner.empty() && i > 0 && (integer.size() - i) % 3 == 0)
            out += settings.thousandSeparator;
        out += QLatin1Char(integer[i]);
    }
    if (!fraction.empty()) {
        out += settings.decimalSeparator;
        out += QLatin1String(fraction.data(), qsizetype(fraction.size()));
    }
    return out + s.suffix;
}

} // namespace

namespace {
// A format's sections, parsed once: the program formats with a handful of constant texts.
struct ParsedFormat {
    Section positive, negative, zero;
    bool hasNegative = false, hasZero = false;
};

// The reference holds only until the next call, because a later insert can move or drop the
// entries.
const ParsedFormat& parsedFormat(const QString& format) {
    static QHash<QString, ParsedFormat> cache;
    if (const auto it = cache.constFind(format); it != cache.constEnd()) return *it;
    // Emptying the whole cache bounds its memory when format texts are built at run time.
    if (cache.size() > 256) cache.clear();
    const QStringList sections = format.split(QLatin1Char(';'));
    ParsedFormat f;
    f.positive = parseSection(sections.value(0));
    // An empty section counts as absent: with "0.00;;-" a negative value uses the first section
    // and a zero shows "-".
    f.hasNegative = sections.size() >= 2 && !sections[1].isEmpty();
    if (f.hasNegative) f.negative = parseSection(sections[1]);
    f.hasZero = sections.size() >= 3 && !sections[2].isEmpty();
    if (f.hasZero) f.zero = parseSection(sections[2]);
    return *cache.insert(format, f);
}
} // namespace

QString FormatFloat(const QString& format, double value, const TFormatSettings& settings) {
    const ParsedFormat& f = parsedFormat(format);
    const bool negative = value < 0;
    const double magnitude = std::fabs(value);
    // Which section applies is decided on the value rounded to what the first one shows.
    const int shown = f.positive.decimalZeros + f.positive.decimalHashes;
    // -0.004 under "0.00" scales to 0.4 and rounds to 0, so it shows as "0,00" without a minus
    // sign.
    const bool roundsToZero = std::round(magnitude * std::pow(10.0, shown)) == 0.0;
    if (roundsToZero && f.hasZero) return formatSection(f.zero, 0.0, settings);
    // The negative section receives the magnitude and must bring its own sign: "0.00;(0.00)" shows
    // -12.5 as "(12,50)".
    if (negative && !roundsToZero && f.hasNegative)
        return formatSection(f.negative, magnitude, settings);
    const QString text = formatSection(f.positive, magnitude, settings);
    return negative && !roundsToZero ? QLatin1Char('-') + text : text;
}

QString FormatDateTime(const QString& format, TDateTime value) {
    // The parts counted from the value itself: a date-time of the system has no time zone.
    const qint64 ms = value.totalMs();
    constexpr qint64 msPerDay = qint64(TDateTime::MsPerDay);
    // Division and remainder both cut toward zero, so the day part and the time part are read
    // separately. A value of -1.25 days is one day before the base date 30 December 1899, at
    // 06:00.
    qint64 rest = ms % msPerDay;
    if (rest < 0) rest = -rest; // as TDateTime reads the time of a negative value
    int year = 0, month = 0, day = 0;
    QDate(1899, 12, 30).addDays(ms / msPerDay).getDate(&year, &month, &day);
    const auto digits = [](qint64 v, int width) {
        return QString::number(v).rightJustified(width, QLatin1Char('0'));
    };
    QString out;
    for (int i = 0; i < format.size();) {
        // Counts the repeats of a code letter without regard to case. "MM" and "mm" are therefore
        // both the month, and minutes need "n".
        const auto run = [&](QChar c) {
            int n = 0;
            while (i + n < format.size() && format[i + n].toLower() == c)
                ++n;
            return n;
        };
        const QChar c = format[i].toLower();
        int n = 1;
        if (c == QLatin1Char('d')) {
            n = run(c);
            out += n >= 2 ? digits(day, 2) : QString::number(day);
        } else if (c == QLatin1Char('m')) {
            n = run(c);
            out += n >= 2 ? digits(month, 2) : QString::number(month);
        } else if (c == QLatin1Char('y')) {
            n = run(c);
            out += n >= 3 ? digits(year, 4) : digits(year % 100, 2);
        } else if (c == QLatin1Char('h')) {
            n = run(c);
            out += n >= 2 ? digits(rest / 3600000, 2) : QString::number(rest / 3600000);
        } else if (c == QLatin1Char('n')) {
            n = run(c);
            // Minutes, seconds and milliseconds come out at full width whatever the length of the
            // run, so "n" and "nn" give the same text.
            out += digits(rest / 60000 % 60, 2);
        } else if (c == QLatin1Char('s')) {
            n = run(c);
            out += digits(rest / 1000 % 60, 2);
        } else if (c == QLatin1Char('z')) {
            n = run(c);
            out += digits(rest % 1000, 3);
        } else {
            // There is no quoting here: a d, m, y, h, n, s or z within surrounding words is read
            // as a code.
            out += format[i];
        }
        i += n;
    }
    return out;
}

QString Format(const char* format, const QVariantList& arguments) {
    QString out;
    const QString f = QString::fromUtf8(format);
    int arg = 0;
    for (int i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c != QLatin1Char('%') || i + 1 >= f.size()) {
            out += c;
            continue;
        }
        // %[-][width][.precision]conversion
        int j = i + 1;
        if (f[j] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            i = j;
            continue;
        }
        bool left = false;
        if (f[j] == QLatin1Char('-')) {
            left = true;
            ++j;
        }
        int width = 0;
        while (j < f.size() && f[j].isDigit())
            width = width * 10 + f[j++].digitValue();
        // -1 means no precision was given; a "." without digits after it means 0.
        int precision = -1;
        if (j < f.size() && f[j] == QLatin1Char('.')) {
            precision = 0;
            ++j;
            while (j < f.size() && f[j].isDigit())
                precision = precision * 10 + f[j++].digitValue();
        }
        // The text ended before a conversion letter, so the unfinished piece is written as it
        // stands.
        if (j >= f.size()) {
            out += f.mid(i);
            break;
        }
        const QChar conv = f[j];
        // A missing argument becomes an invalid QVariant, which prints as 0 for the number
        // conversions and as empty text for "%s".
        const QVariant v = arg < arguments.size() ? arguments[arg] : QVariant();
        ++arg;
        QString piece;
        switch (conv.toLatin1()) {
        case 'd':
        case 'u':
            piece = QString::number(v.toLongLong());
            break;
        case 'x':
            piece = QString::number(v.toULongLong(), 16).toUpper();
            break;
        case 'f':
            // Two decimals are the default here, unlike the six of C's printf. QString::number
            // writes "." as the decimal point whatever the locale.
            piece = QString::number(v.toDouble(), 'f', precision < 0 ? 2 : precision);
            break;
        case 'g':
            piece = QString::number(v.toDouble(), 'g', 15);
            break;
        // Letters not handled above act like "%s". Precision cuts the text: "%.3s" turns "abcdef"
        // into "abc".
        default:
            piece = v.toString();
            if (precision >= 0) piece.truncate(precision);
            break;
        }
        // Width is a minimum and never cuts: "%5d" pads 42 with three spaces on the left, "%-5d"
        // on the right.
        if (piece.size() < width)
            piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
        out += piece;
        i = j;
    }
    return out;
}
