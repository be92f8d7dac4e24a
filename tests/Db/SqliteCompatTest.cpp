/*
 * Runs the T-SQL functions added by RegisterSqliteCompat on real in-memory SQLite databases. A
 * small wrapper opens the handle, registers the functions and turns the first column of each row
 * into a typed QVariant, and the table helpers compare both type and value. Later tests pass T-SQL
 * through the translator first, so translated text and registered functions are checked together.
 * Tests that need a known time hold a manual clock while they query, and the last one loads the
 * functions from the shared library into a handle that starts without them.
 */
#include "Lib/Db/SqliteCompat.h"
#include "Lib/Db/SqlText.h"
#include "platform/Clock.h"

#include <QRegularExpression>
#include <QSysInfo>
#include <QVariant>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// Result of one statement. When it cannot be prepared, only the error is filled in; when it fails
// while stepping, the rows read until then are kept.
struct Outcome {
    bool ok = false;
    QString error;
    QVariantList rows; // the first column of every row
    // Known from the prepared statement, so it is filled in even when no row comes back.
    int columns = 0;
};

// An SQLite handle of its own, in memory unless told otherwise.
class Sqlite {
public:
    // Passing false leaves a plain SQLite handle, which the extension test needs to show that the
    // functions come from the module. The check is an EXPECT because the fatal ASSERT form returns
    // from the function and cannot be used in a constructor.
    explicit Sqlite(bool compat = true) {
        sqlite3_open(":memory:", &m_db);
        if (compat) {
            EXPECT_EQ(RegisterSqliteCompat(m_db), SQLITE_OK);
        }
    }
    // SQLite refuses to close a handle that still has open statements, so a test that prepares its
    // own must finalize it first.
    ~Sqlite() { sqlite3_close(m_db); }
    // A copy would close the same handle twice.
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;

    // Still owned by this object; callers must not close it.
    sqlite3* handle() const { return m_db; }

    // Reports errors in the result instead of failing the test, so it also serves statements that
    // are expected to fail.
    Outcome run(const QString& sql) const {
        Outcome out;
        sqlite3_stmt* st = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        // Only the first statement in the text is compiled, as the pointer to the remainder is not
        // asked for. A batch must be split before it gets here.
        if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &st, nullptr) !=
            SQLITE_OK) {
            out.error = QString::fromUtf8(sqlite3_errmsg(m_db));
            return out;
        }
        out.columns = sqlite3_column_count(st);
        int rc;
        // A statement without results, such as an INSERT, is done at the first step and adds no
        // rows.
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            out.rows << columnValue(st);
        out.ok = rc == SQLITE_DONE;
        // The message belongs to the handle and later calls may replace it, so it is copied before
        // the statement is finalized.
        if (!out.ok) out.error = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(st);
        return out;
    }

    // Runs the statement and gives the first column of its rows; any error fails the test.
    QVariantList rows(const QString& sql) const {
        const Outcome out = run(sql);
        EXPECT_TRUE(out.ok) << sql.toStdString() << ": " << out.error.toStdString();
        return out.rows;
    }
    // Gives an empty QVariant when there are no rows, the same as for a NULL. Use rows() where the
    // difference matters.
    QVariant value(const QString& sql) const { return rows(sql).value(0); }
    // Drops the rows but still fails the test on an error.
    void exec(const QString& sql) const { rows(sql); }

    // The same, with the statement translated as the connection does it.
    QVariantList tsqlRows(const QString& tsql) const {
        return rows(SqlText::TranslateForSqlite(tsql));
    }
    QVariant tsql(const QString& tsql) const { return tsqlRows(tsql).value(0); }

private:
    // Follows the type of the value in the row, not the declared type of the column, so a function
    // returning INTEGER 3 can be told apart from one returning REAL 3.0.
    static QVariant columnValue(sqlite3_stmt* st) {
        switch (sqlite3_column_type(st, 0)) {
        case SQLITE_INTEGER:
            return qlonglong(sqlite3_column_int64(st, 0));
        case SQLITE_FLOAT:
            return sqlite3_column_double(st, 0);
        case SQLITE_NULL:
            return QVariant();
        default:
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                     sqlite3_column_bytes(st, 0));
        }
    }
    sqlite3* m_db = nullptr;
};

// Expected values carry their type: qlonglong for INTEGER, double for REAL, QString for TEXT
// and an empty QVariant for NULL.
struct ValueCase {
    // Written without SELECT, which the helper puts in front.
    const char* expression;
    QVariant expected;
};

