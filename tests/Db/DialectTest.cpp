/*
 * Compares the SQL text built for Access, SQL Server and SQLite with the expected one, then runs
 * the SQLite forms on an in-memory database to see that they also evaluate as meant. Most builder
 * tests take a SqlDialect straight from DialectFor and need no connection. The free functions that
 * depend on a dialect find it through the session connection, which SessionScope sets for one
 * block and then restores. SqliteEval turns an expression into a SELECT and returns its value.
 * Where a result depends on the present moment, Clock::Manual holds the clock while the test runs.
 */
#include "Lib/Db/Dialect.h"
#include "Lib/Db/Connection.h"
#include "Lib/Db/DataSet.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SqliteCompat.h"
#include "platform/Clock.h"
#include "platform/Errors.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// The dialect is fetched by its code, so the tests that use these three helpers do not depend on
// which session connection is set.
const SqlDialect& access() {
    return DialectFor(dlAccess);
}
const SqlDialect& server() {
    return DialectFor(dlSqlServer);
}
const SqlDialect& sqlite() {
    return DialectFor(dlSqlite);
}

// The value of a TDateTime counts days, with the time of day as a fraction, so the day and the
// time are simply added: at(2024, 1, 31, 12) is the number of that day plus 0.5. With no time
// given the result is midnight.
TDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return TDateTime(TDateTime::fromDate(y, mo, d).value + TDateTime::fromTime(h, mi, s, ms).value);
}

// One builder call and its text on each dialect.
struct BuilderCase {
    // Printed when an expectation fails, since the three texts alone would not tell which builder
    // call produced them.
    const char* what;
    // Takes the dialect as an argument so that one call, written once, runs against all three.
    std::function<QString(const SqlDialect&)> build;
    const char* access;
    const char* server;
    const char* sqlite;
};

// An in-memory SQLite database with the connection's compatibility functions, that
// evaluates expressions with "SELECT <expression>".
class SqliteEval {
public:
    // The compatibility functions must be registered before any expression runs: SQLite has no
    // GETDATE() of its own, and its built-in ROUND takes at most two arguments, while the dialect
    // writes three.
    SqliteEval() {
        EXPECT_EQ(sqlite3_open(":memory:", &m_db), SQLITE_OK);
        EXPECT_EQ(RegisterSqliteCompat(m_db), SQLITE_OK);
    }
    ~SqliteEval() { sqlite3_close(m_db); }

    void exec(const QString& statement) {
        // SQLite allocates the message and the caller must release it with sqlite3_free, which
        // accepts the null left by a statement that succeeds.
        char* error = nullptr;
        const int rc = sqlite3_exec(m_db, statement.toUtf8().constData(), nullptr, nullptr, &error);
        EXPECT_EQ(rc, SQLITE_OK) << statement.toStdString() << ": " << (error ? error : "");
        sqlite3_free(error);
    }
    // The first column of the first row of "SELECT <expression>"; Null as an invalid QVariant.
    QVariant value(const QString& expression) {
        // The text is placed right after SELECT, so a caller may pass more than an expression: the
        // date tests pass a column followed by its own FROM clause.
        const QByteArray sql = (QStringLiteral("SELECT ") + expression).toUtf8();
        sqlite3_stmt* stmt = nullptr;
        // When the statement does not compile, stmt stays null and there is nothing to finalize.
        // The invalid QVariant returned here looks the same as a NULL result, so the recorded
        // failure is what tells them apart.
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql.constData() << ": " << sqlite3_errmsg(m_db);
            return QVariant();
        }
        // A "$name" or ":name" in the text would be an unbound parameter (NULL).
        EXPECT_EQ(sqlite3_bind_parameter_count(stmt), 0) << sql.constData();
        QVariant result;
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            // The type is asked before the value is read, because reading a column may convert it,
            // and after a conversion SQLite no longer defines what sqlite3_column_type returns.
            switch (sqlite3_column_type(stmt, 0)) {
            case SQLITE_INTEGER:
                result = qint64(sqlite3_column_int64(stmt, 0));
                break;
            case SQLITE_FLOAT:
                result = sqlite3_column_double(stmt, 0);
                break;
            case SQLITE_TEXT:
                // The text belongs to the statement and dies with it, so it is copied into a
                // QString before the finalize below.
                result =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
                break;
            // NULL ends here, and so would a blob: both leave the result invalid.
            default:
                break;
            }
        } else {
            ADD_FAILURE() << sql.constData() << ": " << sqlite3_errmsg(m_db);
        }
        // Reached whether or not a row came. A statement left open would make sqlite3_close in the
        // destructor answer SQLITE_BUSY and keep the database open.
        sqlite3_finalize(stmt);
        return result;
    }
    // Asks SQLite for the storage class by name, such as "integer", "real" or "text". The casts
    // need this because the QVariant from value can hide the difference between a whole number and
    // a real one.
    QString typeOf(const QString& expression) {
        return value(QStringLiteral("typeof(") + expression + QLatin1Char(')')).toString();
    }

private:
    sqlite3* m_db = nullptr;
};

// Makes a connection the session connection for one scope.
class SessionScope {
public:
    // The connection in force is saved before the new one is set. The destructor puts it back even
    // when an exception leaves the block, so no later test finds a pointer to a connection that
    // has gone.
    explicit SessionScope(TConnection* connection) : m_previous(SessionConnection()) {
        SetSessionConnection(connection);
    }
    ~SessionScope() { SetSessionConnection(m_previous); }

private:
    // Not owned, and may be null. The connection given to the constructor is not owned either and
    // must outlive the scope.
    TConnection* m_previous;
};

} // namespace

