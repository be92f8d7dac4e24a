/*
 * Turns a filter expression into a tree of conditions joined by AND and OR, and puts that tree to
 * use in two ways: as a predicate for the records of a TDataSet, or as an SQL condition with bound
 * parameters. TFilterParser builds the tree from text, and Equalities builds it from field and
 * value pairs. Both uses pass each condition through ready, which finds the field in the table and
 * converts the value, so they raise the same errors for a wrong field or value. text writes the
 * tree back as an expression. partialCompare and caseSensitive are read when predicate or
 * sqlCondition is called, so they must be set before.
 */
#include "Lib/Db/DataSetFilter.h"

#include "Lib/Db/Table.h"
#include "platform/Errors.h"
#include "platform/Formatos.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

// The spelling serves both text and sqlCondition, so it has to be valid in the filter expression
// and in SQL.
const char* operatorText(TFilterOperator op) {
    switch (op) {
    case TFilterOperator::Equal:
        return "=";
    case TFilterOperator::NotEqual:
        return "<>";
    case TFilterOperator::Less:
        return "<";
    case TFilterOperator::Greater:
        return ">";
    case TFilterOperator::LessOrEqual:
        return "<=";
    case TFilterOperator::GreaterOrEqual:
        return ">=";
    }
    return "=";
}

// Applies an operator to a three-way result: -1 with LessOrEqual holds, 0 with NotEqual does not.
bool holds(TFilterOperator op, int comparison) {
    switch (op) {
    case TFilterOperator::Equal:
        return comparison == 0;
    case TFilterOperator::NotEqual:
        return comparison != 0;
    case TFilterOperator::Less:
        return comparison < 0;
    case TFilterOperator::Greater:
        return comparison > 0;
    case TFilterOperator::LessOrEqual:
        return comparison <= 0;
    case TFilterOperator::GreaterOrEqual:
        return comparison >= 0;
    }
    return false;
}

