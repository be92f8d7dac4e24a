#pragma once

#include "platform/DateTime.h"

#include <QString>
#include <QStringList>
#include <functional>

class TConnection;

// The synchronisation of the database's structure with a synchronisation file, without
// windows: the dialog "Sincronizar estruturas" drives it and shows its progress.

// ---- Who may run it -----------------------------------------------------------------------

// An administrator whose name and password were checked. Scripts of a synchronisation file
// are arbitrary statements: only an administrator runs them, before or after logon.
struct TAdministrator {
    QString name;
};
// Checks the name and password of a user with full rights; raises why not. The logged-on
// user, if any, stays the logged-on user.
TAdministrator ConfirmAdministrator(const QString& userName, const QString& password);

// ---- The file -----------------------------------------------------------------------------

// Raises "Por favor, informe o nome do arquivo de sincronização." for an empty name and
// "Desculpe, o arquivo de sincronização não foi encontrado." for a missing file.
void CheckSyncSchemaFileName(const QString& path);

// What the dialog shows of a file: its header values.
struct TSyncSchemaHeader {
    QString layout;
    QString database;
    QString date; // dd/MM/yyyy, or "?" when the file has none
};
TSyncSchemaHeader ReadSyncSchemaHeader(const QString& path);

// The file made for this version of the program's own database, beside the program.
QString ShippedSyncSchemaFile();

// Writes a synchronisation file describing a database: its tables, columns, indexes and
// foreign keys and, on SQLite, its views and triggers as scripts dated modified.
void WriteSyncSchemaFile(TConnection& connection, const QString& path, TDateTime modified,
                         const QString& layout);

// ---- The record of run scripts ------------------------------------------------------------

// The scripts a synchronisation ran, kept in the database itself (vwEstruturasScripts):
// per script id and name, the modification date of the script last run in full, when and by
// whom.
class TScriptRecord {
public:
    explicit TScriptRecord(TConnection& connection);
    // Creates the table when the database lacks it.
    void ensureTable();
    // 0 when the script never ran.
    TDateTime lastRun(int scriptID, const QString& name);
    // A zero modification date removes the record.
    void markRun(int scriptID, const QString& name, TDateTime modified, const QString& user);

private:
    TConnection& m_connection;
};

// ---- The run --------------------------------------------------------------------------------

struct TSyncSchemaProgress {
    int step = 0; // 1 to 6
    static constexpr int Steps = 6;
    QString action;
    int item = 0; // of the current step's items
    int items = 0;
};

// One synchronisation: a verified backup first (the run stops when it fails), the file read,
// the tables, the scripts and the foreign keys brought up to it. Statements that fail do not
// stop it: they go to the failure report it returns (empty: everything went well).
class TSyncSchemaRun {
public:
    explicit TSyncSchemaRun(TConnection& connection);
    std::function<void(const TSyncSchemaProgress&)> onProgress;

    QStringList Run(const QString& path, const TAdministrator& administrator);

private:
    void progress(int step, const QString& action, int item = 0, int items = 0);
    void runScripts(class TDataBaseCompare& compare, class TDataSet& scripts, bool viewPass,
                    const TAdministrator& administrator);

    TConnection& m_connection;
    TSyncSchemaProgress m_progress;
};

// The message of a run without failures.
inline const QString SyncSchemaSuccess =
    QStringLiteral("Parabéns, estruturas sincronizadas com sucesso.");

// ---- At start-up ----------------------------------------------------------------------------

// What the session start-up offers when the database lacks what the program needs: the
// windows put the synchronisation dialog here (with a display). True when it synchronised;
// without an offer (no display) the start-up ends.
using TSyncSchemaOffer = std::function<bool(const QString& missing)>;
void SetSyncSchemaOffer(TSyncSchemaOffer offer);
bool OfferSyncSchema(const QString& missing);
