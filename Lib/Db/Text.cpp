/*
 * Builds and takes apart the plain texts the query layer works with: lines, separated lists,
 * key=value settings and SELECT statements. The functions keep no state between calls; NextToken
 * leaves its place in the caller's position variable. The clause functions search for keywords as
 * text and do not parse SQL.
 */
#include "Lib/Db/Text.h"

#include "platform/Errors.h"
#include "platform/Formatos.h"

void AddLine(QString& text, const QString& line) {
    if (text.isEmpty())
        text = line;
    else {
        text += QLatin1Char('\n');
        text += line;
    }
}

void AddLineFmt(QString& text, const char* format, const QVariantList& arguments) {
    AddLine(text, Format(format, arguments));
}

QString AppendSep(const QString& text, const QString& item, const QString& separator) {
    return text.isEmpty() ? item : text + separator + item;
}

QString GetParam(const QString& text, const QString& key, const QString& defaultValue) {
    const int n = text.size();
    int start = 0;
    while (start < n) {
        // start is the beginning of a "key=value" item.
        int eq = text.indexOf(QLatin1Char('='), start);
        int semi = text.indexOf(QLatin1Char(';'), start);
        if (eq < 0) break;
        // An item without "=" is skipped: in "a;b=1" the first ";" comes before the "=", so the
        // search restarts at "b".
        if (semi >= 0 && semi < eq) {
            start = semi + 1;
            continue;
        }
        const QString name = text.mid(start, eq - start).trimmed();
        // The value runs to the next ";" outside double quotes.
        int end = eq + 1;
        bool quoted = false;
        // A quote mark only switches the state, so in key="a;b";x=1 the first ";" belongs to the
        // value. An unclosed quote runs to the end of the text.
        while (end < n && (quoted || text[end] != QLatin1Char(';'))) {
            if (text[end] == QLatin1Char('"')) quoted = !quoted;
            ++end;
        }
        if (name.compare(key, Qt::CaseInsensitive) == 0) {
            // The name was trimmed but the value is not: blanks around it are returned. The first
            // item with a matching name wins.
            QString value = text.mid(eq + 1, end - eq - 1);
            if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
                value.endsWith(QLatin1Char('"')))
                value = value.mid(1, value.size() - 2);
            return value;
        }
        start = end + 1;
    }
    return defaultValue;
}

// Start with position 0 and call until it returns false.
bool NextToken(const QString& text, int& position, QChar separator, QString& token) {
    if (position >= text.size()) return false;
    bool quoted = false;
    QChar quote;
    int i = position;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        // Inside quotes only the same mark closes, so an apostrophe within double quotes is plain
        // text. Single quotes protect separators too but stay in the token.
        if (quoted) {
            if (c == quote) quoted = false;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quoted = true;
            quote = c;
        } else if (c == separator) {
            break;
        }
    }
    token = text.mid(position, i - position);
    if (token.size() >= 2 && token.startsWith(QLatin1Char('"')) && token.endsWith(QLatin1Char('"')))
        token = token.mid(1, token.size() - 2);
    // After the last token this lies past the end, so the next call returns false. Two separators
    // in a row give an empty token, but "a," gives just "a".
    position = i + 1;
    return true;
}

QString SelectStatement(const QString& fields, const QString& table, const QString& condition,
                        const QString& order) {
    // The parts go in as they are, so condition and order come without their keywords.
    QString s = QStringLiteral("SELECT ") + fields + QStringLiteral(" FROM ") + table;
    if (!condition.isEmpty()) s += QStringLiteral(" WHERE ") + condition;
    if (!order.isEmpty()) s += QStringLiteral(" ORDER BY ") + order;
    return s;
}

QString ExtractClause(const QString& statement, const QString& clause) {
    static const QStringList keywords = {QStringLiteral("SELECT"),     QStringLiteral("FROM"),
                                         QStringLiteral("INNER JOIN"), QStringLiteral("LEFT JOIN"),
                                         QStringLiteral("RIGHT JOIN"), QStringLiteral("WHERE"),
                                         QStringLiteral("ORDER BY"),   QStringLiteral("OUTER JOIN"),
                                         QStringLiteral("GROUP BY"),   QStringLiteral("UNION")};
    // The search is case-sensitive, and a clause the statement lacks gives an empty text before
    // its name is checked against the list.
    if (!statement.contains(clause)) return QString();
    QString s = statement;
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    const int at = s.indexOf(clause);
    // The extra 1 steps over the blank or line break after the keyword.
    QString rest = s.mid(at + clause.size() + 1);
    const int k = keywords.indexOf(clause);
    if (k < 0)
        RaiseError(QStringLiteral("Cláusula '") + clause + QStringLiteral("' desconhecida."));
    // Only keywords listed after the clause can end it, so the order of the list matters.
    for (int i = k + 1; i < keywords.size(); ++i) {
        const int cut = rest.indexOf(keywords[i]);
        if (cut >= 0) {
            rest.truncate(cut);
            break;
        }
    }
    return rest.trimmed();
}

QString FromTables(const QString& statement) {
    QString s = ExtractClause(statement, QStringLiteral("FROM"));
    // Nested joins open with brackets: "FROM ((A INNER JOIN B" is cut to "((A", which leaves "A".
    s.remove(QLatin1Char('('));
    return s;
}
