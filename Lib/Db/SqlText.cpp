/*
 * Works on SQL text without running it: translates SQL Server statements for SQLite, turns named
 * parameters into "?", splits batches and classifies statements by their first words. All of it
 * goes through one Lexer, so a keyword, colon or semicolon inside quotes or a comment is not taken
 * for code. The Rewriter lexes the whole statement, walks the tokens once noting edits and dropped
 * tokens, then copies the text out with those applied. Tokens hold only offsets, so each helper
 * needs the same string the tokens were cut from.
 */
#include "Lib/Db/SqlText.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

namespace SqlText {
namespace {

enum class Kind {
    Blank,    // white space
    Comment,  // -- to the end of the line, or /* ... */
    Text,     // '...' with '' inside
    Name,     // "..." or [...]
    Number,   // 12, 1.5, .5, 1e3, 0x1F
    Word,     // identifiers and keywords
    Variable, // @name, @@name
    Param,    // :name
    Symbol    // any other character ("::" is one symbol)
};

// The half-open range [begin, end) in the lexed text. Each token begins where the one before it
// ended, so together they cover the text without gaps and two tokens with nothing between them can
// be told by comparing offsets.
struct Token {
    Kind kind;
    qsizetype begin;
    qsizetype end;
    qsizetype size() const { return end - begin; }
};

bool isSignificant(const Token& t) {
    return t.kind != Kind::Blank && t.kind != Kind::Comment;
}

bool isAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// ASCII is decided by ranges and the rest by Qt's character tables, so an accented name such as
// "Ação" stays one word.
bool isLetter(QChar c) {
    const char16_t u = c.unicode();
    return u < 128 ? isAsciiLetter(u) : c.isLetter();
}

// Marks count so that a letter followed by a separate combining accent does not break the word in
// two.
bool isLetterOrDigit(QChar c) {
    const char16_t u = c.unicode();
    return u < 128 ? isAsciiLetter(u) || isDigit(u) : c.isLetterOrNumber() || c.isMark();
}

// The range from tab to carriage return also takes in line feed, vertical tab and form feed.
bool isBlankChar(QChar c) {
    const char16_t u = c.unicode();
    return u < 128 ? u == u' ' || (u >= u'\t' && u <= u'\r') : c.isSpace();
}

// "#" may begin a word, which keeps the name of a temporary table such as #Items in one token.
bool isWordStart(QChar c) {
    return isLetter(c) || c == u'_' || c == u'#';
}
bool isWordPart(QChar c) {
    return isLetterOrDigit(c) || c == u'_' || c == u'$' || c == u'#' || c == u'@';
}
// Narrower than isWordPart: a parameter name ends before "$", "#" or "@".
bool isNamePart(QChar c) {
    return isLetterOrDigit(c) || c == u'_';
}

// Cuts a statement text into tokens, one at a time. Unterminated quotes and comments run
// to the end of the text.
class Lexer {
public:
    // Keeps a pointer into text and not a copy, so the string has to outlive the lexer and stay
    // unchanged while it runs.
    explicit Lexer(const QString& text) : m_s(text.constData()), m_n(text.size()) {}

    // Every path through scan() moves m_i forward by at least one character, which is what makes
    // the loops over next() end.
    bool next(Token& t) {
        if (m_i >= m_n) return false;
        const qsizetype begin = m_i;
        t.kind = scan();
        t.begin = begin;
        t.end = m_i;
        return true;
    }

    // The next token that is neither blank nor comment.
    bool nextSignificant(Token& t) {
        while (next(t))
            if (isSignificant(t)) return true;
        return false;
    }

    std::vector<Token> all() {
        std::vector<Token> tokens;
        tokens.reserve(std::size_t(m_n / 4 + 4));
        Token t{};
        while (next(t))
            tokens.push_back(t);
        return tokens;
    }

private:
    // Past the end this gives the null character, which matches none of the characters tested for,
    // so scan() can look ahead without checking bounds.
    QChar at(qsizetype i) const { return i < m_n ? m_s[i] : QChar(); }

    template <typename Part> void skipWhile(Part part) {
        while (m_i < m_n && part(m_s[m_i]))
            ++m_i;
    }

