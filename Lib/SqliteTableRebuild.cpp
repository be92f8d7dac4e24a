/*
 * Rebuilds an SQLite table from its stored CREATE TABLE text, edited token by token, so that what
 * no change touches stays as written. The tokenizer cuts the text, TSqliteTableText splits it into
 * parts, splitColumn divides one column into clauses, and newDefinition applies the queued changes
 * and puts the text together again. The changes are only recorded until run() is called. It then
 * reads what it needs from the schema before dropping anything, because indexes, triggers and
 * numbering disappear with the old table. It needs an SQLite connection with no transaction open,
 * as it opens its own.
 */
#include "Lib/SqliteTableRebuild.h"

#include "Lib/Db/Connection.h"
#include "Lib/Db/SqliteStatement.h"
#include "platform/Errors.h"

#include <QSet>
#include <sqlite3.h>

namespace {

// ---- Tokens of a definition -------------------------------------------------------------

struct Token {
    // begin and end are offsets into the text given to tokenize, end being one past the last
    // character, so a token is of use only together with that same text.
    QString text; // as written (a parenthesised group whole)
    int begin = 0, end = 0;
    bool word = false;
    // Empty for quoted names, groups and punctuation, so a column called "check" in quotes is not
    // taken for the keyword CHECK.
    QString upper() const { return word ? text.toUpper() : QString(); }
};

// Moves past blanks and comments.
int skipBlanks(const QString& s, int i) {
    while (i < s.size()) {
        if (s[i].isSpace()) {
            ++i;
        } else if (s.mid(i, 2) == QLatin1String("--")) {
            // Stops at the line break, which the next turn of the outer loop skips as a blank.
            while (i < s.size() && s[i] != QLatin1Char('\n'))
                ++i;
        } else if (s.mid(i, 2) == QLatin1String("/*")) {
            const int close = s.indexOf(QLatin1String("*/"), i + 2);
            // A block comment that is not closed runs to the end of the text, so the callers'
            // loops still end.
            i = close < 0 ? int(s.size()) : close + 2;
        } else {
            break;
        }
    }
    return i;
}

// The end of a quoted text or name starting at i.
int quotedEnd(const QString& s, int i) {
    // Needs s[i] to be an opening quote. The result is one past the closing one, or the end of the
    // text when there is none.
    const QChar open = s[i];
    const QChar close = open == QLatin1Char('[') ? QLatin1Char(']') : open;
    int j = i + 1;
    while (j < s.size()) {
        if (s[j] == close) {
            // A doubled quote stands for one quote inside the text: 'it''s' is a single token of
            // seven characters. Names in brackets have no such escape and end at the first closing
            // bracket.
            if (close != QLatin1Char(']') && j + 1 < s.size() && s[j + 1] == close) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return int(s.size());
}

bool isQuote(QChar c) {
    return c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') ||
           c == QLatin1Char('[');
}

// The end of the parenthesised group starting at i.
int groupEnd(const QString& s, int i) {
    // The depth counts nested parentheses: in (a (b) c) it goes 1, 2, 1, 0 and the group ends at
    // the last one. Parentheses inside quotes or comments are jumped over and not counted.
    int depth = 0;
    int j = i;
    while (j < s.size()) {
        const QChar c = s[j];
        if (isQuote(c)) {
            j = quotedEnd(s, j);
            continue;
        }
        if (s.mid(j, 2) == QLatin1String("--") || s.mid(j, 2) == QLatin1String("/*")) {
            j = skipBlanks(s, j);
            continue;
        }
        if (c == QLatin1Char('(')) ++depth;
        if (c == QLatin1Char(')') && --depth == 0) return j + 1;
        ++j;
    }
    return int(s.size());
}

bool wordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') ||
           c.unicode() > 127;
}

// A group in parentheses stays one token, so the commas in DECIMAL(10,2) are not seen by a caller
// looking for separators. Comments produce no token. Other characters, such as a comma or a sign,
// become tokens of one character.
std::vector<Token> tokenize(const QString& s) {
    std::vector<Token> tokens;
    int i = skipBlanks(s, 0);
    while (i < s.size()) {
        Token t;
        t.begin = i;
        const QChar c = s[i];
        if (isQuote(c)) {
            i = quotedEnd(s, i);
        } else if (c == QLatin1Char('(')) {
            i = groupEnd(s, i);
        } else if (wordChar(c)) {
            while (i < s.size() && wordChar(s[i]))
                ++i;
            t.word = true;
        } else {
            // Advancing by one here guarantees progress on a character of no other kind.
            ++i;
        }
        t.end = i;
        t.text = s.mid(t.begin, t.end - t.begin);
        tokens.push_back(t);
        i = skipBlanks(s, i);
    }
    return tokens;
}

// Reverses the quoting: "a""b" becomes a"b. A name without quotes comes back unchanged, so parse
// can pass either form.
QString unquote(const QString& name) {
    if (name.size() >= 2 && isQuote(name[0])) {
        QString inner = name.mid(1, name.size() - 2);
        if (name[0] != QLatin1Char('[')) inner.replace(QString(2, name[0]), QString(name[0]));
        return inner;
    }
    return name;
}

// The double quotes let a name hold blanks or be a keyword. Quotes inside it are doubled, or the
// name would end early in the statement.
QString quote(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

// Words that end the type of a column. SQLite lets a type have several words or none, so what
// stands between the name and the first of these is the type.
const QSet<QString>& clauseStarts() {
    static const QSet<QString> words = {
        QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"), QStringLiteral("NOT"),
        QStringLiteral("NULL"),       QStringLiteral("UNIQUE"),  QStringLiteral("CHECK"),
        QStringLiteral("DEFAULT"),    QStringLiteral("COLLATE"), QStringLiteral("REFERENCES"),
        QStringLiteral("GENERATED"),  QStringLiteral("AS")};
    return words;
}

// A clause of a column definition: its kind and its tokens (with a leading CONSTRAINT name).
struct Clause {
    // The first keyword in upper case, after an optional CONSTRAINT name: NOT, PRIMARY, DEFAULT
    // and so on. The edits choose by it which clauses to drop.
    QString kind;
    std::vector<Token> tokens;
};

struct ColumnParts {
    QString source; // the definition the tokens come from
    Token name;
    std::vector<Token> type;
    std::vector<Clause> clauses;
};

// Takes the first token as the name, the tokens up to a clause word as the type, and then one
// clause at a time. Each turn of the clause loop moves forward by at least one token, and a word
// it does not know becomes a clause of its own, so it is carried over instead of lost.
ColumnParts splitColumn(const QString& definition) {
    const std::vector<Token> t = tokenize(definition);
    ColumnParts parts;
    parts.source = definition;
    if (t.empty()) return parts;
    parts.name = t[0];
    size_t i = 1;
    while (i < t.size() && !clauseStarts().contains(t[i].upper()))
        parts.type.push_back(t[i++]);
    const auto is = [&](size_t k, const char* word) {
        return k < t.size() && t[k].upper() == QLatin1String(word);
    };
    // Skips an optional ON CONFLICT with its action, three tokens, so that it stays with the
    // constraint it belongs to and is dropped with it.
    const auto conflict = [&](size_t k) {
        return is(k, "ON") && is(k + 1, "CONFLICT") ? k + 3 : k;
    };
    while (i < t.size()) {
        const size_t start = i;
        // The name goes with its clause: start stays on CONSTRAINT while the kind is read two
        // tokens later.
        if (is(i, "CONSTRAINT")) i += 2;
        if (i >= t.size()) break;
        const QString kind = t[i].upper();
        size_t j = i + 1;
        if (kind == QLatin1String("NOT")) {
            j = conflict(i + 2);
        } else if (kind == QLatin1String("NULL") || kind == QLatin1String("UNIQUE")) {
            j = conflict(i + 1);
        } else if (kind == QLatin1String("PRIMARY")) {
            j = i + 2;
            if (is(j, "ASC") || is(j, "DESC")) ++j;
            j = conflict(j);
            // AUTOINCREMENT belongs to this clause, so removing the primary key removes it too.
            if (is(j, "AUTOINCREMENT")) ++j;
        } else if (kind == QLatin1String("CHECK") || kind == QLatin1String("COLLATE")) {
            j = i + 2;
        } else if (kind == QLatin1String("DEFAULT")) {
            // A sign is a token of its own: DEFAULT -1 takes three tokens, DEFAULT 5 takes two.
            j = (i + 1 < t.size() &&
                 (t[i + 1].text == QLatin1String("-") || t[i + 1].text == QLatin1String("+")))
                    ? i + 3
                    : i + 2;
        } else if (kind == QLatin1String("REFERENCES")) {
            static const QSet<QString> words = {
                QStringLiteral("ON"),        QStringLiteral("DELETE"),
                QStringLiteral("UPDATE"),    QStringLiteral("SET"),
                QStringLiteral("CASCADE"),   QStringLiteral("RESTRICT"),
                QStringLiteral("NO"),        QStringLiteral("ACTION"),
                QStringLiteral("MATCH"),     QStringLiteral("DEFERRABLE"),
                QStringLiteral("INITIALLY"), QStringLiteral("DEFERRED"),
                QStringLiteral("IMMEDIATE")};
            j = i + 2;
            if (j < t.size() && t[j].text.startsWith(QLatin1Char('('))) ++j;
            while (j < t.size()) {
                const QString w = t[j].upper();
                // NULL and DEFAULT continue the reference only after SET, and NOT only before
                // DEFERRABLE. In REFERENCES t(id) ON DELETE SET NULL NOT NULL the clause ends
                // after the first NULL, and NOT NULL becomes a separate clause that can be edited.
                const bool afterSet = is(j - 1, "SET");
                if (words.contains(w) ||
                    ((w == QLatin1String("NULL") || w == QLatin1String("DEFAULT")) && afterSet) ||
                    (w == QLatin1String("NOT") && is(j + 1, "DEFERRABLE")) || is(j - 1, "MATCH"))
                    ++j;
                else
                    break;
            }
        } else if (kind == QLatin1String("GENERATED") || kind == QLatin1String("AS")) {
            // Passes over ALWAYS and AS to the expression in parentheses, then takes the storage
            // word if there is one.
            while (j < t.size() && !t[j].text.startsWith(QLatin1Char('(')))
                ++j;
            ++j;
            if (is(j, "STORED") || is(j, "VIRTUAL")) ++j;
        }
        // The fixed steps above can point past the end of a definition that is cut short.
        j = std::min(j, t.size());
        Clause clause;
        clause.kind = kind;
        clause.tokens.assign(t.begin() + qsizetype(start), t.begin() + qsizetype(j));
        parts.clauses.push_back(std::move(clause));
        i = j;
    }
    return parts;
}

// The text the tokens span, as written.
QString spanned(const QString& source, const std::vector<Token>& tokens) {
    // Cuts from the source instead of joining tokens, so spacing and comments between them
    // survive. The tokens must come from that source and be in order.
    if (tokens.empty()) return QString();
    return source.mid(tokens.front().begin, tokens.back().end - tokens.front().begin);
}

// Writes name, type, the new clauses and then the kept ones, with one blank between. Comments
// lying between two clauses are not carried over, since each piece starts and ends at a token.
QString assemble(const ColumnParts& parts, const QString& type, const QStringList& first) {
    QStringList pieces{parts.name.text};
    if (!type.isEmpty()) pieces << type;
    pieces << first;
    for (const Clause& c : parts.clauses)
        pieces << spanned(parts.source, c.tokens);
    // A column without a type, or a clause without text, would otherwise leave a double blank.
    pieces.removeAll(QString());
    return pieces.join(QLatin1Char(' '));
}

bool isPrimaryKeyConstraint(const QString& part) {
    const std::vector<Token> t = tokenize(part);
    size_t i = 0;
    // Steps over CONSTRAINT and its name, so named and unnamed keys are both found.
    if (!t.empty() && t[0].upper() == QLatin1String("CONSTRAINT")) i = 2;
    return i < t.size() && t[i].upper() == QLatin1String("PRIMARY");
}

// ---- Engine helpers ---------------------------------------------------------------------

QStringList firstColumn(sqlite3* h, const QString& sql, const QString& bound = QString()) {
    // The statement is finalized before returning, so no read is left open on the table when run()
    // drops it. A failure to prepare or to step raises the engine's message.
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        throw EDatabaseError(SqliteErrorText(h));
    const QByteArray value = bound.toUtf8();
    // A null string means the query has no parameter; an empty string that is not null is still
    // bound.
    if (!bound.isNull()) sqlite3_bind_text(st, 1, value.constData(), -1, SQLITE_TRANSIENT);
    QStringList values;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) throw EDatabaseError(SqliteErrorText(h));
    return values;
}

// Whether a column of the table is its row id (a single INTEGER primary key).
bool hasRowIdColumn(sqlite3* h, const QString& table) {
    // A key of two columns, or no key at all, fails the count. The type must be exactly INTEGER in
    // any letter case, since SQLite gives a column declared INT its own storage apart from the row
    // id.
    return firstColumn(h,
                       QStringLiteral("SELECT COUNT(*) = 1 AND MAX(upper(type)) = 'INTEGER' "
                                      "FROM pragma_table_info(?) WHERE pk > 0"),
                       table)
               .value(0) == QLatin1String("1");
}

} // namespace

// ---- TSqliteTableText -----------------------------------------------------------------------

bool TSqliteTableText::parse(const QString& createTable) {
    parts.clear();
    tail.clear();
    const std::vector<Token> t = tokenize(createTable);
    size_t group = 0;
    while (group < t.size() && !t[group].text.startsWith(QLatin1Char('(')))
        ++group;
    // CREATE, TABLE and the name come before the column list, so a group any earlier cannot be
    // that list.
    if (group >= t.size() || group < 3) return false;
    tail = createTable.mid(t[group].end).trimmed();
    const QString inner = t[group].text.mid(1, t[group].text.size() - 2);
    int start = 0;
    for (const Token& token : tokenize(inner)) {
        // Only the commas between parts are tokens here. For (a DECIMAL(10,2), b TEXT) the cut
        // falls once, after the type's group, and gives two parts.
        if (token.text != QLatin1String(",")) continue;
        parts.push_back({inner.mid(start, token.begin - start).trimmed(), QString()});
        start = token.end;
    }
    parts.push_back({inner.mid(start).trimmed(), QString()});
    static const QSet<QString> constraints = {QStringLiteral("CONSTRAINT"),
                                              QStringLiteral("PRIMARY"), QStringLiteral("UNIQUE"),
                                              QStringLiteral("CHECK"), QStringLiteral("FOREIGN")};
    for (Part& p : parts) {
        const std::vector<Token> first = tokenize(p.text);
        // A part with nothing but blanks or comments makes the whole parse fail; the parts read so
        // far stay in the object.
        if (first.empty()) return false;
        // A part that starts with none of the constraint words is a column. A quoted name does not
        // match them, whatever it spells.
        if (!constraints.contains(first[0].upper())) p.column = unquote(first[0].text);
    }
    return true;
}

int TSqliteTableText::columnIndex(const QString& name) const {
    // Constraints are passed over through their empty column, so the index is one into parts and
    // not the column's position in the table.
    for (int i = 0; i < int(parts.size()); ++i)
        if (!parts[size_t(i)].column.isEmpty() &&
            parts[size_t(i)].column.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Writes the head anew from the given name, which lets run() create the same definition under a
// temporary one.
QString TSqliteTableText::text(const QString& tableName) const {
    QStringList items;
    for (const Part& p : parts)
        items << p.text;
    QString s = QStringLiteral("CREATE TABLE ") + quote(tableName) + QStringLiteral(" (\n  ") +
                items.join(QStringLiteral(",\n  ")) + QStringLiteral("\n)");
    if (!tail.isEmpty()) s += QLatin1Char(' ') + tail;
    return s;
}

// With no type, notNull true and no default, Nome TEXT COLLATE NOCASE DEFAULT 'x' becomes Nome
// TEXT NOT NULL COLLATE NOCASE DEFAULT 'x'. The type and the default are SQL text and go in as
// given, so a text default must bring its own quotes.
QString EditColumnDefinition(const QString& definition, const QString& type, bool notNull,
                             const QString& defaultValue) {
    ColumnParts parts = splitColumn(definition);
    std::vector<Clause> kept;
    for (Clause& c : parts.clauses) {
        // The old nullability always goes, with its constraint name and conflict action, because
        // notNull states the new one in full.
        if (c.kind == QLatin1String("NOT") || c.kind == QLatin1String("NULL")) continue;
        if (c.kind == QLatin1String("DEFAULT") && !defaultValue.isEmpty()) continue;
        kept.push_back(std::move(c));
    }
    parts.clauses = std::move(kept);
    QStringList first;
    if (notNull) first << QStringLiteral("NOT NULL");
    if (!defaultValue.isEmpty()) first << QStringLiteral("DEFAULT ") + defaultValue;
    return assemble(parts, type.isEmpty() ? spanned(parts.source, parts.type) : type, first);
}

// ID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL becomes ID INTEGER NOT NULL.
QString WithoutPrimaryKey(const QString& definition) {
    ColumnParts parts = splitColumn(definition);
    std::vector<Clause> kept;
    for (Clause& c : parts.clauses)
        if (c.kind != QLatin1String("PRIMARY")) kept.push_back(std::move(c));
    parts.clauses = std::move(kept);
    return assemble(parts, spanned(parts.source, parts.type), {});
}

// ---- TSqliteTableRebuild ----------------------------------------------------------------------

TSqliteTableRebuild::TSqliteTableRebuild(TConnection& connection, QString table)
    : m_connection(connection), m_table(std::move(table)) {}

void TSqliteTableRebuild::changeColumn(const QString& column, const QString& type, bool notNull,
                                       const QString& fill, const QString& defaultValue) {
    m_changes.push_back({column, type, fill, defaultValue, notNull});
}

void TSqliteTableRebuild::addColumn(const QString& column, const QString& definition,
                                    const QString& fill) {
    m_added.push_back({column, definition, fill});
}

void TSqliteTableRebuild::setPrimaryKey(const QStringList& columns, const QString& constraintName,
                                        bool autoIncrement) {
    m_primaryKey = columns;
    m_primaryKeyName = constraintName;
    // SQLite accepts AUTOINCREMENT on a key of one column only, so the request is ignored for a
    // composite key.
    m_autoIncrement = autoIncrement && columns.size() == 1;
}

void TSqliteTableRebuild::addConstraint(const QString& constraint) {
    m_constraints << constraint;
}

// A primary key without columns counts as no change, and newDefinition then leaves the present key
// alone.
bool TSqliteTableRebuild::empty() const {
    return m_changes.empty() && m_added.empty() && m_primaryKey.isEmpty() &&
           m_constraints.isEmpty();
}

QString TSqliteTableRebuild::currentDefinition() {
    sqlite3* h = m_connection.sqliteHandle();
    if (!h) RaiseAssertion(QStringLiteral("conexão SQLite requerida."));
    // The name is matched in any letter case, as SQLite itself does.
    const QStringList sql = firstColumn(
        h,
        QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? "
                       "COLLATE NOCASE"),
        m_table);
    if (sql.isEmpty())
        RaiseSorry(QStringLiteral("a tabela ") + m_table + QStringLiteral(" não existe."));
    return sql.first();
}

QString TSqliteTableRebuild::newDefinition() {
    TSqliteTableText t;
    if (!t.parse(currentDefinition()))
        RaiseSorry(QStringLiteral("a definição da tabela ") + m_table +
                   QStringLiteral(" não pôde ser lida."));
    for (const Change& c : m_changes) {
        const int i = t.columnIndex(c.column);
        // A change to a column the table does not have is passed over without an error.
        if (i < 0) continue;
        t.parts[size_t(i)].text =
            EditColumnDefinition(t.parts[size_t(i)].text, c.type, c.notNull, c.defaultValue);
    }
    // New columns go after the last column, before the table's constraints.
    auto firstConstraint =
        std::find_if(t.parts.begin(), t.parts.end(),
                     [](const TSqliteTableText::Part& p) { return p.column.isEmpty(); });
    for (const Added& a : m_added)
        firstConstraint = std::next(t.parts.insert(firstConstraint, {a.definition, a.column}));
    if (!m_primaryKey.isEmpty()) {
        std::vector<TSqliteTableText::Part> kept;
        for (TSqliteTableText::Part& p : t.parts) {
            // The old key may be a table constraint or a clause of a column, and a table can have
            // just one key, so both forms are removed. Added columns are in the list by now and
            // lose theirs too.
            if (p.column.isEmpty() && isPrimaryKeyConstraint(p.text)) continue;
            if (!p.column.isEmpty()) p.text = WithoutPrimaryKey(p.text);
            kept.push_back(p);
        }
        t.parts = std::move(kept);
        // AUTOINCREMENT can be written only in the column itself, so that key goes into its
        // definition. When the column is not found, or no numbering is asked for, the key becomes
        // a table constraint.
        const int key = m_autoIncrement ? t.columnIndex(m_primaryKey.first()) : -1;
        if (key >= 0) {
            t.parts[size_t(key)].text += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
        } else {
            QStringList quoted;
            for (const QString& c : m_primaryKey)
                quoted << quote(c);
            t.parts.push_back({QStringLiteral("CONSTRAINT ") + quote(m_primaryKeyName) +
                                   QStringLiteral(" PRIMARY KEY (") +
                                   quoted.join(QStringLiteral(", ")) + QLatin1Char(')'),
                               QString()});
        }
    }
    for (const QString& c : m_constraints)
        t.parts.push_back({c, QString()});
    return t.text(m_table);
}

void TSqliteTableRebuild::exec(const QString& statement) {
    // Recorded before it runs, so after a failure the last entry is the statement that failed.
    m_statements << statement;
    sqlite3* h = m_connection.sqliteHandle();
    char* error = nullptr;
    if (sqlite3_exec(h, statement.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is copied before sqlite3_free releases the engine's buffer.
        const QString text = QString::fromUtf8(error ? error : "erro");
        sqlite3_free(error);
        throw EDatabaseError(text);
    }
}

void TSqliteTableRebuild::run() {
    if (empty()) return;
    sqlite3* h = m_connection.sqliteHandle();
    if (!h) RaiseAssertion(QStringLiteral("conexão SQLite requerida."));
    if (m_connection.inTransaction())
        RaiseAssertion(QStringLiteral("já existe uma transação ativa."));
    m_statements.clear();

    // Takes the name in its stored letter case, because the later lookup in sqlite_sequence
    // compares it exactly.
    const QString table = firstColumn(h,
                                      QStringLiteral("SELECT name FROM sqlite_master WHERE type = "
                                                     "'table' AND name = ? COLLATE NOCASE"),
                                      m_table)
                              .value(0, m_table);
    // For Vendas the working name is sinc_Vendas, then sinc_Vendas_ if that is taken, and so on.
    // Any kind of object counts, since tables, views and indexes share their names.
    QString building = QStringLiteral("sinc_") + table;
    while (!firstColumn(
                h, QStringLiteral("SELECT name FROM sqlite_master WHERE name = ? COLLATE NOCASE"),
                building)
                .isEmpty())
        building += QLatin1Char('_');
    TSqliteTableText definition;
    // newDefinition writes the final name. Parsing its text again allows the working name to be
    // used and gives the tail tested before the copy.
    definition.parse(newDefinition());
    const QString create = definition.text(building);
    // What goes with the table: its indexes and triggers, made again after.
    const QStringList dependants = firstColumn(
        h,
        QStringLiteral("SELECT sql FROM sqlite_master WHERE type IN ('index', 'trigger') AND "
                       "tbl_name = ? COLLATE NOCASE AND sql IS NOT NULL ORDER BY rowid"),
        table);
    // Generated columns have a nonzero hidden value and are left out: SQLite refuses to insert
    // into them and computes them in the new table.
    QStringList copied = firstColumn(
        h, QStringLiteral("SELECT name FROM pragma_table_xinfo(?) WHERE hidden = 0 ORDER BY cid"),
        table);
    QStringList into, values;
    for (const QString& c : copied) {
        into << quote(c);
        // NULLs of a column that becomes NOT NULL are filled in the copy: no trigger of the
        // table sees it.
        QString value = quote(c);
        // With a fill of 0 for Qtd the value becomes COALESCE("Qtd", 0); rows that hold a value
        // keep it.
        for (const Change& change : m_changes)
            if (change.notNull && !change.fill.isEmpty() &&
                change.column.compare(c, Qt::CaseInsensitive) == 0)
                value = QStringLiteral("COALESCE(") + value + QStringLiteral(", ") + change.fill +
                        QLatin1Char(')');
        values << value;
    }
    for (const Added& a : m_added) {
        // Without a fill the column is not named in the INSERT, so the rows get its default, or
        // NULL.
        if (a.fill.isEmpty()) continue;
        into << quote(a.column);
        values << a.fill;
    }
    // SQLite creates sqlite_sequence with the first AUTOINCREMENT table; before that, a query on
    // it would fail.
    const bool numbered =
        !firstColumn(
             h, QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'sqlite_sequence'"))
             .isEmpty();
    const QString sequence =
        numbered ? firstColumn(h, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"),
                               table)
                       .value(0)
                 : QString();
    const bool foreignKeys =
        firstColumn(h, QStringLiteral("PRAGMA foreign_keys")).value(0) == QLatin1String("1");

    // Must come before the transaction. With enforcement on, dropping the old table would delete
    // its rows first and could trigger the actions of tables that refer to it, or fail.
    if (foreignKeys) exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // The old table goes before the new one takes its name: the objects that name the table
    // must not follow the new one's former name.
    exec(QStringLiteral("PRAGMA legacy_alter_table = ON"));
    // Called after the commit or rollback, when foreign_keys can change again. It goes around
    // exec() so that it neither raises over an error on its way out nor adds to the recorded
    // statements.
    const auto restore = [&] {
        sqlite3_exec(h, "PRAGMA legacy_alter_table = OFF", nullptr, nullptr, nullptr);
        if (foreignKeys) sqlite3_exec(h, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    };
    try {
        m_connection.beginTrans();
        exec(create);
        // A table without a column of its own for the row id keeps its row ids too.
        if (!definition.tail.contains(QLatin1String("WITHOUT ROWID"), Qt::CaseInsensitive) &&
            !hasRowIdColumn(h, table) && !hasRowIdColumn(h, building)) {
            // Where either table has an INTEGER key, that column already is the row id. The new
            // table is inspected as well, so this must follow its creation.
            into.prepend(QStringLiteral("rowid"));
            values.prepend(QStringLiteral("rowid"));
        }
        // A typical result is INSERT INTO "sinc_T" (rowid, "Nome") SELECT rowid, COALESCE("Nome",
        // '') FROM "T". The two lists must stay in step. A row that breaks a new constraint raises
        // here, while the old table still exists.
        exec(QStringLiteral("INSERT INTO ") + quote(building) + QStringLiteral(" (") +
             into.join(QStringLiteral(", ")) + QStringLiteral(") SELECT ") +
             values.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + quote(table));
        exec(QStringLiteral("DROP TABLE ") + quote(table));
        exec(QStringLiteral("ALTER TABLE ") + quote(building) + QStringLiteral(" RENAME TO ") +
             quote(table));
        // Comes after the drop, which frees the names of the indexes and triggers, and after the
        // rename, since their SQL names the table by its final name.
        for (const QString& sql : dependants)
            exec(sql);
        if (!sequence.isEmpty()) {
            // The copy numbered the table up to its highest row; the rows deleted before
            // had taken higher numbers, which stay used.
            const QString name = QLatin1Char('\'') +
                                 QString(table).replace(QLatin1Char('\''), QLatin1String("''")) +
                                 QLatin1Char('\'');
            // If the highest row copied is 7 and the old counter stood at 12, MAX(7, 12) keeps 12
            // and the next row gets 13.
            exec(QStringLiteral("UPDATE sqlite_sequence SET seq = MAX(seq, ") + sequence +
                 QStringLiteral(") WHERE name = ") + name);
            // Adds the counter when the UPDATE found no entry to raise.
            exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT ") + name +
                 QStringLiteral(", ") + sequence +
                 QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = ") +
                 name + QStringLiteral(")"));
        }
        m_connection.commitTrans();
    } catch (...) {
        // An error of the rollback itself is swallowed, so the caller receives the one that
        // stopped the rebuild.
        try {
            if (m_connection.inTransaction()) m_connection.rollbackTrans();
        } catch (const EError&) {
        }
        restore();
        throw;
    }
    restore();
}
