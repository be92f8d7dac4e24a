// The structure comparison: column texts of each dialect, the synchronisation file's
// sections, the statements for SQL Server columns, and on a real SQLite database the tables
// created, rebuilt and left alone, indexes, foreign keys and scripts.
#include "Lib/DataBaseCompare.h"
#include "Lib/Db/Connection.h"
#include "Lib/Db/DialectCode.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/SqliteTableRebuild.h"
#include "Lib/SyncSchema.h"
#include "Lib/SyncSchemaFile.h"
#include "platform/Errors.h"
#include "tests/support/SqliteFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// GoogleTest finds a PrintTo by argument-dependent lookup, which looks in the namespace of the
// argument's type. QString lives in the global namespace, so these two overloads stand outside the
// unnamed namespace below; inside it they would not be found, and a failed comparison would print
// the text as a container of characters.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
// Puts one entry on a line, so that two lists of statements can be compared by eye when an
// EXPECT_EQ on them fails.
static void PrintTo(const QStringList& list, std::ostream* os) {
    *os << "{\n" << list.join(QStringLiteral("\n")).toStdString() << "\n}";
}

namespace {

// Builds a column of the table "Itens", which is why the constraint names expected below read
// DF_Itens_ and the column's name. Precision and Scale are not set here; a test that needs them
// sets them on the result.
TInfoColumn column(const char* name, int type, int length = 0, bool required = false,
                   const char* defaultValue = "", int flags = 0) {
    TInfoColumn c;
    c.TableName = QStringLiteral("Itens");
    c.FieldName = QString::fromUtf8(name);
    c.DataType = type;
    c.MaxLength = length;
    c.Required = required;
    c.Default = QString::fromUtf8(defaultValue);
    c.ColumnFlags = flags;
    return c;
}

// Statements and queries on a connection's own handle, past the program's statement layer.
QString exec(TConnection& c, const QString& sql) {
    // The result is the error text, so an empty string means success: tests compare it with
    // QString() for statements that must work and check that it is not empty for those that must
    // be refused.
    return SqliteFile(c.sqliteHandle()).exec(sql);
}

// Each row comes back as one string with its values joined by "|", such as "2|água|0". An empty
// text leaves nothing between the bars, as in "1||0".
QStringList rows(TConnection& c, const QString& sql) {
    return SqliteFile(c.sqliteHandle()).rows(sql);
}

// The sections of a synchronisation file that describes the database the statements build,
// written and read back as the shipped file is.
struct Sections {
    TDataSet scripts, tables, columns, indexes, foreignKeys;
};

// Builds a throwaway database from the statements, writes its synchronisation file and loads the
// five sections from that file. Tests therefore compare against what the writer and reader really
// produce, not against hand-made datasets. The directory is deleted on return, so all that is
// needed must be in the datasets by then.
std::unique_ptr<Sections> describe(const QString& sql) {
    QTemporaryDir dir;
    auto s = std::make_unique<Sections>();
    {
        TConnection reference(QStringLiteral("cnReferencia"));
        reference.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") +
                                      dir.filePath(QStringLiteral("referencia.db")));
        reference.open();
        // An EXPECT and not an ASSERT, because ASSERT macros return without a value and cannot be
        // used in a function that returns one. Faulty reference SQL is reported here, but the
        // function goes on and writes whatever was built.
        EXPECT_EQ(exec(reference, sql), QString());
        WriteSyncSchemaFile(reference, dir.filePath(QStringLiteral("x.sinc")), TDateTime(46000),
                            QStringLiteral("teste"));
    }
    const QStringList lines = SyncSchemaFile::ReadLines(dir.filePath(QStringLiteral("x.sinc")));
    SyncSchemaFile::ExtractSection(lines, SyncSchemaFile::Scripts, s->scripts);
    SyncSchemaFile::ExtractSection(lines, SyncSchemaFile::Tables, s->tables);
    SyncSchemaFile::ExtractSection(lines, SyncSchemaFile::Columns, s->columns);
    SyncSchemaFile::ExtractSection(lines, SyncSchemaFile::Indexes, s->indexes);
    SyncSchemaFile::ExtractSection(lines, SyncSchemaFile::ForeignKeys, s->foreignKeys);
    return s;
}

// A live embedded database of a test, empty until the test builds it.
class CompareTest : public ::testing::Test {
protected:
    // The database is a real file in the fixture's own directory, so each test starts from an
    // empty one and shares nothing with the others.
    void SetUp() override {
        live.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") +
                                 dir.filePath(QStringLiteral("viva.db")));
        live.open();
    }
    // GoogleTest calls TearDown before it destroys the fixture, so the query layer is finalized
    // while the connection is still there.
    void TearDown() override { FinalizeQueryLayer(); }
    QString build(const QString& sql) { return exec(live, sql); }
    // Gives the CREATE text as SQLite keeps it, or an empty string when nothing has that name. The
    // name is pasted into a literal, so it must not hold an apostrophe.
    QString definition(const QString& name) {
        return rows(live, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '") + name +
                              QLatin1Char('\''))
            .value(0);
    }
    // Synchronises one table with the file the statements describe.
    void sync(const QString& table, const QString& reference) {
        // The keys come after the table, since a foreign key can be added to a table only once it
        // exists. Other tables in the reference SQL are described in the sections but are not
        // created in the live database, because both calls are given one table's name. The report
        // gathers over the whole test, while the executed statements are those of the latest call.
        auto file = describe(reference);
        TDataBaseCompare compare(live, dlSqlite, report);
        compare.SyncTable(table, file->indexes, file->columns);
        compare.SyncRelationships(table, file->foreignKeys);
        executed = compare.executed();
    }

    // Declared before the connection on purpose: members are destroyed in reverse order, so the
    // database goes before the directory that holds its file is removed.
    QTemporaryDir dir;
    TConnection live{QStringLiteral("cnViva")};
    TFailureReport report;
    QStringList executed;
};

} // namespace

// ---- Column texts -----------------------------------------------------------------------------