    // Up to and including the closing character; a doubled closing character is part of
    // the quoted text.
    void skipQuoted(QChar close) {
        ++m_i;
        while (m_i < m_n) {
            if (m_s[m_i++] == close) {
                // In 'it''s' the quote after "it" is followed by another, so both are passed and
                // the scan goes on to the last one. The same holds for "]]" inside brackets.
                if (at(m_i) != close) return;
                ++m_i;
            }
        }
    }

    void skipDigits() {
        while (m_i < m_n && isDigit(m_s[m_i].unicode()))
            ++m_i;
    }

    Kind scan() {
        const QChar c = m_s[m_i];
        const QChar d = at(m_i + 1);
        if (isBlankChar(c)) {
            skipWhile(isBlankChar);
            return Kind::Blank;
        }
        if (c == u'-' && d == u'-') {
            // The line feed is left out of the comment and becomes part of the blank that follows.
            while (m_i < m_n && m_s[m_i] != u'\n')
                ++m_i;
            return Kind::Comment;
        }
        if (c == u'/' && d == u'*') {
            m_i += 2;
            while (m_i < m_n && !(m_s[m_i] == u'*' && at(m_i + 1) == u'/'))
                ++m_i;
            m_i = std::min(m_i + 2, m_n);
            return Kind::Comment;
        }
        if (c == u'\'') {
            skipQuoted(QChar(u'\''));
            return Kind::Text;
        }
        if (c == u'"') {
            skipQuoted(QChar(u'"'));
            return Kind::Name;
        }
        if (c == u'[') {
            skipQuoted(QChar(u']'));
            return Kind::Name;
        }
        if (isDigit(c.unicode()) || (c == u'.' && isDigit(d.unicode()))) {
            scanNumber();
            return Kind::Number;
        }
        if (isWordStart(c)) {
            skipWhile(isWordPart);
            return Kind::Word;
        }
        if (c == u'@') {
            const qsizetype start = m_i;
            m_i += d == u'@' ? 2 : 1;
            skipWhile(isWordPart);
            // At least one name character has to follow. Otherwise only the first "@" is taken, as
            // a symbol, so a bare "@@" yields two symbols.
            if (m_i > start + (d == u'@' ? 2 : 1)) return Kind::Variable;
            m_i = start + 1;
            return Kind::Symbol;
        }
        if (c == u':') {
            if (d == u':') {
                m_i += 2;
                return Kind::Symbol;
            }
            // A colon straight after a letter, a digit, "]" or ")" belongs to what precedes it. In
            // "a:b" it is a symbol, while in "id = :b" or "(:b" it starts a parameter.
            const QChar before = m_i > 0 ? m_s[m_i - 1] : QChar();
            const bool glued = isLetterOrDigit(before) || before == u']' || before == u')';
            ++m_i;
            if (!glued && (isLetter(d) || d == u'_')) {
                skipWhile(isNamePart);
                return Kind::Param;
            }
            return Kind::Symbol;
        }
        ++m_i;
        return Kind::Symbol;
    }

    void scanNumber() {
        if (m_s[m_i] == u'0' && (at(m_i + 1) == u'x' || at(m_i + 1) == u'X')) {
            m_i += 2;
            while (m_i < m_n && isxdigit(m_s[m_i].toLatin1()))
                ++m_i;
            return;
        }
        skipDigits();
        if (at(m_i) == u'.') {
            ++m_i;
            skipDigits();
        }
        const QChar e = at(m_i);
        if (e == u'e' || e == u'E') {
            // The exponent is tried on a separate index, and m_i moves only if a digit follows. So
            // "1e3" is one number, while "12else" gives the number 12 and the word "else".
            qsizetype j = m_i + 1;
            if (at(j) == u'+' || at(j) == u'-') ++j;
            if (isDigit(at(j).unicode())) {
                m_i = j;
                skipDigits();
            }
        }
    }