// ---- Builder texts ------------------------------------------------------------------------

TEST(DialectBuilders, TextsOfEachDialect) {
    // The builders paste their operands into the text as they are, so any short text serves.
    const QString c = QStringLiteral("a > 1"), x = QStringLiteral("x");
    // Blanks count: the CASE form ends in one, and BitTest puts its own around an operator that
    // already has them, hence two on each side. In SrvCast the lengths 0 and -1 give VARCHAR with
    // no size and 10 gives CHAR(10), on SQL Server only. Masks up to 2147483647 go in plain; from
    // 2147483648 on, SQL Server needs CONVERT(BIGINT, ...), since it reads so large a constant as
    // a decimal, which & does not accept.
    const std::vector<BuilderCase> cases = {
        {"IIf", [&](auto& d) { return d.IIfExpr(c, "'s'", "'n'"); }, "IIf(a > 1, 's', 'n')",
         "CASE WHEN a > 1 THEN 's' ELSE 'n' END ", "CASE WHEN a > 1 THEN 's' ELSE 'n' END "},
        {"true", [](auto& d) { return d.BoolLiteral(true); }, "TRUE", "1", "1"},
        {"false", [](auto& d) { return d.BoolLiteral(false); }, "FALSE", "0", "0"},
        {"cast smallint", [&](auto& d) { return d.SrvCast(x, varSmallint, 0); }, "CINT(x)",
         "CONVERT(INT,x, 121)", "CAST(x AS INTEGER)"},
        {"cast integer", [&](auto& d) { return d.SrvCast(x, varInteger, 0); }, "CINT(x)",
         "CONVERT(INT,x, 121)", "CAST(x AS INTEGER)"},
        {"cast byte", [&](auto& d) { return d.SrvCast(x, varByte, 0); }, "CINT(x)",
         "CONVERT(INT,x, 121)", "CAST(x AS INTEGER)"},
        {"cast double", [&](auto& d) { return d.SrvCast(x, varDouble, 0); }, "CDBL(x)",
         "CONVERT(REAL,x, 121)", "CAST(x AS REAL)"},
        {"cast currency", [&](auto& d) { return d.SrvCast(x, varCurrency, 0); }, "CCUR(x)",
         "CONVERT(MONEY,x, 121)", "CAST(x AS NUMERIC)"},
        {"cast boolean", [&](auto& d) { return d.SrvCast(x, varBoolean, 0); }, "CBOOL(x)",
         "CONVERT(BIT,x, 121)", "CAST(x AS INTEGER)"},
        {"cast string", [&](auto& d) { return d.SrvCast(x, varString, 0); }, "CSTR(x)",
         "CONVERT(VARCHAR,x, 121)", "CAST(x AS TEXT)"},
        {"cast string -1", [&](auto& d) { return d.SrvCast(x, varString, -1); }, "CSTR(x)",
         "CONVERT(VARCHAR,x, 121)", "CAST(x AS TEXT)"},
        {"cast char(10)", [&](auto& d) { return d.SrvCast(x, varString, 10); }, "CSTR(x)",
         "CONVERT(CHAR(10),x, 121)", "CAST(x AS TEXT)"},
        {"now", [](auto& d) { return d.NowExpr(); }, "Now()", "GETDATE()", "GETDATE()"},
        {"isnull", [&](auto& d) { return d.IsNullExpr(x, "0"); }, "IIf(x IS NULL, 0, x)",
         "ISNULL(x, 0)", "IFNULL(x, 0)"},
        {"round", [&](auto& d) { return d.RoundExpr(x, 2); }, "x", "ROUND(x, 2, 1)",
         "ROUND(x, 2, 1)"},
        {"and", [](auto& d) { return d.BitAndOp(); }, " AND ", " & ", " & "},
        {"or", [](auto& d) { return d.BitOrOp(); }, " OR ", " | ", " | "},
        {"bit > 0", [](auto& d) { return d.BitTest("Status", false, 512); },
         "((Status  AND  512) > 0)", "((Status  &  512) > 0)", "((Status  &  512) > 0)"},
        {"bit = 5", [](auto& d) { return d.BitTest("Status", true, 5); }, "((Status  AND  5) = 5)",
         "((Status  &  5) = 5)", "((Status  &  5) = 5)"},
        {"bit 2^31-1", [](auto& d) { return d.BitTest("R", false, 2147483647); },
         "((R  AND  2147483647) > 0)", "((R  &  2147483647) > 0)", "((R  &  2147483647) > 0)"},
        {"bit 2^31", [](auto& d) { return d.BitTest("R", false, 2147483648ULL); },
         "((R  AND  2147483648) > 0)", "((R  &  CONVERT(BIGINT, 2147483648)) > 0)",
         "((R  &  2147483648) > 0)"},
        {"bit 2^32 =", [](auto& d) { return d.BitTest("R", true, 4294967296ULL); },
         "((R  AND  4294967296) = 4294967296)",
         "((R  &  CONVERT(BIGINT, 4294967296)) = 4294967296)", "((R  &  4294967296) = 4294967296)"},
        {"money", [](auto& d) { return d.CurrencyLiteral(Currency::fromUnits(125000)); }, "12.5",
         "$12.5", "12.5"},
        {"money negative", [](auto& d) { return d.CurrencyLiteral(Currency::fromUnits(-1)); },
         "-0.0001", "$-0.0001", "-0.0001"},
        {"money whole", [](auto& d) { return d.CurrencyLiteral(Currency::fromUnits(30000)); }, "3",
         "$3", "3"},
    };
    // The expectations do not stop the loop, so one run reports every case and dialect that
    // differs.
    for (const BuilderCase& t : cases) {
        EXPECT_EQ(t.build(access()), QString::fromUtf8(t.access)) << t.what;
        EXPECT_EQ(t.build(server()), QString::fromUtf8(t.server)) << t.what;
        EXPECT_EQ(t.build(sqlite()), QString::fromUtf8(t.sqlite)) << t.what;
    }
}

