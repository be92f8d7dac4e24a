/*
 * Checks the SQL text functions by comparing strings, with no database involved. Tables of
 * statements go through placeholder extraction, batch splitting, classification by leading keyword
 * and translation from T-SQL to SQLite. Literals are decoded from UTF-8 before each call because
 * several hold accented names. The translation tests share one helper that compares whole texts,
 * so a stray or missing blank fails as surely as a wrong keyword.
 */
#include "Lib/Db/SqlText.h"

#include <gtest/gtest.h>

namespace {

// One statement with what extraction must give back. The two lists differ only when a name is used
// more than once.
struct PlaceholderCase {
    const char* statement;
    const char* text;
    // One entry per question mark in the text, in order and in the spelling used at that spot, so
    // repeats stay.
    QStringList markers;
    // Distinct names, compared without regard to case, with the first spelling kept: KLançamento
    // and klançamento give one name but two markers.
    QStringList names;
};

// A marker is a colon followed at once by a letter or underscore, and not glued to a word,
// bracket, parenthesis or other colon before it. That is why h=:h gives a marker while x:y,
// f(1):z, a::b and :1 do not. An unterminated quote swallows the rest of the text, so the :x
// inside it is left alone.
TEST(SqlTextTest, ExtractPlaceholdersFindsNamedMarkersOnly) {
    const PlaceholderCase cases[] = {
        {"SELECT * FROM t WHERE a = :A AND b = :Preço",
         "SELECT * FROM t WHERE a = ? AND b = ?",
         {"A", "Preço"},
         {"A", "Preço"}},
        {"UPDATE t SET x = :KLançamento WHERE y = :Outro OR z = :klançamento",
         "UPDATE t SET x = ? WHERE y = ? OR z = ?",
         {"KLançamento", "Outro", "klançamento"},
         {"KLançamento", "Outro"}},
        {"VALUES (:_a1,:b)", "VALUES (?,?)", {"_a1", "b"}, {"_a1", "b"}},
        {"WHERE h=:h", "WHERE h=?", {"h"}, {"h"}},
        // Quotes, quoted names, brackets and comments keep their colons.
        {"SELECT ':a', 'it''s :b', \"c:d\", [e:f] -- :g\n/* :h */ FROM t WHERE i = :i",
         "SELECT ':a', 'it''s :b', \"c:d\", [e:f] -- :g\n/* :h */ FROM t WHERE i = ?",
         {"i"},
         {"i"}},
        // Times, scopes and glued colons are not markers.
        {"SELECT '10:30', 10:30, a::b, x:y, [n]:m, f(1):z, :1, : a",
         "SELECT '10:30', 10:30, a::b, x:y, [n]:m, f(1):z, :1, : a",
         {},
         {}},
        {"SELECT @a, @@IDENTITY FROM t", "SELECT @a, @@IDENTITY FROM t", {}, {}},
        {"SELECT 'unterminated :x", "SELECT 'unterminated :x", {}, {}},
    };
    for (const auto& c : cases) {
        // Puts the statement in the failure message, since all rows share the same three checks.
        SCOPED_TRACE(c.statement);
        const SqlText::Placeholders p =
            SqlText::ExtractPlaceholders(QString::fromUtf8(c.statement));
        EXPECT_EQ(p.text, QString::fromUtf8(c.text));
        EXPECT_EQ(p.markers, c.markers);
        EXPECT_EQ(p.names, c.names);
    }
}

// Pieces come back trimmed and without their semicolon, and a piece holding only blanks or
// comments is dropped, so an empty batch gives an empty list. A comment next to real code stays
// with its statement. Semicolons inside parentheses do not cut either.
TEST(SqlTextTest, SplitStatementsCutsAtTopLevelSemicolons) {
    // BEGIN TRANSACTION must not open a block, or its batch would never be cut. In the trigger,
    // BEGIN and CASE each open a level: the END of CASE goes from two back to one, so the
    // semicolon after it does not cut, and the last END reaches zero and lets the next one cut.
    const std::pair<const char*, QStringList> cases[] = {
        {"INSERT INTO t (a) VALUES (1); SELECT @@IDENTITY X;",
         {"INSERT INTO t (a) VALUES (1)", "SELECT @@IDENTITY X"}},
        {"INSERT INTO t (a) VALUES ('a;b');\nSELECT \"c;d\", [e;f] FROM t -- x;y\n",
         {"INSERT INTO t (a) VALUES ('a;b')", "SELECT \"c;d\", [e;f] FROM t -- x;y"}},
        {"/* ; */ SELECT 1", {"/* ; */ SELECT 1"}},
        {";;  ; SELECT 1 ;  -- nada\n ;", {"SELECT 1"}},
        {"", {}},
        {"  \n -- só um comentário; nada mais\n", {}},
        {"BEGIN TRANSACTION; UPDATE t SET a = 1; COMMIT",
         {"BEGIN TRANSACTION", "UPDATE t SET a = 1", "COMMIT"}},
        // Trigger bodies and CASE ... END stay whole.
        {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN UPDATE t SET a = CASE WHEN b = 1 THEN 2 "
         "ELSE 3 END; DELETE FROM u; END; SELECT 1",
         {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN UPDATE t SET a = CASE WHEN b = 1 THEN 2 "
          "ELSE 3 END; DELETE FROM u; END",
          "SELECT 1"}},
        {"SELECT f(';', (1;2)); SELECT 2", {"SELECT f(';', (1;2))", "SELECT 2"}},
    };
    for (const auto& [batch, expected] : cases) {
        SCOPED_TRACE(batch);
        EXPECT_EQ(SqlText::SplitStatements(QString::fromUtf8(batch)), expected);
    }
}

// Leading blanks, comments and an opening parenthesis are skipped before the keyword is read,
// without regard to case. The keyword must match as a whole word: IFNULL is not IF. BEGIN and SET
// need a look at what follows: BEGIN alone or with TRAN, TRANSACTION or IMMEDIATE is a
// transaction, but before a statement or TRY it opens a block, and SET counts as control flow for
// a variable but not for NOCOUNT.
TEST(SqlTextTest, IsControlFlowAndReturnsRowsLookAtTheFirstKeyword) {
    struct Case {
        const char* statement;
        bool controlFlow;
        // Stays false for control flow even when a SELECT sits inside, as in the IF EXISTS row, so
        // no row has both flags set.
        bool rows;
    };
    const Case cases[] = {
        {"DECLARE @Inicio DATETIME", true, false},
        {"  -- primeiro\n/* e outro */ IF EXISTS (SELECT 1) SELECT 2", true, false},
        {"while 1 = 1 BREAK", true, false},
        {"RETURN", true, false},
        {"RAISERROR('x', 16, 1)", true, false},
        {"OPEN c", true, false},
        {"FETCH NEXT FROM c INTO @x", true, false},
        {"CLOSE c", true, false},
        {"DEALLOCATE c", true, false},
        {"BEGIN\n  UPDATE t SET a = 1\nEND", true, false},
        {"BEGIN TRY SELECT 1 END TRY", true, false},
        {"BEGIN TRAN", false, false},
        {"begin transaction", false, false},
        {"BEGIN IMMEDIATE", false, false},
        {"BEGIN", false, false},
        {"SET @x = 1", true, false},
        {"SET NOCOUNT ON", false, false},
        {"UPDATE t SET a = 1", false, false},
        {"INSERT INTO t SELECT 1", false, false},
        {"-- SELECT\nDELETE FROM t", false, false},
        {"IFNULL", false, false},
        {"", false, false},
        {"SELECT 1", false, true},
        {"\n  select 1", false, true},
        {"(SELECT 1) UNION SELECT 2", false, true},
        {"VALUES (1)", false, true},
        {"WITH x AS (SELECT 1) SELECT * FROM x", false, true},
        {"PRAGMA table_info(t)", false, true},
        {"EXPLAIN SELECT 1", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(SqlText::IsControlFlow(QString::fromUtf8(c.statement)), c.controlFlow);
        EXPECT_EQ(SqlText::ReturnsRows(QString::fromUtf8(c.statement)), c.rows);
    }
}

// Each pair is the T-SQL text and the exact SQLite text expected. A mismatch does not stop the
// loop, so one run reports all failing pairs.
void expectTranslations(std::initializer_list<std::pair<const char*, const char*>> cases) {
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(from);
        EXPECT_EQ(SqlText::TranslateForSqlite(QString::fromUtf8(from)), QString::fromUtf8(to));
    }
}

// The LIMIT belongs to the SELECT that had the TOP, so it goes before whatever ends that SELECT: a
// closing parenthesis, a semicolon, a trailing comment or the start of another SELECT. With
// nesting, each level gets its own count back: the outer TOP 2 ends the text as LIMIT 2, while the
// inner TOP 1 becomes LIMIT 1 just before its parenthesis.
TEST(SqlTextTest, TopBecomesLimitAtTheEndOfItsSelect) {
    // SQLite takes no LIMIT before a UNION, and one at the end would limit the whole result, so a
    // limited arm is wrapped in SELECT * FROM (...). Moving the count also reorders markers: TOP
    // (:N) with b = :B ends with B before N, so a marker list taken before translation would no
    // longer match the order in the text.
    expectTranslations({
        {"SELECT TOP 1 a FROM t ORDER BY a DESC", "SELECT a FROM t ORDER BY a DESC LIMIT 1"},
        {"SELECT TOP 0 * FROM vwUnidades", "SELECT * FROM vwUnidades LIMIT 0"},
        {"SELECT TOP (5) a FROM t", "SELECT a FROM t LIMIT 5"},
        {"SELECT top(5)a FROM t", "SELECT a FROM t LIMIT 5"},
        {"SELECT TOP (:N) a FROM t WHERE b = :B", "SELECT a FROM t WHERE b = :B LIMIT :N"},
        {"SELECT DISTINCT TOP 3 a FROM t", "SELECT DISTINCT a FROM t LIMIT 3"},
        {"SELECT TOP 1 D.ECF, D.CER\nFROM\nvwX D\nORDER BY D.ID DESC; -- o último",
         "SELECT D.ECF, D.CER\nFROM\nvwX D\nORDER BY D.ID DESC LIMIT 1; -- o último"},
        {"SELECT a FROM t WHERE b IN (SELECT TOP 1 b FROM u ORDER BY c) ORDER BY a",
         "SELECT a FROM t WHERE b IN (SELECT b FROM u ORDER BY c LIMIT 1) ORDER BY a"},
        {"SELECT TOP 2 a, (SELECT TOP 1 b FROM u WHERE u.k = ISNULL(t.k, 0) ORDER BY b) b "
         "FROM t ORDER BY a",
         "SELECT a, (SELECT b FROM u WHERE u.k = IFNULL(t.k, 0) ORDER BY b LIMIT 1) b "
         "FROM t ORDER BY a LIMIT 2"},
        {"SELECT * FROM (SELECT TOP 1 a FROM (SELECT TOP 2 a FROM t ORDER BY a) x ORDER BY a "
         "DESC) y",
         "SELECT * FROM (SELECT a FROM (SELECT a FROM t ORDER BY a LIMIT 2) x ORDER BY a "
         "DESC LIMIT 1) y"},
        {"SELECT TOP 1 a FROM t UNION ALL SELECT b FROM u",
         "SELECT * FROM (SELECT a FROM t LIMIT 1) UNION ALL SELECT b FROM u"},
        {"SELECT a FROM t UNION SELECT TOP 1 b FROM u ORDER BY 1",
         "SELECT a FROM t UNION SELECT * FROM (SELECT b FROM u LIMIT 1) ORDER BY 1"},
        {"SELECT TOP 1 a FROM t SELECT TOP 2 b FROM u",
         "SELECT a FROM t LIMIT 1 SELECT b FROM u LIMIT 2"},
        // Left as they are: no LIMIT form, or not a SELECT's TOP.
        {"SELECT TOP 10 PERCENT a FROM t", "SELECT TOP 10 PERCENT a FROM t"},
        {"SELECT TOP 1 WITH TIES a FROM t ORDER BY a",
         "SELECT TOP 1 WITH TIES a FROM t ORDER BY a"},
        {"SELECT Top FROM t", "SELECT Top FROM t"},
    });
}

// Replacements work on whole words in the right position. TRAN is expanded only after BEGIN,
// COMMIT or ROLLBACK, a name after a dot such as X.ISNULL stays, and dbo is dropped only when
// nothing qualifies it, so Base.dbo.Z is kept. N goes only when it stands alone directly before a
// quote, which leaves IN'y' intact.
TEST(SqlTextTest, TranslateMapsTsqlFunctionsAndForms) {
    // The type in CONVERT becomes a string because SQLite would read a bare INT as a column and
    // DECIMAL(18, 4) as a function call. A type already quoted is not quoted again. Table hints
    // vanish but the blanks around them remain, hence the double space before WHERE, while a WITH
    // that starts a common table expression is untouched.
    expectTranslations({
        {"SELECT @@IDENTITY ConexaoID", "SELECT last_insert_rowid() ConexaoID"},
        {"SELECT @@rowcount, @@SPID, @@Version, @@TRANCOUNT, @@FETCH_STATUS, @x",
         "SELECT changes(), SPID(), VERSION(), TRANCOUNT(), @@FETCH_STATUS, @x"},
        {"SELECT ISNULL (a, 0), X.ISNULL FROM t", "SELECT IFNULL (a, 0), X.ISNULL FROM t"},
        {"BEGIN TRAN", "BEGIN TRANSACTION"},
        {"commit tran; ROLLBACK Tran", "commit TRANSACTION; ROLLBACK TRANSACTION"},
        {"SELECT Tran FROM t", "SELECT Tran FROM t"},
        {"SELECT CONVERT(DATETIME, '2024-01-31', 121)",
         "SELECT CONVERT('DATETIME', '2024-01-31', 121)"},
        {"SELECT CONVERT(VARCHAR(10), X.DataDaInclusão, 103)",
         "SELECT CONVERT('VARCHAR(10)', X.DataDaInclusão, 103)"},
        {"SELECT CONVERT(DECIMAL(18, 4), x), CONVERT(INT,Memorando), convert ( bit , 1 )",
         "SELECT CONVERT('DECIMAL(18, 4)', x), CONVERT('INT',Memorando), convert ( 'bit' , 1 )"},
        {"SELECT CONVERT('INT', 1)", "SELECT CONVERT('INT', 1)"},
        {"VALUES (SYSTEM_USER, CURRENT_USER, HOST_NAME(), X.SYSTEM_USER)",
         "VALUES (SYSTEM_USER(), SYSTEM_USER(), HOST_NAME(), X.SYSTEM_USER)"},
        {"WHERE Nome = N'José' OR N = 'x' OR IN'y'", "WHERE Nome = 'José' OR N = 'x' OR IN'y'"},
        {"SELECT * FROM dbo.vwX JOIN [dbo].[Y] ON 1 = 1 JOIN Base.dbo.Z ON 1 = 1",
         "SELECT * FROM vwX JOIN [Y] ON 1 = 1 JOIN Base.dbo.Z ON 1 = 1"},
        {"CASE WHEN x THEN P.V ELSE $0.00 END, -$12", "CASE WHEN x THEN P.V ELSE 0.00 END, -12"},
        {"UPDATE t SET a = 1 WHERE b = :b", "UPDATE t SET a = 1 WHERE b = :b"},
        {"SELECT SCOPE_IDENTITY() PedidoID", "SELECT last_insert_rowid() PedidoID"},
        {"SELECT * FROM t WITH (UPDLOCK, HOLDLOCK) WHERE NOT EXISTS(SELECT 1 FROM u WITH "
         "(NOLOCK))",
         "SELECT * FROM t  WHERE NOT EXISTS(SELECT 1 FROM u )"},
        {"WITH x AS (SELECT 1 a) SELECT a FROM x", "WITH x AS (SELECT 1 a) SELECT a FROM x"},
    });
}

// Each text is both input and expected output. The words inside would be rewritten in plain code,
// so a scanner that loses track of a quote, bracket or comment shows up here.
TEST(SqlTextTest, TranslateNeverRewritesQuotesNamesOrComments) {
    const char* untouched[] = {
        "SELECT 'TOP 1 @@IDENTITY ISNULL(a) N''x'' $1 dbo.t CONVERT(INT, 1)' FROM t",
        "SELECT [ISNULL(x)], [SELECT TOP 1], \"dbo.y\", \"@@IDENTITY\" FROM t",
        "SELECT a -- SELECT TOP 1 @@IDENTITY\nFROM t /* ISNULL(b, 1) SYSTEM_USER */",
        "SELECT 'unterminated TOP 1 @@IDENTITY",
    };
    for (const char* s : untouched) {
        SCOPED_TRACE(s);
        EXPECT_EQ(SqlText::TranslateForSqlite(QString::fromUtf8(s)), QString::fromUtf8(s));
    }
    // A LIMIT never lands inside a trailing comment.
    expectTranslations(
        {{"SELECT TOP 1 a FROM t -- SELECT TOP 2", "SELECT a FROM t LIMIT 1 -- SELECT TOP 2"}});
}

} // namespace