template <class T> int compare(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Being noreturn, it can end a method that must return a value, as in comparison.
[[noreturn]] void invalid(const QString& why) {
    throw EError(QStringLiteral("Expressão de filtro inválida: ") + why);
}

// Writes a value as the expression shows it: numbers bare in the regional format, the rest in
// quotes. Quotes inside are doubled, which the parser undoes: O'Neil becomes 'O''Neil'.
QString valueText(const QVariant& v) {
    if (v.isNull()) return QStringLiteral("NULL");
    if (IsNumericVariant(v) && v.typeId() != QMetaType::Bool)
        return RegionalLocale().toString(v.toDouble(), 'g', 15);
    QString text = v.typeId() == QMetaType::QDateTime
                       ? FormatDateTime(QStringLiteral("dd/MM/yyyy hh:nn:ss"), DateTimeOf(v))
                       : v.toString();
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

// What a field is compared as.
enum class TKind { Text, Number, Date, Boolean };

// The kind decides how test compares and whether sqlCondition applies UPPER; types not named here
// are compared as text.
TKind kindOf(const TDataField& f) {
    if (f.isNumeric()) return TKind::Number;
    if (f.isDateTime()) return TKind::Date;
    if (f.dataType() == TFieldType::Boolean) return TKind::Boolean;
    return TKind::Text;
}

// A condition made ready for a table: the field's column and kind, the value in the field's
// type, and whether a text matches the beginning.
struct TReady {
    QString field;
    TDataField* dataField = nullptr;
    TKind kind = TKind::Text;
    TFilterOperator op = TFilterOperator::Equal;
    QVariant value; // converted; NULL tests for an empty field
    bool prefix = false;
};

// Checks a condition against the table and converts its value once, before any record is read.
// Raises EError for an unknown field, for a field that holds no data and for a text the field
// can't convert.
TReady ready(const TTable& table, const TFilterCondition& c, bool partialCompare) {
    TReady r;
    r.field = c.field;
    r.dataField = table.findDataField(c.field);
    if (!r.dataField) throw EError(QStringLiteral("Campo '%1' não encontrado.").arg(c.field));
    if (!r.dataField->isData())
        throw EError(
            QStringLiteral("O campo '%1' não pode ser filtrado.").arg(r.dataField->displayLabel()));
    r.kind = kindOf(*r.dataField);
    r.op = c.op;
    // The value stays NULL, which test and sqlCondition take as the sign to test for an empty
    // field.
    if (c.value.isNull()) return r;
    if (r.kind == TKind::Text) {
        QString text = c.value.toString();
        // With partialCompare, 'Mar*' becomes the text "Mar" with prefix set; otherwise the
        // asterisk is an ordinary character.
        if (partialCompare && text.endsWith(QLatin1Char('*'))) {
            text.chop(1);
            r.prefix = true;
        }
        r.value = text;
        return r;
    }
    // Numbers from the expression need no conversion, even for a Boolean field, where test reads 1
    // as true through BooleanOf. Only quoted texts go through valueOfText.
    if (c.value.typeId() != QMetaType::QString) {
        r.value = c.value;
        return r;
    }
    try {
        r.value = r.dataField->valueOfText(c.value.toString().trimmed());
    } catch (const EError&) {
        throw EError(QStringLiteral("'%1' não é um valor válido para o campo '%2'.")
                         .arg(c.value.toString(), r.dataField->displayLabel()));
    }
    return r;
}

// The record's value compared with the condition's; NULLs compare with nothing.
bool test(const TReady& r, const QVariant& raw, bool caseSensitive) {
    if (r.value.isNull()) {
        // In a text field an empty string counts as empty, just like NULL.
        const bool empty = raw.isNull() || (r.kind == TKind::Text && raw.toString().isEmpty());
        return r.op == TFilterOperator::NotEqual ? !empty : empty;
    }
    // As in SQL, a NULL in the record fails even <>: City <> 'Rio' leaves out records without a
    // city.
    if (raw.isNull()) return false;
    switch (r.kind) {
    case TKind::Number: {
        const double x = IsNumericVariant(raw) ? raw.toDouble() : raw.toString().toDouble();
        return holds(r.op, compare(x, r.value.toDouble()));
    }
    case TKind::Date:
        return holds(r.op, compare(DateTimeOf(raw).totalMs(), DateTimeOf(r.value).totalMs()));
    case TKind::Boolean:
        return holds(r.op, compare(int(BooleanOf(raw)), int(BooleanOf(r.value))));
    case TKind::Text:
        break;
    }
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QString text = StringOf(raw);
    const QString wanted = r.value.toString();
    // The beginning is matched only for = and <>. With an order operator the shortened text is
    // compared whole, so Name >= 'M*' means Name >= 'M'.
    if (r.prefix && (r.op == TFilterOperator::Equal || r.op == TFilterOperator::NotEqual)) {
        const bool starts = text.startsWith(wanted, cs);
        return r.op == TFilterOperator::Equal ? starts : !starts;
    }
    return holds(r.op, QString::compare(text, wanted, cs));
}

// "!" escapes the wildcards of a LIKE pattern.
QString likePattern(const QString& text) {
    QString pattern;
    for (const QChar c : text) {
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_') ||
            c == QLatin1Char('['))
            pattern += QLatin1Char('!');
        pattern += c;
    }
    return pattern + QLatin1Char('%');
}

} // namespace

// ---- Parsing --------------------------------------------------------------------------------

class TFilterParser {
public:
    // Parses by recursive descent: orExpression calls andExpression, which calls primary, which
    // returns to orExpression inside parentheses. AND therefore binds tighter: a = 1 OR b = 2 AND
    // c = 3 becomes Or(a = 1, And(b = 2, c = 3)). Each step starts at m_at and leaves it behind
    // what it consumed; a syntax error leaves through invalid.
    explicit TFilterParser(const QString& text) : m_text(text) {}

    TDataSetFilter::Node parse() {
        skip();
        if (atEnd()) return {};
        TDataSetFilter::Node node = orExpression();
        skip();
        // Without this check the second half of "a = 1 b = 2" would be dropped silently, as
        // orExpression stops at the first word that is no keyword.
        if (!atEnd()) invalid(QStringLiteral("\"%1\" não era esperado.").arg(rest()));
        return node;
    }

private:
    using Node = TDataSetFilter::Node;

    bool atEnd() const { return m_at >= m_text.size(); }
    // At the end this gives a null character, which equals none of the characters tested for, so
    // callers need no check of their own.
    QChar peek() const { return atEnd() ? QChar() : m_text[m_at]; }
    QString rest() const { return m_text.mid(m_at, 20); }
    void skip() {
        while (!atEnd() && peek().isSpace())
            ++m_at;
    }
    // The next word (letters, digits, "_"), without moving.
    QString word() const {
        int end = m_at;
        while (end < m_text.size() && (m_text[end].isLetterOrNumber() || m_text[end] == u'_'))
            ++end;
        return m_text.mid(m_at, end - m_at);
    }
    // Compares the whole next word, so ORDER is not taken for OR. Apart from spaces, nothing is
    // consumed unless the word matches.
    bool keyword(const char* name) {
        skip();
        const QString w = word();
        if (w.compare(QLatin1String(name), Qt::CaseInsensitive) != 0) return false;
        m_at += int(w.size());
        return true;
    }