TEST(ColumnTexts, TypesOfEachDialect) {
    // One column written in three dialects. The limits are in the rows: type 130 is NVARCHAR(2400)
    // on SQL Server at length 2400 and NTEXT at 2401, while SQLite keeps the length in both. Flag
    // 16 gives IDENTITY on SQL Server, but 24, which is 16 + 8, does not. An unknown type such as
    // 999 gives an empty text in every dialect.
    const struct {
        int type, length, precision, scale, flags;
        const char *access, *server, *sqlite;
    } cases[] = {
        {2, 0, 0, 0, 0, "SMALLINT", "SMALLINT", "SMALLINT"},
        {3, 0, 0, 0, 16, "INTEGER", "INTEGER IDENTITY (1, 1)", "INTEGER"},
        {3, 0, 0, 0, 24, "INTEGER", "INTEGER", "INTEGER"},
        {5, 0, 0, 0, 0, "FLOAT", "FLOAT", "FLOAT"},
        {135, 0, 0, 0, 0, "DATETIME", "DATETIME", "DATETIME"},
        {11, 0, 0, 0, 0, "BIT", "BIT", "BIT"},
        {20, 0, 0, 0, 0, "FLOAT", "BIGINT", "BIGINT"},
        {128, 0, 0, 0, 0, "IMAGE", "IMAGE", "BLOB"},
        {200, 60, 0, 0, 0, "CHAR(60)", "VARCHAR(60)", "VARCHAR(60)"},
        {129, 4000, 0, 0, 0, "TEXT", "TEXT", "VARCHAR(4000)"},
        {129, LongTextLength, 0, 0, 0, "TEXT", "TEXT", "TEXT"},
        {130, 2400, 0, 0, 0, "TEXT", "NVARCHAR(2400)", "NVARCHAR(2400)"},
        {130, 2401, 0, 0, 0, "TEXT", "NTEXT", "NVARCHAR(2401)"},
        {131, 0, 15, 4, 0, "DECIMAL(15, 4)", "DECIMAL(15, 4)", "NUMERIC(15, 4)"},
        {131, 0, 0, 0, 0, "DECIMAL(0, 0)", "DECIMAL(0, 0)", "NUMERIC"},
        {999, 0, 0, 0, 0, "", "", ""},
    };
    for (const auto& c : cases) {
        TInfoColumn col = column("C", c.type, c.length);
        // The helper does not take precision and scale, so they are set here; both fields are
        // narrowed to quint8, and the table's values must stay within 0 to 255.
        col.Precision = quint8(c.precision);
        col.Scale = quint8(c.scale);
        col.ColumnFlags = c.flags;
        EXPECT_EQ(ColumnType(dlAccess, col), QLatin1String(c.access)) << c.type;
        EXPECT_EQ(ColumnType(dlSqlServer, col), QLatin1String(c.server)) << c.type;
        EXPECT_EQ(ColumnType(dlSqlite, col), QLatin1String(c.sqlite)) << c.type;
    }
}

// The opposite direction: a declared type is taken apart into number, length, precision and scale.
// Case and inner spaces do not matter, so "varchar ( 8 )" gives type 129 with length 8. TEXT and
// VARCHAR(MAX) both give LongTextLength, and an empty declaration gives type 12.
TEST(ColumnTexts, DeclarationsReadBackAsTheTypesTheyWereWrittenFrom) {
    const struct {
        const char* declared;
        int type, length, precision, scale;
    } cases[] = {
        {"INTEGER", 3, 0, 0, 0},
        {"BIGINT", 20, 0, 0, 0},
        {"VARCHAR(60)", 129, 60, 0, 0},
        {"varchar ( 8 )", 129, 8, 0, 0},
        {"TEXT", 129, LongTextLength, 0, 0},
        {"NVARCHAR(10)", 130, 10, 0, 0},
        {"NUMERIC", 131, 0, 0, 0},
        {"NUMERIC(15,4)", 131, 0, 15, 4},
        {"DATETIME", 135, 0, 0, 0},
        {"REAL", 4, 0, 0, 0},
        {"BLOB", 128, 0, 0, 0},
        {"MONEY", 6, 0, 0, 0},
        {"BIT", 11, 0, 0, 0},
        {"", 12, 0, 0, 0},
        {"VARCHAR(MAX)", 129, LongTextLength, 0, 0},
    };
    for (const auto& c : cases) {
        TInfoColumn col;
        SetColumnType(col, QLatin1String(c.declared));
        EXPECT_EQ(col.DataType, c.type) << c.declared;
        EXPECT_EQ(col.MaxLength, c.length) << c.declared;
        EXPECT_EQ(col.Precision, c.precision) << c.declared;
        EXPECT_EQ(col.Scale, c.scale) << c.declared;
        // And written back as declared.
        if (c.type != 12 && c.type != 131 && c.length != LongTextLength) {
            // Spaces are removed and case is raised on the expected side, so "varchar ( 8 )" is
            // compared as "VARCHAR(8)". Long texts are left out because TEXT and VARCHAR(MAX) read
            // as the same column, and only one spelling can come back: TEXT.
            EXPECT_EQ(ColumnType(dlSqlite, col).remove(QLatin1Char(' ')),
                      QString::fromLatin1(c.declared).toUpper().remove(QLatin1Char(' ')))
                << c.declared;
        }
    }
}

TEST(ColumnTexts, DefinitionsWithConstraintsAndDefaults) {
    // Stand for the question whether a constraint name exists already in the database: one says no
    // to every name, the other yes.
    const auto none = [](const QString&) { return false; };
    const auto taken = [](const QString&) { return true; };
    // SQL Server hands defaults back wrapped in parentheses. The doubled pair around a plain
    // number is taken off, so "((0))" is written as DEFAULT 0, whereas "(getdate())" below keeps
    // its pair.
    const TInfoColumn status = column("Status", 3, 0, true, "((0))");
    const TInfoColumn now = column("Edicao", 135, 0, false, "(getdate())");
    // The last flag turns NOT NULL and the default on; the one before it decides whether the
    // default stands inside the definition. With both false, as in the next check, just the name
    // and the type remain.
    EXPECT_EQ(ColumnDefinition(dlSqlServer, false, status, true, true),
              QStringLiteral("[Status] INTEGER NOT NULL CONSTRAINT [DF_Itens_Status] DEFAULT 0"));
    EXPECT_EQ(ColumnDefinition(dlSqlServer, false, status, false, false),
              QStringLiteral("[Status] INTEGER"));
    // A default that is not a plain number needs the file's own dialect.
    EXPECT_EQ(ColumnDefinition(dlSqlServer, false, now, true, true),
              QStringLiteral("[Edicao] DATETIME"));
    EXPECT_EQ(ColumnDefinition(dlSqlServer, true, now, true, true),
              QStringLiteral("[Edicao] DATETIME CONSTRAINT [DF_Itens_Edicao] DEFAULT (getdate())"));
    // With the default kept out of the definition, it follows as an ALTER TABLE of its own in the
    // same text. This is the form for a column that already exists, as ALTER COLUMN on SQL Server
    // takes no default.
    EXPECT_EQ(ColumnDefinition(dlSqlServer, false, status, false, true, none),
              QStringLiteral(
                  "[Status] INTEGER NOT NULL\n"
                  "ALTER TABLE [Itens] ADD CONSTRAINT [DF_Itens_Status] DEFAULT 0 FOR [Status]"));
    // When the name is taken, the old constraint is dropped first; SQL Server refuses a second
    // constraint of the same name and a second default on one column.
    EXPECT_EQ(ColumnDefinition(dlSqlServer, false, status, false, true, taken),
              QStringLiteral(
                  "[Status] INTEGER NOT NULL\n"
                  "ALTER TABLE [Itens] DROP CONSTRAINT [DF_Itens_Status]\n"
                  "ALTER TABLE [Itens] ADD CONSTRAINT [DF_Itens_Status] DEFAULT 0 FOR [Status]"));
    TInfoColumn key = column("Chave", 129, 120, true, "''");
    // The collation has to be carried into the SQLite text. Without it the column would fall back
    // to the case-sensitive BINARY comparison, and searches on the key would find fewer rows.
    key.Collation = QStringLiteral("NOCASE");
    EXPECT_EQ(ColumnDefinition(dlSqlite, true, key, true, true),
              QStringLiteral("\"Chave\" VARCHAR(120) COLLATE NOCASE NOT NULL DEFAULT ''"));
    // The Access text has no DEFAULT, even though the column has one and the other arguments ask
    // for it.
    EXPECT_EQ(ColumnDefinition(dlAccess, true, status, true, true),
              QStringLiteral("[Status] INTEGER NOT NULL"));
}

