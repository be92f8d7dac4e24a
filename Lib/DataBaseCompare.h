#pragma once

#include "Lib/Db/DataSet.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TConnection;

// The comparison of a database's structure with the one a synchronisation file describes,
// and the statements that bring the database up to it. Synchronisation never drops tables,
// columns or foreign keys and never shortens a column. Names of tables and columns compare
// exactly, except on SQLite, whose own names compare without regard to case.

// ---- Records ------------------------------------------------------------------------------

struct TInfoTable {
    QString TableName;
    quint8 TableType = 1; // 1: a base table
};

struct TInfoColumn {
    QString TableName;
    QString FieldName;
    bool Required = false;
    QString Default; // the default expression as the schema reports it
    qint32 DataType = 0;
    qint32 MaxLength = 0; // characters
    quint8 Precision = 0;
    quint8 Scale = 0;
    qint32 ColumnFlags = 0;
    QString Collation; // SQLite: the column's collating sequence when not BINARY
};

struct TInfoIndex {
    QString TableName;
    QString Name;
    QString FieldNames; // column names joined by ";" in key order
    bool PrimaryKey = false;
    bool Unique = false;
    bool Clustered = false; // carried, not used
    bool Implicit = false;  // SQLite: made by the table's definition, goes only with it
};

struct TInfoRelationship {
    QString TableName; // the referencing table
    QString Name;
    QString FieldNames;
    QString PK_TableName;
    QString PK_FieldNames;
};

using TAInfoTable = std::vector<TInfoTable>;
using TAInfoColumn = std::vector<TInfoColumn>;
using TAInfoIndex = std::vector<TInfoIndex>;
using TAInfoRelationship = std::vector<TInfoRelationship>;

// OLE DB type codes the comparison names.
namespace OleDbType {
constexpr int SmallInt = 2, Integer = 3, Single = 4, Double = 5, Currency = 6, Date = 7,
              Boolean = 11, Variant = 12, TinyInt = 16, UnsignedTinyInt = 17, UnsignedSmallInt = 18,
              BigInt = 20, Guid = 72, Binary = 128, Char = 129, WChar = 130, Numeric = 131,
              DBDate = 133, DBTime = 134, DBTimeStamp = 135, VarChar = 200, LongVarChar = 201,
              VarWChar = 202, LongVarWChar = 203, VarBinary = 204, LongVarBinary = 205;
} // namespace OleDbType

// ColumnFlags of exactly this value mark an identity column.
constexpr int IdentityColumnFlags = 16;
// The length the schema reports for texts without a limit.
constexpr int LongTextLength = 2147483647;

// ---- Column texts -------------------------------------------------------------------------

// The families in which two type codes count as the same type.
enum class TTypeFamily {
    SmallInteger,
    Integer,
    UnsignedSmall,
    BigInteger,
    Float,
    Decimal,
    DateTime,
    Text,
    LongText,
    Boolean,
    Guid,
    Binary,
    VarBinary,
    LongBinary,
    Variant,
    Interface,
    Dispatch,
    Chapter,
    Unknown,
};
// The family of a type code in a dialect (big integers are floats in Access).
TTypeFamily TypeFamily(int typeCode, int dialect = 0);
// Whether two columns of a live database of this dialect have the same type: the same
// family, and on SQLite, which stores every integer alike, any two integer families.
bool SameType(int dialect, int fileType, int liveType);

// A name as the dialect quotes it: [name] (SQL Server, Access) or "name" (SQLite).
QString QuoteName(int dialect, const QString& name);

// The type text of a column in a dialect (empty for a type the dialect has no name for).
QString ColumnType(int dialect, const TInfoColumn& column);
// The type code, lengths and precision of a type name: an SQLite declaration such as
// "VARCHAR(60)" or "NUMERIC(15, 4)", or a server's type name with the lengths it reports
// apart (length in characters; -1: no limit).
void SetColumnType(TInfoColumn& column, const QString& typeName, int length = 0, int precision = 0,
                   int scale = 0);

// The default of a column as carried to the database (empty when it is not): as written
// when the file is of the live dialect (force-default), else only a plain number (enclosing
// parentheses aside, as servers report "((0))").
QString CarriedDefault(bool forceDefault, const QString& defaultValue);

// The definition of a column: name and type; with constraints, " NOT NULL" when required
// and, where carried, the default: inline as a named constraint (SQL Server) or a DEFAULT
// clause (SQLite), or, on SQL Server, as statements on new lines that drop the default
// constraint when objectExists says it exists and add it again.
QString ColumnDefinition(int dialect, bool forceDefault, const TInfoColumn& column,
                         bool inlineDefault, bool withConstraints,
                         const std::function<bool(const QString&)>& objectExists = {});
// The value that replaces NULLs before a column becomes NOT NULL (empty: none).
QString NullFillValue(int dialect, const TInfoColumn& column);

// What one column of a SQL Server table needs to match the file's: a statement that adds,
// widens or retypes it (empty when it does not differ; never shorter than the live column)
// and whether the NOT NULL follow-up comes after it succeeded.
struct TServerColumnChange {
    QString statement;
    bool notNullFollows = false;
    TInfoColumn target; // the column as applied
};
TServerColumnChange ServerColumnChange(const QString& table, const TInfoColumn& file,
                                       const TInfoColumn* live, bool forceDefault);