    const QChar* m_s;
    qsizetype m_n;
    qsizetype m_i = 0;
};

QStringView textOf(const QString& s, const Token& t) {
    return QStringView(s).mid(t.begin, t.size());
}

// Requires Kind::Word, so a quoted name like [select] does not pass for the keyword.
bool isWord(const QString& s, const Token& t, QLatin1StringView word) {
    return t.kind == Kind::Word && t.size() == word.size() &&
           textOf(s, t).compare(word, Qt::CaseInsensitive) == 0;
}

// The size test keeps "::" from matching a single colon.
bool isSymbol(const QString& s, const Token& t, char16_t c) {
    return t.kind == Kind::Symbol && t.size() == 1 && s[t.begin] == c;
}

template <std::size_t N>
bool isOneOf(const QString& s, const Token& t, const QLatin1StringView (&words)[N]) {
    return std::any_of(std::begin(words), std::end(words),
                       [&](QLatin1StringView w) { return isWord(s, t, w); });
}

// BEGIN followed by one of these (or by nothing) starts a transaction, not a block.
const QLatin1StringView kTransactionWords[] = {
    QLatin1StringView("TRAN"),      QLatin1StringView("TRANSACTION"),
    QLatin1StringView("IMMEDIATE"), QLatin1StringView("DEFERRED"),
    QLatin1StringView("EXCLUSIVE"), QLatin1StringView("DISTRIBUTED")};

// "BEGIN TRAN", "BEGIN;" and a BEGIN at the end of the text give false; "BEGIN SELECT" gives true.
bool beginsBlock(const QString& s, const std::optional<Token>& after) {
    return after && !isSymbol(s, *after, u';') && !isOneOf(s, *after, kTransactionWords);
}

// Rewrites one statement: walks its tokens noting edits (text before, instead of or after a
// token; tokens dropped), then writes the text once.
class Rewriter {
public:
    explicit Rewriter(const QString& text) : m_s(text), m_tokens(Lexer(text).all()) {
        m_dropped.assign(m_tokens.size(), false);
        m_skipped.assign(m_tokens.size(), false);
    }

    QString run();

private:
    // The order of the values is used: run() sorts the edits of one token by it, so they come out
    // in this order.
    enum class Where { Before, Instead, After };
    struct Edit {
        std::size_t token;
        Where where;
        QString text;
    };

    // The select of a "SELECT TOP n" waiting for the end of its scope.
    struct PendingTop {
        std::size_t select;
        QString count;
        bool afterCompound; // a UNION/EXCEPT/INTERSECT came before it in its scope
        // The last token ahead of the ORDER BY. After a compound the ORDER BY sorts the whole
        // result, so the wrapped select has to be closed here and not at the end of the scope.
        std::optional<std::size_t> beforeOrderBy;
    };
    // One for the statement and one more for each open parenthesis, so a TOP in a subquery gets
    // its LIMIT ahead of its own ")".
    struct Scope {
        std::optional<PendingTop> top;
        bool compound = false;
    };

    std::optional<std::size_t> nextSignificant(std::size_t i) const {
        for (std::size_t j = i + 1; j < m_tokens.size(); ++j)
            if (isSignificant(m_tokens[j])) return j;
        return std::nullopt;
    }
    // The index of the ")" that closes the "(" at open, if any.
    std::optional<std::size_t> closing(std::size_t open) const {
        // Depth becomes 1 at open itself and returns to 0 at the match; pairs nested inside cancel
        // out.
        int depth = 0;
        for (std::size_t j = open; j < m_tokens.size(); ++j) {
            if (isSymbol(m_s, m_tokens[j], u'('))
                ++depth;
            else if (isSymbol(m_s, m_tokens[j], u')') && --depth == 0)
                return j;
        }
        return std::nullopt;
    }
    const Token& tok(std::size_t i) const { return m_tokens[i]; }
    bool is(std::size_t i, QLatin1StringView word) const { return isWord(m_s, tok(i), word); }
    bool isSym(std::size_t i, char16_t c) const { return isSymbol(m_s, tok(i), c); }
    // True when no blank or comment lies between the two tokens; b may be one past the last token.
    bool glued(std::size_t a, std::size_t b) const {
        return b < m_tokens.size() && tok(a).end == tok(b).begin;
    }

    void add(std::size_t token, Where where, QString text) {
        m_edits.push_back({token, where, std::move(text)});
    }
    void replace(std::size_t token, QString text) { add(token, Where::Instead, std::move(text)); }
    void drop(std::size_t first, std::size_t last) {
        for (std::size_t j = first; j <= last; ++j)
            m_dropped[j] = true;
    }