// A type mismatch leaves this helper at once, so the rest of the table is skipped while the
// calling test goes on.
void expectValues(const Sqlite& db, std::initializer_list<ValueCase> cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        const QVariant v = db.value(QStringLiteral("SELECT ") + QString::fromUtf8(c.expression));
        // Types are compared first because QVariant treats an integer and a double of equal value
        // as equal, which would hide a ROUND that turned 7 into 7.0.
        ASSERT_EQ(v.typeId(), c.expected.typeId()) << v.toString().toStdString();
        if (c.expected.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(v.toDouble(), c.expected.toDouble());
        else
            EXPECT_EQ(v, c.expected);
    }
}

// Only the failure counts, not its message, and it may come from preparing or from stepping.
void expectErrors(const Sqlite& db, std::initializer_list<const char*> expressions) {
    for (const char* e : expressions) {
        SCOPED_TRACE(e);
        EXPECT_FALSE(db.run(QStringLiteral("SELECT ") + QString::fromUtf8(e)).ok);
    }
}

const QVariant kNull;
// A bare int literal would make a QVariant of another type than the one read from an INTEGER, and
// the type check would fail.
QVariant i64(qlonglong v) {
    return v;
}
QVariant text(const char* s) {
    return QString::fromUtf8(s);
}

// A third argument of 0 rounds, with halves going away from zero, and 1 cuts towards zero.
// Negative digits work left of the point, so 1250 at -2 rounds to 1300 and -1250 is cut to -1200.
// Integers stay INTEGER, numeric text becomes REAL, and a NULL value or digit count gives NULL.
TEST(SqliteCompatTest, RoundWithThreeArgumentsTruncatesOrRoundsOnDecimals) {
    Sqlite db;
    // These inputs are not exact in binary: 2.675 is stored slightly below itself, yet must round
    // to 2.68, and 0.29 * 100 comes out just under 29, yet must not be cut to 28. A plain scale
    // and floor would fail both.
    expectValues(db, {
                         {"ROUND(2.675, 2, 1)", 2.67},
                         {"ROUND(2.675, 2, 0)", 2.68},
                         {"ROUND(-2.675, 2, 1)", -2.67},
                         {"ROUND(-2.675, 2, 0)", -2.68},
                         {"ROUND(1.005, 2, 0)", 1.01},
                         {"ROUND(0.29 * 100, 0, 1)", 29.0},
                         {"ROUND(4.35 * 100, 0, 1)", 435.0},
                         {"ROUND(19.99 * 3, 2, 1)", 59.97},
                         {"ROUND(10.0 / 3, 4, 1)", 3.3333},
                         {"ROUND(2.5, 0, 0)", 3.0},
                         {"ROUND(-2.5, 0, 0)", -3.0},
                         {"ROUND(0.004, 2, 0)", 0.0},
                         {"ROUND(0.005, 2, 0)", 0.01},
                         {"ROUND(1299.99, -2, 1)", 1200.0},
                         {"ROUND(1.5e300, 2, 1)", 1.5e300},
                         {"ROUND('2.675', 2, 1)", 2.67},
                         {"ROUND(7, 2, 1)", i64(7)},
                         {"ROUND(1234, -2, 0)", i64(1200)},
                         {"ROUND(1250, -2, 0)", i64(1300)},
                         {"ROUND(-1250, -2, 1)", i64(-1200)},
                         {"ROUND(NULL, 2, 1)", kNull},
                         {"ROUND(2.5, NULL, 1)", kNull},
                         // SQLite's own ROUND(x) and ROUND(x, n) stay in place.
                         {"ROUND(2.4)", 2.0},
                         {"ROUND(2.567, 1)", 2.6},
                     });
    // Text that is not a number is an error here, unlike NULL, which passes through.
    expectErrors(db, {"ROUND('abc', 2, 1)"});
}

