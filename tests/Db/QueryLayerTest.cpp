/*
 * Checks the query layer on an embedded SQLite database, from building SQL text to running it, and
 * the translation of connection strings. The text and connection-string tests need no database;
 * the others start from the same two rows and use the session connection unless another one is
 * passed. A cached query lives in a pool slot whose number the caller keeps: -1 asks for a new
 * slot, the same variable re-runs the prepared statement with new parameters, and
 * ReleaseCachedQuery gives it back. RowsAffected is shared state about the latest statement, so it
 * is read right after the call it concerns.
 */
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/Query.h"
#include "Lib/Db/SessionInfo.h"
#include "platform/Errors.h"
#include "tests/support/TestDatabase.h"

#include <QFileInfo>
#include <sys/stat.h>

namespace {

// The tests count on these rows and keys: 1 is Água at 2.5, 2 is Café at 4, both with the default
// Status 0. The next insert therefore gets key 3.
class QueryLayerTest : public DatabaseTest {
protected:
    void SetUp() override {
        // The base class goes first, since the statements below need its database. CREATE TABLE
        // has no IF NOT EXISTS, so that database must not hold the table yet.
        DatabaseTest::SetUp();
        ExecuteSQL(
            QStringLiteral("CREATE TABLE \"Preços\" (\"Código\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "\"Descrição\" TEXT, \"Preço\" NUMERIC, Status INTEGER DEFAULT 0)"));
        ExecuteSQL(QStringLiteral(
            "INSERT INTO \"Preços\" (\"Descrição\", \"Preço\") VALUES ('Água', 2.5)"));
        ExecuteSQL(
            QStringLiteral("INSERT INTO \"Preços\" (\"Descrição\", \"Preço\") VALUES ('Café', 4)"));
    }
};

// Releases every slot a test took, whatever happens.
struct SlotGuard {
    // A slot that the test has already released may stay listed, because releasing a free slot
    // does nothing.
    std::vector<int> slots;
    // A fatal assertion returns from the test body and an exception unwinds it; both pass through
    // here. Destructors are noexcept, so a number that ReleaseCachedQuery refuses, such as 256,
    // would end the process if it were listed.
    ~SlotGuard() {
        for (int s : slots)
            ReleaseCachedQuery(s);
    }
};

} // namespace

TEST(TextHelpers, AddLineJoinsWithLineFeedAlone) {
    QString s;
    // The first line goes into an empty string and must not get a line feed in front of it.
    AddLine(s, QStringLiteral("SELECT 1"));
    AddLine(s, QStringLiteral("FROM t"));
    AddLineFmt(s, "WHERE (ID = %d) AND (Nome = %s)", {42, QStringLiteral("'x'")});
    EXPECT_EQ(s, QStringLiteral("SELECT 1\nFROM t\nWHERE (ID = 42) AND (Nome = 'x')"));
    // The separator appears only between two parts: an empty left side yields "a", not ", a".
    EXPECT_EQ(AppendSep(QString(), QStringLiteral("a"), QStringLiteral(", ")), QStringLiteral("a"));
    EXPECT_EQ(AppendSep(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral(", ")),
              QStringLiteral("a, b"));
    EXPECT_EQ(SelectStatement(QStringLiteral("*"), QStringLiteral("t"), QStringLiteral("a = 1"),
                              QStringLiteral("b")),
              QStringLiteral("SELECT * FROM t WHERE a = 1 ORDER BY b"));
    // Without a condition and an order, the WHERE and ORDER BY keywords disappear too.
    EXPECT_EQ(SelectStatement(QStringLiteral("*"), QStringLiteral("t")),
              QStringLiteral("SELECT * FROM t"));
}

TEST(TextHelpers, GetParam) {
    const QString cs = QStringLiteral(
        "Provider=SQLOLEDB.1;Password=\"a;b\";Initial Catalog=Vendas;Data Source=srv\\inst");
    // Keys match in any letter case.
    EXPECT_EQ(GetParam(cs, QStringLiteral("initial catalog")), QStringLiteral("Vendas"));
    // Double quotes protect the semicolon inside the value and are not part of the result.
    EXPECT_EQ(GetParam(cs, QStringLiteral("PASSWORD")), QStringLiteral("a;b"));
    EXPECT_EQ(GetParam(cs, QStringLiteral("Data Source")), QStringLiteral("srv\\inst"));
    EXPECT_EQ(GetParam(cs, QStringLiteral("provider")), QStringLiteral("SQLOLEDB.1"));
    // "Catalog" occurs only as the tail of "Initial Catalog", so the caller's default comes back.
    EXPECT_EQ(GetParam(cs, QStringLiteral("Catalog"), QStringLiteral("none")),
              QStringLiteral("none"));
    // The key must start an item: "Source" is not found inside "Data Source".
    EXPECT_EQ(GetParam(cs, QStringLiteral("Source"), QStringLiteral("-")), QStringLiteral("-"));
}

