#pragma once

#include "Lib/Db/DataSet.h"

#include <QString>
#include <QStringList>
#include <vector>

// A synchronisation file: a text file of lines. Header lines "name=value" (Layout,
// Database, DateTime, Provider) and five sections, each between a marker line ("[TABLES]")
// and its closing line ("[/TABLES]"), holding a recordset in the XML persistence format of
// ADO recordsets. The schema sections carry the columns of the OLE DB schema rowsets
// TABLES, COLUMNS, INDEXES and FOREIGN_KEYS.
namespace SyncSchemaFile {

inline const QString Scripts = QStringLiteral("[SCRIPTS]");
inline const QString Tables = QStringLiteral("[TABLES]");
inline const QString Columns = QStringLiteral("[COLUMNS]");
inline const QString Indexes = QStringLiteral("[INDEXES]");
inline const QString ForeignKeys = QStringLiteral("[FOREIGNKEYS]");

// The columns of a section the comparison reads, with their types (empty for another marker).
std::vector<TFieldDef> SectionFields(const QString& marker);

// The file's lines (UTF-8, any line ends); raises when it cannot be read.
QStringList ReadLines(const QString& path);

// The value of the first header line of that name (compared without regard to case),
// outside the sections.
QString HeaderValue(const QStringList& lines, const QString& name);

// The dialect a file describes, from its "Provider" (a provider name or a whole connection
// string): Access/Jet, SQL Server or the embedded SQLite database; 0 for any other.
int FileDialect(const QString& provider);

// "DateTime" as shown: its first eight digits as a date (dd/MM/yyyy), "?" when empty.
QString ShownDate(const QString& value);

// Loads a section into a dataset; raises "Desculpe, arquivo inválido, sessão [X] não
// encontrada." or "... [/X] não finalizada." when its lines are missing.
void ExtractSection(const QStringList& lines, const QString& marker, TDataSet& target);

// A recordset in the XML persistence format: its columns (an alias given by rs:name is the
// column's name), types and rows; an attribute missing from a row is NULL. Raises on XML
// that does not hold one.
void LoadRecordset(const QString& xml, TDataSet& target);
// The same format written from a dataset.
QString RecordsetXml(TDataSet& data);

// The header and sections of a file, in order.
struct THeader {
    QString layout;
    QString database;
    QString dateTime; // yyyyMMddhhmmss
    QString provider;
};
struct TSections {
    TDataSet* scripts = nullptr;
    TDataSet* tables = nullptr;
    TDataSet* columns = nullptr;
    TDataSet* indexes = nullptr;
    TDataSet* foreignKeys = nullptr;
};
QString FileText(const THeader& header, const TSections& sections);

} // namespace SyncSchemaFile