TEST(SqliteCompatTest, ConvertFollowsTheTargetType) {
    Sqlite db;
    // For text targets the style applies first and the length cuts afterwards, so VARCHAR(10) with
    // 121 keeps just the date. Text that is no date stays as it is. VARCHAR without a length holds
    // 30 characters, CHAR pads with blanks, and lengths count characters, not bytes. INT drops the
    // fraction, so -12.9 gives -12, while MONEY rounds to four decimals and DECIMAL without a
    // scale to none.
    expectValues(
        db,
        {
            {"CONVERT('DATETIME', '2024-01-31', 121)", text("2024-01-31 00:00:00.000")},
            {"CONVERT('DATETIME', '2024-01-31 10:00:00', 121)", text("2024-01-31 10:00:00.000")},
            {"CONVERT('DATETIME', '2024-01-31 10:00:00.000', 121)",
             text("2024-01-31 10:00:00.000")},
            {"CONVERT('DATETIME', ' 2024-01-31T10:00:00.5 ')", text("2024-01-31 10:00:00.500")},
            {"CONVERT('DATETIME', '2024-1-5 7:05')", text("2024-01-05 07:05:00.000")},
            {"CONVERT('DATETIME', '20240131')", text("2024-01-31 00:00:00.000")},
            {"CONVERT('datetime', '31/01/2024 23:59:59.997', 103)",
             text("2024-01-31 23:59:59.997")},
            {"CONVERT('DATETIME', '01/31/2024', 101)", text("2024-01-31 00:00:00.000")},
            {"CONVERT('DATETIME', '10:15:30.997')", text("1900-01-01 10:15:30.997")},
            {"CONVERT('DATETIME', 2.5)", text("1900-01-03 12:00:00.000")},
            {"CONVERT('DATETIME', -0.25)", text("1899-12-31 18:00:00.000")},
            {"CONVERT('DATE', '2024-01-31 10:00')", text("2024-01-31 00:00:00.000")},
            {"CONVERT('DATETIME', '2024-02-30')", kNull},
            {"CONVERT('DATETIME', '2024-01-31 25:00')", kNull},
            {"CONVERT('DATETIME', 'amanhã')", kNull},
            {"CONVERT('DATETIME', NULL, 121)", kNull},
            {"CONVERT('VARCHAR', '2024-01-31 10:00:00.000', 121)", text("2024-01-31 10:00:00.000")},
            {"CONVERT('VARCHAR', '2024-01-31 10:00', 121)", text("2024-01-31 10:00:00.000")},
            {"CONVERT('VARCHAR(10)', '2024-01-31 10:00:00.000', 121)", text("2024-01-31")},
            {"CONVERT('VARCHAR(10)', '2024-01-31 10:00:00.000', 103)", text("31/01/2024")},
            {"CONVERT('VARCHAR(10)', '2024-01-31 10:00:00.000', 102)", text("2024.01.31")},
            {"CONVERT('VARCHAR', '2024-01-31 10:00:00.000', 108)", text("10:00:00")},
            {"CONVERT('VARCHAR', '2024-01-31 10:00')", text("2024-01-31 10:00")},
            {"CONVERT('VARCHAR', 'abc', 121)", text("abc")},
            {"CONVERT('VARCHAR', '12:30', 108)", text("12:30")},
            {"CONVERT('VARCHAR(MAX)', 'ação')", text("ação")},
            {"CONVERT('VARCHAR', '123456789012345678901234567890123')",
             text("123456789012345678901234567890")},
            {"CONVERT('CHAR(5)', 'ab')", text("ab   ")},
            {"CONVERT('NVARCHAR(2)', 'ação')", text("aç")},
            {"CONVERT('VARCHAR', 12, 121)", text("12")},
            {"CONVERT('INT', '12')", i64(12)},
            {"CONVERT('INT', ' 12 ')", i64(12)},
            {"CONVERT('INT', 12.9)", i64(12)},
            {"CONVERT('INT', -12.9)", i64(-12)},
            {"CONVERT('INT', 'abc')", kNull},
            {"CONVERT('INT', NULL)", kNull},
            {"CONVERT('BIGINT', 4294967296)", i64(4294967296LL)},
            {"CONVERT('BIGINT', '4294967296')", i64(4294967296LL)},
            {"CONVERT('TINYINT', 255)", i64(255)},
            {"CONVERT('MONEY', 12.34567)", 12.3457},
            {"CONVERT('MONEY', '12.5')", 12.5},
            {"CONVERT('MONEY', 3)", i64(3)},
            {"CONVERT('DECIMAL(18, 2)', 2.675)", 2.68},
            {"CONVERT('DECIMAL', 2.5)", i64(3)},
            {"CONVERT('REAL', '1.5', 121)", 1.5},
            {"CONVERT('FLOAT', 2)", 2.0},
            {"CONVERT('BIT', 5)", i64(1)},
            {"CONVERT('BIT', 0.0)", i64(0)},
            {"CONVERT('BIT', 'true')", i64(1)},
            {"CONVERT('BIT', 'FALSE')", i64(0)},
            {"CONVERT('BIT', 'talvez')", kNull},
        });
    // Unreadable text gives NULL, but a readable number outside the range of its type is an error:
    // 255 fits TINYINT and 256 does not. An unknown or NULL type name is an error too.
    expectErrors(db,
                 {"CONVERT('INT', 4294967296)", "CONVERT('INT', 1e300)", "CONVERT('TINYINT', 256)",
                  "CONVERT('SMALLINT', -32769)", "CONVERT('XML', 1)", "CONVERT(NULL, 1)"});
}