TEST(ColumnTexts, FillValuesAndTypeFamilies) {
    // The value put into rows that hold NULL before a column becomes NOT NULL. An empty text means
    // that no value can be made up, as for type 128 in every dialect and type 72 on Access; a
    // table with NULLs in such a column cannot be converted.
    const struct {
        int type;
        const char *access, *server, *sqlite;
    } fills[] = {
        {3, "0", "0", "0"},
        {131, "0", "0", "0"},
        {135, "NOW()", "GETDATE()", "strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')"},
        {72, "", "NEWID()", "NEWID()"},
        {200, "'*'", "'*'", "'*'"},
        {128, "", "", ""},
    };
    for (const auto& f : fills) {
        const TInfoColumn c = column("C", f.type);
        EXPECT_EQ(NullFillValue(dlAccess, c), QLatin1String(f.access)) << f.type;
        EXPECT_EQ(NullFillValue(dlSqlServer, c), QLatin1String(f.server)) << f.type;
        EXPECT_EQ(NullFillValue(dlSqlite, c), QLatin1String(f.sqlite)) << f.type;
    }
    EXPECT_TRUE(SameType(dlSqlServer, 129, 130)); // CHAR and NVARCHAR: one family
    EXPECT_TRUE(SameType(dlSqlServer, 7, 135));
    // Types 3 and 20 are INTEGER and BIGINT. On SQL Server they differ in size, so changing one to
    // the other is a real difference; on SQLite treating them as different would rebuild a table
    // for nothing.
    EXPECT_FALSE(SameType(dlSqlServer, 3, 20));
    EXPECT_TRUE(SameType(dlSqlite, 3, 20)); // the engine stores every integer alike
    EXPECT_FALSE(SameType(dlSqlite, 3, 11));
    // The family follows what the dialect writes: type 20 is declared FLOAT on Access, as the
    // table of types above shows, so there it belongs with the floats.
    EXPECT_EQ(TypeFamily(20, dlAccess), TTypeFamily::Float);
    EXPECT_EQ(TypeFamily(201), TTypeFamily::LongText);
    EXPECT_EQ(TypeFamily(4242), TTypeFamily::Unknown);
}

TEST(Readers, KeysOfManyColumnsStayWholeInWhateverOrderTheirRowsCome) {
    // The rows of FK_A and FK_B are interleaved and a key of another table sits between them. A
    // reader that began a new key whenever the name changed would return four broken keys for
    // Itens instead of two whole ones.
    TDataSet fks;
    fks.setFields(SyncSchemaFile::SectionFields(SyncSchemaFile::ForeignKeys));
    fks.appendRow({"Itens", "FK_A", 1, "UnidadeID", "Grupos", "UnidadeID"});
    fks.appendRow({"Itens", "FK_B", 1, "UnidadeID", "Setores", "UnidadeID"});
    fks.appendRow({"Outra", "FK_C", 1, "X", "Grupos", "X"});
    fks.appendRow({"Itens", "FK_A", 2, "GrupoID", "Grupos", "GrupoID"});
    fks.appendRow({"Itens", "FK_B", 2, "SetorID", "Setores", "SetorID"});
    fks.setActive(true);
    const TAInfoRelationship r = ReadRelationships(fks, QStringLiteral("Itens"));
    // An ASSERT, because the lines below index the result and would read past its end if a key
    // were missing. FK_C belongs to "Outra" and must not be counted.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].FieldNames, QStringLiteral("UnidadeID;GrupoID"));
    EXPECT_EQ(r[0].PK_FieldNames, QStringLiteral("UnidadeID;GrupoID"));
    EXPECT_EQ(r[1].Name, QStringLiteral("FK_B"));
    EXPECT_EQ(r[1].FieldNames, QStringLiteral("UnidadeID;SetorID"));

    TDataSet indexes;
    indexes.setFields(SyncSchemaFile::SectionFields(SyncSchemaFile::Indexes));
    // The key's second column comes before its first, and both come after IX_B. The position in
    // the third field decides the order of the columns, so the result is UnidadeID;ItemID, and the
    // primary key is moved to the front of the list.
    indexes.appendRow({"Itens", "IX_B", 1, false, false, "Nome"});
    indexes.appendRow({"Itens", "PK_Itens", 2, true, true, "ItemID"});
    indexes.appendRow({"Itens", "PK_Itens", 1, true, true, "UnidadeID"});
    indexes.setActive(true);
    const TAInfoIndex i = ReadIndexes(indexes, QStringLiteral("Itens"));
    ASSERT_EQ(i.size(), 2u);
    EXPECT_TRUE(i[0].PrimaryKey);
    EXPECT_EQ(i[0].FieldNames, QStringLiteral("UnidadeID;ItemID"));
    EXPECT_EQ(i[1].FieldNames, QStringLiteral("Nome"));
}

// ---- SQL Server columns -------------------------------------------------------------------------

TEST(ServerColumns, StatementsForEachDifference) {
    // Each row gives the column of the file, the live one (nullopt when the table lacks it) and
    // the statement expected; an empty statement means the column is left alone. followUp tells
    // that a second step must make the column NOT NULL.
    const struct {
        const char* name;
        TInfoColumn file;
        std::optional<TInfoColumn> live;
        const char* statement;
        bool followUp;
    } cases[] = {
        {"widened", column("Nome", 200, 60), column("Nome", 200, 40),
         "ALTER TABLE [Itens]\nALTER COLUMN\n[Nome] VARCHAR(60) NULL", false},
        {"narrower in the file", column("Nome", 200, 20), column("Nome", 200, 40), "", false},
        {"same family, not longer", column("Nome", 130, 10), column("Nome", 129, 10), "", false},
        {"widened, NOT NULL kept", column("Nome", 200, 60, true), column("Nome", 200, 40, true),
         "ALTER TABLE [Itens]\nALTER COLUMN\n[Nome] VARCHAR(60) NOT NULL", false},
        {"made nullable, never shorter", column("Nome", 200, 40), column("Nome", 200, 60, true),
         "ALTER TABLE [Itens]\nALTER COLUMN\n[Nome] VARCHAR(60) NULL", false},
        {"made NOT NULL", column("Qde", 3, 0, true, "0"), column("Qde", 3),
         "ALTER TABLE [Itens]\nALTER COLUMN\n[Qde] INTEGER NULL", true},
        {"retyped", column("Qde", 5), column("Qde", 3),
         "ALTER TABLE [Itens]\nALTER COLUMN\n[Qde] FLOAT NULL", false},
        {"a flag's nullability", column("Ativo", 11, 0, true), column("Ativo", 11), "", false},
        {"missing, with its default", column("Status", 2, 0, true, "((0))"), std::nullopt,
         "ALTER TABLE [Itens]\nADD [Status] SMALLINT NULL CONSTRAINT [DF_Itens_Status] DEFAULT 0",
         true},
        {"missing, nullable", column("Obs", 200, 255), std::nullopt,
         "ALTER TABLE [Itens]\nADD [Obs] VARCHAR(255) NULL", false},
    };
    for (const auto& c : cases) {
        // A column that does not exist is passed as a null pointer, which selects ADD instead of
        // ALTER COLUMN. Lengths only grow: when the file says 40 and the live column has 60, a
        // change of nullability is written with VARCHAR(60), so stored texts are not cut. A BIT
        // column that differs only in nullability gets no statement.
        const TServerColumnChange change =
            ServerColumnChange(QStringLiteral("Itens"), c.file, c.live ? &*c.live : nullptr, false);
        EXPECT_EQ(change.statement, QString::fromUtf8(c.statement)) << c.name;
        // A column to be made NOT NULL is first written as NULL, even when it is new and has a
        // default: on SQL Server rows already there stay NULL when a nullable column is added with
        // a plain DEFAULT, so they must be filled before the restriction can hold.
        EXPECT_EQ(change.notNullFollows, c.followUp) << c.name;
    }
    // The follow-up: NULLs filled, then NOT NULL with the default constraint, made again when
    // one exists already.
    const TInfoColumn qde = column("Qde", 3, 0, true, "0");
    // The order matters: SQL Server refuses NOT NULL while a NULL remains, so the UPDATE comes
    // first and is a statement of its own. The callback says that DF_Itens_Qde exists, hence the
    // DROP CONSTRAINT before the ADD.
    EXPECT_EQ(
        ServerNotNullStatements(QStringLiteral("Itens"), qde, false,
                                [](const QString& n) { return n == "DF_Itens_Qde"; }),
        (QStringList{"UPDATE [Itens] SET\n[Qde] = 0\nWHERE [Qde] IS NULL",
                     "ALTER TABLE [Itens]\nALTER COLUMN\n[Qde] INTEGER NOT NULL\n"
                     "ALTER TABLE [Itens] DROP CONSTRAINT [DF_Itens_Qde]\n"
                     "ALTER TABLE [Itens] ADD CONSTRAINT [DF_Itens_Qde] DEFAULT 0 FOR [Qde]"}));
    // Type 72 is filled by a function and not a constant; NEWID() is evaluated per row, so the
    // filled rows do not end up sharing one identifier.
    EXPECT_EQ(ServerNotNullStatements(QStringLiteral("Itens"), column("Id", 72, 0, true), false,
                                      [](const QString&) { return false; })
                  .first(),
              QStringLiteral("UPDATE [Itens] SET\n[Id] = NEWID()\nWHERE [Id] IS NULL"));
}