TEST(TextHelpers, NextTokenHonoursQuotes) {
    // The two quote styles differ: both keep a semicolon inside the token, but double quotes are
    // stripped while single quotes stay. The pair ";;" holds an empty token.
    const QString text = QStringLiteral("A;\"B;C\";'D;E';;F");
    int pos = 0;
    QString token;
    QStringList tokens;
    // pos carries the progress from one call to the next. The return value ends the loop, not an
    // empty token, or F would be lost.
    while (NextToken(text, pos, QLatin1Char(';'), token))
        tokens << token;
    EXPECT_EQ(tokens, (QStringList{QStringLiteral("A"), QStringLiteral("B;C"),
                                   QStringLiteral("'D;E'"), QString(), QStringLiteral("F")}));
}

TEST(TextHelpers, ExtractClause) {
    // The line breaks are CR LF, so the exact results below also prove that they are trimmed from
    // the ends of a clause.
    const QString s = QStringLiteral(
        "SELECT a, b\r\nFROM (t1 INNER JOIN t2 ON t1.x = t2.x)\r\nWHERE a = 1 ORDER BY b");
    EXPECT_EQ(ExtractClause(s, QStringLiteral("SELECT")), QStringLiteral("a, b"));
    // The FROM text stops before INNER and keeps the opening parenthesis, whereas FromTables below
    // drops a leading one.
    EXPECT_EQ(ExtractClause(s, QStringLiteral("FROM")), QStringLiteral("(t1"));
    EXPECT_EQ(ExtractClause(s, QStringLiteral("WHERE")), QStringLiteral("a = 1"));
    // A known clause that is absent gives an empty string. ON, further down, does occur in the
    // text but is not accepted as a clause name, so it throws.
    EXPECT_EQ(ExtractClause(s, QStringLiteral("GROUP BY")), QString());
    EXPECT_EQ(FromTables(QStringLiteral("SELECT * FROM (vwPedidos P) WHERE 1 = 1")),
              QStringLiteral("vwPedidos P)"));
    EXPECT_THROW(ExtractClause(s, QStringLiteral("ON")), EError);
}

TEST(TextHelpers, UpdateRecordStatements) {
    QVariantList params;
    // Key placeholders get a K prefix, which keeps a field that is both assigned and used as a key
    // from sharing one name. The parameters follow the order in the text: assigned values first,
    // then keys.
    EXPECT_EQ(UpdateRecordStatement(QStringLiteral("Usuários"), QStringLiteral("Nome"),
                                    QStringLiteral("ADMIN"), QString(), QStringLiteral("x"),
                                    QStringLiteral("Senha"), &params),
              QStringLiteral("UPDATE Usuários SET Senha = :Senha WHERE Nome = :KNome"));
    EXPECT_EQ(params, (QVariantList{QStringLiteral("x"), QStringLiteral("ADMIN")}));

    // An item that already holds an assignment, such as "Edicao = GETDATE()", is copied as it
    // stands. It still takes a place in the value list, here the empty QVariant, which is left out
    // of the parameters: {n, empty, 3} with keys {1, 2} becomes {n, 3, 1, 2}. The result also
    // shows that params is refilled and not appended to.
    EXPECT_EQ(UpdateRecordStatement(QStringLiteral("T"), QStringLiteral("A;B"), QVariantList{1, 2},
                                    QStringLiteral("Status = 0"),
                                    QVariantList{QStringLiteral("n"), QVariant(), 3},
                                    QStringLiteral("Nome;Edicao = GETDATE();Valor"), &params),
              QStringLiteral("UPDATE T SET Nome = :Nome, Edicao = GETDATE(), Valor = :Valor "
                             "WHERE (A = :KA)  AND (B = :KB)  AND (Status = 0)"));
    EXPECT_EQ(params, (QVariantList{QStringLiteral("n"), 3, 1, 2}));

    // With no key fields, the extra condition alone forms the WHERE, and a single value needs no
    // list.
    EXPECT_EQ(UpdateRecordStatement(QStringLiteral("T"), QString(), QVariant(),
                                    QStringLiteral("ID = 1"), 5, QStringLiteral("Valor"), &params),
              QStringLiteral("UPDATE T SET Valor = :Valor WHERE (ID = 1)"));
}

