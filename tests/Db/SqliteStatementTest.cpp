/*
 * Runs SQL through TStatement against a real SQLite database and checks names, types, values and
 * errors that come back. Each fixture test starts from a table Tipos holding one filled row and
 * one row of NULLs, then follows the same path: build a statement on Session(), execute it, and
 * read the dataset that result() returns, which already stands on its first row. Several tests
 * keep one statement across a change of values, of schema or of connection, because state left
 * from the earlier run would show there. Others open a second connection or move the file itself
 * to see how the session reacts. The last test needs no database and checks the case-blind name
 * lookup alone.
 */
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/NameIndex.h"
#include "platform/Errors.h"
#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

class SqliteStatementTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // The last column, Sem, declares no type on purpose: its type cannot come from the
        // declaration, so it covers that path beside the declared ones.
        ExecuteSQL(QStringLiteral(
            "CREATE TABLE Tipos (I INTEGER, R REAL, N NUMERIC(10,2), T TEXT, B BLOB, "
            "F BOOLEAN, D DATETIME, V VARCHAR(10), Sem)"));
        // The blob begins with a zero byte, so code that treats it as a C string would read it as
        // empty.
        ExecuteSQL(QStringLiteral("INSERT INTO Tipos VALUES (7, 2.5, 3, 'Olá', X'00FF', 1, "
                                  "'2026-12-22 10:00:00.000', 'abc', 4.5)"));
        // With every value NULL, this row shows whether nulls keep the type the driver gives them.
        ExecuteSQL(QStringLiteral("INSERT INTO Tipos VALUES (NULL, NULL, NULL, NULL, NULL, NULL, "
                                  "NULL, NULL, NULL)"));
    }
};

} // namespace

// Whoever reads a result, the statement layer or the Qt driver, gets the same names,
// types and values.
TEST_F(SqliteStatementTest, ResultsReadAsTheQtDriverReadsThem) {
    // SQLite sorts NULL below every number, so I DESC gives the row with 7 first and the row of
    // NULLs last. In the second select, NULL = -1 is not true either, so no row matches and just
    // the column descriptions are left to compare.
    const QStringList selects{
        QStringLiteral("SELECT *, I + 1 AS Soma, NULL AS Nada, 'x' AS \"Texto\" FROM Tipos "
                       "ORDER BY I DESC"),
        QStringLiteral("SELECT *, I + 1 AS Soma FROM Tipos WHERE I = -1"), // no row
        QStringLiteral("SELECT COUNT(*), MAX(R), GROUP_CONCAT(T) FROM Tipos")};
    for (const QString& sql : selects) {
        SCOPED_TRACE(sql.toStdString());
        TStatement ours(Session(), sql);
        ours.execute();
        const TDataSet& d = ours.result();
        QSqlQuery qt(Session().database());
        ASSERT_TRUE(qt.exec(sql));
        // A Qt query starts before its first row while the dataset starts on it, so this step
        // lines the two up. With no row it fails, and record() still describes the columns.
        qt.next();
        const QSqlRecord record = qt.record();
        ASSERT_EQ(d.fieldCount(), record.count());
        for (int i = 0; i < record.count(); ++i) {
            EXPECT_EQ(d.fieldDef(i).name, record.fieldName(i));
            EXPECT_EQ(d.fieldDef(i).type, FieldTypeOfMetaType(record.field(i).metaType().id()))
                << i;
        }
        int row = 0;
        // Both cursors move together. The check inside the loop catches a row too many on our
        // side, and the one after the loop catches a row too few.
        for (TDataSet& r = ours.result(); !r.eof(); r.next(), qt.next(), ++row) {
            ASSERT_TRUE(qt.isValid());
            for (int i = 0; i < record.count(); ++i) {
                const QVariant mine = r.value(i);
                const QVariant theirs = qt.value(i);
                EXPECT_EQ(mine.isNull(), theirs.isNull()) << row << "/" << i;
                // QVariant compares numbers across types, so an integer 1 equals a double 1.0; the
                // type needs its own check.
                EXPECT_EQ(mine.typeId(), theirs.typeId()) << row << "/" << i;
                EXPECT_EQ(mine, theirs) << row << "/" << i;
            }
        }
        EXPECT_FALSE(qt.isValid());
    }
}