TEST(DialectBuilders, SrvCastRefusesOtherTypes) {
    // True only when the cast throws an EError with this exact message. A cast that succeeds, or
    // fails with another message, gives false.
    const auto refuses = [](const SqlDialect& d, int type) {
        try {
            d.SrvCast(QStringLiteral("x"), type, 0);
        } catch (const EError& e) {
            return e.message() == QStringLiteral("Tipo não suportado pela função SrvCast");
        }
        return false;
    };
    for (const SqlDialect* d : {&access(), &server(), &sqlite()}) {
        for (int type : {0, 1, 4, 8, 16, 20, 257})
            EXPECT_TRUE(refuses(*d, type)) << type;
    }
    // Access has no date conversion; the others do.
    EXPECT_TRUE(refuses(access(), varDate));
    // The length argument has no part in a date cast. SQLite keeps dates as text, so there the
    // cast is to TEXT.
    EXPECT_EQ(server().SrvCast(QStringLiteral("x"), varDate, 0),
              QStringLiteral("CONVERT(DATETIME,x, 121)"));
    EXPECT_EQ(sqlite().SrvCast(QStringLiteral("x"), varDate, 0), QStringLiteral("CAST(x AS TEXT)"));
}

// ---- Date literals --------------------------------------------------------------------------

TEST(DialectDates, LiteralTexts) {
    struct Case {
        TDateTime value;
        // Whether a zero date is written as it stands. When false, zero stands for today, which
        // has a test of its own below.
        bool allowZero;
        const char* text;   // Access and SQL Server
        const char* sqlite; // always the full text
    };
    // A SQL Server DATETIME moves in steps of 1/300 of a second, so 30.999 would be rounded up to
    // the next second; 998 and 999 are therefore written as 997. The 59 rule needs both parts:
    // 08:59:59.120 becomes .997, but 08:15:59.500 and 08:59:58.120 keep theirs. A midnight is
    // written as the day alone and a time on day zero, 1899-12-30, as the time alone, except on
    // SQLite.
    const std::vector<Case> cases = {
        {at(2024, 1, 31, 10, 15, 30, 500), false, "2024-01-31 10:15:30.500",
         "2024-01-31 10:15:30.500"},
        {at(2024, 1, 31, 10, 15, 30, 999), false, "2024-01-31 10:15:30.997",
         "2024-01-31 10:15:30.997"},
        {at(2024, 1, 31, 10, 15, 30, 998), false, "2024-01-31 10:15:30.997",
         "2024-01-31 10:15:30.997"},
        {at(2024, 1, 31, 10, 15, 30, 997), false, "2024-01-31 10:15:30.997",
         "2024-01-31 10:15:30.997"},
        // Minute and second 59: 997 whatever the milliseconds.
        {at(2024, 1, 31, 23, 59, 59, 0), false, "2024-01-31 23:59:59.997",
         "2024-01-31 23:59:59.997"},
        {at(2024, 1, 31, 8, 59, 59, 120), false, "2024-01-31 08:59:59.997",
         "2024-01-31 08:59:59.997"},
        {at(2024, 1, 31, 8, 15, 59, 500), false, "2024-01-31 08:15:59.500",
         "2024-01-31 08:15:59.500"},
        {at(2024, 1, 31, 8, 59, 58, 120), false, "2024-01-31 08:59:58.120",
         "2024-01-31 08:59:58.120"},
        {at(2024, 1, 31), false, "2024-01-31", "2024-01-31 00:00:00.000"},
        {at(1899, 12, 30, 12), false, "12:00:00.000", "1899-12-30 12:00:00.000"},
        {TDateTime(), true, "00:00:00.000", "1899-12-30 00:00:00.000"},
    };
    for (const Case& t : cases) {
        const QString text = QString::fromUtf8(t.text), full = QString::fromUtf8(t.sqlite);
        EXPECT_EQ(access().DateLiteral(t.allowZero, t.value),
                  QStringLiteral("CDATE('") + text + QStringLiteral("')"))
            << t.text;
        EXPECT_EQ(server().DateLiteral(t.allowZero, t.value),
                  QStringLiteral("CONVERT(DATETIME, '") + text + QStringLiteral("', 121)"))
            << t.text;
        // SQLite has no date type and compares these literals as text with the stored dates, so
        // the day and the time must both be there, even when one is zero.
        EXPECT_EQ(sqlite().DateLiteral(t.allowZero, t.value),
                  QLatin1Char('\'') + full + QLatin1Char('\''))
            << t.text;
    }
}

TEST(DialectDates, ZeroWithoutAllowZeroIsToday) {
    // The clock is set to an afternoon on purpose: the expected texts hold only the day, so they
    // show that the time of day is dropped from the date that replaces zero.
    Clock::Manual clock(at(2024, 3, 5, 14, 20, 10, 300));
    EXPECT_EQ(server().DateLiteral(false, TDateTime()),
              QStringLiteral("CONVERT(DATETIME, '2024-03-05', 121)"));
    EXPECT_EQ(sqlite().DateLiteral(false, TDateTime()),
              QStringLiteral("'2024-03-05 00:00:00.000'"));
}