    void selectTop(std::size_t select);
    void convertType(std::size_t convert);
    void tableHints(std::size_t with);
    void endScope(Scope& scope, std::optional<std::size_t> last);
    void wrap(const PendingTop& top, std::size_t last);

    // A reference, so the statement has to live as long as the Rewriter.
    const QString& m_s;
    std::vector<Token> m_tokens;
    std::vector<bool> m_dropped;
    std::vector<bool> m_skipped; // already handled as part of an earlier token's rewrite
    std::vector<Edit> m_edits;
    std::vector<Scope> m_scopes;
    // A LIMIT is hung on this token and not on the end of the text; otherwise it would land inside
    // a trailing "--" comment or behind the ";".
    std::optional<std::size_t> m_lastSignificant;
};

// SELECT [DISTINCT | ALL] TOP n | TOP (n): drops the TOP clause and waits for the end of
// the select's scope to place "LIMIT n" there. TOP ... PERCENT and WITH TIES stay as they are.
void Rewriter::selectTop(std::size_t select) {
    // "SELECT DISTINCT TOP 10 a FROM t" loses "TOP 10 " here and becomes "SELECT DISTINCT a FROM t
    // LIMIT 10" once its scope ends.
    auto top = nextSignificant(select);
    if (top && (is(*top, QLatin1StringView("DISTINCT")) || is(*top, QLatin1StringView("ALL"))))
        top = nextSignificant(*top);
    if (!top || !is(*top, QLatin1StringView("TOP"))) return;
    const auto count = nextSignificant(*top);
    if (!count) return;
    std::size_t countEnd = *count;
    QString countText;
    if (tok(*count).kind == Kind::Number) {
        countText = textOf(m_s, tok(*count)).toString();
    } else if (isSym(*count, u'(')) {
        const auto close = closing(*count);
        if (!close) return;
        countEnd = *close;
        // The text between the parentheses goes into the LIMIT as written, so "TOP ( 5 )" gives
        // "LIMIT 5".
        countText = QStringView(m_s)
                        .mid(tok(*count).end, tok(*close).begin - tok(*count).end)
                        .trimmed()
                        .toString();
    } else {
        // Neither a number nor "(": in "SELECT Top, x" the word is a column, so nothing is
        // changed.
        return;
    }
    if (const auto after = nextSignificant(countEnd);
        after && (is(*after, QLatin1StringView("PERCENT")) ||
                  (is(*after, QLatin1StringView("WITH")) && nextSignificant(*after) &&
                   is(*nextSignificant(*after), QLatin1StringView("TIES")))))
        return;
    std::size_t last = countEnd;
    // One blank goes with the clause, so that no double space is left behind.
    if (last + 1 < m_tokens.size() && tok(last + 1).kind == Kind::Blank) ++last;
    drop(*top, last);
    for (std::size_t j = *top; j <= last; ++j)
        m_skipped[j] = true;
    Scope& scope = m_scopes.back();
    // A second SELECT TOP in the same scope without a ";" between them ends the first.
    // m_lastSignificant is still the token before this SELECT, so the first LIMIT goes there.
    if (scope.top) endScope(scope, m_lastSignificant);
    scope.top = PendingTop{select, countText, scope.compound, std::nullopt};
}

// CONVERT(TYPE[(n[, m])], ...) -> CONVERT('TYPE[(n[, m])]', ...)
void Rewriter::convertType(std::size_t convert) {
    // "CONVERT(VARCHAR(10), d, 103)" becomes "CONVERT('VARCHAR(10)', d, 103)": the type turns into
    // a plain text argument. A first argument that is not a word followed by a comma leaves the
    // call alone.
    const auto open = nextSignificant(convert);
    if (!open || !isSym(*open, u'(')) return;
    const auto type = nextSignificant(*open);
    if (!type || tok(*type).kind != Kind::Word) return;
    std::size_t typeEnd = *type;
    auto comma = nextSignificant(*type);
    if (comma && isSym(*comma, u'(')) {
        const auto close = closing(*comma);
        if (!close) return;
        typeEnd = *close;
        comma = nextSignificant(typeEnd);
    }
    if (!comma || !isSym(*comma, u',')) return;
    const QStringView typeText =
        QStringView(m_s).mid(tok(*type).begin, tok(typeEnd).end - tok(*type).begin);
    replace(*type, QLatin1Char('\'') + typeText.toString() + QLatin1Char('\''));
    if (typeEnd > *type) drop(*type + 1, typeEnd);
    // Any parentheses of the type are skipped as a pair, while those of the call are not, so run()
    // still opens and closes its scopes evenly.
    for (std::size_t j = *type; j <= typeEnd; ++j)
        m_skipped[j] = true;
}

// A table's locking hints, "WITH (UPDLOCK, HOLDLOCK)", go: SQLite has one writer at a time.
// Only a list that begins with a hint is one (a common table expression names itself first).
void Rewriter::tableHints(std::size_t with) {
    static const QLatin1StringView hints[] = {
        QLatin1StringView("NOLOCK"),         QLatin1StringView("UPDLOCK"),
        QLatin1StringView("HOLDLOCK"),       QLatin1StringView("ROWLOCK"),
        QLatin1StringView("PAGLOCK"),        QLatin1StringView("TABLOCK"),
        QLatin1StringView("TABLOCKX"),       QLatin1StringView("XLOCK"),
        QLatin1StringView("READPAST"),       QLatin1StringView("NOWAIT"),
        QLatin1StringView("SERIALIZABLE"),   QLatin1StringView("READCOMMITTED"),
        QLatin1StringView("REPEATABLEREAD"), QLatin1StringView("READUNCOMMITTED")};
    const auto open = nextSignificant(with);
    const auto first = open ? nextSignificant(*open) : std::nullopt;
    if (!first || !isOneOf(m_s, tok(*first), hints)) return;
    const auto close = closing(*open);
    if (!close) return;
    // The blanks on both sides stay, so the neighbours do not run together: "t WITH (NOLOCK)
    // WHERE" keeps two spaces between "t" and "WHERE".
    drop(with, *close);
    for (std::size_t j = with; j <= *close; ++j)
        m_skipped[j] = true;
}

// "SELECT * FROM (" + the select + " LIMIT n)": a TOP that limits one member of a compound.
void Rewriter::wrap(const PendingTop& top, std::size_t last) {
    // SQLite takes a LIMIT only at the end of a whole compound, so a member with its own limit has
    // to become a subquery.
    add(top.select, Where::Before, QStringLiteral("SELECT * FROM ("));
    add(last, Where::After, QStringLiteral(" LIMIT ") + top.count + QLatin1Char(')'));
}

void Rewriter::endScope(Scope& scope, std::optional<std::size_t> last) {
    if (!scope.top) return;
    // Copied before the reset, which destroys the original. Clearing it makes a second call for
    // the same scope do nothing.
    const PendingTop top = *scope.top;
    scope.top.reset();
    if (!last) return;
    if (top.afterCompound)
        wrap(top, top.beforeOrderBy.value_or(*last));
    else
        add(*last, Where::After, QStringLiteral(" LIMIT ") + top.count);
}

QString Rewriter::run() {
    static const QLatin1StringView compounds[] = {
        QLatin1StringView("UNION"), QLatin1StringView("EXCEPT"), QLatin1StringView("INTERSECT")};
    m_scopes.assign(1, Scope{});
    for (std::size_t i = 0; i < m_tokens.size(); ++i) {
        const Token& t = tok(i);
        if (!isSignificant(t)) continue;
        if (m_skipped[i]) {
            // Dropped tokens are passed over, so in "SELECT TOP 1 * FROM t WITH (NOLOCK)" the
            // LIMIT hangs on "t".
            if (!m_dropped[i]) m_lastSignificant = i;
            continue;
        }
        switch (t.kind) {
        case Kind::Symbol:
            if (isSym(i, u'(')) {
                m_scopes.emplace_back();
            } else if (isSym(i, u')')) {
                // The statement's own scope is never popped, so a stray ")" changes nothing and
                // back() stays valid.
                if (m_scopes.size() > 1) {
                    endScope(m_scopes.back(), m_lastSignificant);
                    m_scopes.pop_back();
                }
            } else if (isSym(i, u';') && m_scopes.size() == 1) {
                endScope(m_scopes.back(), m_lastSignificant);
                // A fresh scope keeps the TOP and compound state of one statement out of the next.
                m_scopes.back() = Scope{};
            } else if (isSym(i, u'$') && glued(i, i + 1) && tok(i + 1).kind == Kind::Number) {
                drop(i, i); // a money literal: SQLite would read "$12" as a parameter
            }
            break;
        case Kind::Variable: {
            // last_insert_rowid() and changes() are SQLite's own. SPID(), VERSION() and
            // TRANCOUNT() are not built in, so the connection has to provide them.
            static const std::pair<QLatin1StringView, QLatin1StringView> globals[] = {
                {QLatin1StringView("@@IDENTITY"), QLatin1StringView("last_insert_rowid()")},
                {QLatin1StringView("@@ROWCOUNT"), QLatin1StringView("changes()")},
                {QLatin1StringView("@@SPID"), QLatin1StringView("SPID()")},
                {QLatin1StringView("@@VERSION"), QLatin1StringView("VERSION()")},
                {QLatin1StringView("@@TRANCOUNT"), QLatin1StringView("TRANCOUNT()")}};
            for (const auto& [from, to] : globals)
                if (textOf(m_s, t).compare(from, Qt::CaseInsensitive) == 0) replace(i, to);
            break;
        }
        case Kind::Word: {
            const auto after = nextSignificant(i);
            const bool call = after && isSym(*after, u'(');
            const bool member = m_lastSignificant && isSym(*m_lastSignificant, u'.');
            if (is(i, QLatin1StringView("SELECT"))) {
                selectTop(i);
            } else if (isOneOf(m_s, t, compounds)) {
                Scope& scope = m_scopes.back();
                // The TOP belongs to the member just ended: "SELECT TOP 1 a FROM t UNION SELECT b
                // FROM u" becomes "SELECT * FROM (SELECT a FROM t LIMIT 1) UNION SELECT b FROM u".
                if (scope.top && m_lastSignificant) {
                    wrap(*scope.top, *m_lastSignificant);
                    scope.top.reset();
                }
                scope.compound = true;
            } else if (is(i, QLatin1StringView("ORDER"))) {
                // "SELECT a FROM t UNION SELECT TOP 2 b FROM u ORDER BY 1" has its wrapped select
                // closed after "u", leaving the ORDER BY outside.
                Scope& scope = m_scopes.back();
                if (scope.top && scope.top->afterCompound)
                    scope.top->beforeOrderBy = m_lastSignificant;
            } else if (is(i, QLatin1StringView("TRAN")) && m_lastSignificant &&
                       (is(*m_lastSignificant, QLatin1StringView("BEGIN")) ||
                        is(*m_lastSignificant, QLatin1StringView("COMMIT")) ||
                        is(*m_lastSignificant, QLatin1StringView("ROLLBACK")))) {
                replace(i, QStringLiteral("TRANSACTION")); // SQLite knows the long word only
            } else if (call && is(i, QLatin1StringView("ISNULL"))) {
                // Needs the "(" because SQLite also has a postfix operator, "x ISNULL", that must
                // stay.
                replace(i, QStringLiteral("IFNULL"));
            } else if (call && is(i, QLatin1StringView("SCOPE_IDENTITY"))) {
                replace(i, QStringLiteral("last_insert_rowid"));
            } else if (call && is(i, QLatin1StringView("WITH"))) {
                tableHints(i);
            } else if (call && is(i, QLatin1StringView("CONVERT"))) {
                convertType(i);
            } else if (!call && !member &&
                       (is(i, QLatin1StringView("SYSTEM_USER")) ||
                        is(i, QLatin1StringView("CURRENT_USER")))) {
                // The parentheses are added because SQLite would read the bare word as a column.
                // The tests above leave an existing call and a column such as t.CURRENT_USER
                // alone.
                replace(i, QStringLiteral("SYSTEM_USER()"));
            } else if (t.size() == 1 && (m_s[t.begin] == u'N' || m_s[t.begin] == u'n') &&
                       glued(i, i + 1) && tok(i + 1).kind == Kind::Text) {
                // N'text' loses its prefix. The two have to touch, since in "N 'x'" the N is a
                // name of its own.
                drop(i, i);
            } else if (is(i, QLatin1StringView("dbo")) && !member && glued(i, i + 1) &&
                       isSym(i + 1, u'.')) {
                // "dbo.Items" becomes "Items". With a database in front, as in "db.dbo.Items", the
                // name is a member and stays whole.
                drop(i, i + 1);
                m_skipped[i + 1] = true;
                continue; // the name that follows is not a member of anything
            }
            break;
        }
        case Kind::Name:
            // The bracketed form of the same prefix arrives as a Name and so does not reach the
            // branch above.
            if (textOf(m_s, t).compare(QLatin1StringView("[dbo]"), Qt::CaseInsensitive) == 0 &&
                !(m_lastSignificant && isSym(*m_lastSignificant, u'.')) && glued(i, i + 1) &&
                isSym(i + 1, u'.')) {
                drop(i, i + 1);
                m_skipped[i + 1] = true;
                continue;
            }
            break;
        default:
            break;
        }
        // Set only after the switch, because the cases above read it as the token before this one.
        m_lastSignificant = i;
    }
    // Parentheses left open at the end still have scopes here; the innermost goes first, so its
    // LIMIT precedes the outer ones on the same token.
    for (std::size_t s = m_scopes.size(); s-- > 0;)
        endScope(m_scopes[s], m_lastSignificant);

    const bool anyDropped = std::find(m_dropped.begin(), m_dropped.end(), true) != m_dropped.end();
    // With nothing noted the original string is returned as it is.
    if (m_edits.empty() && !anyDropped) return m_s;

    // A wrap notes an edit on its SELECT after later tokens have had theirs, so the edits are not
    // yet in text order. The sort is stable to keep equal ones in the order they were noted.
    std::stable_sort(m_edits.begin(), m_edits.end(), [](const Edit& a, const Edit& b) {
        return a.token != b.token ? a.token < b.token : a.where < b.where;
    });
    QString out;
    out.reserve(m_s.size() + 32);
    qsizetype copied = 0; // m_s up to here is in out, or dropped
    auto edit = m_edits.cbegin();
    for (std::size_t i = 0; i < m_tokens.size(); ++i) {
        const bool edited = edit != m_edits.cend() && edit->token == i;
        if (!edited && !m_dropped[i]) continue;
        // Untouched tokens are not copied one by one: the run since the last change, blanks and
        // comments included, goes over in one piece.
        out += QStringView(m_s).mid(copied, tok(i).begin - copied);
        bool replaced = false;
        for (; edit != m_edits.cend() && edit->token == i && edit->where == Where::Before; ++edit)
            out += edit->text;
        for (; edit != m_edits.cend() && edit->token == i && edit->where == Where::Instead;
             ++edit) {
            out += edit->text;
            replaced = true;
        }
        // A dropped token loses its own text, but the edits attached to it are still written.
        if (!replaced && !m_dropped[i]) out += textOf(m_s, tok(i));
        for (; edit != m_edits.cend() && edit->token == i; ++edit)
            out += edit->text;
        copied = tok(i).end;
    }
    out += QStringView(m_s).mid(copied);
    return out;
}

// The first keyword of a statement, past blanks, comments and opening parentheses.
struct Head {
    std::optional<Token> first;
    std::optional<Token> second;
};

// Lexes only as far as the second keyword, so a long statement costs no more than a short one.
Head headOf(const QString& statement, bool skipParentheses) {
    Lexer lexer(statement);
    Token t{};
    Head head;
    while (lexer.nextSignificant(t)) {
        if (skipParentheses && isSymbol(statement, t, u'(')) continue;
        head.first = t;
        if (lexer.nextSignificant(t)) head.second = t;
        break;
    }
    return head;
}

} // namespace

Placeholders ExtractPlaceholders(const QString& statement) {
    Placeholders result;
    // Without a colon there can be no parameter, so lexing is skipped and both lists stay empty.
    if (!statement.contains(QLatin1Char(':'))) {
        result.text = statement;
        return result;
    }
    result.text.reserve(statement.size());
    qsizetype copied = 0;
    Lexer lexer(statement);
    Token t{};
    while (lexer.next(t)) {
        if (t.kind != Kind::Param) continue;
        result.text += QStringView(statement).mid(copied, t.begin - copied);
        result.text += QLatin1Char('?');
        copied = t.end;
        const QString name = statement.mid(t.begin + 1, t.size() - 1);
        // "a = :x AND b = :X" gives "a = ? AND b = ?" with names x and markers x, X: one name for
        // each distinct parameter in its first spelling, one marker for each "?".
        const bool known =
            std::any_of(result.names.cbegin(), result.names.cend(), [&](const QString& n) {
                return n.compare(name, Qt::CaseInsensitive) == 0;
            });
        if (!known) result.names << name;
        result.markers << name;
    }
    result.text += QStringView(statement).mid(copied);
    return result;
}

QStringList SplitStatements(const QString& batch) {
    QStringList statements;
    const std::vector<Token> tokens = Lexer(batch).all();
    qsizetype start = 0;
    // Set by the first significant token, so empty pieces and those holding only comments are left
    // out.
    bool content = false;
    int parentheses = 0;
    int blocks = 0; // BEGIN ... END and CASE ... END
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (!isSignificant(t)) continue;
        if (isSymbol(batch, t, u';') && parentheses == 0 && blocks == 0) {
            if (content) statements << batch.mid(start, t.begin - start).trimmed();
            start = t.end;
            content = false;
            continue;
        }
        content = true;
        if (isSymbol(batch, t, u'(')) {
            ++parentheses;
        } else if (isSymbol(batch, t, u')')) {
            // A stray ")" must not take the count below zero, or no later ";" would split.
            if (parentheses > 0) --parentheses;
        } else if (isWord(batch, t, QLatin1StringView("CASE"))) {
            // CASE is counted because its END looks just like the END of a block.
            ++blocks;
        } else if (isWord(batch, t, QLatin1StringView("END"))) {
            if (blocks > 0) --blocks;
        } else if (isWord(batch, t, QLatin1StringView("BEGIN"))) {
            std::optional<Token> after;
            for (std::size_t j = i + 1; j < tokens.size() && !after; ++j)
                if (isSignificant(tokens[j])) after = tokens[j];
            // "BEGIN TRAN; UPDATE t SET a = 1; COMMIT" gives three statements, while a BEGIN ...
            // END block keeps its inner semicolons.
            if (beginsBlock(batch, after)) ++blocks;
        }
    }
    if (content) statements << batch.mid(start).trimmed();
    return statements;
}