TEST_F(SqliteStatementTest, BoundValuesKeepTheirKinds) {
    TStatement insert(Session(), QStringLiteral("INSERT INTO Tipos (I, R, T, B, F, V) "
                                                "VALUES (:I, :R, :T, :B, :F, :V)"));
    // Values go to the parameters by position. The apostrophe would end the literal if the text
    // were pasted into the SQL, and the invalid QVariant must arrive as NULL.
    insert.execute(
        {qint16(5), 1.25, QStringLiteral("d'água"), QByteArray("\x01\x02", 2), true, QVariant()});
    EXPECT_EQ(insert.rowsAffected(), 1);
    // typeof() is answered by the engine, so it tells how the value was stored and not how the
    // dataset presents it. The bool comes back as the integer 1.
    TStatement read(Session(), QStringLiteral("SELECT typeof(I), typeof(R), T, typeof(B), F, "
                                              "V IS NULL FROM Tipos WHERE I = :I"));
    read.execute({5});
    ASSERT_EQ(read.result().recordCount(), 1);
    EXPECT_EQ(
        read.result().rowValues(),
        (QVariantList{QStringLiteral("integer"), QStringLiteral("real"), QStringLiteral("d'água"),
                      QStringLiteral("blob"), qlonglong(1), qlonglong(1)}));
}

TEST_F(SqliteStatementTest, NamedValuesFindTheirParametersWhateverTheOrderAndCase) {
    TStatement insert(Session(), QStringLiteral("INSERT INTO Tipos (I, T) VALUES (:I, :T)"));
    insert.executeNamed({{QStringLiteral("i"), 10}, {QStringLiteral("T"), QStringLiteral("a")}});
    insert.executeNamed({{QStringLiteral("T"), QStringLiteral("b")}, {QStringLiteral("I"), 11}});
    // The statement still has "b" from the run before; if bindings were not cleared, the row would
    // read "12b" and not "12-".
    insert.executeNamed({{QStringLiteral("I"), 12}}); // T missing: NULL
    // Outro matches no parameter and is passed over without an error, while the lower-case t still
    // fills :T.
    insert.executeNamed({{QStringLiteral("I"), 13},
                         {QStringLiteral("Outro"), 1},
                         {QStringLiteral("t"), QStringLiteral("d")}});
    TStatement read(Session(), QStringLiteral("SELECT I, IFNULL(T, '-') FROM Tipos WHERE I >= 10 "
                                              "ORDER BY I"));
    read.execute();
    QStringList rows;
    for (TDataSet& r = read.result(); !r.eof(); r.next())
        rows << r.value(0).toString() + r.value(1).toString();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("10a"), QStringLiteral("11b"),
                                 QStringLiteral("12-"), QStringLiteral("13d")}));
}

TEST_F(SqliteStatementTest, APreparedSelectSeesTheColumnsOfTheSchemaItRunsOn) {
    // The same statement runs before and after the ALTER TABLE. A column list kept from the first
    // run would show 9 fields where the table now has 10.
    TStatement all(Session(), QStringLiteral("SELECT * FROM Tipos WHERE I = 7"));
    all.execute();
    const int before = all.result().fieldCount();
    ExecuteSQL(QStringLiteral("ALTER TABLE Tipos ADD COLUMN Extra TEXT DEFAULT 'novo'"));
    all.execute();
    ASSERT_EQ(all.result().fieldCount(), before + 1);
    // The row existed before the column did, so its value comes from the DEFAULT clause.
    EXPECT_EQ(all.result().fieldByName(QStringLiteral("extra")).asString(), QStringLiteral("novo"));
}

TEST_F(SqliteStatementTest, ClosingReleasesTheFileAndStatementsRunAgainAfterReopening) {
    // This statement stays alive across the close. SQLite does not fully close a connection that
    // still has prepared statements, so close() has to release this one too.
    TStatement count(Session(), QStringLiteral("SELECT COUNT(*) FROM Tipos"));
    count.execute();
    EXPECT_EQ(count.result().value(0).toInt(), 2);
    Session().close();
    // The last connection to close removes the write-ahead log: nothing kept it open.
    EXPECT_FALSE(QFileInfo::exists(db->path() + QStringLiteral("-wal")));
    Session().open();
    // A prepared statement belongs to its connection, so this run needs one made on the reopened
    // session.
    count.execute();
    EXPECT_EQ(count.result().value(0).toInt(), 2);
}