TEST(DialectDates, DateWithTimeJoinsDayAndTimeOfDay) {
    // Only the day of the first argument and the time of the second survive: the 23:00 and the
    // 1999-07-01 are both discarded. A zero second argument gives midnight.
    const TDateTime joined = DateWithTime(at(2024, 1, 31, 23, 0), at(1999, 7, 1, 10, 15, 30, 250));
    EXPECT_EQ(joined.toText(), QStringLiteral("2024-01-31 10:15:30.250"));
    EXPECT_EQ(DateWithTime(at(2024, 1, 31, 9), TDateTime()).toText(),
              QStringLiteral("2024-01-31 00:00:00.000"));
}

// ---- Plain literals -----------------------------------------------------------------------

TEST(DialectLiterals, TextsAndNumbers) {
    EXPECT_EQ(QuoteText(QStringLiteral("O'Brien's")), QStringLiteral("'O''Brien''s'"));
    EXPECT_EQ(QuoteText(QString()), QStringLiteral("''"));
    EXPECT_EQ(TrueCondition(), QStringLiteral("1 = 1"));

    // The locale's decimal comma never reaches a statement.
    const QLocale previous;
    // The default locale belongs to the whole process, so it is put back after the loop. The
    // expectations inside do not leave the test, so a mismatch does not skip that step. Under this
    // locale 2.5 would be formatted as 2,5 by code that follows it.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // Whole numbers carry no decimal point, large ones no exponent or thousands separator, and 1/3
    // comes out with sixteen digits.
    const std::vector<std::pair<double, const char*>> floats = {{0.1, "0.1"},
                                                                {2.5, "2.5"},
                                                                {3, "3"},
                                                                {-1.25, "-1.25"},
                                                                {0, "0"},
                                                                {1234567.125, "1234567.125"},
                                                                {1.0 / 3, "0.3333333333333333"}};
    for (const auto& [value, text] : floats)
        EXPECT_EQ(FloatText(value), QLatin1String(text));
    QLocale::setDefault(previous);

    // Currency counts ten-thousandths: 123456 units are 12.3456 and -5000 units are -0.5, with the
    // trailing zeros dropped.
    EXPECT_EQ(CurrencyText(Currency::fromUnits(123456)), QStringLiteral("12.3456"));
    EXPECT_EQ(CurrencyText(Currency::fromUnits(-5000)), QStringLiteral("-0.5"));
}

TEST(DialectLiterals, OrNullForms) {
    // The flag says whether a zero or an empty text becomes NULL; the forms ending in Always take
    // no flag and behave as if it were true.
    EXPECT_EQ(IntOrNull(0, true), QStringLiteral("NULL"));
    EXPECT_EQ(IntOrNull(0, false), QStringLiteral("0"));
    // 9007199254740993 is 2^53 + 1, which a double cannot hold: a detour through floating point
    // would write a number ending in 992.
    EXPECT_EQ(IntOrNullAlways(9007199254740993LL), QStringLiteral("9007199254740993"));
    EXPECT_EQ(FloatOrNullAlways(0), QStringLiteral("NULL"));
    EXPECT_EQ(FloatOrNull(0, false), QStringLiteral("0"));
    EXPECT_EQ(FloatOrNullAlways(0.25), QStringLiteral("0.25"));
    EXPECT_EQ(TextOrNullAlways(QString()), QStringLiteral("NULL"));
    EXPECT_EQ(TextOrNull(QString(), false), QStringLiteral("''"));
    EXPECT_EQ(TextOrNullAlways(QStringLiteral("a'b")), QStringLiteral("'a''b'"));
    // The zero checks come before the dialect is asked for.
    EXPECT_EQ(CurrencyOrNullAlways(Currency()), QStringLiteral("NULL"));
    EXPECT_EQ(DateOrNullAlways(TDateTime()), QStringLiteral("NULL"));
}

TEST(DialectLiterals, LikeWildcards) {
    QString out;
    // Each character is translated alone: * becomes % and ? becomes _, while a % or _ already in
    // the text passes unchanged.
    for (QChar c : QStringLiteral("a*b?c%_"))
        out += LikeWildcard(c);
    EXPECT_EQ(out, QStringLiteral("a%b_c%_"));
}

