/*
 * Gives data fields their shared input behaviour: it fills the handlers, formats, masks and limits
 * a field has not set, and holds the handlers it fills in. Text typed into a field reaches
 * flSetText, which sends dates through CompleteDate and numbers through EvaluateExpression, then
 * stores the result, clears the field or raises EError. flChange applies the same empty-is-NULL
 * rule to a value already in the field. The table overload covers the fields that exist and leaves
 * a hook for later ones, so it belongs before the dataset creates more.
 */
#include "Lib/FieldRules.h"

#include "platform/Clock.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kMaxFloat = 1.7e308;
// The largest qint64 brought back to units by Currency::Scale, so a value within this limit can
// still be scaled into 64 bits.
const double kMaxCurrency = double(std::numeric_limits<qint64>::max()) / Currency::Scale;

// The first character that is not a letter: "yyyy-MM-dd" gives "-". A format of letters alone
// falls back to "/".
QChar separatorOf(const QString& format) {
    for (const QChar c : format)
        if (!c.isLetter()) return c;
    return QLatin1Char('/');
}

// Added to the valid characters of numeric fields, because EvaluateExpression needs the operators
// and "%" to be typeable, even in integer fields ("10/2").
const QString kOperators = QStringLiteral("%*+-/");

} // namespace

QString DateMask(const QString& shortDateFormat) {
    const QChar separator = separatorOf(shortDateFormat);
    QString pattern;
    // Counts the positions since the last separator; an odd count is padded when the separator
    // comes, so "d/M/yyyy" also gives "99/99/9999;1;_".
    int group = 0;
    for (const QChar c : shortDateFormat) {
        if (c == separator) {
            if (group % 2) pattern += QLatin1Char('9');
            pattern += QLatin1Char('/');
            group = 0;
        } else {
            pattern += QLatin1Char('9');
            ++group;
        }
    }
    return pattern + QStringLiteral(";1;_");
}

QString DateTimeMask(const QString& shortDateFormat) {
    // Takes just the pattern of the date mask, since TimeMask brings its own ";1;_" and the
    // options must come once, at the end: "99/99/9999 99:99;1;_".
    return DateMask(shortDateFormat).section(QLatin1Char(';'), 0, 0) + QLatin1Char(' ') + TimeMask;
}

const QString& RegionalDateMask() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid and a later change of the regional format is not seen.
    static const QString mask = DateMask(RegionalLocale().dateFormat(QLocale::ShortFormat));
    return mask;
}

const QString& RegionalDateTimeMask() {
    static const QString mask = DateTimeMask(RegionalLocale().dateFormat(QLocale::ShortFormat));
    return mask;
}

QString CompleteDate(const QString& text, const QDate& today, const QString& editMask,
                     const QString& shortDateFormat) {
    QString t = text;
    // An unfinished entry such as "5/__/____" shrinks to "5" here, which is what lets the
    // completion below recognise it.
    while (!t.isEmpty() && !t.back().isDigit())
        t.chop(1);
    if (t == QLatin1String("0")) return QString();
    // Text that is not a partial date passes through without completion: a number of days such as
    // "45000", a date with a time after a space, or a field whose mask is not a date mask.
    if (t.isEmpty() || !(t.contains(QLatin1Char('/')) || t.size() < 3) ||
        t.contains(QLatin1Char(' ')) || !shortDateFormat.startsWith(QLatin1String("dd/MM/yy")) ||
        !(editMask.startsWith(QLatin1String("00/00/00")) ||
          editMask.startsWith(QLatin1String("99/99/99"))))
        return t;
    QStringList parts = t.split(QLatin1Char('/'));
    const QStringList fromToday = {today.toString(QStringLiteral("dd")),
                                   today.toString(QStringLiteral("MM")),
                                   today.toString(QStringLiteral("yyyy"))};
    // Fills gaps by position, so a missing part may be in the middle: with today 09/03/2030, "5"
    // gives "5/03/2030" and "5//2031" gives "5/03/2031". Parts after the third are dropped by the
    // join.
    for (int i = 0; i < 3; ++i) {
        if (i >= parts.size()) parts << QString();
        if (parts[i].trimmed().isEmpty()) parts[i] = fromToday[i];
    }
    return parts.mid(0, 3).join(QLatin1Char('/'));
}

