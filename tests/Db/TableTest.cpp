// The editable datasets over a real database: states, events, what each save writes, and
// what the database refuses.
#include "Lib/Db/Table.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/TableInfo.h"
#include "platform/Errors.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// Gives each test two stored computers, 5 and 6, and an open table standing on 5. Tests change
// records through the table and then check the database itself through stored().
class TableTest : public ::testing::Test {
protected:
    void SetUp() override {
        ExecuteSQL(QStringLiteral("INSERT INTO vwComputadores (ComputadorID, ComputadorNome, "
                                  "UnidadeID) VALUES (5, 'CAIXA01', 1)"));
        ExecuteSQL(QStringLiteral("INSERT INTO vwComputadores (ComputadorID, ComputadorNome, "
                                  "UnidadeID) VALUES (6, 'CAIXA02', 1)"));
        computers.setTableName(QStringLiteral("vwComputadores"));
        computers.open();
        ASSERT_TRUE(computers.locate(QStringLiteral("ComputadorID"), 5));
    }
    // Reads the value from the database and not from the open dataset, so it shows what a save
    // really wrote. A row that does not exist gives a null value.
    QVariant stored(const QString& field, int id) {
        return LookupValue(QStringLiteral("vwComputadores"), field,
                           QStringLiteral("ComputadorID = ") + QString::number(id));
    }

    TestDatabase db{true};
    // Declared after db because it holds a pointer to its connection: members are destroyed in
    // reverse order, so the table goes first.
    TTable computers{&db.connection()};
};

// What a control keeps of its data source, written down.
struct Recorder : TDataLink {
    QStringList events;
    void activeChanged() override { events << QStringLiteral("active"); }
    void stateChanged() override { events << QStringLiteral("state"); }
    // A null field means the whole record may have changed; otherwise just the named field did.
    void recordChanged(TDataField* f) override {
        events << (f ? QStringLiteral("field ") + f->fieldName() : QStringLiteral("record"));
    }
    // Called during post(), before the row is written, so a control can hand over what it still
    // holds. With pending unset the call is noted and nothing is changed.
    void updateData() override {
        events << QStringLiteral("update");
        if (pending.isValid())
            dataSet()->dataFieldByName(QStringLiteral("Impressora")).setValue(pending);
    }
    QVariant pending;
};

} // namespace

TEST_F(TableTest, FieldsTakeTheTypesSizesAndKeysTheTableDeclares) {
    struct Case {
        const char* field;
        TFieldType type;
        int size;
        bool readOnly;
    };
    // The key is numbered by the database, hence read-only. A size is given for the text field,
    // and the other types report 0.
    for (const Case& c : std::vector<Case>{
             {"ComputadorID", TFieldType::AutoInc, 0, true},
             {"ComputadorNome", TFieldType::String, 60, false},
             {"Inclusao", TFieldType::DateTime, 0, false},
             {"Ativo", TFieldType::Integer, 0, false},
         }) {
        const TDataField& f = computers.dataFieldByName(QString::fromUtf8(c.field));
        EXPECT_EQ(f.dataType(), c.type) << c.field;
        EXPECT_EQ(f.size, c.size) << c.field;
        EXPECT_EQ(f.readOnly, c.readOnly) << c.field;
    }
    TTable roles(&db.connection());
    roles.setTableName(QStringLiteral("vwRegras"));
    roles.open();
    // One required and one optional field of the same table, so a flag set alike for every field
    // would fail one of the two checks.
    EXPECT_TRUE(roles.dataFieldByName(QStringLiteral("RegraNome")).required);
    EXPECT_FALSE(roles.dataFieldByName(QStringLiteral("Status")).required);

    TTable products(&db.connection());
    products.setTableName(QStringLiteral("vwProdutosPrecosDeVenda"));
    products.open();
    EXPECT_EQ(products.dataFieldByName(QStringLiteral("Preco")).dataType(), TFieldType::Currency);
}