TEST(Messages, RaisersCarryTheSystemTexts) {
    try {
        RaiseWriteConflict(QString());
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("Desculpe, no momento é impossível gravar:\r\n\r\n*O servidor")));
        EXPECT_TRUE(e.message().endsWith(
            QStringLiteral("Por favor, cancele a presente inclusão/edição e tente de novo.")));
    }
    try {
        RaiseAssertion(QStringLiteral("Condição inválida."));
        FAIL();
    } catch (const EAssertionFailed& e) {
        // The location in brackets is compared as literal text; it is not the position of the call
        // above.
        EXPECT_EQ(e.message(),
                  QStringLiteral("Condição inválida. (D:\\Projetos\\Lib\\Funcoes, line 3105)"));
    }
    EXPECT_THROW(RaiseSorryFmt("%s não encontrado.", {QStringLiteral("x")}), EError);
    // Without a display, a question takes its default answer instead of blocking.
    EXPECT_FALSE(Confirm(QStringLiteral("Continuar?")));
    EXPECT_TRUE(Confirm(QStringLiteral("Continuar?"), true));
}

TEST_F(QueryLayerTest, ExecuteSQLChecksExpectedRows) {
    // The last argument is the number of rows the statement must touch. Without it, the count is
    // not checked.
    ExecuteSQL(QStringLiteral("UPDATE \"Preços\" SET Status = 1 WHERE \"Código\" = 1"), 1);
    EXPECT_EQ(RowsAffected(), 1);
    try {
        ExecuteSQL(QStringLiteral("UPDATE \"Preços\" SET Status = 1 WHERE \"Código\" = 99"), 1);
        FAIL() << "a missing row must be a write conflict";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("*Registro não encontrado.\r\n")));
    }
    // The count is recorded even though the call threw, so a handler can still read it.
    EXPECT_EQ(RowsAffected(), 0);
}

TEST_F(QueryLayerTest, LookupValueForms) {
    // A complete statement.
    EXPECT_EQ(
        LookupValue(QStringLiteral("SELECT \"Descrição\" FROM \"Preços\" WHERE \"Código\" = 2"))
            .toString(),
        QStringLiteral("Café"));
    // Fields without a table: an expression.
    EXPECT_EQ(LookupValue(QString(), QStringLiteral("1 + 1")).toInt(), 2);
    // Several fields give an array; no row gives Null.
    const QVariant both =
        LookupValue(QStringLiteral("\"Preços\""), QStringLiteral("\"Descrição\";\"Preço\""),
                    QStringLiteral("\"Código\" = 1"));
    // A fatal check, because toList() on another type would give an empty list and at(0) would
    // then be out of range.
    ASSERT_EQ(both.typeId(), QMetaType::QVariantList);
    EXPECT_EQ(both.toList().at(0).toString(), QStringLiteral("Água"));
    EXPECT_DOUBLE_EQ(both.toList().at(1).toDouble(), 2.5);
    EXPECT_TRUE(LookupValue(QStringLiteral("\"Preços\""), QStringLiteral("1"),
                            QStringLiteral("\"Código\" = 9"))
                    .isNull());
    // Key fields with values, an order, and a condition ending in AND.
    EXPECT_EQ(LookupValue(Session(), QStringLiteral("\"Preços\""), QStringLiteral("Status"),
                          QStringLiteral("\"Código\" DESC"), QStringLiteral("\"Preço\" > 0 AND"),
                          QStringLiteral("\"Descrição\""), 0)
                  .toString(),
              QStringLiteral("Café"));
    // Both rows have Status 0 and a price above 0, so two rows match although only the first value
    // is returned. "Código" DESC puts row 2 first, hence Café. The trailing AND of the condition
    // must not break the statement once the key test is added.
    EXPECT_EQ(RowsAffected(), 2);
    EXPECT_TRUE(
        RecordExists(QStringLiteral("\"Preços\""), QStringLiteral("\"Descrição\" = 'Água'")));
    // Row 1 exists, but with Status 0; every key field has to match, so the pair {1, 1} finds
    // nothing.
    EXPECT_FALSE(RecordExists(QStringLiteral("\"Preços\""), QStringLiteral("Código;Status"),
                              QVariantList{1, 1}));
    // The seed holds the general settings' computer.
    EXPECT_TRUE(RecordExists(QStringLiteral("vwComputadores"), QStringLiteral("ComputadorID = 0")));
}

TEST_F(QueryLayerTest, AccentedPlaceholdersAreReallyBound) {
    // The values are matched to the placeholders by position: the amount to :Preço, then 2 to
    // :KCódigo. An accented letter that ended a placeholder's name early would spoil the binding.
    ExecuteWithParams(
        QStringLiteral("UPDATE \"Preços\" SET \"Preço\" = :Preço WHERE \"Código\" = :KCódigo"),
        QVariantList{QVariant::fromValue(Currency::fromUnits(123456)), 2});
    EXPECT_EQ(RowsAffected(), 1);
    // Comparing as Currency checks the exact units; a comparison of doubles could hide a rounding
    // step.
    EXPECT_EQ(Currency::fromVariant(LookupValue(
                  QStringLiteral("SELECT \"Preço\" FROM \"Preços\" WHERE \"Código\" = 2"))),
              Currency::fromUnits(123456));
    // The table name is passed with its quotes, the field names without them.
    UpdateRecord(QStringLiteral("\"Preços\""), QStringLiteral("Código"), 1, QString(),
                 QStringLiteral("Mate"), QStringLiteral("Descrição"));
    EXPECT_EQ(
        LookupWithParams(
            QStringLiteral("SELECT \"Descrição\" FROM \"Preços\" WHERE \"Código\" = :Código"), 1)
            .toString(),
        QStringLiteral("Mate"));
}