TEST_F(SqliteStatementTest, EngineErrorsReachTheCaller) {
    const struct {
        const char* sql;
        const char* text;
    } cases[] = {
        {"SELEC 1", "syntax error"},
        {"SELECT * FROM NaoExiste", "no such table: NaoExiste"},
        {"INSERT INTO vwSetores (SetorID, SetorNome) VALUES (1, 'X')", "UNIQUE"},
    };
    // The third case inserts this same row again, which is what makes it break the unique key.
    ExecuteSQL(QStringLiteral("INSERT INTO vwSetores (SetorID, SetorNome) VALUES (1, 'X')"));
    for (const auto& c : cases) {
        // The constructor stands outside the try block: even a syntax error has to come from
        // execute(), or the exception would escape the test.
        TStatement s(Session(), QString::fromUtf8(c.sql));
        try {
            s.execute();
            ADD_FAILURE() << c.sql;
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.text)))
                << e.message().toStdString();
        }
    }
    // A failed statement leaves nothing pending: the next one runs.
    TStatement ok(Session(), QStringLiteral("SELECT 1"));
    ok.execute();
    EXPECT_EQ(ok.result().value(0).toInt(), 1);
}

TEST_F(SqliteStatementTest, ADatabaseHeldByAnotherProgramIsSaidSoInPortuguese) {
    Session().setCommandTimeout(1); // the wait for another program gives up after a second
    auto other = db->openSecond();
    // The update changes no value, but it takes SQLite's write lock, which the open transaction
    // holds until the rollback.
    other->beginTrans();
    ExecuteSQL(*other, QStringLiteral("UPDATE Tipos SET I = I"));
    // Both ways of starting a write must report the lock. A deferred BEGIN would succeed here and
    // fail later, at the first write, so beginTrans() has to ask for the lock at once.
    for (const bool transaction : {false, true}) {
        try {
            if (transaction)
                Session().beginTrans();
            else
                ExecuteSQL(QStringLiteral("UPDATE Tipos SET I = 1"), 0, false);
            ADD_FAILURE() << "the write went through";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().startsWith(
                QStringLiteral("Desculpe, o banco de dados está em uso por outro programa")))
                << e.message().toStdString();
        }
    }
    other->rollbackTrans();
    // With the lock gone the same write passes, so the two refusals left the session usable.
    ExecuteSQL(QStringLiteral("UPDATE Tipos SET I = 1"));
}

TEST_F(SqliteStatementTest, TheConnectionKnowsWhenItsFileIsNoLongerAtItsPath) {
    TConnection& c = Session();
    EXPECT_EQ(c.fileState(), TFileState::Same);
    const QString aside = db->path() + QStringLiteral(".fora");
    ASSERT_TRUE(QFile::rename(db->path(), aside));
    EXPECT_EQ(c.fileState(), TFileState::Missing);
    ASSERT_TRUE(QFile::rename(aside, db->path()));
    // The answer is worked out anew on each call: after Missing, putting the file back gives Same
    // again.
    EXPECT_EQ(c.fileState(), TFileState::Same);
    // Another file in its place.
    ASSERT_TRUE(QFile::rename(db->path(), aside));
    // An empty file now stands at the path while the connection still holds the renamed one.
    // Checking that a file exists would not tell them apart.
    QFile other(db->path());
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    EXPECT_EQ(c.fileState(), TFileState::Replaced);
    ASSERT_TRUE(QFile::remove(db->path()));
    ASSERT_TRUE(QFile::rename(aside, db->path()));
}

TEST(NameIndex, FindsNamesWithoutRegardToCase) {
    TNameIndex index;
    // Folding has to cover accented letters, since "CÓDIGO" must find "Código". Accents still
    // count, so "Codigo" gives -1, and so does "ImpressoraI", a mere beginning of a name.
    index.insert(QStringLiteral("Código"), 0);
    index.insert(QStringLiteral("ImpressoraID"), 1);
    index.insert(QStringLiteral("CÓDIGO"), 2); // the first of a name stays
    const struct {
        const char* name;
        int position;
    } cases[] = {{"Código", 0},       {"código", 0},  {"CÓDIGO", 0},       {"impressoraid", 1},
                 {"IMPRESSORAID", 1}, {"Codigo", -1}, {"ImpressoraI", -1}, {"", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(index.value(QString::fromUtf8(c.name)), c.position) << c.name;
}