// LEN ignores trailing blanks but counts leading ones, and counts characters, so 'ação ' gives 4.
// CEILING keeps an integer as INTEGER, while FLOOR turns numeric text into REAL. ISNUMERIC answers
// 0 for NULL, so it can be used in a condition without a separate NULL check.
TEST(SqliteCompatTest, TextAndNumberFunctions) {
    Sqlite db;
    expectValues(db, {
                         {"LEN('abc  ')", i64(3)},     {"LEN('  ab')", i64(4)},
                         {"LEN('ação ')", i64(4)},     {"LEN('')", i64(0)},
                         {"LEN(12345)", i64(5)},       {"LEN(NULL)", kNull},
                         {"CEILING(1.2)", 2.0},        {"CEILING(-1.2)", -1.0},
                         {"CEILING(3)", i64(3)},       {"FLOOR(-1.2)", -2.0},
                         {"FLOOR('7.9')", 7.0},        {"FLOOR(NULL)", kNull},
                         {"ISNUMERIC('12')", i64(1)},  {"ISNUMERIC(' 1.5e3 ')", i64(1)},
                         {"ISNUMERIC(-7)", i64(1)},    {"ISNUMERIC(2.5)", i64(1)},
                         {"ISNUMERIC('12a')", i64(0)}, {"ISNUMERIC('')", i64(0)},
                         {"ISNUMERIC(NULL)", i64(0)},
                     });
}

// IDENT_INCR gives 1 only for the AUTOINCREMENT table; a table without it gives NULL, just like a
// missing one. SPID is the id of the running process.
TEST(SqliteCompatTest, SessionFunctions) {
    Sqlite db;
    db.exec("CREATE TABLE Tabela (a INT)");
    db.exec("CREATE TABLE Numerada (ID INTEGER PRIMARY KEY AUTOINCREMENT)");
    expectValues(db, {
                         {"HOST_NAME()", QSysInfo::machineHostName()},
                         {"DB_ID()", i64(1)},
                         {"DB_NAME()", text("main")},
                         {"SPID()", i64(getpid())},
                         {"VERSION()",
                          QString::fromUtf8("SQLite ") + QString::fromUtf8(sqlite3_libversion())},
                         {"OBJECT_ID('nada')", kNull},
                         {"OBJECT_ID(NULL)", kNull},
                         {"IDENT_INCR('[dbo].[Numerada]')", i64(1)},
                         {"IDENT_INCR('Tabela')", kNull},
                         {"IDENT_INCR('nada')", kNull},
                     });
    // The name depends on who runs the tests, so only its presence is checked.
    EXPECT_FALSE(db.value("SELECT SYSTEM_USER()").toString().isEmpty());
    const QVariant id = db.value("SELECT OBJECT_ID('Tabela')");
    EXPECT_GT(id.toLongLong(), 0);
    // The id itself is not fixed. What matters is that the dbo prefix, the brackets and the letter
    // case all lead to the same table.
    EXPECT_EQ(db.value("SELECT OBJECT_ID('dbo.[tabela]')"), id);

    const QRegularExpression guid(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"));
    const QString first = db.value("SELECT NEWID()").toString();
    EXPECT_TRUE(guid.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(db.value("SELECT NEWID()").toString(), first);

    // The count follows the real state of the handle: 0 outside a transaction, 1 after BEGIN and 0
    // again after COMMIT.
    EXPECT_EQ(db.value("SELECT TRANCOUNT()"), i64(0));
    db.exec("BEGIN");
    EXPECT_EQ(db.value("SELECT TRANCOUNT()"), i64(1));
    db.exec("COMMIT");
    EXPECT_EQ(db.value("SELECT TRANCOUNT()"), i64(0));
}

// Steps one prepared statement twice, so a time fixed when the statement was prepared, or kept
// from the first run, would fail the second check.
TEST(SqliteCompatTest, GetDateReadsTheClockOnEveryCall) {
    Sqlite db;
    Clock::Manual clock(TDateTime::fromText(QStringLiteral("2024-01-31 10:15:30.250")));
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.handle(), "SELECT GETDATE()", -1, &st, nullptr), SQLITE_OK);
    auto step = [&] {
        // A finished or half-read statement must be reset before it can run again; on the first
        // call this changes nothing.
        sqlite3_reset(st);
        EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    };
    EXPECT_EQ(step(), QStringLiteral("2024-01-31 10:15:30.250"));
    // One day plus one second, which also crosses the end of the month: 31 January 10:15:30.250
    // becomes 1 February 10:15:31.250.
    clock.advanceMs(86400000 + 1000);
    EXPECT_EQ(step(), QStringLiteral("2024-02-01 10:15:31.250"));
    // Must come before db goes out of scope, or its handle could not be closed.
    sqlite3_finalize(st);
}

