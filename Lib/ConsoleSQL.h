#pragma once

#include "Lib/Db/Connection.h"
#include "Lib/Db/DataSet.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The SQL console of the administrators: what is typed there runs on a connection of its own
// (a transaction left open there holds nothing of the session's, and goes with the console),
// batch by batch, each one only while the user is still an administrator and each one
// audited.

// The batches of a text: a line that, trimmed, is "GO" (any case) ends one; the others are
// joined by line feeds. A batch of blank lines only is no batch.
QStringList SplitSqlBatches(const QStringList& lines);

// What one batch did: the rows it returned (the engine's last result set), or how many rows
// it changed.
struct TSqlBatchOutcome {
    QString batch;
    bool returnedRows = false;
    int rowsAffected = 0;
    std::shared_ptr<TDataSet> rows; // when returnedRows
};

class TConsoleSQL {
public:
    // Opens a connection to the session's database, as the session's is made.
    explicit TConsoleSQL(const TConnection& session);
    ~TConsoleSQL();
    TConsoleSQL(const TConsoleSQL&) = delete;
    TConsoleSQL& operator=(const TConsoleSQL&) = delete;

    TConnection& connection() { return *m_connection; }
    // "Data Source" and "Initial Catalog" joined by "\" (either alone when the other is empty).
    QString ConnectionCaption() const;

    // Runs the text's batches in order; each outcome is told as its batch ends. A batch runs
    // only while the logged-on user is still an active administrator, and only once its audit
    // row is written (place "SQL", the statement). The first failure raises; the batches
    // before it stay run.
    void Run(const QString& text, const std::function<void(const TSqlBatchOutcome&)>& done);

    // An embedded database admits one writer: while a transaction of the console has written,
    // no other connection (the imports of the service included) can write until it ends. The
    // console's audit rows then go through its own connection.
    bool HoldsWriteLock() const;

private:
    std::unique_ptr<TConnection> m_connection;
};

// The console's history: at most 13 texts, each the memo's lines in comma text, the latest
// last, kept with the memo's last text in a file of its own that only its owner may read
// (statements carry data).
class TSqlHistory {
public:
    static constexpr int Limit = 13;

    // The file beside the preferences file (path + ".sql").
    explicit TSqlHistory(QString path);

    const QString& path() const { return m_path; }
    const QStringList& entries() const { return m_entries; }
    QString memo() const { return m_memo; }

    // Reads the file (a missing one is an empty history).
    void Load();
    // A text run successfully: moved to the end when it is already there, appended otherwise,
    // the oldest dropped beyond the limit; written at once.
    void Add(const QString& commaText);
    // The memo's text as the console closes.
    void SetMemo(const QString& commaText);

private:
    void save() const;

    QString m_path;
    QStringList m_entries;
    QString m_memo;
};