    // A single child is returned as it is, so a lone condition becomes the root itself;
    // isEqualities and equalities count on that form.
    static Node joined(Node::Kind kind, std::vector<Node> children) {
        if (children.size() == 1) return std::move(children.front());
        Node n;
        n.kind = kind;
        n.children = std::move(children);
        return n;
    }

    Node orExpression() {
        std::vector<Node> parts{andExpression()};
        while (keyword("OR"))
            parts.push_back(andExpression());
        return joined(Node::Or, std::move(parts));
    }

    Node andExpression() {
        std::vector<Node> parts{primary()};
        while (keyword("AND"))
            parts.push_back(primary());
        return joined(Node::And, std::move(parts));
    }

    Node primary() {
        skip();
        if (peek() == u'(') {
            ++m_at;
            // Parentheses leave no node of their own, but a group inside them stays a separate
            // child: (a = 1 AND b = 2) AND c = 3 is an And within an And, which isEqualities does
            // not accept.
            Node inner = orExpression();
            skip();
            if (peek() != u')') invalid(QStringLiteral("falta fechar um parêntese."));
            ++m_at;
            return inner;
        }
        Node n;
        n.kind = Node::Condition;
        // The three reads advance m_at one after the other, so their order is the grammar: field,
        // operator, value.
        n.condition.field = fieldName();
        n.condition.op = comparison();
        n.condition.value = value();
        // An empty field has no order, and test and sqlCondition tell only <> from the rest when
        // the value is NULL.
        if (n.condition.value.isNull() && n.condition.op != TFilterOperator::Equal &&
            n.condition.op != TFilterOperator::NotEqual)
            invalid(QStringLiteral("NULL só pode ser comparado com = ou <>."));
        return n;
    }

    QString fieldName() {
        skip();
        // Brackets allow names with spaces or a leading digit. The name runs to the first "]", so
        // it can't contain one.
        if (peek() == u'[') {
            const int close = m_text.indexOf(QLatin1Char(']'), m_at);
            if (close < 0) invalid(QStringLiteral("falta fechar o nome de um campo."));
            const QString name = m_text.mid(m_at + 1, close - m_at - 1).trimmed();
            m_at = close + 1;
            if (name.isEmpty()) invalid(QStringLiteral("um campo sem nome."));
            return name;
        }
        const QString w = word();
        if (w.isEmpty() || w[0].isDigit())
            invalid(atEnd() ? QStringLiteral("falta um campo no fim.")
                            : QStringLiteral("um campo era esperado em \"%1\".").arg(rest()));
        m_at += int(w.size());
        return w;
    }

    TFilterOperator comparison() {
        skip();
        // The two-character operators come first; otherwise "<=" would match as "<" and leave "="
        // where a value is expected.
        static const std::pair<const char*, TFilterOperator> operators[] = {
            {"<>", TFilterOperator::NotEqual},
            {"<=", TFilterOperator::LessOrEqual},
            {">=", TFilterOperator::GreaterOrEqual},
            {"=", TFilterOperator::Equal},
            {"<", TFilterOperator::Less},
            {">", TFilterOperator::Greater},
        };
        for (const auto& [text, op] : operators)
            if (m_text.mid(m_at).startsWith(QLatin1String(text))) {
                m_at += int(qstrlen(text));
                return op;
            }
        invalid(atEnd() ? QStringLiteral("falta a comparação no fim.")
                        : QStringLiteral("uma comparação era esperada em \"%1\".").arg(rest()));
    }