// SQLite accepts a function in an index only when it was registered as deterministic, since stored
// keys must match later calls. Marking a clock or session function that way would make the second
// half fail; leaving the mark off a pure one would fail the first.
TEST(SqliteCompatTest, OnlyPureFunctionsServeInIndexes) {
    Sqlite db;
    db.exec("CREATE TABLE t (a REAL, b TEXT)");
    int n = 0;
    // The counter gives each index its own name, because these are really created. The second loop
    // can reuse one name, as its statements must fail.
    for (const char* pure : {"ROUND(a, 2, 1)", "LEN(b)", "CONVERT('INT', a)", "CEILING(a)"}) {
        SCOPED_TRACE(pure);
        const Outcome out =
            db.run(QStringLiteral("CREATE INDEX i%1 ON t (%2)").arg(++n).arg(QLatin1String(pure)));
        EXPECT_TRUE(out.ok) << out.error.toStdString();
    }
    for (const char* volatileCall : {"GETDATE()", "NEWID()", "TRANCOUNT()", "HOST_NAME()"}) {
        SCOPED_TRACE(volatileCall);
        const Outcome out =
            db.run(QStringLiteral("CREATE INDEX v ON t (a, %1)").arg(QLatin1String(volatileCall)));
        EXPECT_FALSE(out.ok);
        // The reason is checked as well, so a mistake in the statement cannot pass for the
        // expected refusal.
        EXPECT_TRUE(out.error.contains(QLatin1String("non-deterministic")))
            << out.error.toStdString();
    }
}