TEST(DialectLiterals, ValueLiteralByFieldType) {
    // Holds today at 2024-03-05, because a Null date in a field that is not nullable is written as
    // the current day.
    Clock::Manual clock(at(2024, 3, 5, 14, 20));
    const QVariant null;
    const QVariant when = QVariant::fromValue(at(2024, 1, 31, 10, 15));
    struct Case {
        QVariant value;
        TFieldType type;
        // Decides what a Null value turns into: NULL when true, otherwise the empty value of the
        // type, such as '' for a text or 0 for a number.
        bool nullable;
        const char* access;
        const char* server;
    };
    // Guid departs from the nullable rule: its Null is NULL even when nullable is false. A date
    // field takes a TDateTime, a QDateTime or a text and writes the same literal for all three. A
    // Currency value has no $ here even on SQL Server, unlike CurrencyLiteral. The raw text of a
    // Bytes field goes out without quotes.
    const std::vector<Case> cases = {
        {null, TFieldType::String, true, "NULL", "NULL"},
        {null, TFieldType::String, false, "''", "''"},
        {QStringLiteral("d'água"), TFieldType::WideString, false, "'d''água'", "'d''água'"},
        {QStringLiteral("x"), TFieldType::Memo, true, "'x'", "'x'"},
        {QStringLiteral("x"), TFieldType::FixedChar, true, "'x'", "'x'"},
        {QStringLiteral("x"), TFieldType::Unknown, true, "'x'", "'x'"},
        {42, TFieldType::Integer, true, "42", "42"},
        {null, TFieldType::Integer, false, "0", "0"},
        {null, TFieldType::Float, true, "NULL", "NULL"},
        {2.5, TFieldType::Float, false, "2.5", "2.5"},
        {QVariant::fromValue(Currency::fromUnits(123456)), TFieldType::Currency, false, "12.3456",
         "12.3456"},
        {12.5, TFieldType::BCD, false, "12.5", "12.5"},
        {qint64(9007199254740993LL), TFieldType::LargeInt, false, "9007199254740993",
         "9007199254740993"},
        {7, TFieldType::AutoInc, false, "7", "7"},
        {true, TFieldType::Boolean, false, "TRUE", "1"},
        {false, TFieldType::Boolean, false, "FALSE", "0"},
        {when, TFieldType::DateTime, false, "CDATE('2024-01-31 10:15:00.000')",
         "CONVERT(DATETIME, '2024-01-31 10:15:00.000', 121)"},
        {QDateTime(QDate(2024, 1, 31), QTime(10, 15)), TFieldType::Date, false,
         "CDATE('2024-01-31 10:15:00.000')", "CONVERT(DATETIME, '2024-01-31 10:15:00.000', 121)"},
        {QStringLiteral("2024-01-31 10:15:00"), TFieldType::Time, false,
         "CDATE('2024-01-31 10:15:00.000')", "CONVERT(DATETIME, '2024-01-31 10:15:00.000', 121)"},
        {null, TFieldType::DateTime, false, "CDATE('2024-03-05')",
         "CONVERT(DATETIME, '2024-03-05', 121)"},
        {null, TFieldType::DateTime, true, "NULL", "NULL"},
        {null, TFieldType::Guid, false, "NULL", "NULL"},
        {QStringLiteral("{0A1B}"), TFieldType::Guid, false, "'{0A1B}'", "'{0A1B}'"},
        {QStringLiteral("raw"), TFieldType::Bytes, false, "raw", "raw"},
    };
    // The cases have no name of their own, so the loop runs by index and a failure prints the
    // position in the table.
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& t = cases[i];
        EXPECT_EQ(access().ValueLiteral(t.value, t.type, t.nullable), QString::fromUtf8(t.access))
            << "case " << i;
        EXPECT_EQ(server().ValueLiteral(t.value, t.type, t.nullable), QString::fromUtf8(t.server))
            << "case " << i;
    }
}

// ---- Choosing the dialect -----------------------------------------------------------------

TEST(DialectChoice, DialectOfProviderOrConnectionString) {
    // The text may be a bare provider name or a whole connection string, where the Provider key
    // can come in any position and letter case does not matter. What follows the known beginning
    // is free, so SQLOLEDB and SQLOLEDB.1 are the same. With no provider at all the answer is
    // dlOther, not dlNone.
    const std::vector<std::pair<const char*, int>> cases = {
        {"SQLOLEDB", dlSqlServer},
        {"SQLOLEDB.1", dlSqlServer},
        {"sqloledb.1", dlSqlServer},
        {"Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=Vendas", dlSqlServer},
        {"Data Source=srv;provider=SqlOleDb", dlSqlServer},
        {"Microsoft.Jet.OLEDB.4.0", dlAccess},
        {"MICROSOFT.JET.OLEDB.4.0", dlAccess},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=TempDB.mdb", dlAccess},
        {"Microsoft.Jet.OLED", dlOther}, // fewer than 19 characters
        {"SQLite", dlSqlite},
        {"Provider=sqlite3;Data Source=quirel.db", dlSqlite},
        // Another client library of the server is neither dialect.
        {"SQLNCLI11", dlOther},
        {"Provider=MSOLEDBSQL;Data Source=srv", dlOther},
        {"MSDASQL", dlOther},
        {"Data Source=srv", dlOther},
        {"", dlOther},
    };
    for (const auto& [text, code] : cases)
        EXPECT_EQ(DialectOf(QLatin1String(text)), code) << text;
}

TEST(DialectChoice, DialectForRefusesCodesWithoutBuilders) {
    EXPECT_EQ(DialectFor(dlAccess).code(), dlAccess);
    EXPECT_EQ(DialectFor(dlSqlServer).code(), dlSqlServer);
    EXPECT_EQ(DialectFor(dlSqlite).code(), dlSqlite);
    // dlNone and dlOther are real answers of Dialect(), yet they have no builders, so asking for
    // them is refused just like the numbers 4 and -1.
    for (int code : {int(dlNone), int(dlOther), 4, -1}) {
        try {
            DialectFor(code);
            ADD_FAILURE() << code;
        } catch (const EAssertionFailed& e) {
            // Only the start of the message is compared; what comes after it is left free.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Condição inválida."))) << code;
        }
    }
}