double EvaluateExpression(const QString& text, const QString& label, const QLocale& locale) {
    QString s = text;
    s.remove(QLatin1Char(' '));
    const auto isOperator = [](QChar c) {
        return c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('*') ||
               c == QLatin1Char('/');
    };
    // Throws, so nothing after a call to it runs; the message quotes the text as typed, spaces
    // included.
    const auto refuse = [&](const QString& why) {
        throw EError(QStringLiteral("Perdão, '") + text +
                     QStringLiteral("' não é um valor válido para o campo '") + label +
                     QStringLiteral("': ") + why);
    };
    double value = 0;
    bool first = true;
    QChar op;
    int pos = 0;
    // Each turn reads one operand, applies the operator remembered from the turn before, then
    // remembers the next one. Hence no precedence: "2+3*4" is (2+3)*4 = 20.
    while (pos < s.size()) {
        const int start = pos;
        // A sign here belongs to the operand, which makes "5*-2" equal -10. A second sign in a row
        // leaves an operand without digits and is refused below.
        if (s[pos] == QLatin1Char('+') || s[pos] == QLatin1Char('-')) ++pos;
        while (pos < s.size() && !isOperator(s[pos]))
            ++pos;
        QString operand = s.mid(start, pos - start);
        const bool signOnly = operand == QLatin1String("+") || operand == QLatin1String("-");
        if (operand.isEmpty() || signOnly) {
            if (pos >= s.size()) break; // a trailing operator has no operand
            throw EError(QStringLiteral("'") + text +
                         QStringLiteral("' não é um valor de ponto flutuante válido."));
        }
        const bool percent = operand.endsWith(QLatin1Char('%'));
        if (percent) operand.chop(1);
        bool ok = false;
        double number = locale.toDouble(operand, &ok);
        if (!ok)
            throw EError(QStringLiteral("'") + operand +
                         QStringLiteral("' não é um valor de ponto flutuante válido."));
        if (percent) number /= 100;
        if (first) {
            value = number;
            first = false;
        } else if (op == QLatin1Char('+')) {
            // The percentage is of the running value, not of the first operand: "200+10%+10%" goes
            // 200, 220, 242. After "*" or "/" it is a plain fraction: "200*10%" is 20.
            value += percent ? value * number : number;
        } else if (op == QLatin1Char('-')) {
            value -= percent ? value * number : number;
        } else if (op == QLatin1Char('*')) {
            value *= number;
        } else {
            if (number == 0) refuse(QStringLiteral("divisão por zero."));
            value /= number;
        }
        if (pos < s.size()) op = s[pos++];
    }
    if (!std::isfinite(value)) refuse(QStringLiteral("o resultado é grande demais."));
    return value;
}

// Only the date parts are compared, so a time of day on the last date does not put it out of
// range.
bool InDatabaseDateRange(TDateTime value) {
    return value.datePart() >= TDateTime::fromDate(1900, 1, 1).value &&
           value.datePart() <= TDateTime::fromDate(2079, 6, 6).value;
}

void flSetText(TDataField& field, const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return field.clear();
    switch (field.dataType()) {
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime: {
        // The field's own mask decides whether a partial date is completed; typing "0" comes back
        // empty and clears the field.
        const QString date = CompleteDate(t, Clock::Now().toQDateTime().date(), field.editMask,
                                          RegionalLocale().dateFormat(QLocale::ShortFormat));
        if (date.isEmpty()) return field.clear();
        if (date.contains(QLatin1Char('/')) || date.contains(QLatin1Char(':'))) {
            field.setAsString(date);
        } else {
            bool ok = false;
            // Without "/" or ":" the text is read as a TDateTime number of days, in the regional
            // number format.
            const double days = RegionalLocale().toDouble(date, &ok);
            if (!ok)
                throw EError(QStringLiteral("'") + date +
                             QStringLiteral("' não é uma data válida."));
            field.setValue(QVariant::fromValue(TDateTime(days)));
        }
        // Times of day are not dates: only dates and date-times have the database's range.
        if (field.dataType() != TFieldType::Time && field.editMask != TimeSecondsMask &&
            !field.isNull() && !InDatabaseDateRange(field.asDateTime())) {
            // The value is already in the field when its range is tested, so it must be removed
            // before raising; the field is left NULL, not with its former value.
            field.clear();
            throw EError(QStringLiteral("Perdão, '") + t +
                         QStringLiteral("' não está no intervalo de datas válidas para o sistema, "
                                        "de 01/Jan/1900 a 06/Jun/2079."));
        }
        return;
    }
    case TFieldType::Smallint:
    case TFieldType::Integer:
    case TFieldType::Float:
    case TFieldType::Currency:
    case TFieldType::BCD: {
        const double value = EvaluateExpression(t, field.displayLabel());
        // Tests the result, not the text: "5-5" also becomes NULL unless the field's tag has
        // ftAllowZero.
        if (value == 0 && !(field.tag & ftAllowZero)) return field.clear();
        return field.setValue(value);
    }
    default:
        return field.setAsString(t);
    }
}