    QVariant value() {
        skip();
        if (peek() == u'\'') {
            QString text;
            for (++m_at;; ++m_at) {
                if (atEnd()) invalid(QStringLiteral("falta fechar um texto entre aspas."));
                if (peek() == u'\'') {
                    // A doubled quote stands for one quote in the text: 'D''Or' reads as D'Or. The
                    // increment here skips the first of the pair and the loop's own increment
                    // skips the second.
                    if (m_at + 1 < m_text.size() && m_text[m_at + 1] == u'\'') {
                        text += QLatin1Char('\'');
                        ++m_at;
                        continue;
                    }
                    ++m_at;
                    return text;
                }
                text += peek();
            }
        }
        // Only the bare word is NULL; 'NULL' in quotes was already returned as text above.
        if (keyword("NULL")) return QVariant();
        int end = m_at;
        if (end < m_text.size() && (m_text[end] == u'-' || m_text[end] == u'+')) ++end;
        const int digits = end;
        while (end < m_text.size() &&
               (m_text[end].isDigit() || m_text[end] == u',' || m_text[end] == u'.'))
            ++end;
        QString number = m_text.mid(m_at, end - m_at);
        // Comma and point both mark decimals, and there is no thousands separator: 1,5 reads as
        // 1.5, while 1.234,5 turns into 1.234.5 and is rejected.
        number.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = end > digits;
        const double x = ok ? number.toDouble(&ok) : 0;
        if (!ok)
            invalid(atEnd() ? QStringLiteral("falta um valor no fim.")
                            : QStringLiteral("um valor era esperado em \"%1\".").arg(rest()));
        // Moved only after success, so that the message above quotes the rejected text from its
        // start.
        m_at = end;
        // 42 becomes an integer, while 42,0 stays a double because of its decimal point. From 9e15
        // on the value stays a double, near the limit up to which doubles hold whole numbers
        // exactly.
        if (x == std::trunc(x) && std::fabs(x) < 9e15 && !number.contains(QLatin1Char('.')))
            return qlonglong(x);
        return x;
    }

    QString m_text;
    int m_at = 0;
};

TDataSetFilter TDataSetFilter::Parse(const QString& expression) {
    TDataSetFilter f;
    f.m_root = TFilterParser(expression).parse();
    return f;
}

TDataSetFilter TDataSetFilter::Equalities(const QList<QPair<QString, QVariant>>& values) {
    std::vector<Node> parts;
    for (const auto& [field, value] : values) {
        // A pair without a value sets no condition, so blank search inputs don't restrict the
        // result. If all are blank, the root stays a default node.
        if (value.isNull() || value.toString().isEmpty()) continue;
        Node n;
        n.kind = Node::Condition;
        n.condition = {field, TFilterOperator::Equal, value};
        parts.push_back(std::move(n));
    }
    TDataSetFilter f;
    // Same form as the parser's: one condition is the root itself, several sit under one And.
    if (parts.size() == 1) {
        f.m_root = std::move(parts.front());
    } else if (!parts.empty()) {
        f.m_root.kind = Node::And;
        f.m_root.children = std::move(parts);
    }
    return f;
}

// ---- Reading ---------------------------------------------------------------------------------

bool TDataSetFilter::isEqualities() const {
    const auto equality = [](const Node& n) {
        return n.kind == Node::Condition && n.condition.op == TFilterOperator::Equal &&
               !n.condition.value.isNull();
    };
    if (isEmpty()) return true;
    if (equality(m_root)) return true;
    if (m_root.kind != Node::And) return false;
    QSet<QString> seen;
    for (const Node& n : m_root.children) {
        if (!equality(n) || seen.contains(n.condition.field.toLower())) return false;
        seen.insert(n.condition.field.toLower());
    }
    return true;
}

// An empty list can mean an empty filter or one that is no list of equalities; isEqualities tells
// them apart.
QList<QPair<QString, QVariant>> TDataSetFilter::equalities() const {
    QList<QPair<QString, QVariant>> list;
    if (!isEqualities() || isEmpty()) return list;
    if (m_root.kind == Node::Condition) return {{m_root.condition.field, m_root.condition.value}};
    for (const Node& n : m_root.children)
        list.append({n.condition.field, n.condition.value});
    return list;
}