TEST_F(TableTest, UniqueIndexesComePrimaryKeyFirstThenByName) {
    // Writes each index as one string, a star for the primary key and a plus between fields, so a
    // key over three columns reads "*ProdutoID+UnidadeID+AmbienteID" and the order can be compared
    // as a list.
    const auto names = [&](const QString& table) {
        QStringList out;
        for (const TIndexDef& i : UniqueIndexes(db.connection(), table))
            out << (i.primary ? QStringLiteral("*") : QString()) + i.fields.join(QLatin1Char('+'));
        return out;
    };
    EXPECT_EQ(names(QStringLiteral("vwComputadores")),
              (QStringList{QStringLiteral("*ComputadorID"), QStringLiteral("ComputadorNome")}));
    EXPECT_EQ(names(QStringLiteral("vwRegras")),
              (QStringList{QStringLiteral("*RegraID"), QStringLiteral("RegraNome")}));
    EXPECT_EQ(names(QStringLiteral("vwProdutosAmbientes")),
              (QStringList{QStringLiteral("*ProdutoID+UnidadeID+AmbienteID")}));
    // An unknown table has no indexes, and asking for them is not an error.
    EXPECT_TRUE(names(QStringLiteral("vwSemTabela")).isEmpty());
}

TEST_F(TableTest, EditPostWritesTheChangedFieldsAndCancelPutsTheRecordBack) {
    computers.edit();
    EXPECT_EQ(computers.state(), TDataSetState::Edit);
    computers.dataFieldByName(QStringLiteral("ComputadorNome")).setValue(QStringLiteral("BAR"));
    // Nothing was sent to the database yet, so cancel() has just the dataset's own copy to put
    // back; the two checks look at each side.
    computers.cancel();
    EXPECT_EQ(computers.dataFieldByName(QStringLiteral("ComputadorNome")).asString(),
              QStringLiteral("CAIXA01"));
    EXPECT_EQ(stored(QStringLiteral("ComputadorNome"), 5).toString(), QStringLiteral("CAIXA01"));

    // Sets the edit time to a known old value, so that the time the next save writes cannot be
    // mistaken for the one already there.
    ExecuteSQL(QStringLiteral("UPDATE vwComputadores SET Edicao = '2000-01-01 00:00:00.000' "
                              "WHERE ComputadorID = 5"));
    // Brings the old time into the dataset too. Without it the record could already show a recent
    // time and the last check would prove nothing.
    computers.requery();
    computers.edit();
    // The apostrophes and the accented letter must survive the trip into the UPDATE and back.
    computers.dataFieldByName(QStringLiteral("ComputadorNome")).setValue(QStringLiteral("BAR 'É'"));
    computers.post();
    EXPECT_EQ(computers.state(), TDataSetState::Browse);
    EXPECT_EQ(stored(QStringLiteral("ComputadorNome"), 5).toString(), QStringLiteral("BAR 'É'"));
    EXPECT_EQ(stored(QStringLiteral("UnidadeID"), 6).toInt(), 1);
    // The write says when it was made, and the record shows it.
    EXPECT_NE(stored(QStringLiteral("Edicao"), 5).toString(),
              QStringLiteral("2000-01-01 00:00:00.000"));
    // No requery happens after the post, so the record can show the new time only if post() itself
    // brings it in.
    EXPECT_GT(computers.dataFieldByName(QStringLiteral("Edicao")).asDateTime().value,
              TDateTime::fromDate(2020, 1, 1).value);
}

TEST_F(TableTest, InsertTakesTheNumberAndDefaultsTheDatabaseGives) {
    computers.insert();
    computers.dataFieldByName(QStringLiteral("ComputadorNome")).setValue(QStringLiteral("COZINHA"));
    computers.post();
    // The test did not set the key. After post() the record must hold the number the database
    // gave, which is above 6 because 5 and 6 are taken.
    const qint64 id = computers.dataFieldByName(QStringLiteral("ComputadorID")).asInteger();
    EXPECT_GT(id, 6);
    // Ativo was not set either; the 1 is the database's default, shown in the record without a
    // requery.
    EXPECT_EQ(computers.dataFieldByName(QStringLiteral("Ativo")).asInteger(), 1);
    EXPECT_EQ(stored(QStringLiteral("ComputadorNome"), int(id)).toString(),
              QStringLiteral("COZINHA"));

    // A cancelled insert leaves nothing, and the record before it is current again.
    ASSERT_TRUE(computers.locate(QStringLiteral("ComputadorNome"), QStringLiteral("CAIXA02")));
    const int count = computers.recordCount();
    computers.insert();
    computers.cancel();
    EXPECT_EQ(computers.recordCount(), count);
    EXPECT_EQ(computers.dataFieldByName(QStringLiteral("ComputadorNome")).asString(),
              QStringLiteral("CAIXA02"));
}

