/*
 * Runs SQL text for administrators on a connection of its own, and keeps a history of texts in an
 * INI file. Run cuts the text into batches at the GO lines and takes them one by one: rights
 * check, audit entry, execution, then the outcome to the callback before the next batch starts. An
 * error ends the run, with the earlier outcomes already delivered. The history works apart from
 * that: Load comes first, because Add and SetMemo rewrite the whole section from memory.
 */
#include "Lib/ConsoleSQL.h"

#include "Lib/ConexaoPropria.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Seguranca.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/PrivateFile.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace {

const QString kPlace = QStringLiteral("SQL");
const QString kSection = QStringLiteral("_fmDLSQL");
const QString kCount = QStringLiteral("SQL");
const QString kMemo = QStringLiteral("meSQL");
constexpr int kAuditText = 1000;

// The INI layer takes one pair of enclosing double quotes off a value as it reads it: each
// text is written inside a pair of its own, so that the comma text comes back whole.
QString stored(const QString& commaText) {
    return QLatin1Char('"') + commaText + QLatin1Char('"');
}

} // namespace

// A separator is a line with nothing but GO, in any case and with blanks around it; "GO 5" stays
// in its batch. The lines "SELECT 1", "go", "", "GO", "SELECT 2" give two batches, since blank
// ones are dropped.
QStringList SplitSqlBatches(const QStringList& lines) {
    QStringList batches;
    QStringList batch;
    const auto flush = [&] {
        const QString text = batch.join(QLatin1Char('\n'));
        if (!text.trimmed().isEmpty()) batches << text;
        batch.clear();
    };
    for (const QString& line : lines) {
        if (line.trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0)
            flush();
        else
            batch << line;
    }
    flush();
    return batches;
}

// ---- The console ---------------------------------------------------------------------------

TConsoleSQL::TConsoleSQL(const TConnection& session)
    : m_connection(ConexaoPropria(session, QStringLiteral("cnSQL"))) {}

// A transaction the console left open is undone with its connection.
TConsoleSQL::~TConsoleSQL() {
    ForgetConnection(m_connection.get());
    if (m_connection->connected() && m_connection->inTransaction()) {
        // An exception leaving a destructor would end the program, so a failed rollback is passed
        // over and the connection is closed all the same.
        try {
            m_connection->rollbackTrans();
        } catch (const EError&) {
        }
    }
    m_connection->close();
}

QString TConsoleSQL::ConnectionCaption() const {
    const TConnectionSpec& spec = m_connection->spec();
    const QString source = spec.dataSource.trimmed(), catalog = spec.initialCatalog.trimmed();
    if (source.isEmpty()) return catalog;
    if (catalog.isEmpty()) return source;
    return source + QLatin1Char('\\') + catalog;
}

// A null handle gives false. SQLite lets one connection write at a time, so while this is true Run
// writes its audit entry through the console's own connection: another one would be kept out by
// the lock.
bool TConsoleSQL::HoldsWriteLock() const {
    sqlite3* handle = m_connection->sqliteHandle();
    return handle && sqlite3_txn_state(handle, nullptr) == SQLITE_TXN_WRITE;
}

void TConsoleSQL::Run(const QString& text,
                      const std::function<void(const TSqlBatchOutcome&)>& done) {
    const QStringList batches = SplitSqlBatches(text.split(QLatin1Char('\n')));
    for (const QString& batch : batches) {
        // Asked again for each batch, so a right lost during the run stops the batches that
        // remain.
        if (!IsAdministrator(SessionInfo().CurrentUser.Name))
            RaiseSorry(QStringLiteral("somente um administrador pode executar instruções SQL."));
        // Recorded before it runs: a batch that fails or never ends is on record too.
        WriteAudit(kPlace, QStringLiteral("Executar"), batch.left(kAuditText), QString(), QString(),
                   HoldsWriteLock() ? m_connection.get() : nullptr);
        TSqlBatchOutcome outcome;
        outcome.batch = batch;
        TStatement statement(*m_connection, batch);
        statement.execute();
        outcome.returnedRows = statement.returnedRows();
        outcome.rowsAffected = statement.rowsAffected();
        if (outcome.returnedRows) {
            // The rows move to a shared data set because the statement ends with this turn of the
            // loop, while the callback may keep the outcome.
            outcome.rows = std::make_shared<TDataSet>();
            outcome.rows->takeResult(statement.result());
        }
        if (done) done(outcome);
    }
}

// ---- The history ---------------------------------------------------------------------------

TSqlHistory::TSqlHistory(QString path) : m_path(std::move(path)) {}

void TSqlHistory::Load() {
    m_entries.clear();
    m_memo.clear();
    IniFile file(m_path);
    if (!file.load()) return;
    const int count = qBound(0, file.readInteger(kSection, kCount, 0), Limit);
    for (int i = 0; i < count; ++i) {
        const QString entry = file.readString(kSection, kCount + QString::number(i));
        if (!entry.isEmpty()) m_entries << entry;
    }
    m_memo = file.readString(kSection, kMemo);
}

void TSqlHistory::Add(const QString& commaText) {
    // A repeated text moves to the end instead of appearing twice; the oldest entries stand at the
    // front and go first when Limit is reached.
    m_entries.removeAll(commaText);
    while (m_entries.size() >= Limit)
        m_entries.removeFirst();
    m_entries << commaText;
    save();
}

void TSqlHistory::SetMemo(const QString& commaText) {
    m_memo = commaText;
    save();
}

void TSqlHistory::save() const {
    // Made private before anything is written into it; an older file is made private too.
    if (!QFileInfo::exists(m_path)) {
        QString error;
        if (!CreatePrivateFile(m_path, QByteArray(), &error))
            RaiseSorry(QStringLiteral("não foi possível criar o arquivo do histórico ") + m_path +
                       QStringLiteral(": ") + error);
    } else if (!IsPrivateFile(m_path)) {
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    IniFile file(m_path);
    // Emptied first, so that entries beyond the new count and a memo that is now empty do not
    // remain.
    file.eraseSection(kSection);
    file.writeInteger(kSection, kCount, int(m_entries.size()));
    for (int i = 0; i < m_entries.size(); ++i)
        file.writeString(kSection, kCount + QString::number(i), stored(m_entries[i]));
    if (!m_memo.isEmpty()) file.writeString(kSection, kMemo, stored(m_memo));
    if (!file.save())
        RaiseSorry(QStringLiteral("não foi possível gravar o histórico em ") + m_path +
                   QLatin1Char('.'));
}