TEST(ServerIndexes, AKeyIsReplacedTogetherAndIndexesAreNamedFreeOfOthers) {
    // A primary key is unique by definition, so asking for a key sets both flags.
    const auto index = [](const char* name, const char* fields, bool key = false,
                          bool unique = false) {
        TInfoIndex i;
        i.TableName = QStringLiteral("Itens");
        i.Name = QLatin1String(name);
        i.FieldNames = QLatin1String(fields);
        i.PrimaryKey = key;
        i.Unique = unique || key;
        return i;
    };
    // Indexes are matched by their columns, not by name. Nome has no live index and is created;
    // Grupo is covered by OutroNome, whose different uniqueness does not count; Setor is missing.
    // The key has the same name on both sides but other columns, so it must be replaced.
    const TAInfoIndex file = {index("PK_Itens", "UnidadeID;ItemID", true),
                              index("IX_X", "Nome", false, true), index("IX_Y", "Grupo"),
                              index("IX_Z", "Setor")};
    const TAInfoIndex live = {index("PK_Itens", "ItemID", true), index("Velho", "Obs"),
                              index("OutroNome", "Grupo", false, true),
                              index("IX_Itens_Nome", "Preco")};
    // The callback claims that IX_Itens_Setor is in use elsewhere, so the new index on Setor takes
    // the next free name, IX_Itens_Setor2. The names in the file, IX_X and IX_Z, are not used: a
    // new index is named after its table and columns.
    const TIndexStatements plan =
        IndexStatements(dlSqlServer, QStringLiteral("Itens"), file, live,
                        [](const QString& n) { return n == "IX_Itens_Setor"; });
    // The live IX_Itens_Nome is over Preco, which the file does not index, so it goes. Its name is
    // then used again for the index on Nome, which works only if the drops are run before the
    // creates.
    EXPECT_EQ(plan.drops, (QStringList{"DROP INDEX [Velho] ON [Itens]",
                                       "DROP INDEX [IX_Itens_Nome] ON [Itens]"}));
    // The two halves of a key replacement are kept apart from the other drops, so that a caller
    // can treat them as one change and not leave the table without a key when the second half
    // fails.
    EXPECT_EQ(plan.keyDrop, QStringLiteral("ALTER TABLE [Itens]\nDROP CONSTRAINT [PK_Itens]"));
    EXPECT_EQ(plan.keyAdd, QStringLiteral("ALTER TABLE [Itens]\nADD CONSTRAINT [PK_Itens] "
                                          "PRIMARY KEY CLUSTERED([UnidadeID], [ItemID])"));
    EXPECT_EQ(plan.creates, (QStringList{"CREATE UNIQUE INDEX [IX_Itens_Nome]\nON [Itens] ([Nome])",
                                         "CREATE INDEX [IX_Itens_Setor2]\nON [Itens] ([Setor])"}));

    // A key the file does not have goes alone; a missing one is added alone.
    const TIndexStatements dropped = IndexStatements(dlSqlServer, QStringLiteral("Itens"), {},
                                                     {index("PK_Itens", "ItemID", true)}, {});
    EXPECT_EQ(dropped.drops, QStringList{"ALTER TABLE [Itens]\nDROP CONSTRAINT [PK_Itens]"});
    // A key that nothing replaces is dropped through the ordinary drops, so keyDrop is filled just
    // when a keyAdd goes with it.
    EXPECT_TRUE(dropped.keyDrop.isEmpty());
    const TIndexStatements added = IndexStatements(dlSqlServer, QStringLiteral("Itens"),
                                                   {index("PK_Itens", "ItemID", true)}, {}, {});
    EXPECT_TRUE(added.keyDrop.isEmpty());
    EXPECT_EQ(added.keyAdd, QStringLiteral("ALTER TABLE [Itens]\nADD CONSTRAINT [PK_Itens] "
                                           "PRIMARY KEY CLUSTERED([ItemID])"));
}

// ---- Scripts and the report
// ------------------------------------------------------------------------