TEST_F(QueryLayerTest, InsertThenIdentityInOneBatch) {
    const QVariant id =
        LookupValue(QStringLiteral("INSERT INTO \"Preços\" (\"Descrição\") VALUES ('Suco');\n"
                                   "SELECT @@IDENTITY X;"));
    // The two seeded rows hold keys 1 and 2. The value comes from the second statement of the
    // batch, and LastIdentity must agree with it afterwards.
    EXPECT_EQ(id.toLongLong(), 3);
    EXPECT_EQ(LastIdentity(), 3);
    // Field names split at the semicolon and pair with the values by position. 3.25 has an exact
    // binary form, so the plain equality below is sound.
    InsertRecord(QStringLiteral("\"Preços\""), QStringLiteral("Descrição;Preço"),
                 QVariantList{QStringLiteral("Chá"), 3.25});
    EXPECT_EQ(RowsAffected(), 1);
    EXPECT_EQ(
        LookupValue(QStringLiteral("SELECT \"Preço\" FROM \"Preços\" WHERE \"Descrição\" = 'Chá'"))
            .toDouble(),
        3.25);
}

TEST_F(QueryLayerTest, PoolStatesAndLimit) {
    SlotGuard guard;
    // Each variable starts at -1, which asks for a new slot; OpenCachedQuery writes the slot's
    // number back.
    int select = -1, batch = -1, lower = -1;
    TDataSet* d = OpenCachedQuery(
        select, 1, QStringLiteral("SELECT \"Descrição\" FROM \"Preços\" WHERE \"Código\" = :C"));
    guard.slots.push_back(select);
    ASSERT_NE(d, nullptr);
    // State 1 belongs to a single SELECT, 2 to a batch that ends in one, and 3 to a statement
    // opened without a data set. A free slot reports 0.
    EXPECT_EQ(CachedQueryState(select), 1);
    // The data set carries its slot number, which is how a caller without a slot variable can
    // release it.
    EXPECT_EQ(d->tag, select);
    EXPECT_EQ(d->field(0).asString(), QStringLiteral("Água"));
    // Later calls ignore the text: the slot keeps its prepared statement.
    d = OpenCachedQuery(select, 2, QString());
    EXPECT_EQ(d->field(0).asString(), QStringLiteral("Café"));
    // For a query, the count is the number of rows read.
    EXPECT_EQ(RowsAffected(), 1);

    d = OpenCachedQuery(
        batch, QVariant(),
        QStringLiteral("UPDATE \"Preços\" SET Status = 0;\nSELECT COUNT(*) N FROM \"Preços\""));
    guard.slots.push_back(batch);
    EXPECT_EQ(CachedQueryState(batch), 2);
    EXPECT_EQ(d->fieldByName(QStringLiteral("N")).asInteger(), 2);

    // The word select in lower case is not taken as a query, so no data set comes back. The slot
    // is occupied all the same and must be released.
    EXPECT_EQ(OpenCachedQuery(lower, QVariant(), QStringLiteral("select 1")), nullptr);
    guard.slots.push_back(lower);
    EXPECT_EQ(CachedQueryState(lower), 3);

    // Fill the pool: the next allocation is refused and leaves the variable alone.
    std::vector<int> taken;
    try {
        // The loop has no bound of its own: the exception from the full pool is what ends it. slot
        // must be a fresh -1 on each pass, or the call would re-run one slot forever. Numbers are
        // stored only after a successful call, so the refused attempt leaves no entry.
        for (;;) {
            int slot = -1;
            OpenCachedQuery(slot, QVariant(), QStringLiteral("SELECT 1"));
            taken.push_back(slot);
            guard.slots.push_back(slot);
        }
    } catch (const EError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Desculpe, o limite de consultas recursivas foi alcançado."));
    }
    int refused = -1;
    EXPECT_THROW(OpenCachedQuery(refused, QVariant(), QStringLiteral("SELECT 1")), EError);
    EXPECT_EQ(refused, -1);
    // Releasing any slot makes the next allocation take exactly that one.
    const int freed = taken.at(taken.size() / 2);
    ReleaseCachedQuery(freed);
    int again = -1;
    OpenCachedQuery(again, QVariant(), QStringLiteral("SELECT 2"));
    EXPECT_EQ(again, freed);

    // 0 and -1 stand for no slot and are ignored, while 256 is out of range and throws.
    ReleaseCachedQuery(0);
    ReleaseCachedQuery(-1);
    EXPECT_THROW(ReleaseCachedQuery(256), EError);
}