bool IsControlFlow(const QString& statement) {
    static const QLatin1StringView forms[] = {
        QLatin1StringView("DECLARE"),   QLatin1StringView("IF"),
        QLatin1StringView("WHILE"),     QLatin1StringView("RETURN"),
        QLatin1StringView("RAISERROR"), QLatin1StringView("OPEN"),
        QLatin1StringView("FETCH"),     QLatin1StringView("CLOSE"),
        QLatin1StringView("DEALLOCATE")};
    const Head head = headOf(statement, false);
    if (!head.first) return false;
    if (isOneOf(statement, *head.first, forms)) return true;
    if (isWord(statement, *head.first, QLatin1StringView("BEGIN")))
        return beginsBlock(statement, head.second);
    // "SET @x = 1" counts, "SET NOCOUNT ON" does not.
    if (isWord(statement, *head.first, QLatin1StringView("SET")))
        return head.second && head.second->kind == Kind::Variable;
    return false;
}

bool ReturnsRows(const QString& statement) {
    static const QLatin1StringView forms[] = {
        QLatin1StringView("SELECT"), QLatin1StringView("VALUES"), QLatin1StringView("WITH"),
        QLatin1StringView("PRAGMA"), QLatin1StringView("EXPLAIN")};
    // Opening parentheses are passed over so that "(SELECT 1)" is recognised too.
    const Head head = headOf(statement, true);
    return head.first && isOneOf(statement, *head.first, forms);
}

QString TranslateForSqlite(const QString& statement) {
    // The edits pile up in the Rewriter during run(), so each call builds its own.
    return Rewriter(statement).run();
}

} // namespace SqlText