TEST(Scripts, BatchesSplitAtLinesHoldingOnlyGo) {
    // CRLF and a lone CR are both turned into LF. The line break before a GO belongs to the
    // separator, while one at the end of the script stays, as in "B\nC\n". Batches that hold only
    // blanks are left out, so a run of GO lines adds nothing, and GOTO is not taken for a
    // separator.
    const struct {
        const char* script;
        QStringList batches;
    } cases[] = {
        {"A\r\nGO\r\nB", {"A", "B"}},
        {"A\n  go  \nB\nC\n", {"A", "B\nC\n"}},
        {"A\nGo\n\nGO\n\n  \nGO\nB", {"A", "B"}},
        {"SELECT 'GO'\nGOTO x\nGO", {"SELECT 'GO'\nGOTO x"}},
        {"\nGO\n", {}},
        {"A\rB", {"A\nB"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScriptBatches(QString::fromUtf8(c.script)), c.batches) << c.script;
}

TEST(Scripts, TheFailureReportHasItsHeadingAndEntries) {
    TFailureReport report;
    // The heading comes with the first entry, so a report without failures has no lines at all and
    // can be tested for emptiness.
    EXPECT_TRUE(report.lines().isEmpty());
    report.addError(QStringLiteral("vwItens"), QStringLiteral("sem espaço"));
    report.addStatement(QStringLiteral("zwLista"), QStringLiteral("CREATE VIEW Lista\nAS SELECT 1"),
                        QString(100, QLatin1Char('x')));
    const QString rule(80, QLatin1Char('-'));
    // Each entry opens with a rule of 80 dashes. The statement keeps its own line breaks, while
    // the error is wrapped at 80: a text of 100 characters without a space is cut hard into 80 and
    // 20.
    EXPECT_EQ(report.lines(),
              (QStringList{TFailureReport::Heading, rule, "vwItens", "sem espaço", rule, "zwLista",
                           "COMANDO:", "", "CREATE VIEW Lista", "AS SELECT 1", "", "ERRO:", "",
                           QString(80, QLatin1Char('x')), QString(20, QLatin1Char('x'))}));
    // "um dois" takes 7 of the 8 characters and "três" no longer fits; the space at the break is
    // dropped.
    EXPECT_EQ(WrapText(QStringLiteral("um dois três"), 8), (QStringList{"um dois", "três"}));
}

// ---- The file
// ---------------------------------------------------------------------------------------

TEST(SyncFile, SectionsMustOpenAndClose) {
    // TABLES is complete, INDEXES is opened but does not close, and SCRIPTS is absent, which gives
    // one input for each of the two messages.
    const QStringList lines = {"Provider=SQLOLEDB.1", "[TABLES]",  "<xml/>",
                               "[/TABLES]",           "[INDEXES]", "<xml/>"};
    TDataSet d;
    const struct {
        QString marker;
        const char* message;
    } cases[] = {
        {SyncSchemaFile::Indexes, "Desculpe, arquivo inválido, sessão [/INDEXES] não finalizada."},
        {SyncSchemaFile::Scripts, "Desculpe, arquivo inválido, sessão [SCRIPTS] não encontrada."},
    };
    for (const auto& c : cases) {
        // Caught by hand because EXPECT_THROW would check the type and not the message, which must
        // name the marker at fault. ADD_FAILURE covers a call that does not throw.
        try {
            SyncSchemaFile::ExtractSection(lines, c.marker, d);
            ADD_FAILURE() << c.message;
        } catch (const EError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
}

TEST(SyncFile, HeaderValuesAndProviders) {
    // Keys are matched without regard to case and the first one wins, so "Vendas 5" is found and
    // "outro" is not. A line inside a section is no header, which rules out "Database=dentro", but
    // header lines after a section still count, which gives "Loja".
    const QStringList lines = {"layout=Vendas 5", "Layout=outro", "[SCRIPTS]",
                               "Database=dentro", "[/SCRIPTS]",   "DateTime=20240115093000",
                               "Database=Loja"};
    EXPECT_EQ(SyncSchemaFile::HeaderValue(lines, QStringLiteral("LAYOUT")),
              QStringLiteral("Vendas 5"));
    EXPECT_EQ(SyncSchemaFile::HeaderValue(lines, QStringLiteral("Database")),
              QStringLiteral("Loja"));
    EXPECT_EQ(SyncSchemaFile::ShownDate(QStringLiteral("20240115093000")),
              QStringLiteral("15/01/2024"));
    EXPECT_EQ(SyncSchemaFile::ShownDate(QString()), QStringLiteral("?"));
    // Both a bare provider name and a whole connection string are accepted. A provider that is not
    // known, or none, gives 0, which is no dialect.
    const struct {
        const char* provider;
        int dialect;
    } cases[] = {
        {"SQLOLEDB", dlSqlServer},
        {"Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=Vendas", dlSqlServer},
        {"Microsoft.Jet.OLEDB.4.0", dlAccess},
        {"SQLite", dlSqlite},
        {"MSDASQL", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SyncSchemaFile::FileDialect(QLatin1String(c.provider)), c.dialect) << c.provider;
}

TEST(SyncFile, RecordsetsReadAliasesNullsFlagsAndDates) {
    // The XML form in which ADO saves a recordset. The attribute c1 carries the column "IS
    // NULLABLE" by way of rs:name, because an XML attribute name cannot hold a space; the reader
    // must use the alias and not the attribute's name.
    const QString xml = QStringLiteral(
        "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' "
        "xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
        "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>\n"
        "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>\n"
        "<s:AttributeType name='TABLE_NAME'><s:datatype dt:type='string' "
        "dt:maxLength='128'/></s:AttributeType>\n"
        "<s:AttributeType name='c1' rs:name='IS NULLABLE'><s:datatype "
        "dt:type='boolean'/></s:AttributeType>\n"
        "<s:AttributeType name='DATA_TYPE'><s:datatype dt:type='ui2'/></s:AttributeType>\n"
        "<s:AttributeType name='QUANDO'><s:datatype dt:type='dateTime'/></s:AttributeType>\n"
        "<s:extends type='rs:rowbase'/></s:ElementType></s:Schema>\n"
        "<rs:data>\n"
        "<z:row TABLE_NAME='Lançamentos' c1='True' DATA_TYPE='129' QUANDO='2024-01-15T09:30:00'/>\n"
        "<z:row TABLE_NAME='vwItens' c1='0'/>\n"
        "<rs:insert><z:row TABLE_NAME='novo' c1='-1'/></rs:insert>\n"
        "<rs:update><rs:original><z:row TABLE_NAME='antes'/></rs:original>"
        "<z:row TABLE_NAME='depois'/></rs:update>\n"
        "</rs:data></xml>");
    TDataSet d;
    SyncSchemaFile::LoadRecordset(xml, d);
    // Two plain rows, the inserted one and the updated one. The row under rs:original is the state
    // before the update and is skipped, so "antes" must not appear.
    ASSERT_EQ(d.recordCount(), 4);
    d.first();
    EXPECT_EQ(d[QStringLiteral("TABLE_NAME")].asString(), QStringLiteral("Lançamentos"));
    // Flags come in several spellings: 'True' and '-1' are true and '0' is false, checked on the
    // first three rows in turn.
    EXPECT_TRUE(d[QStringLiteral("IS NULLABLE")].asBoolean());
    EXPECT_EQ(d[QStringLiteral("DATA_TYPE")].asInteger(), 129);
    // The time is kept as a fraction of a day: 09:30 is 9.5 hours, so 9.5 / 24 is added to the
    // date.
    EXPECT_EQ(d[QStringLiteral("QUANDO")].asDateTime(),
              TDateTime(TDateTime::fromDate(2024, 1, 15).value + 9.5 / 24));
    d.next();
    EXPECT_FALSE(d[QStringLiteral("IS NULLABLE")].asBoolean());
    // ADO leaves out the attribute of a NULL field. The second row has no DATA_TYPE, and it must
    // read as null and not keep the 129 of the row before.
    EXPECT_TRUE(d[QStringLiteral("DATA_TYPE")].isNull());
    d.next();
    EXPECT_TRUE(d[QStringLiteral("IS NULLABLE")].asBoolean());
    d.next();
    EXPECT_EQ(d[QStringLiteral("TABLE_NAME")].asString(), QStringLiteral("depois"));

    // XML that breaks off must raise an error. Taken for an empty recordset, it would make the
    // comparison believe that the file describes nothing.
    EXPECT_THROW(SyncSchemaFile::LoadRecordset(QStringLiteral("<xml><rs:data"), d), EError);
}

TEST(SyncFile, WrittenTextsComeBackAsTheyWere) {
    TDataSet scripts;
    scripts.setFields({{QStringLiteral("SCRIPT_NAME"), TFieldType::String, 0},
                       {QStringLiteral("SCRIPT_COMMAND"), TFieldType::String, 0},
                       {QStringLiteral("SCRIPT_MODIFIED"), TFieldType::DateTime, 0}});
    // Everything that could break the format: markup characters and both quotes, CRLF beside a
    // lone LF, a tab, accents, and the section's own closing marker on a line by itself. Raw line
    // breaks and tabs in an XML attribute are read back as spaces, so the exact comparison below
    // holds only if they are written as character references.
    const QString tricky = QStringLiteral("UPDATE T SET A = '<&\"'''>'\r\nGO\n[/SCRIPTS]\n\tçã");
    scripts.appendRow(
        {QStringLiteral("Nome com espaço"), tricky, QDateTime(QDate(2024, 1, 15), QTime(9, 30))});
    scripts.appendRow({QStringLiteral("vazio"), QVariant(), QVariant()});
    scripts.setActive(true);
    // The four null pointers are sections without a dataset; the scripts must still be readable on
    // their own.
    const QString text =
        SyncSchemaFile::FileText({QStringLiteral("L"), QStringLiteral("D"),
                                  QStringLiteral("20240115"), QStringLiteral("SQLite")},
                                 {&scripts, nullptr, nullptr, nullptr, nullptr});
    TDataSet back;
    SyncSchemaFile::ExtractSection(text.split(QStringLiteral("\r\n")), SyncSchemaFile::Scripts,
                                   back);
    ASSERT_EQ(back.recordCount(), 2);
    back.first();
    EXPECT_EQ(back[QStringLiteral("SCRIPT_NAME")].asString(), QStringLiteral("Nome com espaço"));
    EXPECT_EQ(back[QStringLiteral("SCRIPT_COMMAND")].asString(), tricky);
    EXPECT_EQ(back[QStringLiteral("SCRIPT_MODIFIED")].asDateTime(),
              TDateTime(TDateTime::fromDate(2024, 1, 15).value + 9.5 / 24));
    back.next();
    // The script without a command must come back as null, not as an empty text.
    EXPECT_TRUE(back[QStringLiteral("SCRIPT_COMMAND")].isNull());
}

// ---- SQLite definitions
// ------------------------------------------------------------------------------

TEST(SqliteDefinitions, ColumnsEditedInPlace) {
    // An empty type or default leaves that part as it is, while notNull is applied both ways: it
    // adds the constraint where it is missing and takes it out where it is not wanted.
    const struct {
        const char *definition, *type;
        bool notNull;
        const char *defaultValue, *result;
    } cases[] = {
        {"Nome VARCHAR(40) COLLATE NOCASE", "VARCHAR(60)", false, "",
         "Nome VARCHAR(60) COLLATE NOCASE"},
        {"Chave VARCHAR(120) NOT NULL COLLATE NOCASE", "", true, "",
         "Chave VARCHAR(120) NOT NULL COLLATE NOCASE"},
        {"Qde INTEGER DEFAULT -1", "", true, "0", "Qde INTEGER NOT NULL DEFAULT 0"},
        {"Qde INTEGER CONSTRAINT DF_Qde DEFAULT (1) NOT NULL ON CONFLICT FAIL", "REAL", false, "",
         "Qde REAL CONSTRAINT DF_Qde DEFAULT (1)"},
        {"\"Descrição\" TEXT -- comentário, com vírgula\n REFERENCES T (A) ON DELETE SET NULL", "",
         true, "", "\"Descrição\" TEXT NOT NULL REFERENCES T (A) ON DELETE SET NULL"},
        {"\"Lançamento\" INTEGER GENERATED ALWAYS AS (LancamentoID) VIRTUAL", "", false, "",
         "\"Lançamento\" INTEGER GENERATED ALWAYS AS (LancamentoID) VIRTUAL"},
        {"Inclusao DATETIME DEFAULT (strftime('%Y', 'now'))", "", false, "",
         "Inclusao DATETIME DEFAULT (strftime('%Y', 'now'))"},
    };
    // The rest of the definition must survive. Removing NOT NULL also takes its ON CONFLICT FAIL,
    // which would be a syntax error alone. Adding it puts it right after the type, and the NULL in
    // ON DELETE SET NULL is not mistaken for a constraint. The comment is dropped: without its
    // line end it would swallow the clauses behind it.
    for (const auto& c : cases)
        EXPECT_EQ(EditColumnDefinition(QString::fromUtf8(c.definition), QLatin1String(c.type),
                                       c.notNull, QLatin1String(c.defaultValue)),
                  QString::fromUtf8(c.result))
            << c.definition;
    // AUTOINCREMENT goes together with PRIMARY KEY, since SQLite accepts it only as part of that
    // clause.
    EXPECT_EQ(WithoutPrimaryKey(QStringLiteral("ID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL")),
              QStringLiteral("ID INTEGER NOT NULL"));

    // Commas inside quoted names, strings, comments and parentheses do not separate columns. A
    // plain split at commas would cut this table into more than its three parts.
    TSqliteTableText t;
    ASSERT_TRUE(t.parse(QStringLiteral(
        "CREATE TABLE \"A, B\" (\n  X INTEGER, -- um, dois\n  \"Y,Z\" TEXT DEFAULT 'a,b',\n"
        "  CONSTRAINT PK_A PRIMARY KEY (X, \"Y,Z\")\n) WITHOUT ROWID")));
    ASSERT_EQ(t.parts.size(), 3u);
    EXPECT_EQ(t.parts[1].column, QStringLiteral("Y,Z"));
    // The table constraint is a part as well, but has no column name; that is how it is told from
    // the columns. The lookup by name below ignores case, as SQLite does.
    EXPECT_TRUE(t.parts[2].column.isEmpty());
    EXPECT_EQ(t.tail, QStringLiteral("WITHOUT ROWID"));
    EXPECT_EQ(t.columnIndex(QStringLiteral("x")), 0);
}

// ---- On a live database -------------------------------------------------------------------------

TEST_F(CompareTest, AMissingTableIsCreatedWithItsKeyDefaultsAndIndexes) {
    sync(QStringLiteral("Novos"),
         QStringLiteral(
             "CREATE TABLE Novos (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
             "Nome VARCHAR(40) COLLATE NOCASE NOT NULL DEFAULT '', Valor NUMERIC DEFAULT 0,"
             " Unidade INTEGER, Codigo INTEGER NOT NULL);"
             "CREATE UNIQUE INDEX IX_Novos_Unidade_Codigo ON Novos (Unidade, Codigo);"
             "CREATE INDEX IX_Novos_Nome ON Novos (Nome);"));
    EXPECT_TRUE(report.isEmpty()) << report.lines().join('\n').toStdString();
    // The first row gives only Codigo, so it succeeds only if the NOT NULL column Nome was created
    // with its default of an empty text.
    ASSERT_EQ(build(QStringLiteral("INSERT INTO Novos (Codigo) VALUES (5); "
                                   "INSERT INTO Novos (Codigo, Nome) VALUES (6, 'água')")),
              QString());
    EXPECT_EQ(rows(live, QStringLiteral("SELECT ID, Nome, Valor FROM Novos ORDER BY ID")),
              (QStringList{"1||0", "2|água|0"}));
    // The second insert repeats (1, 6) and must be refused, which proves that the index was
    // created as unique. The earlier rows with a NULL Unidade do not clash, because SQLite treats
    // NULLs in a unique index as distinct.
    EXPECT_FALSE(build(QStringLiteral("INSERT INTO Novos (Codigo, Unidade) VALUES (6, 1); "
                                      "INSERT INTO Novos (Codigo, Unidade) VALUES (6, 1)"))
                     .isEmpty());
    EXPECT_EQ(rows(live, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                        "AND tbl_name = 'Novos' ORDER BY name")),
              (QStringList{"IX_Novos_Nome", "IX_Novos_Unidade_Codigo"}));
    EXPECT_TRUE(definition(QStringLiteral("Novos")).contains(QStringLiteral("AUTOINCREMENT")));
}

TEST_F(CompareTest, ARebuiltTableKeepsItsRowsIndexesTriggersViewsAndNumbering) {
    // Sets up what a careless rebuild would lose: a collation, a NULL where the file wants NOT
    // NULL, a trigger on the table, a view with a trigger of its own, and a used number. The row
    // 'apagado' had ID 4 and is deleted, so the highest ID left is 3.
    ASSERT_EQ(build(QStringLiteral(
                  "CREATE TABLE Itens (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                  "Nome VARCHAR(40) COLLATE NOCASE, Qde INTEGER, Obs TEXT);"
                  "CREATE INDEX IX_Itens_Nome ON Itens (Nome);"
                  "CREATE TABLE Log (Texto TEXT);"
                  "CREATE TRIGGER TR_Itens_U AFTER UPDATE ON Itens BEGIN "
                  "INSERT INTO Log VALUES ('mudou ' || NEW.Nome); END;"
                  "CREATE VIEW Lista AS SELECT ID, Nome, Qde FROM Itens;"
                  "CREATE TRIGGER TR_Lista_I INSTEAD OF INSERT ON Lista BEGIN "
                  "INSERT INTO Itens (Nome, Qde) VALUES (NEW.Nome, NEW.Qde); END;"
                  "INSERT INTO Itens (Nome, Qde, Obs) VALUES ('arroz', 2, 'x'), ('FEIJÃO', NULL, "
                  "NULL), ('sal', 1, 'y'), ('apagado', 1, NULL);"
                  "DELETE FROM Itens WHERE Nome = 'apagado';")),
              QString());
    const QStringList before =
        rows(live, QStringLiteral("SELECT ID, Nome, Obs FROM Itens ORDER BY ID"));
    // Nome grows to 60 and Qde becomes NOT NULL, which makes the table be rebuilt with its rows
    // copied. Two columns are new, one with an expression as its default and one NOT NULL, so that
    // existing rows need a value at once.
    sync(
        QStringLiteral("Itens"),
        QStringLiteral("CREATE TABLE Itens (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "Nome VARCHAR(60) COLLATE NOCASE, Qde INTEGER NOT NULL DEFAULT 0, Obs TEXT, "
                       "Inclusao DATETIME DEFAULT (strftime('%Y', 'now')), Unidade INTEGER "
                       "NOT NULL DEFAULT 1);"
                       "CREATE INDEX IX_Itens_Nome ON Itens (Nome);"));
    EXPECT_TRUE(report.isEmpty()) << report.lines().join('\n').toStdString();

    const QString sql = definition(QStringLiteral("Itens"));
    EXPECT_TRUE(sql.contains(QStringLiteral("Nome VARCHAR(60) COLLATE NOCASE")))
        << sql.toStdString();
    EXPECT_TRUE(sql.contains(QStringLiteral("Qde INTEGER NOT NULL DEFAULT 0")))
        << sql.toStdString();
    // Nothing lost, NULLs filled where the column became NOT NULL.
    EXPECT_EQ(rows(live, QStringLiteral("SELECT ID, Nome, Obs FROM Itens ORDER BY ID")), before);
    // The second row had no Qde and gets 0; the values 2 and 1 of the others are untouched.
    // Unidade is 1 in all three, from its default.
    EXPECT_EQ(rows(live, QStringLiteral("SELECT Qde, Unidade FROM Itens ORDER BY ID")),
              (QStringList{"2|1", "0|1", "1|1"}));
    // The index, the triggers and the view over the table still work.
    EXPECT_EQ(rows(live, QStringLiteral("SELECT name FROM sqlite_master WHERE tbl_name = 'Itens' "
                                        "AND type IN ('index', 'trigger') ORDER BY name")),
              (QStringList{"IX_Itens_Nome", "TR_Itens_U"}));
    // NOCASE folds only the letters A to Z, so 'feijão' does not match 'FEIJÃO'. The next check,
    // where 'ARROZ' finds 'arroz', shows that the collation itself is still there.
    EXPECT_EQ(rows(live, QStringLiteral("SELECT Nome FROM Itens WHERE Nome = 'feijão'")),
              QStringList{});
    EXPECT_EQ(rows(live, QStringLiteral("SELECT COUNT(*) FROM Itens WHERE Nome = 'ARROZ'")),
              QStringList{"1"});
    ASSERT_EQ(build(QStringLiteral("INSERT INTO Lista (Nome, Qde) VALUES ('novo', 3);"
                                   "UPDATE Itens SET Nome = 'sal grosso' WHERE Nome = 'sal';")),
              QString());
    // Exactly one line: had the rebuild filled the NULLs by an UPDATE with the trigger in place,
    // or copied the rows in a way that fired it, the log would hold more.
    EXPECT_EQ(rows(live, QStringLiteral("SELECT Texto FROM Log")), QStringList{"mudou sal grosso"});
    // The number of the deleted row stays used.
    EXPECT_EQ(rows(live, QStringLiteral("SELECT ID FROM Lista WHERE Nome = 'novo'")),
              QStringList{"5"});
    EXPECT_EQ(rows(live, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
}

TEST_F(CompareTest, ColumnsThatDoNotDifferAreLeftAlone) {
    // Each column differs in a way that must not cause a change: A is longer than in the file, B
    // is of the same text family, C is an integer either way, D differs only in the nullability of
    // a BIT, and Extra is unknown to the file, but is kept with its data.
    const QString table =
        QStringLiteral("CREATE TABLE Itens (A VARCHAR(40), B CHAR(10), C INTEGER, D BIT NOT NULL, "
                       "Extra TEXT);");
    ASSERT_EQ(build(table), QString());
    sync(QStringLiteral("Itens"),
         QStringLiteral("CREATE TABLE Itens (A VARCHAR(20), B NVARCHAR(10), C BIGINT, D BIT);"));
    EXPECT_TRUE(executed.isEmpty());
    // SQLite stores the CREATE text without its final semicolon, so it is put back for the
    // comparison. Equal text shows that the table was not even rebuilt into the same shape.
    EXPECT_EQ(definition(QStringLiteral("Itens")) + QLatin1Char(';'), table);
}

TEST_F(CompareTest, IndexesAreMatchedByTheirColumnsAndNamedFreeOfOthers) {
    // The names IX_Itens_C and IX_Itens_C2 are given to another table on purpose: SQLite's index
    // names are unique in the whole database, not per table. The UNIQUE on D makes an automatic
    // index, which DROP INDEX cannot remove.
    ASSERT_EQ(build(QStringLiteral(
                  "CREATE TABLE Itens (A INTEGER, B INTEGER, C INTEGER, D INTEGER UNIQUE);"
                  "CREATE TABLE Outra (X INTEGER, Y INTEGER);"
                  "CREATE UNIQUE INDEX Qualquer ON Itens (A, B);"
                  "CREATE INDEX IX_Itens_Sobra ON Itens (B);"
                  "CREATE INDEX IX_Itens_C ON Outra (X);"
                  "CREATE INDEX IX_Itens_C2 ON Outra (Y);")),
              QString());
    sync(QStringLiteral("Itens"),
         QStringLiteral("CREATE TABLE Itens (A INTEGER, B INTEGER, C INTEGER, D INTEGER);"
                        "CREATE INDEX IX_Itens_A_B ON Itens (A, B);"
                        "CREATE INDEX IX_Itens_C ON Itens (C);"));
    EXPECT_TRUE(report.isEmpty()) << report.lines().join('\n').toStdString();
    // The same columns under another name and uniqueness count as present; the index the file
    // lacks goes; the one the table's own UNIQUE makes stays; a taken name gets the next number.
    EXPECT_EQ(
        rows(live, QStringLiteral("SELECT name FROM pragma_index_list('Itens') ORDER BY name")),
        (QStringList{"IX_Itens_C3", "Qualquer", "sqlite_autoindex_Itens_1"}));
    // Two statements and no more, with the drop before the create, so the index found under
    // another name was not touched.
    EXPECT_EQ(executed, (QStringList{"DROP INDEX \"IX_Itens_Sobra\"",
                                     "CREATE INDEX \"IX_Itens_C3\"\nON \"Itens\" (\"C\")"}));
}

TEST_F(CompareTest, ForeignKeysAreAddedWhenTheirTableExists) {
    // Familias does not exist here, and the row refers to group 7, which Grupos does not hold. The
    // first tests a key that cannot be added, the second that adding a key does not remove or
    // refuse rows that break it.
    ASSERT_EQ(build(QStringLiteral("CREATE TABLE Grupos (GrupoID INTEGER PRIMARY KEY);"
                                   "CREATE TABLE Itens (ID INTEGER PRIMARY KEY, GrupoID INTEGER, "
                                   "FamiliaID INTEGER);"
                                   "INSERT INTO Itens VALUES (1, 7, 8);")),
              QString());
    sync(QStringLiteral("Itens"),
         QStringLiteral("CREATE TABLE Grupos (GrupoID INTEGER PRIMARY KEY);"
                        "CREATE TABLE Familias (FamiliaID INTEGER PRIMARY KEY);"
                        "CREATE TABLE Itens (ID INTEGER PRIMARY KEY, GrupoID INTEGER, FamiliaID "
                        "INTEGER, FOREIGN KEY (GrupoID) REFERENCES Grupos (GrupoID), "
                        "FOREIGN KEY (FamiliaID) REFERENCES Familias (FamiliaID));"));
    // A key whose table is absent is passed over in silence; it does not count as a failure.
    EXPECT_TRUE(report.isEmpty()) << report.lines().join('\n').toStdString();
    EXPECT_EQ(rows(live, QStringLiteral("SELECT \"table\", \"from\", \"to\" FROM "
                                        "pragma_foreign_key_list('Itens')")),
              QStringList{"Grupos|GrupoID|GrupoID"});
    // The key has no name in the file, so one is made from the two tables.
    EXPECT_TRUE(
        definition(QStringLiteral("Itens")).contains(QStringLiteral("\"FK_Itens_Grupos\"")));
    EXPECT_EQ(rows(live, QStringLiteral("SELECT * FROM Itens")), QStringList{"1|7|8"});
}

TEST_F(CompareTest, AFailedRebuildLeavesTheTableAsItWas) {
    // The first row has no Foto, and a BLOB has no fill value, so the NOT NULL that the file asks
    // for cannot be met. Nome would grow to 30 in the same rebuild, which shows whether a part of
    // the change gets through.
    ASSERT_EQ(build(QStringLiteral("CREATE TABLE Itens (ID INTEGER PRIMARY KEY, Foto BLOB, Nome "
                                   "VARCHAR(10));"
                                   "INSERT INTO Itens VALUES (1, NULL, 'a'), (2, x'00', 'b');")),
              QString());
    const QString before = definition(QStringLiteral("Itens"));
    // A picture cannot be made up for the rows without one.
    sync(QStringLiteral("Itens"),
         QStringLiteral("CREATE TABLE Itens (ID INTEGER PRIMARY KEY, Foto BLOB NOT NULL, Nome "
                        "VARCHAR(30));"));
    const QStringList lines = report.lines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[2], QStringLiteral("Itens"));
    EXPECT_TRUE(lines[3].contains(QStringLiteral("NOT NULL"))) << lines[3].toStdString();
    // Nome must still be VARCHAR(10): the rebuild is taken back as a whole, not only for the
    // column that failed.
    EXPECT_EQ(definition(QStringLiteral("Itens")), before);
    EXPECT_EQ(rows(live, QStringLiteral("SELECT ID, Nome FROM Itens")),
              (QStringList{"1|a", "2|b"}));
    // No helper object whose name begins with "sinc" may stay behind; a leftover could get in the
    // way of the next attempt. The last check makes sure that the transaction was ended too, since
    // an open one would hold a lock on the database.
    EXPECT_EQ(rows(live, QStringLiteral("SELECT name FROM sqlite_master WHERE name LIKE 'sinc%'")),
              QStringList{});
    EXPECT_FALSE(live.inTransaction());
}

TEST_F(CompareTest, AScriptRunsItsBatchesAndReportsTheOneThatFailed) {
    ASSERT_EQ(build(QStringLiteral("CREATE TABLE Log (Texto TEXT);")), QString());
    TDataBaseCompare compare(live, dlSqlite, report);
    // The first script has two GO lines in a row, in different case; the empty batch between them
    // is skipped and does not count as a failure.
    EXPECT_TRUE(compare.RunScript(QStringLiteral("zwBom"),
                                  QStringLiteral("INSERT INTO Log VALUES ('1')\ngo\n\nGO\n"
                                                 "INSERT INTO Log VALUES ('2')")));
    // The second of three batches fails. The third still runs and the first is not undone, so the
    // rows include 3 and 4; the result is false if any batch failed, which does not mean that
    // nothing was done.
    EXPECT_FALSE(compare.RunScript(QStringLiteral("zwRuim"),
                                   QStringLiteral("INSERT INTO Log VALUES ('3')\nGO\n"
                                                  "INSERT INTO Nada VALUES (1)\nGO\n"
                                                  "INSERT INTO Log VALUES ('4')")));
    EXPECT_EQ(rows(live, QStringLiteral("SELECT Texto FROM Log")),
              (QStringList{"1", "2", "3", "4"}));
    const QStringList lines = report.lines();
    ASSERT_GE(lines.size(), 9);
    // Two lines of heading and rule come first, so the entry starts at index 2. It is the failing
    // script's, because the one that succeeded writes nothing, and it quotes the failed batch
    // alone, not the whole script.
    EXPECT_EQ(lines.mid(2, 5),
              (QStringList{"zwRuim", "COMANDO:", "", "INSERT INTO Nada VALUES (1)", ""}));
    EXPECT_EQ(lines[7], QStringLiteral("ERRO:"));
    // The engine's message begins at index 9 and may be wrapped over several lines, so they are
    // joined before the name of the missing table is looked for.
    EXPECT_TRUE(lines.mid(9).join(' ').contains(QStringLiteral("Nada")));
}