TEST_F(QueryLayerTest, ReleasingAFreeSlotDoesNothing) {
    int slot = -1;
    OpenCachedQuery(slot, QVariant(), QStringLiteral("SELECT 1"));
    ReleaseCachedQuery(slot);
    // The number is passed by value, so slot still names the released entry. SlotGuard depends on
    // this second release being harmless.
    EXPECT_NO_THROW(ReleaseCachedQuery(slot));
    EXPECT_EQ(CachedQueryState(slot), 0);
}

TEST_F(QueryLayerTest, OneOffQueryIsReleasedByItsCaller) {
    TDataSet* d = OpenQuery(
        QStringLiteral("SELECT \"Código\", \"Descrição\" FROM \"Preços\" ORDER BY \"Código\""));
    ASSERT_NE(d, nullptr);
    // OpenQuery hands out no slot variable, so the tag is the only way to the slot. It is copied
    // now because d must not be used after the release.
    const int slot = d->tag;
    EXPECT_EQ(CachedQueryState(slot), 1);
    EXPECT_EQ(d->recordCount(), 2);
    ReleaseCachedQuery(slot);
    EXPECT_EQ(CachedQueryState(slot), 0);
}

TEST_F(QueryLayerTest, CountedOpenAndClose) {
    TQuery q;
    q.name = QStringLiteral("qePrecos");
    q.ownerName = QStringLiteral("_fmTeste");
    q.connectionString = QStringLiteral("Default");
    q.setSQL(QStringLiteral("SELECT * FROM \"Preços\""));
    // Opens are counted: two opens and one close leave the count at 1 and the query active, and
    // the second close brings it to 0 and really closes it.
    OpenDataSet(&q);
    OpenDataSet(&q);
    CloseDataSet(&q);
    EXPECT_TRUE(q.active());
    CloseDataSet(&q);
    EXPECT_FALSE(q.active());

    TQuery foreign;
    foreign.name = QStringLiteral("qeOutro");
    foreign.ownerName = QStringLiteral("_fmTeste");
    foreign.connectionString = QStringLiteral("Provider=Outro");
    // The SQL is valid, so the connection string can be the only cause of the failure.
    foreign.setSQL(QStringLiteral("SELECT 1"));
    try {
        OpenDataSet(&foreign);
        FAIL();
    } catch (const EError& e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral(
                "_fmTeste.qeOutro:\nA conexão \"Provider=Outro\" não é reconhecida pelo sistema."));
    }

    // Bound to the session directly, this query needs no connection string, so opening it gets as
    // far as the engine. The error must then hold both the owner and query name and the engine's
    // own text.
    TQuery broken(&Session());
    broken.name = QStringLiteral("qeErro");
    broken.ownerName = QStringLiteral("_fmTeste");
    broken.setSQL(QStringLiteral("SELECT * FROM TabelaQueNaoExiste"));
    try {
        OpenDataSet(&broken);
        FAIL();
    } catch (const EError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("_fmTeste.qeErro:\n")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("TabelaQueNaoExiste")));
    }
}

TEST_F(QueryLayerTest, SecondConnectionSeesCommittedRowAtOnce) {
    auto other = db->openSecond();
    int slot = -1;
    // Declared after other, so it is destroyed first: the slot is released before the connection
    // it was prepared on closes.
    SlotGuard guard;
    const QString count = QStringLiteral("SELECT COUNT(*) FROM \"Preços\"");
    EXPECT_EQ(OpenCachedQuery(*other, slot, QVariant(), count)->field(0).asInteger(), 2);
    guard.slots.push_back(slot);

    Session().beginTrans();
    EXPECT_TRUE(Session().inTransaction());
    // Transactions do not nest. The refused second begin must leave the first one open, since the
    // insert and the commit below belong to it.
    EXPECT_THROW(Session().beginTrans(), EError);
    ExecuteSQL(QStringLiteral("INSERT INTO \"Preços\" (\"Descrição\") VALUES ('Pão')"));
    // Not committed: the other station still sees two rows, and is not blocked reading.
    EXPECT_EQ(OpenCachedQuery(*other, slot, QVariant(), QString())->field(0).asInteger(), 2);
    Session().commitTrans();
    EXPECT_FALSE(Session().inTransaction());
    // The re-run of the same prepared query sees the new row: no snapshot lingers.
    EXPECT_EQ(OpenCachedQuery(*other, slot, QVariant(), QString())->field(0).asInteger(), 3);
}

TEST_F(QueryLayerTest, RollbackDiscards) {
    Session().beginTrans();
    // No expected count is given, so deleting both rows passes unchecked; the rollback has to
    // bring back both.
    ExecuteSQL(QStringLiteral("DELETE FROM \"Preços\""));
    Session().rollbackTrans();
    EXPECT_EQ(LookupValue(QStringLiteral("SELECT COUNT(*) FROM \"Preços\"")).toInt(), 2);
}