TEST(DialectChoice, SessionConnectionDecides) {
    // The test never opens these connections: the dialect comes from the connection string alone.
    // The local named server hides the helper function server() for the rest of this test.
    TConnection jet(QStringLiteral("cnJet")), server(QStringLiteral("cnServer")),
        native(QStringLiteral("cnNative")), local(QStringLiteral("cnLocal"));
    jet.setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb"));
    server.setConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Data Source=srv"));
    native.setConnectionString(QStringLiteral("Provider=SQLNCLI11;Data Source=srv"));
    local.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=quirel.db"));
    {
        // With no session connection Dialect() still answers, with dlNone, but a function that
        // needs a builder throws.
        SessionScope scope(nullptr);
        EXPECT_EQ(Dialect(), dlNone);
        EXPECT_THROW(BoolLiteral(true), EAssertionFailed);
    }
    {
        SessionScope scope(&jet);
        EXPECT_EQ(Dialect(), dlAccess);
        EXPECT_EQ(IIfExpr("c", "a", "b"), QStringLiteral("IIf(c, a, b)"));
    }
    {
        SessionScope scope(&server);
        EXPECT_EQ(Dialect(), dlSqlServer);
        // The amount is not zero, so the flag does not turn it into NULL and the text comes from
        // the dialect, with the $ of SQL Server.
        EXPECT_EQ(CurrencyOrNull(Currency::fromUnits(125000), true), QStringLiteral("$12.5"));
        EXPECT_EQ(BitTest("S", false, 4294967296ULL),
                  QStringLiteral("((S  &  CONVERT(BIGINT, 4294967296)) > 0)"));
    }
    {
        // A provider that is present but not recognized fails the same way as no connection: the
        // code can be read, the builders cannot be used.
        SessionScope scope(&native);
        EXPECT_EQ(Dialect(), dlOther);
        EXPECT_THROW(NowExpr(), EAssertionFailed);
    }
    {
        SessionScope scope(&local);
        EXPECT_EQ(Dialect(), dlSqlite);
        EXPECT_EQ(IsNullExpr("v", "0"), QStringLiteral("IFNULL(v, 0)"));
        // The same amount as in the SQL Server block, now without the $.
        EXPECT_EQ(CurrencyOrNull(Currency::fromUnits(125000), false), QStringLiteral("12.5"));
        EXPECT_EQ(DateOrNull(at(2024, 1, 31), false), QStringLiteral("'2024-01-31 00:00:00.000'"));
        EXPECT_EQ(ValueLiteral(true, TFieldType::Boolean, false), QStringLiteral("1"));
        // The same object given a new provider is asked again.
        local.setConnectionString(QStringLiteral("Provider=SQLOLEDB;Data Source=srv"));
        // An answer remembered for the connection object would still be dlSqlite here, since the
        // pointer in the session has not changed.
        EXPECT_EQ(Dialect(), dlSqlServer);
    }
}

// ---- The SQLite forms, run on SQLite ----------------------------------------------------------

TEST(DialectOnSqlite, ExpressionsEvaluate) {
    SqliteEval db;
    const SqlDialect& d = sqlite();
    // Both outcomes are tried, so swapping the THEN and ELSE parts would be noticed. The accented
    // text also shows that UTF-8 survives the trip to SQLite and back.
    EXPECT_EQ(db.value(d.IIfExpr("2 > 1", "'sim'", "'não'")), QStringLiteral("sim"));
    EXPECT_EQ(db.value(d.IIfExpr("2 < 1", "'sim'", "'não'")), QStringLiteral("não"));
    // The trailing blank of the CASE form sits well inside a larger expression.
    EXPECT_EQ(db.value(d.IIfExpr("1 = 1", "2", "3") + "+ 1"), qint64(3));
    // A comparison in SQLite yields 1 or 0, so the literals must equal those numbers to be
    // compared with a condition.
    EXPECT_EQ(db.value(d.BoolLiteral(true) + " = (2 > 1)"), qint64(1));
    EXPECT_EQ(db.value(d.BoolLiteral(false) + " = (2 < 1)"), qint64(1));
    EXPECT_EQ(db.value("CASE WHEN " + TrueCondition() + " THEN 1 ELSE 0 END"), qint64(1));

    EXPECT_EQ(db.value(d.IsNullExpr("NULL", "7")), qint64(7));
    EXPECT_EQ(db.value(d.IsNullExpr("3", "7")), qint64(3));
}

TEST(DialectOnSqlite, CastsGiveTheStorageClass) {
    SqliteEval db;
    const SqlDialect& d = sqlite();
    // NUMERIC keeps a whole number as an integer: '12.50' comes back as the real 12.5 but '12' as
    // the integer 12. A currency cast can therefore give either storage class, and code that reads
    // one must accept both.
    const std::vector<std::tuple<QString, int, const char*, QVariant>> cases = {
        {"'12'", varInteger, "integer", qint64(12)},
        {"'7'", varSmallint, "integer", qint64(7)},
        {"'2.5'", varDouble, "real", 2.5},
        {"'12.50'", varCurrency, "real", 12.5},
        {"'12'", varCurrency, "integer", qint64(12)},
        {"1", varBoolean, "integer", qint64(1)},
        {"42", varString, "text", QStringLiteral("42")},
        {"'2024-01-31 10:00:00.000'", varDate, "text", QStringLiteral("2024-01-31 10:00:00.000")},
    };
    for (const auto& [expression, type, storage, value] : cases) {
        const QString cast = d.SrvCast(expression, type, 0);
        // Checked apart from the value, because comparing QVariants may convert numbers and let 12
        // match 12.0.
        EXPECT_EQ(db.typeOf(cast), QLatin1String(storage)) << cast.toStdString();
        EXPECT_EQ(db.value(cast), value) << cast.toStdString();
    }
}

TEST(DialectOnSqlite, RoundTruncates) {
    SqliteEval db;
    const SqlDialect& d = sqlite();
    // The result is cut toward zero: 2.999 gives 2.99, where rounding would give 3, and -2.999
    // gives -2.99, where rounding down would give -3.
    EXPECT_DOUBLE_EQ(db.value(d.RoundExpr("2.999", 2)).toDouble(), 2.99);
    EXPECT_DOUBLE_EQ(db.value(d.RoundExpr("-2.999", 2)).toDouble(), -2.99);
    EXPECT_DOUBLE_EQ(db.value(d.RoundExpr("12.3456", 0)).toDouble(), 12);
}