// The follow-up: NULLs filled, then the column made NOT NULL with its default constraint.
QStringList ServerNotNullStatements(const QString& table, const TInfoColumn& column,
                                    bool forceDefault,
                                    const std::function<bool(const QString&)>& objectExists);

// What the indexes of a table need to match the file's: statements that drop the live
// indexes of other columns than any of the file's, and that create the file's missing ones,
// named "PK_" + table or "IX_" + table + "_" + columns with 2, 3... added while the name is
// taken by another index of the table or any object. A primary key replaced by another is
// dropped (keyDrop) together with the adding of the new one (keyAdd), so that the table is
// never left without a key.
struct TIndexStatements {
    QStringList drops;
    QString keyDrop;
    QString keyAdd;
    QStringList creates;
};
TIndexStatements IndexStatements(int dialect, const QString& table, const TAInfoIndex& fileIndexes,
                                 TAInfoIndex liveIndexes,
                                 const std::function<bool(const QString&)>& objectExists);

// ---- Readers --------------------------------------------------------------------------------

// Schema rowset rows (a file's section or the live structure) into records. The readers
// filter the dataset on the table and sort it as the comparison needs; they leave the
// filter on.
TAInfoTable ReadTables(TDataSet& tables);
TAInfoColumn ReadColumns(TDataSet& columns, const QString& table);
TAInfoIndex ReadIndexes(TDataSet& indexes, const QString& table);
TAInfoRelationship ReadRelationships(TDataSet& foreignKeys, const QString& table);

// The live structure of a database as schema rowsets with the columns of the file's
// sections: catalog views on SQL Server, the engine's pragmas on SQLite.
class TLiveSchema {
public:
    explicit TLiveSchema(TConnection& connection);
    int dialect() const { return m_dialect; }

    void tables(TDataSet& out);
    void columns(const QString& table, TDataSet& out);
    void indexes(const QString& table, TDataSet& out);
    void foreignKeys(const QString& table, TDataSet& out);
    // Whether any object of the database (table, view, index, constraint...) has the name.
    bool objectExists(const QString& name);

private:
    TConnection& m_connection;
    int m_dialect;
};

// ---- Failure report --------------------------------------------------------------------------

// The statements that failed during a synchronisation, as text lines.
class TFailureReport {
public:
    static inline const QString Heading = QStringLiteral("RELATÓRIO DE FALHAS DE SINCRONIZAÇÃO");

    // A failed script batch or foreign key: separator, title, the statement and the error.
    void addStatement(const QString& title, const QString& statement, const QString& error);
    // A failed table, column or index statement: separator, title and the error.
    void addError(const QString& title, const QString& error);
    bool isEmpty() const { return m_lines.isEmpty(); }
    // The report, headed by its title when it has entries.
    QStringList lines() const;

private:
    QStringList m_lines;
};

// The error text wrapped at 80 characters.
QStringList WrapText(const QString& text, int width = 80);

// ---- Synchronisation --------------------------------------------------------------------------

// Brings tables, indexes and foreign keys of the database of a connection to what a file
// describes, and runs scripts. Statements run on the connection without the failing
// statement's diagnostics box; a failing one goes to the report and the work goes on.
class TDataBaseCompare {
public:
    TDataBaseCompare(TConnection& connection, int fileDialect, TFailureReport& report);

    int liveDialect() const { return m_live.dialect(); }
    // Default expressions of the file are valid as written on this database.
    bool forceDefault() const { return m_fileDialect == m_live.dialect(); }

    // Creates the table when it is missing, or adds, widens and retypes its columns and
    // makes them NOT NULL; then drops the indexes the file does not have and creates the
    // ones it has. On SQLite the changes ALTER TABLE cannot make rebuild the table once.
    void SyncTable(const QString& table, TDataSet& fileIndexes, TDataSet& fileColumns);
    // Adds the foreign keys of the table the database lacks, when their table exists.
    void SyncRelationships(const QString& table, TDataSet& fileForeignKeys);
    // Runs a script's batches (split at lines holding only GO); true when every batch
    // succeeded. Empty batches are not submitted.
    bool RunScript(const QString& name, const QString& script);

    // Every statement that ran, in order (for the administrator's record and tests).
    const QStringList& executed() const { return m_executed; }

private:
    bool run(const QString& title, const QString& statement, bool reportStatement);
    bool sameName(const QString& a, const QString& b) const;
    QString uniqueName(const QString& base, const std::function<bool(const QString&)>& taken);
    void createTable(const QString& table, const TAInfoColumn& columns,
                     const TAInfoIndex& fileIndexes);
    void syncColumnsServer(const QString& table, const TAInfoColumn& fileColumns,
                           const TAInfoColumn& liveColumns);
    void syncColumnsSqlite(const QString& table, const TAInfoColumn& fileColumns,
                           const TAInfoColumn& liveColumns, const TAInfoIndex& fileIndexes);
    void syncIndexes(const QString& table, const TAInfoIndex& fileIndexes);

    TConnection& m_connection;
    TLiveSchema m_live;
    int m_fileDialect;
    TFailureReport& m_report;
    QStringList m_executed;
};

// A script's batches: the lines between lines holding only GO (any letter case), after line
// breaks are made LF; empty batches are left out.
QStringList ScriptBatches(const QString& script);