TEST_F(QueryLayerTest, EveryStatementPassesTheTraceHook) {
    QStringList seen;
    Session().willExecute = [&](const QString& s) { seen << s; };
    // A field list without a table becomes "SELECT GETDATE()", and the hook receives that finished
    // text, not the arguments.
    LookupValue(QString(), QStringLiteral("GETDATE()"));
    ExecuteSQL(QStringLiteral("UPDATE \"Preços\" SET Status = 0"));
    int slot = -1;
    OpenCachedQuery(slot, QVariant(), QStringLiteral("SELECT 1"));
    ReleaseCachedQuery(slot);
    // The lambda refers to the local list, so it must be removed before the list goes out of
    // scope. The list has three entries, which also shows that releasing a slot sends no
    // statement.
    Session().willExecute = nullptr;
    EXPECT_EQ(seen, (QStringList{QStringLiteral("SELECT GETDATE()"),
                                 QStringLiteral("UPDATE \"Preços\" SET Status = 0"),
                                 QStringLiteral("SELECT 1")}));
}

TEST_F(QueryLayerTest, ProbesOnTheEmbeddedDatabase) {
    EXPECT_TRUE(TableExists(QStringLiteral("Preços")));
    EXPECT_TRUE(TableExists(QStringLiteral("vwConexoes")));
    EXPECT_FALSE(TableExists(QStringLiteral("Nada")));
    // All the listed fields must exist: Código alone does not make up for the missing Custo. An
    // unknown table gives false instead of an exception.
    EXPECT_TRUE(HasFields(QStringLiteral("\"Preços\""), QStringLiteral("Código;Preço")));
    EXPECT_FALSE(HasFields(QStringLiteral("\"Preços\""), QStringLiteral("Código;Custo")));
    EXPECT_FALSE(HasFields(QStringLiteral("Nada"), QStringLiteral("X")));
    EXPECT_TRUE(IsAutoIncrement(QStringLiteral("vwConexoes")));
    EXPECT_EQ(PrimaryKeyFields(QStringLiteral("Preços")), QStringList{QStringLiteral("Código")});
    EXPECT_FALSE(ProcedureExists(QStringLiteral("sp_Temporizador"), false));
    const TDateTime now = ServerNow();
    EXPECT_GT(now.value, 40000.0);
}

TEST_F(QueryLayerTest, DataSetFilterSortAndDuplicateNames) {
    // The self-join pairs each row with the other one, giving (1, Água, Café) and (2, Café, Água).
    // The two descriptions always differ, so a mix-up of the equally named columns would show.
    TDataSet* d = OpenQuery(
        QStringLiteral("SELECT A.\"Código\", A.\"Descrição\", B.\"Descrição\" FROM \"Preços\" A "
                       "JOIN \"Preços\" B ON B.\"Código\" <> A.\"Código\""));
    ASSERT_NE(d, nullptr);
    const int slot = d->tag;
    ASSERT_EQ(d->fieldCount(), 3);
    d->setSort(QStringLiteral("Código DESC"));
    // Moves to the top of the new order, where Código 2 comes first. Field names are found in any
    // letter case.
    d->first();
    EXPECT_EQ(d->fieldByName(QStringLiteral("código")).asInteger(), 2);
    // Two columns of one name: by name gives the first, by position the second.
    EXPECT_EQ(d->fieldByName(QStringLiteral("Descrição")).asString(), QStringLiteral("Café"));
    EXPECT_EQ(d->field(2).asString(), QStringLiteral("Água"));
    d->setFilter(
        [](const TDataSet& r) { return r.fieldByName(QStringLiteral("Código")).asInteger() == 1; });
    // The count covers only the rows that pass the filter; clearing it brings back both without
    // running the query again.
    EXPECT_EQ(d->recordCount(), 1);
    d->first();
    EXPECT_EQ(d->field(1).asString(), QStringLiteral("Água"));
    d->clearFilter();
    EXPECT_EQ(d->recordCount(), 2);
    ReleaseCachedQuery(slot);
}

TEST(ScratchFiles, NamesAndExclusiveCreation) {
    // Four characters of prefix and 17 more.
    EXPECT_EQ(NewTempName().size(), 21);
    EXPECT_TRUE(NewTempName().startsWith(QStringLiteral("~qv_")));
    // Deletes the folder and the files in it on destruction, so the test removes nothing by hand.
    QTemporaryDir dir;
    const QString a = CreateTempFile(QStringLiteral("txt"), dir.path());
    // Same arguments as before: the second call must make another file, not reuse the first.
    const QString b = CreateTempFile(QStringLiteral("txt"), dir.path());
    EXPECT_NE(a, b);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(a).constData(), &st), 0);
    // The mask drops the file type bits. 0600 lets only the owner read and write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith(QStringLiteral("~qv_")));
}