TEST(DialectOnSqlite, BitTestsBeyondThirtyTwoBits) {
    SqliteEval db;
    const SqlDialect& d = sqlite();
    // 4294967296 is 2^32 and 5 is 4 + 1, so the value has one bit beyond the 32-bit range and two
    // low ones, and adds up to 4294967301.
    const QString flags = QStringLiteral("(4294967296") + d.BitOrOp() + QStringLiteral("5)");
    EXPECT_EQ(db.value(flags), qint64(4294967301));
    EXPECT_EQ(db.value(d.BitTest(flags, false, 4294967296ULL)), qint64(1));
    EXPECT_EQ(db.value(d.BitTest(flags, true, 4294967296ULL)), qint64(1));
    // The mask is 2^32 + 2 and the bit worth 2 is not set, so the AND leaves 4294967296. That
    // differs from the mask, so the "all bits" form gives 0, while the "any bit" form on the next
    // line finds it above zero and gives 1.
    EXPECT_EQ(db.value(d.BitTest(flags, true, 4294967296ULL + 2)), qint64(0));
    EXPECT_EQ(db.value(d.BitTest(flags, false, 4294967296ULL + 2)), qint64(1));
    EXPECT_EQ(db.value(d.BitTest("5", false, 2)), qint64(0));
    EXPECT_EQ(db.value(d.BitTest("5", true, 5)), qint64(1));
}

TEST(DialectOnSqlite, DateLiteralsCompareWithStoredDates) {
    SqliteEval db;
    const SqlDialect& d = sqlite();
    db.exec(QStringLiteral("CREATE TABLE t (ID INTEGER, Quando TEXT)"));
    // The rows are the midnight that opens the day, a moment in the morning, the last instant a
    // DATETIME can hold on that day, and the midnight of the next day. Stored in this fixed-width
    // form, the texts sort in the order of time.
    db.exec(QStringLiteral("INSERT INTO t VALUES (1, '") + at(2024, 1, 31).toText() +
            QStringLiteral("'), (2, '") + at(2024, 1, 31, 10, 15, 30, 500).toText() +
            QStringLiteral("'), (3, '") + at(2024, 1, 31, 23, 59, 59, 997).toText() +
            QStringLiteral("'), (4, '") + at(2024, 2, 1).toText() + QStringLiteral("')"));
    // The inner query filters and sorts, and group_concat joins the codes, so one value shows
    // which rows matched: "2,3,4", for example. When no row matches, it is NULL and becomes an
    // empty string.
    const auto ids = [&](const QString& condition) {
        return db
            .value(QStringLiteral("group_concat(ID) FROM (SELECT ID FROM t WHERE ") + condition +
                   QStringLiteral(" ORDER BY ID)"))
            .toString();
    };
    // Row 1 is found because the literal spells out 00:00:00.000; the short form with the day
    // alone would not equal the stored text.
    EXPECT_EQ(ids("Quando = " + d.DateLiteral(false, at(2024, 1, 31))), QStringLiteral("1"));
    EXPECT_EQ(ids("Quando = " + d.DateLiteral(false, at(2024, 1, 31, 10, 15, 30, 500))),
              QStringLiteral("2"));
    // The last instant of a day, as the 997 ms rule writes it.
    EXPECT_EQ(ids("Quando = " + d.DateLiteral(false, at(2024, 1, 31, 23, 59, 59, 999))),
              QStringLiteral("3"));
    // The upper limit is given without milliseconds, but the literal ends in .997, so row 3 stays
    // inside the range and row 4, on the next day, stays out.
    EXPECT_EQ(ids("Quando BETWEEN " + d.DateLiteral(false, at(2024, 1, 31)) + " AND " +
                  d.DateLiteral(false, at(2024, 1, 31, 23, 59, 59))),
              QStringLiteral("1,2,3"));
    // The literal is 10:00:00.000, which leaves out the midnight of row 1.
    EXPECT_EQ(ids("Quando >= " + d.DateLiteral(false, at(2024, 1, 31, 10))),
              QStringLiteral("2,3,4"));
}

TEST(DialectOnSqlite, NowMatchesTheDateLiteralForm) {
    Clock::Manual clock(at(2024, 3, 5, 14, 20, 10, 300));
    SqliteEval db;
    const SqlDialect& d = sqlite();
    // GETDATE() is evaluated inside SQLite and the literal is built here, so they agree to the
    // millisecond only if both read the held clock.
    EXPECT_EQ(db.value(d.NowExpr() + " = " + d.DateLiteral(false, Clock::Now())), qint64(1));
    // Zero stands for today at 00:00:00.000, which comes before the held 14:20:10.300.
    EXPECT_EQ(db.value(d.NowExpr() + " > " + d.DateLiteral(false, TDateTime())), qint64(1));
}