QString TDataSetFilter::text() const {
    const std::function<QString(const Node&, bool)> write = [&](const Node& n, bool nested) {
        if (n.kind == Node::None) return QString();
        if (n.kind == Node::Condition)
            return QLatin1Char('[') + n.condition.field + QStringLiteral("] ") +
                   QLatin1String(operatorText(n.condition.op)) + QLatin1Char(' ') +
                   valueText(n.condition.value);
        QStringList parts;
        for (const Node& c : n.children)
            parts << write(c, n.kind == Node::And && c.kind == Node::Or);
        const QString joined =
            parts.join(n.kind == Node::And ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
        return nested ? QLatin1Char('(') + joined + QLatin1Char(')') : joined;
    };
    return write(m_root, false);
}

// ---- Using ------------------------------------------------------------------------------------

std::function<bool(const TDataSet&)> TDataSetFilter::predicate(const TTable& table) const {
    // A copy of the tree with its conditions made ready, so that testing a record repeats no table
    // lookup or value conversion for them.
    struct TCompiled {
        Node::Kind kind;
        TReady condition;
        std::vector<TCompiled> children;

        bool matches(const TDataSet& d, bool cs) const {
            switch (kind) {
            case Node::None:
                return true;
            case Node::Condition:
                // The column is looked up by name for each record, so it follows the layout of the
                // data set being filtered. A name missing there gives index -1, which reads as
                // NULL.
                return test(condition, d.value(d.fieldIndex(condition.field)), cs);
            case Node::And:
                return std::all_of(children.begin(), children.end(),
                                   [&](const TCompiled& c) { return c.matches(d, cs); });
            case Node::Or:
                return std::any_of(children.begin(), children.end(),
                                   [&](const TCompiled& c) { return c.matches(d, cs); });
            }
            return false;
        }
    };
    const std::function<TCompiled(const Node&)> compile = [&](const Node& n) {
        TCompiled c{n.kind, {}, {}};
        if (n.kind == Node::Condition) c.condition = ready(table, n.condition, partialCompare);
        for (const Node& child : n.children)
            c.children.push_back(compile(child));
        return c;
    };
    // Compiling here raises errors for fields and values before filtering begins. Copies of the
    // returned function share this one tree, and since cs is copied as well, later changes to the
    // filter don't reach a predicate already handed out. test doesn't use dataField, so the table
    // isn't read again either.
    auto root = std::make_shared<TCompiled>(compile(m_root));
    const bool cs = caseSensitive;
    return [root, cs](const TDataSet& d) { return root->matches(d, cs); };
}

// Appends its values to params and gives back the matching SQL, or an empty text for an empty
// filter. column, when given, turns a field's name into the SQL to compare, for instance with a
// table alias. A group at the root comes without parentheses, so an Or must be wrapped before it
// is joined to other conditions with AND.
QString TDataSetFilter::sqlCondition(const TTable& table, QVariantList& params,
                                     const std::function<QString(const QString&)>& column) const {
    const std::function<QString(const Node&, bool)> write = [&](const Node& n, bool nested) {
        if (n.kind == Node::None) return QString();
        if (n.kind == Node::Condition) {
            const TReady r = ready(table, n.condition, partialCompare);
            QString target = column ? column(r.dataField->fieldName()) : r.dataField->fieldName();
            // In SQL a comparison with NULL by = or <> is never true, so IS NULL is written out
            // and no parameter is bound.
            if (r.value.isNull())
                return QStringLiteral("(%1 IS %2NULL)")
                    .arg(target,
                         r.op == TFilterOperator::NotEqual ? QStringLiteral("NOT ") : QString());
            QVariant value = r.value;
            QString parameter;
            // The number is the list's size after adding, so names follow positions even when
            // params already held values: with two there, the next is :F3.
            const auto bind = [&](const QVariant& v) {
                params << v;
                parameter = QStringLiteral(":F%1").arg(params.size());
            };
            if (r.kind == TKind::Text && r.prefix &&
                (r.op == TFilterOperator::Equal || r.op == TFilterOperator::NotEqual)) {
                // With case ignored, Name = 'Mar*' as first parameter gives (UPPER(Name) LIKE
                // UPPER(:F1) ESCAPE '!') and binds Mar%. The ESCAPE character must be the one
                // likePattern uses.
                bind(likePattern(value.toString()));
                if (!caseSensitive) {
                    target = QStringLiteral("UPPER(%1)").arg(target);
                    parameter = QStringLiteral("UPPER(%1)").arg(parameter);
                }
                return QStringLiteral("(%1 %2LIKE %3 ESCAPE '!')")
                    .arg(target,
                         r.op == TFilterOperator::NotEqual ? QStringLiteral("NOT ") : QString(),
                         parameter);
            }
            bind(value);
            // Both sides get UPPER, so the database ignores case as test does; numbers, dates and
            // booleans are compared directly.
            if (r.kind == TKind::Text && !caseSensitive) {
                target = QStringLiteral("UPPER(%1)").arg(target);
                parameter = QStringLiteral("UPPER(%1)").arg(parameter);
            }
            // All three texts go into one arg call, so a "%1" within a column name is not replaced
            // by a later one.
            return QStringLiteral("(%1 %2 %3)")
                .arg(target, QLatin1String(operatorText(r.op)), parameter);
        }
        QStringList parts;
        for (const Node& c : n.children)
            parts << write(c, true);
        const QString joined =
            parts.join(n.kind == Node::And ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
        return nested ? QLatin1Char('(') + joined + QLatin1Char(')') : joined;
    };
    return write(m_root, false);
}