TEST(ConnectionStrings, ProvidersAndRedaction) {
    // A relative Data Source is resolved against the folder in the second argument.
    const TConnectionSpec lite =
        TConnectionSpec::parse(QStringLiteral("Provider=SQLite;Data Source=dados/quirel.db"),
                               QStringLiteral("/opt/quirel"));
    EXPECT_EQ(lite.engine, TEngine::Sqlite);
    EXPECT_EQ(lite.databaseName, QStringLiteral("/opt/quirel/dados/quirel.db"));

    const TConnectionSpec mssql = TConnectionSpec::parse(
        QStringLiteral("Provider=SQLOLEDB.1;Password=s3;x;Persist Security Info=True;User ID=sa;"
                       "Initial Catalog=Vendas;Data Source=servidor,1433"),
        QString());
    EXPECT_EQ(mssql.engine, TEngine::SqlServer);
    // The comma in "servidor,1433" separates the port, which the ODBC string carries as an item of
    // its own.
    EXPECT_TRUE(mssql.databaseName.contains(QStringLiteral("SERVER=servidor;PORT=1433")));
    EXPECT_TRUE(mssql.databaseName.contains(QStringLiteral("DATABASE=Vendas")));
    EXPECT_TRUE(mssql.databaseName.contains(QStringLiteral("APP=Quirel")));

    EXPECT_EQ(
        TConnectionSpec::redacted(QStringLiteral("Provider=SQLOLEDB;Password=segredo;User ID=sa")),
        QStringLiteral("Provider=SQLOLEDB;Password=***;User ID=sa"));

    // A Jet string is accepted when set, and the dialect is known before opening; the refusal
    // comes only from open().
    TConnection jet(QStringLiteral("cnJet"));
    jet.setConnectionString(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=c:\\x.mdb"));
    EXPECT_EQ(jet.dialect(), 1);
    try {
        jet.open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("Desculpe, bancos de dados do Microsoft Access")));
    }
}

// What System.ini says and what FreeTDS is handed: the local-server forms, named instances,
// quoted values, encryption and the one protocol version.
TEST(ConnectionStrings, ServerStringsBecomeFreeTdsStrings) {
    const char* const tail = "TDS_Version=7.4;Encryption=request;ClientCharset=UTF-8;APP=Quirel;";
    // Both (local) and "." become 127.0.0.1. A port replaces the instance, so "SRVLOJA\BAR,1450"
    // keeps only SRVLOJA and 1450, and "tcp:" and the space after the comma are dropped. Values
    // with special characters are put in braces, after their outer quotes are removed and doubled
    // quotes made single. An unquoted semicolon ends a value. The order matters, because cases[1]
    // is read again after the loop.
    const struct {
        const char* ini;
        QString odbc;
    } cases[] = {
        {"Provider=SQLOLEDB.1;Persist Security Info=True;User ID=quirel;Password=Cozinha2026;"
         "Initial Catalog=Vendas;Data Source=(local)",
         QStringLiteral("DRIVER={FreeTDS};SERVER=127.0.0.1;DATABASE=Vendas;UID=quirel;"
                        "PWD=Cozinha2026;") +
             QLatin1String(tail)},
        {"Provider=SQLOLEDB;Data Source=.\\SQLEXPRESS;Initial Catalog=Vendas;User ID=sa;"
         "Password='a;b'",
         QStringLiteral("DRIVER={FreeTDS};SERVER=127.0.0.1\\SQLEXPRESS;DATABASE=Vendas;UID=sa;"
                        "PWD={a;b};") +
             QLatin1String(tail)},
        {"Provider=SQLOLEDB.1;Data Source=SRVLOJA\\BAR,1450;Initial Catalog=Bar;User ID=caixa;"
         "Password=\"it's \"\"x\"\"\"",
         QStringLiteral("DRIVER={FreeTDS};SERVER=SRVLOJA;PORT=1450;DATABASE=Bar;UID=caixa;"
                        "PWD={it's \"x\"};") +
             QLatin1String(tail)},
        {"Provider=SQLNCLI11;Data Source=tcp:192.0.2.7, 1433;Initial Catalog=Vendas;User ID=sa;"
         "Password=p@ss;Use Encryption for Data=True",
         QStringLiteral("DRIVER={FreeTDS};SERVER=192.0.2.7;PORT=1433;DATABASE=Vendas;UID=sa;"
                        "PWD={p@ss};TDS_Version=7.4;Encryption=require;ClientCharset=UTF-8;"
                        "APP=Quirel;")},
        {"Provider=SQLOLEDB.1;Password=s3;x;User ID=sa;Data Source=servidor",
         QStringLiteral("DRIVER={FreeTDS};SERVER=servidor;UID=sa;PWD=s3;") + QLatin1String(tail)},
    };
    for (const auto& c : cases) {
        // Adds the input to a failure message, which would otherwise not tell which case failed.
        SCOPED_TRACE(c.ini);
        const TConnectionSpec spec = TConnectionSpec::parse(QString::fromUtf8(c.ini), QString());
        EXPECT_EQ(spec.engine, TEngine::SqlServer);
        EXPECT_EQ(spec.databaseName, c.odbc);
    }

    // The title of the database keeps the server as written.
    EXPECT_EQ(TConnectionSpec::parse(QString::fromUtf8(cases[1].ini), QString()).dataSource,
              QStringLiteral(".\\SQLEXPRESS"));
    // The quoted value is masked as a whole; stopping at the first semicolon would leave its
    // second half readable.
    EXPECT_EQ(
        TConnectionSpec::redacted(QStringLiteral("Provider=SQLOLEDB;Password='a;b';User ID=sa")),
        QStringLiteral("Provider=SQLOLEDB;Password=***;User ID=sa"));
}