// Statements as the system writes them, translated and run for real.
TEST(SqliteCompatTest, TranslatedStatementsRunOnSqlite) {
    // One handle serves the whole test, because the last row id and the change count belong to a
    // connection. The order matters too: each check relies on the rows left by the steps before
    // it.
    Sqlite db;
    db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, a INT, nome TEXT)");
    for (int i = 0; i < 3; ++i)
        db.tsql("INSERT INTO t (a) VALUES (1)");
    EXPECT_EQ(db.tsql("SELECT @@IDENTITY X"), i64(3));
    db.tsql("UPDATE dbo.t SET a = a + 1 WHERE a >= 1");
    // The UPDATE raised a from 1 to 2 in all three rows. Another write placed between the two
    // would replace this count.
    EXPECT_EQ(db.tsql("SELECT @@ROWCOUNT"), i64(3));

    // The "statement; SELECT @@IDENTITY Name;" shape, split and run in order.
    QVariant last;
    // The semicolon inside the quoted text must not cut, so there are two pieces: the INSERT,
    // which creates row 4, and the SELECT, whose value is the one left in last.
    for (const QString& s : SqlText::SplitStatements(QStringLiteral(
             "INSERT INTO t (a, nome) VALUES (7, N'ação; e mais');\nSELECT @@IDENTITY ID;")))
        last = db.tsql(s);
    EXPECT_EQ(last, i64(4));
    EXPECT_EQ(db.tsql("SELECT nome FROM t WHERE id = 4"), text("ação; e mais"));

    EXPECT_EQ(db.tsqlRows("SELECT TOP 2 id FROM t ORDER BY id DESC"),
              (QVariantList{i64(4), i64(3)}));
    // Column a now holds 2, 2, 2 and 7, so the inner query picks id 4. The inner limit has to stay
    // inside the parentheses for this to work.
    EXPECT_EQ(
        db.tsqlRows("SELECT id FROM t WHERE id IN (SELECT TOP (1) id FROM t ORDER BY a DESC, id) "
                    "ORDER BY id"),
        (QVariantList{i64(4)}));
    // Each arm gives one row, so two are expected. A single LIMIT over the whole union would give
    // one.
    EXPECT_EQ(
        db.tsqlRows("SELECT TOP 1 id FROM t UNION ALL SELECT TOP 1 id FROM t ORDER BY 1").size(),
        2);
    // TOP 0 fetches no rows but still describes the columns: id, a and nome.
    const Outcome probe = db.run(SqlText::TranslateForSqlite("SELECT TOP 0 * FROM t"));
    EXPECT_TRUE(probe.ok);
    EXPECT_TRUE(probe.rows.isEmpty());
    EXPECT_EQ(probe.columns, 3);

    EXPECT_EQ(db.tsql("SELECT ISNULL(NULL, 5)"), i64(5));
    EXPECT_EQ(db.tsql("SELECT CONVERT(DATETIME, '2024-01-31', 121)"),
              text("2024-01-31 00:00:00.000"));
    // No nome holds a number: three are NULL and one is text. CONVERT gives NULL for that text
    // instead of an error, so the query works whichever condition SQLite evaluates first.
    EXPECT_EQ(
        db.tsql(
            "SELECT COUNT(*) FROM t WHERE (ISNUMERIC(nome) = 1) AND (CONVERT(INT, nome) < 200)"),
        i64(0));
    // The dollar signs are removed by the translator, and 0.555 cut to two decimals is 0.55.
    EXPECT_DOUBLE_EQ(
        db.tsql("SELECT ROUND(CASE WHEN 1 = 1 THEN $0.555 ELSE $0.00 END, 2, 1)").toDouble(), 0.55);
    EXPECT_EQ(db.tsql("SELECT @@TRANCOUNT"), i64(0));
    EXPECT_EQ(db.tsql("SELECT SYSTEM_USER"), db.value("SELECT SYSTEM_USER()"));

    // Three milliseconds before midnight, to show that cutting the text to ten characters keeps
    // the day and does not round up to the next.
    Clock::Manual clock(TDateTime::fromText(QStringLiteral("2024-01-31 23:59:59.997")));
    db.tsql("UPDATE t SET nome = CONVERT(VARCHAR(10), GETDATE(), 121) WHERE id = 1");
    EXPECT_EQ(db.tsql("SELECT nome FROM t WHERE id = 1"), text("2024-01-31"));
}

// The module that the SQLite ODBC driver loads: the same functions, registered by SQLite
// itself through the entry point it derives from the file name (and the generic one).
TEST(SqliteCompatTest, LoadableExtensionRegistersTheFunctions) {
    // A null entry makes SQLite work the name out from the file; the second round asks for the
    // generic one.
    for (const char* entry : {static_cast<const char*>(nullptr), "sqlite3_extension_init"}) {
        SCOPED_TRACE(entry ? entry : "default entry");
        Sqlite db(false);
        // Shows that the plain handle lacks the function, so the checks after loading prove that
        // the module supplied it.
        EXPECT_FALSE(db.run("SELECT GETDATE()").ok);
        // Loading extensions is off by default and has to be enabled for each handle.
        ASSERT_EQ(sqlite3_enable_load_extension(db.handle(), 1), SQLITE_OK);
        char* error = nullptr;
        const int rc = sqlite3_load_extension(db.handle(), QUIREL_BINARY_DIR "/libquirel_sqlite.so",
                                              entry, &error);
        ASSERT_EQ(rc, SQLITE_OK) << (error ? error : "");
        // The message is allocated by SQLite and must be released by it; a null pointer is
        // accepted.
        sqlite3_free(error);

        const QString now = db.value("SELECT GETDATE()").toString();
        const QDateTime read =
            QDateTime::fromString(now, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        ASSERT_TRUE(read.isValid()) << now.toStdString();
        // No manual clock is set here, so the time is the real one and ten seconds are allowed
        // between the query and the comparison.
        EXPECT_LT(std::abs(read.msecsTo(QDateTime::currentDateTime())), 10000);
        EXPECT_DOUBLE_EQ(db.value("SELECT ROUND(2.675, 2, 1)").toDouble(), 2.67);
        EXPECT_EQ(db.value("SELECT CONVERT('INT', '12')"), i64(12));
    }
}

} // namespace
