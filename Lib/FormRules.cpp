/*
 * Text and number rules for windows, kept as functions that hold no state between calls. Some work
 * in pairs: TWindowPlacement's text() writes what parse() reads, CommaText writes what
 * FromCommaText reads, and the mask made by QtInputMask is the one RemoveMaskLiterals walks when
 * saveLiterals is false. TypedChar relies on FoldAccents giving one character for each one it
 * gets. For the lookup, LookupStatement builds the SQL, while LookupFieldName and LookupTitle take
 * apart the field and title entries.
 */
#include "Lib/FormRules.h"

#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"

#include <QStringList>
#include <cmath>

namespace {

// The characters of a QLineEdit input mask that stand for an input position.
bool isQtInputPosition(QChar c) {
    // Includes D, H and B in both cases, which qtMaskCharacter does not produce, so that
    // QtInputMask escapes those letters when they are literals.
    return QStringLiteral("AaNnXx90Dd#HhBb").contains(c);
}

// Characters with a meaning of their own in a QLineEdit input mask.
bool isQtMaskCharacter(QChar c) {
    return isQtInputPosition(c) || QStringLiteral("><![]{}\\;").contains(c);
}

// The QLineEdit mask character of a form library mask character; null for a literal.
QChar qtMaskCharacter(QChar c) {
    // The digit codes trade places: "0" is the required digit in a form mask but the optional one
    // in Qt, and "9" the reverse. "00/99" therefore becomes "99/00".
    switch (c.unicode()) {
    case 'L':
        return QLatin1Char('A'); // letter, required
    case 'l':
        return QLatin1Char('a'); // letter, optional
    case 'A':
        return QLatin1Char('N'); // letter or digit, required
    case 'a':
        return QLatin1Char('n');
    case 'C':
        return QLatin1Char('X'); // any character, required
    case 'c':
        return QLatin1Char('x');
    case '0':
        return QLatin1Char('9'); // digit, required
    case '9':
        return QLatin1Char('0'); // digit, optional
    case '#':
        return QLatin1Char('#'); // digit or sign, optional
    default:
        return QChar();
    }
}

} // namespace

TWindowPlacement TWindowPlacement::parse(const QString& value) {
    QStringList tokens;
    QString token;
    for (int at = 0; NextToken(value, at, QLatin1Char(','), token);)
        tokens << token;
    const auto number = [&](int i) { return i < tokens.size() ? tokens[i].trimmed().toInt() : 0; };
    TWindowPlacement p;
    p.state = number(0);
    // The number of tokens tells what was stored: "2" has a state alone, "0,10,20" adds the
    // position, and "0,10,20,300,200" the size too. Callers need these flags because absent
    // numbers read as 0.
    p.hasPosition = tokens.size() > 2;
    p.hasSize = tokens.size() > 4;
    p.left = number(1);
    p.top = number(2);
    p.width = number(3);
    p.height = number(4);
    return p;
}

QString TWindowPlacement::text() const {
    // Leaves the rest out, so parse() gives such a value back with hasPosition and hasSize false.
    if (state != Normal) return QString::number(state);
    return QStringList{QString::number(state), QString::number(left), QString::number(top),
                       QString::number(width), QString::number(height)}
        .join(QLatin1Char(','));
}

QString ListViewKey(const QString& listName, const QString& caption) {
    return listName + caption;
}

QString FoldAccents(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const QString d = c.decomposition();
        // Takes the base letter that starts a canonical decomposition. Compatibility forms such as
        // "ª" or "²" are not accented letters and stay. One character goes in and one comes out,
        // so the length does not change.
        out += (c.decompositionTag() == QChar::Canonical && !d.isEmpty()) ? d.at(0) : c;
    }
    return out;
}

QChar TypedChar(QChar typed, bool upperCase, bool removeAccents) {
    QChar c = typed;
    const char16_t u = c.unicode();
    // The gap at 247 leaves out the division sign, which lies among the lower-case Latin-1
    // letters.
    if (upperCase && ((u >= 97 && u <= 122) || (u >= 224 && u <= 246) || (u >= 248 && u <= 255)))
        c = c.toUpper();
    // Folding comes after the upper-casing, so "ã" goes through "Ã" to "A".
    if (removeAccents) c = FoldAccents(QString(c)).at(0);
    return c;
}

QString ValidationError(const QString& text, const QString& caption, TValueType type,
                        double minimum, double maximum, const QLocale& locale) {
    // The caption may carry an accelerator mark and a colon: "&Valor:" is named "Valor" in the
    // messages.
    QString name = caption;
    name.remove(QLatin1Char('&')).remove(QLatin1Char(':'));
    // Comes before the type is looked at, so a Text control must be filled too; for that type it
    // is the one test made.
    if (text.isEmpty())
        return QStringLiteral("Por favor, preencha o campo \"") + name + QStringLiteral("\".");
    double value = 0;
    bool ok = true;
    switch (type) {
    case TValueType::Integer:
        value = locale.toInt(text.trimmed(), &ok);
        if (!ok)
            return QStringLiteral("'") + text + QStringLiteral("' não é um valor inteiro válido.");
        break;
    case TValueType::Float:
        value = locale.toDouble(text.trimmed(), &ok);
        if (!ok)
            return QStringLiteral("'") + text +
                   QStringLiteral("' não é um valor de ponto flutuante válido.");
        break;
    case TValueType::Text:
        return QString();
    }
    // The default maximum equals NoBound, so the comparison fails and no range is applied unless a
    // larger one is passed. Both ends of a range are accepted.
    if (maximum > NoBound && (value < minimum || value > maximum))
        return QStringLiteral("Perdão, o valor do campo \"") + name +
               QStringLiteral("\" deve estar entre ") + locale.toString(minimum, 'g', 15) +
               QStringLiteral(" e ") + locale.toString(maximum, 'g', 15) + QStringLiteral(".");
    return QString();
}

