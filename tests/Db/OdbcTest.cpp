// The query layer over ODBC (QODBC and the SQLite ODBC driver): the path the server
// connections take, exercised without a server.
#include "Lib/Db/Funcoes.h"
#include "platform/Errors.h"
#include "tests/support/TestDatabase.h"

#include <QSqlDatabase>

namespace {

// The session changes hands during setup: the table and its one row (Código 1) are written first,
// and only then does the session move to an ODBC connection on the same file. The tests rely on
// that single row and its key.
class OdbcTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
            GTEST_SKIP() << "QODBC ausente";
        file = std::make_unique<TestDatabase>();
        ExecuteSQL(
            QStringLiteral("CREATE TABLE \"Preços\" (\"Código\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "\"Descrição\" TEXT, \"Preço\" NUMERIC)"));
        ExecuteSQL(QStringLiteral(
            "INSERT INTO \"Preços\" (\"Descrição\", \"Preço\") VALUES ('Água', 2.5)"));
        SetSessionConnection(nullptr);

        odbc = file->openOdbc();
        SetSessionConnection(odbc.get());
    }
    // GoogleTest calls this even after the skip in SetUp, when both pointers are still empty,
    // which reset() tolerates. The query layer is finalized while its connection still exists, and
    // the session drops its raw pointer before the connection is destroyed. The file goes last.
    void TearDown() override {
        FinalizeQueryLayer();
        SetSessionConnection(nullptr);
        odbc.reset();
        file.reset();
    }
    std::unique_ptr<TestDatabase> file;
    std::unique_ptr<TConnection> odbc;
};

} // namespace

TEST_F(OdbcTest, TheDriverReportsItsEngine) {
    EXPECT_EQ(odbc->engine(), TEngine::Sqlite);
    EXPECT_EQ(odbc->dialect(), 3);
    // An SQLite engine without a native handle shows that the calls really go through ODBC.
    EXPECT_EQ(odbc->sqliteHandle(), nullptr);
    EXPECT_NE(odbc->odbcHandle(), nullptr);
}

TEST_F(OdbcTest, BindsFetchesAndReadsIdentities) {
    const QVariant id = LookupWithParams(
        QStringLiteral(
            "INSERT INTO \"Preços\" (\"Descrição\", \"Preço\") VALUES (:Descrição, :Preço);\n"
            "SELECT @@IDENTITY X;"),
        QVariantList{QStringLiteral("Café com leite"),
                     QVariant::fromValue(Currency::fromUnits(45000))});
    // The seeded row took key 1, so the insert gets 2; the batch returns the value of its closing
    // SELECT.
    EXPECT_EQ(id.toLongLong(), 2);
    int slot = -1;
    TDataSet* d = OpenCachedQuery(
        slot, 2,
        QStringLiteral(
            "SELECT \"Descrição\", \"Preço\" FROM \"Preços\" WHERE \"Código\" = :Código"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->fieldByName(QStringLiteral("Descrição")).asString(),
              QStringLiteral("Café com leite"));
    EXPECT_EQ(d->fieldByName(QStringLiteral("Preço")).asCurrency(), Currency::fromUnits(45000));
    ReleaseCachedQuery(slot);
    // The registered functions travel with the connection.
    EXPECT_DOUBLE_EQ(LookupValue(QString(), QStringLiteral("ROUND(2.999, 2, 1)")).toDouble(), 2.99);
    EXPECT_FALSE(LookupValue(QString(), QStringLiteral("GETDATE()")).toString().isEmpty());
}

TEST_F(OdbcTest, TransactionsCommitAndRollBack) {
    odbc->beginTrans();
    EXPECT_TRUE(odbc->inTransaction());
    ExecuteSQL(QStringLiteral("INSERT INTO \"Preços\" (\"Descrição\") VALUES ('Pão')"));
    odbc->rollbackTrans();
    EXPECT_FALSE(odbc->inTransaction());
    EXPECT_EQ(LookupValue(QStringLiteral("SELECT COUNT(*) FROM \"Preços\"")).toInt(), 1);

    odbc->beginTrans();
    // There is no WHERE, so the expected count of 1 would fail if the rolled-back row were still
    // there.
    ExecuteSQL(QStringLiteral("UPDATE \"Preços\" SET \"Descrição\" = 'Água mineral'"), 1);
    odbc->commitTrans();
    // Reading over a direct connection proves that the commit reached the file.
    auto direct = file->openSecond();
    SetSessionConnection(direct.get());
    EXPECT_EQ(LookupValue(QStringLiteral("SELECT \"Descrição\" FROM \"Preços\"")).toString(),
              QStringLiteral("Água mineral"));
    // The session holds a raw pointer, and direct is destroyed when the body ends, before
    // TearDown.
    SetSessionConnection(odbc.get());
}

TEST_F(OdbcTest, ErrorsCarryTheEngineText) {
    try {
        ExecuteSQL(QStringLiteral("UPDATE Nada SET x = 1"));
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Nada"))) << e.what();
    }
    // Key 7 matches no row, and zero rows against an expected one must throw.
    EXPECT_THROW(
        ExecuteSQL(QStringLiteral("UPDATE \"Preços\" SET \"Preço\" = 1 WHERE \"Código\" = 7"), 1),
        EDatabaseError);
}