TEST_F(TableTest, DeleteRemovesTheRowAndARowGoneElsewhereIsAWriteConflict) {
    computers.deleteRecord();
    EXPECT_TRUE(stored(QStringLiteral("ComputadorID"), 5).isNull());
    // The deleted record must leave the open dataset as well as the table, and findRecord()
    // answers -1 for a record it does not find.
    EXPECT_EQ(computers.findRecord(QStringLiteral("ComputadorID"), 5), -1);

    ASSERT_TRUE(computers.locate(QStringLiteral("ComputadorID"), 6));
    auto other = db.openSecond();
    // The row disappears through another connection, so the open dataset still shows computer 6
    // and lets it be edited.
    ExecuteSQL(*other, QStringLiteral("DELETE FROM vwComputadores WHERE ComputadorID = 6"));
    computers.edit();
    // Gives post() a changed field to write; the update then finds no row to change, and that must
    // be an error and not a silent success.
    computers.dataFieldByName(QStringLiteral("Turnos")).setValue(3);
    try {
        computers.post();
        FAIL() << "saved a row that is gone";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Registro não encontrado."))) << e.what();
    }
    // A failed save keeps the record in edit, so what was typed is still there to correct or
    // cancel.
    EXPECT_EQ(computers.state(), TDataSetState::Edit);
}

TEST_F(TableTest, ADuplicateIsAnIntegrityViolationThePostErrorHandlerMayEndOrRetry) {
    computers.edit();
    TDataField& name = computers.dataFieldByName(QStringLiteral("ComputadorNome"));
    name.setValue(QStringLiteral("caixa02")); // the index ignores case
    // No handler is set yet, so the database's refusal goes straight to the caller, with its own
    // exception type.
    EXPECT_THROW(computers.post(), EIntegrityViolation);
    EXPECT_EQ(computers.state(), TDataSetState::Edit);

    int calls = 0;
    // The handler decides how the failed post() ends. On the first call Abort turns the error into
    // EAbort; on the second it changes the name to one that is free and asks for the write to be
    // tried again.
    computers.OnPostError = [&](TTable& t, const EDatabaseError& e, TDataAction& action) {
        ++calls;
        EXPECT_NE(dynamic_cast<const EIntegrityViolation*>(&e), nullptr);
        if (calls == 1) {
            action = TDataAction::Abort;
        } else {
            t.dataFieldByName(QStringLiteral("ComputadorNome")).setValue(QStringLiteral("CAIXA03"));
            action = TDataAction::Retry;
        }
    };
    EXPECT_THROW(computers.post(), EAbort);
    // No new edit() is needed, because the aborted post left the record in edit with the duplicate
    // name. This write fails once more, the handler corrects it, and the retry succeeds within the
    // same call, so calls ends at 2.
    computers.post();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(stored(QStringLiteral("ComputadorNome"), 5).toString(), QStringLiteral("CAIXA03"));
}

TEST_F(TableTest, AStatementWithParametersWritesItsTable) {
    TTable one(&db.connection());
    // The line break before WHERE is part of the test: the table to update has to be found in a
    // statement that does not keep to one line.
    one.setSQL(QStringLiteral("SELECT ComputadorID, ComputadorNome FROM vwComputadores\n"
                              "WHERE ComputadorID = :ComputadorID"));
    // Parameters are given by position and must be set before open().
    one.params = {6};
    one.open();
    ASSERT_EQ(one.recordCount(), 1);
    EXPECT_EQ(one.updateTable(), QStringLiteral("vwComputadores"));
    one.edit();
    one.dataFieldByName(QStringLiteral("ComputadorNome")).setValue(QStringLiteral("PISTA"));
    one.post();
    EXPECT_EQ(stored(QStringLiteral("ComputadorNome"), 6).toString(), QStringLiteral("PISTA"));
    // New parameters take effect at the next requery(), which moves the same dataset from computer
    // 6 to computer 5.
    one.params = {5};
    one.requery();
    EXPECT_EQ(one.dataFieldByName(QStringLiteral("ComputadorNome")).asString(),
              QStringLiteral("CAIXA01"));
}