void flChange(TDataField& field) {
    const QVariant v = field.value();
    // Should clear() raise the change again, this test ends the second pass.
    if (v.isNull()) return;
    if (field.isText() && v.toString().isEmpty())
        field.clear();
    else if (field.isNumeric() && v.toDouble() == 0 && !(field.tag & ftAllowZero))
        field.clear();
}

void flValidate(TDataField&) {}

// NULL and false both show as empty text.
QString BooleanFieldGetText(const TDataField&, const QVariant& value, bool) {
    return !value.isNull() && BooleanOf(value) ? QStringLiteral("X") : QString();
}

// Can run again on the same field without further effect: slots already filled are kept, and the
// short names "CPF", "CNPJ" and "%" and the range markers no longer match once replaced.
void InstallFieldRules(TDataField& field) {
    if (field.isData()) {
        if (!field.OnSetText) field.OnSetText = flSetText;
        if (!field.OnValidate) field.OnValidate = flValidate;
    }
    if (!field.OnChange) field.OnChange = flChange;
    if (field.dataType() == TFieldType::Boolean && !field.OnGetText)
        field.OnGetText = BooleanFieldGetText;

    if (field.isNumeric()) {
        if (field.validChars.isEmpty()) {
            field.validChars = QStringLiteral("0123456789") + kOperators;
            if (!field.isInteger()) field.validChars += RegionalLocale().decimalPoint();
        }
        // Must come before the BCD defaults, which look at displayFormat too. The zeros keep
        // leading digits, so 1234567890 shows as 012.345.678-90, while editing uses the bare
        // number.
        if (field.displayFormat == QLatin1String("CPF")) {
            field.displayFormat = QStringLiteral("000\".\"000\".\"000\"-\"00");
            field.editFormat = QStringLiteral("#0");
        } else if (field.displayFormat == QLatin1String("CNPJ")) {
            field.displayFormat = QStringLiteral("00\".\"000\".\"000\"/\"0000\"-\"00");
            field.editFormat = QStringLiteral("#0");
        }
    }
    if (field.isBCD()) {
        if (field.displayFormat.isEmpty()) {
            if (field.currency) {
                field.displayFormat = QStringLiteral(",0.00;-,0.00");
                if (field.editFormat.isEmpty()) field.editFormat = QStringLiteral("#0.00;-#0.00");
            } else if (field.decimals > 0) {
                field.displayFormat = QStringLiteral(",0.00");
                if (field.editFormat.isEmpty()) field.editFormat = QStringLiteral("#0.00");
            }
        } else if (field.displayFormat == QLatin1String("%")) {
            field.displayFormat = QStringLiteral(",0.00\"%\";-,0.00\"%\"");
            field.editFormat = QStringLiteral("#0.00;-#0.00");
        }
    }
    if (field.isDateTime()) {
        // Only Time is told apart: a DateTime field without a mask or format of its own is edited
        // and shown as a date.
        const bool time = field.dataType() == TFieldType::Time;
        if (field.editMask.isEmpty()) field.editMask = time ? TimeMask : RegionalDateMask();
        if (field.displayFormat.isEmpty())
            field.displayFormat = time ? TimeDisplayFormat : DateDisplayFormat;
    }
    if (field.isData() && (field.isFloat() || field.isBCD())) {
        const double top = field.isFloat() ? kMaxFloat : kMaxCurrency;
        // The tag overrides limits set before. Otherwise 0 and 0 means no limits given and allows
        // 0 up to the top, 0 and -1 asks for negative values up to 0, and other pairs are kept.
        if (field.tag & ftWideRange) {
            field.minValue = -top;
            field.maxValue = top;
        } else if (field.minValue == 0 && field.maxValue == 0) {
            field.maxValue = top;
        } else if (field.minValue == 0 && field.maxValue == -1) {
            field.minValue = -top;
            field.maxValue = 0;
        }
    }
}

void InstallFieldRules(TTable& dataSet) {
    for (const auto& f : dataSet.fields())
        InstallFieldRules(*f);
    // The lambda selects the single-field overload; the assignment replaces a fieldSetup set
    // earlier.
    dataSet.fieldSetup = [](TDataField& f) { InstallFieldRules(f); };
}
