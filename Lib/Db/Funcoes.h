#pragma once

#include "Lib/Db/Connection.h"
#include "Lib/Db/DataSet.h"
#include "Lib/Db/Text.h"
#include "platform/Errors.h"
#include "platform/Formatos.h"
#include "platform/Messages.h"
#include "platform/UserInterface.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

class TQuery;

// ---- Connections ----------------------------------------------------------------------

// The session connection (cnDefault) and the scratch connection, registered at start-up.
void SetSessionConnection(TConnection* connection);
TConnection* SessionConnection();
TConnection& Session(); // raises when none is registered
void SetScratchConnection(TConnection* connection);
TConnection* ScratchConnection();

// Drops what the layer keeps prepared on a connection that is going away.
void ForgetConnection(TConnection* connection);

// Rows affected by the last execution, or returned by the last lookup or pool query.
int RowsAffected();

// ---- Execution and lookups ----------------------------------------------------------

void ExecuteSQL(const QString& statement, int expectedRows = 0, bool diagnostics = true);
void ExecuteSQL(TConnection& connection, const QString& statement, int expectedRows = 0,
                bool diagnostics = true);
void ExecuteWithParams(const QString& statement, const QVariant& parameters);
// The same on a connection; with expectedRows > 0, another count of affected rows raises
// the write-conflict error.
void ExecuteWithParams(TConnection& connection, const QString& statement,
                       const QVariant& parameters, int expectedRows = 0);
// Runs "<head>(:L0, :L1, ...)<tail>" over the list, at most perStatement of its values at a
// time, each statement's values after the ones given first (for the markers of head and
// tail); each text is made once. checked (when given) is told the rows each statement
// changed and how many values it had.
void ExecuteForList(TConnection& connection, const QString& head, const QString& tail,
                    const QVariantList& first, const std::vector<qint64>& list, int perStatement,
                    const std::function<void(int changed, int values)>& checked = {});

// The value of the only field of the first row, a QVariantList of every field's value
// when there are several, or Null when there is no row.
QVariant LookupValue(const QString& table, const QString& fields = QString(),
                     const QString& condition = QString(), const QString& order = QString());
QVariant LookupValue(TConnection& connection, const QString& table, const QString& keyFields,
                     const QString& order, const QString& condition, const QString& fields,
                     const QVariant& keyValues);
QVariant LookupWithParams(const QString& statement, const QVariant& parameters);
bool RecordExists(const QString& table, const QString& condition);
bool RecordExists(const QString& table, const QString& keyFields, const QVariant& keyValues,
                  const QString& condition = QString());
void InsertRecord(const QString& table, const QString& fields, const QVariant& values);
void UpdateRecord(const QString& table, const QString& keyFields, const QVariant& keyValues,
                  const QString& condition, const QVariant& values, const QString& fields);
// The text of the statement UpdateRecord runs (and the order of its parameter values).
QString UpdateRecordStatement(const QString& table, const QString& keyFields,
                              const QVariant& keyValues, const QString& condition,
                              const QVariant& values, const QString& fields,
                              QVariantList* parameterValues = nullptr);

[[noreturn]] void RaiseWriteConflict(const QString& reason = QString());

// ---- Pool of prepared queries -----------------------------------------------------------

constexpr int CachedQueryLimit = 255;

TDataSet* OpenCachedQuery(int& slot, const QVariant& parameters, const QString& statement);
TDataSet* OpenCachedQuery(TConnection& connection, int& slot, const QVariant& parameters,
                          const QString& statement);
TDataSet* OpenQuery(const QString& statement);
TDataSet* OpenQuery(TConnection& connection, const QString& statement,
                    const QVariant& parameters = QVariant());
void ReleaseCachedQuery(int slot);

// A one-off query whose pool slot is released on every way out.
class TOneOffQuery {
public:
    explicit TOneOffQuery(const QString& statement, TConnection* connection = nullptr)
        : m_data(connection ? OpenQuery(*connection, statement) : OpenQuery(statement)) {}
    TOneOffQuery(TConnection& connection, const QString& statement,
                 const QVariant& parameters = QVariant())
        : m_data(OpenQuery(connection, statement, parameters)) {}
    ~TOneOffQuery();
    TOneOffQuery(const TOneOffQuery&) = delete;
    TOneOffQuery& operator=(const TOneOffQuery&) = delete;

    // The result, or null when the statement returned no row.
    const TDataSet* row() const { return empty() ? nullptr : m_data; }
    bool empty() const { return !m_data || !m_data->active() || m_data->isEmpty(); }
    TDataSet& operator*() const { return *m_data; }
    TDataSet* operator->() const { return m_data; }

private:
    TDataSet* m_data;
};
// The state of a slot (0 free, 1 re-queried select, 2 reopened select, 3 command).
int CachedQueryState(int slot);

// ---- Counted datasets and connections ------------------------------------------------

void OpenDataSet(TQuery* dataSet);
void CloseDataSet(TQuery* dataSet);
void OpenDataSets(const QList<TQuery*>& dataSets);
void CloseDataSets(const QList<TQuery*>& dataSets);
void OpenConnection(TConnection& connection);
void CloseConnection(TConnection& connection);
void BeginWait();
void EndWait();
int WaitDepth();
// The hourglass for the life of a scope.
class TWaitCursor {
public:
    TWaitCursor() { BeginWait(); }
    ~TWaitCursor() { EndWait(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// ---- Schema probes ----------------------------------------------------------------------

bool TableExists(const QString& name);
bool HasFields(const QString& table, const QString& names);
bool ProcedureExists(const QString& name, bool numbered);
bool IsAutoIncrement(const QString& table);
QString ViewBaseTable(const QString& name);
void ForeignKeys(const QString& table, QStringList& list);
QStringList PrimaryKeyFields(const QString& table);
qint64 LastIdentity();
TDateTime ServerNow();

// ---- Scratch files and diagnostics --------------------------------------------------------

QString TempFolder();
QString NewTempName();
QString CreateTempFile(const QString& extension, const QString& folder = QString());
void DeleteOldTempFiles();
void ShowDiagnosticText(const QString& text);
// The diagnostics rule: shows the failing statement in a scratch file when the program was
// started with /D, whoever the user is.
void ShowStatementDiagnostics(const QString& error, const QString& statement);

// ---- Lifecycle ---------------------------------------------------------------------------

// Frees what the layer holds, deletes old scratch files and rolls back a transaction
// left open on the session connection (program exit).
void FinalizeQueryLayer();