TEST_F(TableTest, RequiredFieldsAreCheckedBeforeTheWrite) {
    TTable roles(&db.connection());
    roles.setTableName(QStringLiteral("vwRegras"));
    roles.open();
    const int before = roles.recordCount();
    roles.insert();
    roles.dataFieldByName(QStringLiteral("RegraID")).setValue(40);
    // The message names the field by its label, so the user reads 'Nome' and not RegraNome.
    roles.dataFieldByName(QStringLiteral("RegraNome")).setDisplayLabel(QStringLiteral("Nome"));
    try {
        roles.post();
        FAIL() << "saved without the name";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("O campo 'Nome' deve ser preenchido"));
    }
    // The refused record is still being inserted, so filling in the missing name is enough for the
    // second post().
    roles.dataFieldByName(QStringLiteral("RegraNome")).setValue(QStringLiteral("GARÇONS"));
    roles.post();
    // Reads the table again, so the count comes from stored rows and not from records the dataset
    // kept.
    roles.requery();
    EXPECT_EQ(roles.recordCount(), before + 1);
}

TEST_F(TableTest, DataSourcesTellTheirControlsAndAutoEditOnlyWhenAllowed) {
    TDataSource source;
    Recorder recorder;
    recorder.setDataSource(&source);
    source.setDataSet(&computers);
    // Attaching the source and the dataset raises events of its own; dropping them leaves just
    // those of the edit and the save.
    recorder.events.clear();

    source.autoEdit = false;
    // The dataset stays in browse and no event is sent: the list checked below begins with the
    // edit that was allowed.
    EXPECT_FALSE(source.edit());
    source.autoEdit = true;
    EXPECT_TRUE(source.edit());
    computers.dataFieldByName(QStringLiteral("Turnos")).setValue(2);
    // Stands for text typed in a control but not yet passed to its field.
    recorder.pending = QStringLiteral("COZINHA");
    computers.post();
    // Starting the edit gives "state" and "record", and setting Turnos gives its field event.
    // post() first asks for pending data, which sets Impressora, and then returns to browse with
    // "state" and "record". An "update" sent after the write would leave the typed text out of the
    // row.
    EXPECT_EQ(recorder.events,
              (QStringList{QStringLiteral("state"), QStringLiteral("record"),
                           QStringLiteral("field Turnos"), QStringLiteral("update"),
                           QStringLiteral("field Impressora"), QStringLiteral("state"),
                           QStringLiteral("record")}));
    EXPECT_EQ(stored(QStringLiteral("Impressora"), 5).toString(), QStringLiteral("COZINHA"));

    // A dataset that goes away leaves its sources without one; a source that goes away
    // leaves its controls without one.
    {
        TTable shortLived(&db.connection());
        source.setDataSet(&shortLived);
    }
    EXPECT_EQ(source.dataSet(), nullptr);
    // Allocated by hand so that the source can be destroyed while the recorder is still attached
    // to it.
    auto* gone = new TDataSource;
    recorder.setDataSource(gone);
    delete gone;
    EXPECT_EQ(recorder.dataSource(), nullptr);
}

TEST(MemoryTable, KeepsTheRecordsPostedSinceItOpened) {
    TMemoryTable t;
    t.addField(QStringLiteral("Dias"), TFieldType::Integer);
    // Text longer than the declared size is cut: "ABCDEFG" becomes "ABCDE" in a field of 5.
    t.addField(QStringLiteral("Nome"), TFieldType::String, 5);
    t.open();
    for (int i = 1; i <= 2; ++i) {
        t.insert();
        t.dataFieldByName(QStringLiteral("Dias")).setValue(i);
        t.dataFieldByName(QStringLiteral("Nome")).setValue(QStringLiteral("ABCDEFG"));
        t.post();
    }
    // There is no database to read from, so requery() must keep the posted records and not empty
    // the table.
    t.requery();
    ASSERT_EQ(t.recordCount(), 2);
    // Both records carry the same name, so the check holds whichever of them is current after the
    // requery.
    EXPECT_EQ(t.dataFieldByName(QStringLiteral("Nome")).asString(), QStringLiteral("ABCDE"));
    EXPECT_TRUE(t.locate(QStringLiteral("Dias"), 2));
    t.deleteRecord();
    EXPECT_EQ(t.recordCount(), 1);
}