TEST(ConnectionStrings, RefusedServerLogons) {
    // Two spellings of the same request, which must end in the same message.
    for (const char* windowsLogon :
         {"Provider=SQLOLEDB.1;Integrated Security=SSPI;Initial Catalog=Vendas;Data Source=srv",
          "Provider=SQLNCLI11;Trusted_Connection=yes;Data Source=srv"}) {
        TConnection c(QStringLiteral("cnServidor"));
        c.setConnectionString(QString::fromUtf8(windowsLogon));
        try {
            c.open();
            // Not FAIL(), which would return from the test and leave the second string untried.
            ADD_FAILURE() << windowsLogon;
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral(
                "A autenticação integrada do Windows (Integrated Security=SSPI) não é suportada")));
        }
    }
    // FreeTDS cannot be handed a value holding "};": said, not cut.
    try {
        // Within a braced ODBC value, "};" would read as its end. parse() itself throws here,
        // before there is a connection to open.
        TConnectionSpec::parse(QStringLiteral("Provider=SQLOLEDB;Data Source=srv;Password='a};b'"),
                               QString());
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Password"))) << e.what();
        // The message names the key but must not repeat the value, which is a password.
        EXPECT_FALSE(e.message().contains(QStringLiteral("a};b")));
    }
}

TEST(ConnectionStrings, DataLinkFile) {
    QTemporaryDir dir;
    QFile udl(dir.filePath(QStringLiteral("quirel.udl")));
    ASSERT_TRUE(udl.open(QIODevice::WriteOnly));
    const QString text =
        QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                       "Provider=SQLite;Data Source=loja.db\r\n");
    // The byte order mark of UTF-16 little-endian. The text after it is written in the host's byte
    // order, so the two agree only on a little-endian machine.
    udl.write("\xFF\xFE");
    // size() counts 16-bit units, hence twice as many bytes.
    udl.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    // Flushes the buffered text to disk before parse() reads the file.
    udl.close();
    const TConnectionSpec spec =
        TConnectionSpec::parse(QStringLiteral("FILE NAME=quirel.udl"), dir.path());
    EXPECT_EQ(spec.engine, TEngine::Sqlite);
    // The folder serves twice: to find the data link file and to resolve the relative Data Source
    // inside it. The section header and the comment line must not end up in the connection string.
    EXPECT_EQ(spec.databaseName, dir.filePath(QStringLiteral("loja.db")));
}

TEST_F(QueryLayerTest, WritesThroughOlderNamesCountTheirRows) {
    // SQLite leaves changes made through a view's INSTEAD OF triggers out of its own change count,
    // so the expected-row check on the older name cannot rest on that count alone.
    const qint64 sale =
        LookupValue(
            QStringLiteral(
                "INSERT INTO vwLancamentos (Tipo, Atendimento, UnidadeID) VALUES (17, 5, 1);\n"
                "SELECT @@IDENTITY X;"))
            .toLongLong();
    // A failed lookup would convert to 0 and stop here. Keys from 10000 up also keep the new row
    // apart from key 1, used at the end as a missing one.
    ASSERT_GE(sale, 10000);
    // The older name is a view over the same rows: the row count must still be right.
    ExecuteSQL(QStringLiteral("UPDATE \"Lançamentos\" SET Atendimento = 6 WHERE \"Código\" = ") +
                   QString::number(sale),
               1);
    // Read back under the other name to show that both reach the same row.
    EXPECT_EQ(
        LookupValue(QStringLiteral("SELECT Atendimento FROM vwLancamentos WHERE LancamentoID = ") +
                    QString::number(sale))
            .toInt(),
        6);
    // The opposite case: a key that matches nothing must still count as zero rows, so the count
    // cannot simply be taken as 1.
    EXPECT_THROW(
        ExecuteSQL(
            QStringLiteral("UPDATE \"Lançamentos\" SET Atendimento = 6 WHERE \"Código\" = 1"), 1),
        EDatabaseError);
}