QString PluralText(const QString& text, qint64 count) {
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('*') || c == QLatin1Char('+')) {
            // True for "*" with a count other than 1 and for "+" with a count of 1. "%c ite+m*ns"
            // gives "1 item" and "2 itens"; 0 takes the plural.
            const bool shown = (c == QLatin1Char('*')) == (count != 1);
            for (++i; i < text.size() && text[i].isLetter(); ++i)
                if (shown) out += text[i];
            // The inner loop stops one past the last letter; stepping back lets the outer loop's
            // increment land on that character instead of skipping it.
            --i;
        } else if (c == QLatin1Char('%') && i + 1 < text.size() &&
                   text[i + 1] == QLatin1Char('c')) {
            // The locale is fixed, so the thousands separator is "." whatever the system's
            // settings.
            out += QLocale(QLocale::Portuguese, QLocale::Brazil).toString(count);
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

QString CommaText(const QStringList& items) {
    QStringList out;
    for (const QString& item : items) {
        // An empty item is quoted as well, otherwise a list of one empty item would read back as
        // an empty list.
        const bool quote = item.isEmpty() || item.contains(QLatin1Char(' ')) ||
                           item.contains(QLatin1Char(',')) || item.contains(QLatin1Char('"'));
        out << (quote ? QLatin1Char('"') +
                            QString(item).replace(QLatin1String("\""), QLatin1String("\"\"")) +
                            QLatin1Char('"')
                      : item);
    }
    return out.join(QLatin1Char(','));
}

QStringList FromCommaText(const QString& text) {
    QStringList items;
    int i = 0;
    while (i < text.size()) {
        QString item;
        if (text[i] == QLatin1Char('"')) {
            for (++i; i < text.size(); ++i) {
                if (text[i] == QLatin1Char('"')) {
                    // Two quotes in a row inside a quoted item stand for one; a single quote ends
                    // the item. Without a closing quote the item runs to the end of the text.
                    if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i];
            }
            // Anything between the closing quote and the next comma is dropped.
            while (i < text.size() && text[i] != QLatin1Char(','))
                ++i;
        } else {
            while (i < text.size() && text[i] != QLatin1Char(','))
                item += text[i++];
        }
        items << item;
        // A comma at the very end adds no empty item: "a," gives one item, "a,,b" three. CommaText
        // writes an empty last item as two quotes, so it survives the round trip.
        ++i; // past the comma
    }
    return items;
}

TQtInputMask QtInputMask(const QString& formMask) {
    TQtInputMask result;
    QString mask;
    int i = 0;
    for (; i < formMask.size() && formMask.at(i) != QLatin1Char(';'); ++i) {
        const QChar c = formMask.at(i);
        // Copies the pair whole, so an escaped ";" does not end the mask in the loop's test.
        if (c == QLatin1Char('\\') && i + 1 < formMask.size()) {
            mask += QLatin1Char('\\') + formMask.at(++i);
        } else if (const QChar q = qtMaskCharacter(c); !q.isNull()) {
            mask += q;
        } else if (c == QLatin1Char('<') && formMask.mid(i, 2) == QLatin1String("<>")) {
            // Must be tested before the single "<" and ">", or the pair would turn lower case on
            // and then upper case.
            mask += QLatin1Char('!'); // case conversion off
            ++i;
        } else if (c == QLatin1Char('>') || c == QLatin1Char('<')) {
            mask += c;
        } else if (c == QLatin1Char('!')) {
            // Trimming of leading blanks: the line edit has no such option.
        } else if (c == QLatin1Char('_')) {
            mask += QLatin1Char(' ');
        } else {
            // A literal that Qt would read as a code is escaped: "H" becomes "\H", while "/" goes
            // as it is.
            mask += isQtMaskCharacter(c) ? QLatin1Char('\\') + c : QString(c);
        }
    }
    const QStringList options = formMask.mid(i + 1).split(QLatin1Char(';'));
    QChar blank = QLatin1Char('_');
    // Without a ";" the defaults stand: literals saved and "_" as blank. "00:00;0; " gives the
    // mask "99:99; " with saveLiterals false.
    if (i < formMask.size()) {
        result.saveLiterals = options.value(0) != QLatin1String("0");
        if (options.size() > 1 && !options.at(1).isEmpty()) blank = options.at(1).at(0);
    }
    result.inputMask = mask + QLatin1Char(';') + blank;
    return result;
}

QString RemoveMaskLiterals(const QString& text, const QString& inputMask) {
    // Finds the ";" that ends the mask's pattern, stepping over escaped characters so that a
    // literal ";" is not taken for it.
    const int separator = [&] {
        for (int i = 0; i < inputMask.size(); ++i) {
            if (inputMask.at(i) == QLatin1Char('\\'))
                ++i;
            else if (inputMask.at(i) == QLatin1Char(';'))
                return i;
        }
        return int(inputMask.size());
    }();
    const QChar blank =
        separator + 1 < inputMask.size() ? inputMask.at(separator + 1) : QLatin1Char(' ');
    QString result;
    // Mask and text advance together, so the text needs a character for every literal and input
    // position, blanks included. With "99/99/9999;_", "05/03/2030" gives "05032030" and
    // "5_/__/____" gives "5".
    int position = 0;
    for (int i = 0; i < separator && position < text.size(); ++i) {
        const QChar m = inputMask.at(i);
        // Case marks take no place in the text, so the position must not move.
        if (m == QLatin1Char('<') || m == QLatin1Char('>') || m == QLatin1Char('!')) continue;
        if (m == QLatin1Char('\\')) {
            ++i; // an escaped literal
            ++position;
            continue;
        }
        const QChar c = text.at(position++);
        if (!isQtInputPosition(m)) continue; // a plain literal
        if (c != blank) result += c;
    }
    return result;
}

QString LookupStatement(const QString& resultFields, const QString& table, const QString& condition,
                        const QString& keyField, const QString& criteria,
                        const QString& displayFields) {
    QString fields = resultFields;
    fields.replace(QLatin1Char(';'), QLatin1Char(',')).remove(QLatin1String(" DESC"));
    QString s;
    AddLine(s, QStringLiteral("SELECT ") + fields);
    AddLine(s, QStringLiteral("FROM ") + table);
    const QString c = condition.trimmed();
    // "%" alone would match any text, so it counts as no criteria.
    const bool usable =
        !keyField.isEmpty() && !criteria.isEmpty() && criteria != QLatin1String("%");
    if (!c.isEmpty() || usable) {
        AddLine(s, QStringLiteral("WHERE"));
        const bool endsAnd = c.endsWith(QLatin1String("AND"), Qt::CaseInsensitive);
        const bool beginsAnd = c.startsWith(QLatin1String("AND"), Qt::CaseInsensitive);
        if (endsAnd) AddLine(s, c);
        // Without usable criteria a true condition takes this place, so a condition ending or
        // beginning with "AND" still has something on its other side.
        AddLine(s, usable ? QStringLiteral("(") + keyField + QStringLiteral(" LIKE ") +
                                QuoteText(criteria + QLatin1Char('%')) + QLatin1Char(')')
                          : TrueCondition());
        if (!c.isEmpty() && !endsAnd) {
            // A condition that brings its own "AND" is written as it stands.
            if (beginsAnd)
                AddLine(s, c);
            else {
                AddLine(s, QStringLiteral("AND"));
                // The parentheses keep an OR inside the condition from escaping the key's test.
                // With key Nome, criteria "Jo" and condition "A=1 OR B=2" the filter reads (Nome
                // LIKE 'Jo%') AND (A=1 OR B=2).
                AddLine(s, QStringLiteral("(") + c + QLatin1Char(')'));
            }
        }
    }
    AddLine(s,
            QStringLiteral("ORDER BY ") + displayFields.section(QLatin1Char(';'), 0, 0).trimmed());
    return s;
}

QString LookupFieldName(const QString& field) {
    QString f = field.trimmed();
    if (f.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) f.chop(5);
    f = f.trimmed();
    // The space is looked for before the dot, so an alias wins: "P.Nome AS Cliente" gives
    // "Cliente". The direction has to be gone by now, or it would be taken for the alias.
    if (const int space = int(f.lastIndexOf(QLatin1Char(' '))); space >= 0) return f.mid(space + 1);
    if (const int dot = int(f.indexOf(QLatin1Char('.'))); dot >= 0) return f.mid(dot + 1);
    return f;
}

TLookupTitle LookupTitle(const QString& title) {
    // Splits at the first colon, so the options may contain others.
    const int colon = int(title.indexOf(QLatin1Char(':')));
    if (colon < 0) return {title, QString()};
    QString options = title.mid(colon + 1).trimmed();
    // The length test keeps a lone quote, which both starts and ends the text, from being taken
    // for a pair.
    if (options.size() >= 2 && options.startsWith(QLatin1Char('"')) &&
        options.endsWith(QLatin1Char('"')))
        options = options.mid(1, options.size() - 2);
    return {title.left(colon), GetParam(options, QStringLiteral("DF"))};
}

int LightenChannel(int channel, int percent) {
    // 100 percent keeps the channel and 0 gives 255. For channel 100 at 50 percent, 255 - 0.5 *
    // 155 = 177.5, cut to 177. With percent from 0 to 100 the result stays between the channel and
    // 255.
    return int(std::trunc(255.0 - percent / 100.0 * (255 - channel)));
}