TEST(DialectOnSqlite, LiteralsReadBack) {
    SqliteEval db;
    const SqlDialect& d = sqlite();
    EXPECT_EQ(db.value(d.CurrencyLiteral(Currency::fromUnits(123456))), 12.3456);
    EXPECT_EQ(db.value(d.CurrencyLiteral(Currency::fromUnits(-5000))), -0.5);
    // 30000 units are written as 3 with no decimal point, so SQLite reads an integer and not a
    // real.
    EXPECT_EQ(db.value(d.CurrencyLiteral(Currency::fromUnits(30000))), qint64(3));
    EXPECT_EQ(db.value(FloatText(0.1)), 0.1);
    // The quote is doubled in the literal and comes back single, so SQLite sees one whole text.
    EXPECT_EQ(db.value(d.ValueLiteral(QStringLiteral("O'Brien"), TFieldType::String, false)),
              QStringLiteral("O'Brien"));
    // The literal is the word NULL, which value returns as an invalid QVariant.
    EXPECT_EQ(db.value(d.ValueLiteral(QVariant(), TFieldType::Integer, true)), QVariant());
}

// ---- Scratch tables -----------------------------------------------------------------------

TEST(ScratchTable, StatementFromFieldDefinitions) {
    // The third item of each entry is the size of the field. It reaches the statement for texts,
    // but not for Bytes or Guid.
    const std::vector<TFieldDef> fields = {
        {"ID", TFieldType::AutoInc, 0},       {"Nome", TFieldType::String, 40},
        {"Obs", TFieldType::WideString, 300}, {"Qtd", TFieldType::Smallint, 0},
        {"Num", TFieldType::Word, 0},         {"Cod", TFieldType::Integer, 0},
        {"Ativo", TFieldType::Boolean, 0},    {"Peso", TFieldType::Float, 0},
        {"Taxa", TFieldType::BCD, 4},         {"Grande", TFieldType::LargeInt, 0},
        {"Valor", TFieldType::Currency, 0},   {"Quando", TFieldType::DateTime, 0},
        {"Dados", TFieldType::Bytes, 16},     {"Texto", TFieldType::Memo, 0},
        {"Guid", TFieldType::Guid, 38},       {"Outro", TFieldType::Blob, 0},
    };
    // With the last argument true, the 300 of Obs is written as 250, and BCD and LargeInt become
    // DOUBLE. The key fields come separated by semicolons and leave separated by commas, in a
    // constraint named after the table.
    EXPECT_EQ(ScratchTableStatement("temp_x", fields, "ID;Cod", true),
              QStringLiteral("CREATE TABLE [temp_x] ([ID] AUTOINCREMENT, [Nome] TEXT(40), "
                             "[Obs] TEXT(250), [Qtd] SHORT, [Num] SHORT, [Cod] LONG, "
                             "[Ativo] YESNO, [Peso] DOUBLE, [Taxa] DOUBLE, [Grande] DOUBLE, "
                             "[Valor] CURRENCY, [Quando] DATETIME, [Dados] VARBINARY, "
                             "[Texto] LONGTEXT, [Guid] UNIQUEIDENTIFIER, [Outro] TEXT, "
                             "CONSTRAINT PK_temp_x PRIMARY KEY (ID,Cod))"));
}

TEST(ScratchTable, StatementFromDataFields) {
    const std::vector<TFieldDef> fields = {
        {"Nome", TFieldType::String, 300}, {"Obs", TFieldType::WideString, 30},
        {"Cod", TFieldType::Integer, 0},   {"Taxa", TFieldType::BCD, 2},
        {"Preço", TFieldType::BCD, 4},     {"Grande", TFieldType::LargeInt, 0},
        {"Guid", TFieldType::Guid, 38},    {"Dados", TFieldType::Bytes, 16},
    };
    // With the last argument false the same types map differently: a String keeps its 300, a
    // WideString loses its size, a BCD of size 4 becomes CURRENCY while one of size 2 stays
    // DOUBLE, and LargeInt, Guid and Bytes become TEXT. An empty key list leaves the constraint
    // out.
    EXPECT_EQ(ScratchTableStatement("Itens", fields, QString(), false),
              QStringLiteral("CREATE TABLE [Itens] ([Nome] TEXT(300), [Obs] TEXT, [Cod] LONG, "
                             "[Taxa] DOUBLE, [Preço] CURRENCY, [Grande] TEXT, [Guid] TEXT, "
                             "[Dados] TEXT)"));
}

TEST(ScratchTable, GeneratedNamesAvoidExistingTables) {
    const QString alphabet =
        QStringLiteral("abe1cid2ofu4gah5eji6kol7uma8nep9iqo0rus1ate2viw3oxu4yaz");
    // The alphabet holds only letters and digits, so it can go inside the brackets without
    // escaping. Its repeated characters make no difference there.
    const QRegularExpression shape(QStringLiteral("^temp_[%1]{9}$").arg(alphabet));
    QStringList asked;
    // The callback answers whether a name is already taken, and ScratchTableName tries another
    // while it says yes. The list grows before the test, so the answers are yes, yes and no, and
    // the third name is the one returned.
    const QString name = ScratchTableName([&](const QString& candidate) {
        asked << candidate;
        return asked.size() < 3; // the first two are taken
    });
    // Stops the test here if the count is wrong, since last() below must not be called on an empty
    // list.
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(name, asked.last());
    for (const QString& n : asked)
        EXPECT_TRUE(shape.match(n).hasMatch()) << n.toStdString();

    // Over many names every character of the alphabet turns up.
    QSet<QChar> seen;
    // mid(5) cuts the prefix temp_, whose underscore is not in the alphabet and would spoil the
    // count. The 200 names give 1800 characters to cover the 36 different ones.
    for (int i = 0; i < 200; ++i)
        for (QChar c : ScratchTableName([](const QString&) { return false; }).mid(5))
            seen << c;
    // Both sides are sets, so a character that the alphabet repeats counts once.
    EXPECT_EQ(seen.size(), QSet<QChar>(alphabet.begin(), alphabet.end()).size());
}
