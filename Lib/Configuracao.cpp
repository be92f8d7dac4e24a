// The configuration store: typed reads and writes of vwComputadoresConfigs, the kept
// general switches and the nomenclatures. Main thread only; the state is process-wide.
#include "Lib/Configuracao.h"

#include "Lib/DadosGuardados.h"
#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "platform/Errors.h"

#include <QFileInfo>
#include <optional>
#include <vector>

namespace {

const QString kGeneral = QStringLiteral("CONFIGURAÇÕES");

// A nomenclature already asked for: its configured name, or none (the term stays).
struct Nomenclatura {
    QString term;
    std::optional<QString> name;
};

// In the optionals, empty means not asked for yet, which differs from a stored 0 or an empty path;
// a setting that does not exist is therefore also read only once. readSlot starts at -1 and is
// handed to OpenCachedQuery on each read.
struct ConfigState {
    int readSlot = -1;
    bool computerZeroVerified = false;
    std::optional<int> auditReports;
    std::optional<int> paymentAuthorization;
    std::optional<int> purchaseAuthorization;
    std::optional<QString> logoPath;
    std::vector<Nomenclatura> nomenclatures;
};

ConfigState& state() {
    static ConfigState s;
    return s;
}

// Section "CONFIGURAÇÕES" and key "Logotipo\Caminho" give "\CONFIGURAÇÕES\Logotipo\Caminho": a key
// may hold backslashes of its own. Reads, writes and deletes all build the key here; built
// differently, they would look for different rows.
QString fullKey(const QString& section, const QString& key) {
    return QStringLiteral("\\") + section + QStringLiteral("\\") + key;
}

// The connection of a read: the given one or the session's, and connected.
TConnection& readConnection(TConnection* given, const QString& key) {
    // A given connection is used even when it is closed: the session's is not tried in its place,
    // and the error names the key that was asked for.
    TConnection* c = given ? given : SessionConnection();
    if (!c || !c->connected())
        RaiseError(QStringLiteral("Aplicativo não conectado.\r\n\r\nChave requerida \"") + key +
                   QStringLiteral("\"."));
    return *c;
}

// Computer record 0 holds the general settings: without it the program cannot go on.
void verifyComputerZero(TConnection& c) {
    // Checked once for the process, until ForgetConfigCache clears the flag. The flag is set only
    // after the record was found, so a failure is not remembered as a success.
    if (state().computerZeroVerified) return;
    const QVariant found =
        LookupValue(c, QStringLiteral("vwComputadores"), QString(), QString(),
                    QStringLiteral("ComputadorID = 0"), QStringLiteral("1"), QVariant());
    if (found.isNull()) {
        RaiseFatal(QStringLiteral("computador \"0\" não encontrado."), false);
    }
    state().computerZeroVerified = true;
}

// The row of a setting, or null when there is none.
const TDataSet* readRow(qint64 computer, const QString& section, const QString& key,
                        TConnection* connection) {
    TConnection& c = readConnection(connection, key);
    verifyComputerZero(c);
    static const QString statement = [] {
        QString s;
        AddLine(s, QStringLiteral("SELECT *"));
        AddLine(s, QStringLiteral("FROM vwComputadoresConfigs"));
        AddLine(s, QStringLiteral("WHERE"));
        AddLine(s, QStringLiteral("  (ComputadorID = :Cm) AND"));
        AddLine(s, QStringLiteral("  (Chave = :Ch)"));
        return s;
    }();
    // The values go in the order the statement names them, computer and then key. The callers copy
    // what they need out of the row at once and do not free it.
    TDataSet* d = OpenCachedQuery(c, state().readSlot,
                                  QVariantList{computer, fullKey(section, key)}, statement);
    if (!d || d->isEmpty()) return nullptr;
    d->first();
    return d;
}

// A row whose number is null counts as 0, not as a missing setting, so the caller's default is not
// used for it.
qint64 roundedReal(const TDataSet& row) {
    const TField real = row.fieldByName(QStringLiteral("ValorReal"));
    return real.isNull() ? 0 : real.asInt64();
}

// A write with its parameters on the connection; the value is what the statement returns.
QVariant runWrite(TConnection& c, const QString& statement, const QVariantList& values) {
    return LookupValue(c, statement, QString(), QString(), QString(), QString(), values);
}

// SQLite: one statement that inserts the row or updates the one that exists.
void upsert(TConnection& c, const QVariantList& values) {
    // The parameters follow the order of the values: computer, key, text, number. On conflict,
    // "excluded" is the row that was to be inserted; Status keeps what the existing row had.
    // SQLite accepts the clause only with a unique constraint or index on (ComputadorID, Chave).
    static const QString statement = [] {
        QString s;
        AddLine(s, QStringLiteral("INSERT INTO vwComputadoresConfigs"));
        AddLine(s,
                QStringLiteral("  (ComputadorID, Chave, Edicao, Status, ValorString, ValorReal)"));
        AddLine(s, QStringLiteral("VALUES"));
        AddLine(
            s, QStringLiteral("  (:ComputadorID, :Chave, GETDATE(), 0, :ValorString, :ValorReal)"));
        AddLine(s, QStringLiteral("ON CONFLICT (ComputadorID, Chave) DO UPDATE SET"));
        AddLine(s, QStringLiteral("  Edicao = excluded.Edicao,"));
        AddLine(s, QStringLiteral("  ValorString = excluded.ValorString,"));
        AddLine(s, QStringLiteral("  ValorReal = excluded.ValorReal"));
        return s;
    }();
    runWrite(c, statement, values);
}

// Other engines: the update and, when it changed no row, the insert, in one transaction
// (the caller's, when one is open).
void updateThenInsert(TConnection& c, const QVariantList& values) {
    static const QString update = [] {
        QString s;
        AddLine(s, QStringLiteral("UPDATE vwComputadoresConfigs SET"));
        AddLine(s, QStringLiteral("  Edicao = GETDATE(),"));
        AddLine(s, QStringLiteral("  ValorString = :ValorString,"));
        AddLine(s, QStringLiteral("  ValorReal = :ValorReal"));
        AddLine(s, QStringLiteral("WHERE"));
        AddLine(s, QStringLiteral("  (ComputadorID = :ComputadorID) AND"));
        AddLine(s, QStringLiteral("  (Chave = :Chave);"));
        // Must follow the UPDATE directly: @@ROWCOUNT tells of the last statement run, and this is
        // the value runWrite gives back.
        AddLine(s, QStringLiteral("SELECT @@ROWCOUNT;"));
        return s;
    }();
    static const QString insert = [] {
        QString s;
        AddLine(s, QStringLiteral("INSERT INTO vwComputadoresConfigs"));
        AddLine(s,
                QStringLiteral("  (ComputadorID, Chave, Edicao, Status, ValorString, ValorReal)"));
        AddLine(s, QStringLiteral("VALUES"));
        AddLine(
            s, QStringLiteral("  (:ComputadorID, :Chave, GETDATE(), 0, :ValorString, :ValorReal)"));
        return s;
    }();
    // Only a transaction opened here is committed or rolled back here; the caller's stays open,
    // and the rethrow lets the caller decide about it.
    const bool own = !c.inTransaction();
    if (own) c.beginTrans();
    try {
        // The update names text and number before computer and key, the insert the other way
        // round. Values {5, "\A\B", "x", 0} are therefore passed here as {"x", 0, 5, "\A\B"}.
        const QVariant updated =
            runWrite(c, update, QVariantList{values[2], values[3], values[0], values[1]});
        if (updated.toLongLong() == 0) runWrite(c, insert, values);
        if (own) c.commitTrans();
    } catch (...) {
        // The engine may have ended the transaction itself when the statement failed, hence the
        // second look before rolling back.
        if (own && c.inTransaction()) c.rollbackTrans();
        throw;
    }
}

// The typed writes below all end here. Nothing in ConfigState is touched, so a switch or
// nomenclature already read keeps its old value until ForgetConfigCache runs.
void writeConfig(qint64 computer, const QString& section, const QString& key, const QString& text,
                 double number, TConnection* connection) {
    // The limit counts the section and both backslashes: under "CONFIGURAÇÕES", 13 characters
    // long, 15 of the 120 are taken and 105 remain for the key itself.
    const QString chave = fullKey(section, key);
    // A key cut to the column's length would be saved under another key.
    if (chave.size() > ConfigKeyLength)
        RaiseSorry(QStringLiteral("a chave de configuração \"") + chave +
                   QStringLiteral("\" excede o limite de %1 caracteres.").arg(ConfigKeyLength));
    TConnection& c = connection ? *connection : Session();
    // An empty text is written as '', never as NULL; the number has the column's precision.
    const QString string = text.isEmpty() ? QStringLiteral("") : text.left(ConfigTextLength);
    // Going through float drops what single precision cannot hold: 16777217 is stored as 16777216.
    // Smaller whole numbers pass unchanged.
    const QVariantList values{computer, chave, string, double(float(number))};
    if (c.dialect() == dlSqlite)
        upsert(c, values);
    else
        updateThenInsert(c, values);
}

// The first call reads and later ones return what was kept; a missing setting is kept as 0. If the
// read raises, nothing is kept and the next call tries again.
int cachedSwitch(std::optional<int>& kept, const QString& key) {
    if (!kept) kept = ReadComputerConfig(0, kGeneral, key, 0);
    return *kept;
}

} // namespace

// ---- Reads ---------------------------------------------------------------------------------

QString ReadComputerConfig(qint64 computer, const QString& section, const QString& key,
                           const QString& defaultValue, TConnection* connection) {
    // The default answers only for a missing row; a row whose three columns are all empty gives an
    // empty text.
    const TDataSet* row = readRow(computer, section, key, connection);
    if (!row) return defaultValue;
    for (const char* field : {"ValorString", "ValorMemo", "ValorReal"}) {
        const QString text = row->fieldByName(QLatin1String(field)).asString();
        if (!text.isEmpty()) return text;
    }
    return QString();
}

// Without this form a literal default would choose the bool overload, because C++ prefers the
// built-in conversion from pointer to bool over the one to QString.
QString ReadComputerConfig(qint64 computer, const QString& section, const QString& key,
                           const char* defaultValue, TConnection* connection) {
    return ReadComputerConfig(computer, section, key, QString::fromUtf8(defaultValue), connection);
}

int ReadComputerConfig(qint64 computer, const QString& section, const QString& key,
                       int defaultValue, TConnection* connection) {
    const TDataSet* row = readRow(computer, section, key, connection);
    // A setting written as text holds 0 as its number, so it reads here as 0 and not as the
    // default.
    return row ? int(roundedReal(*row)) : defaultValue;
}

bool ReadComputerConfig(qint64 computer, const QString& section, const QString& key,
                        bool defaultValue, TConnection* connection) {
    const TDataSet* row = readRow(computer, section, key, connection);
    // Only 1 is true: a stored 2 or -1 gives false, even when the default is true.
    return row ? roundedReal(*row) == 1 : defaultValue;
}

double ReadComputerConfig(qint64 computer, const QString& section, const QString& key,
                          double defaultValue, TConnection* connection) {
    const TDataSet* row = readRow(computer, section, key, connection);
    return row ? row->fieldByName(QStringLiteral("ValorReal")).asFloat() : defaultValue;
}

// ---- Writes --------------------------------------------------------------------------------

void WriteComputerConfig(qint64 computer, const QString& section, const QString& key,
                         const QString& value, TConnection* connection) {
    writeConfig(computer, section, key, value, 0, connection);
}

// Needed for the same reason as the literal form of the read: "abc" would otherwise be written as
// the boolean true.
void WriteComputerConfig(qint64 computer, const QString& section, const QString& key,
                         const char* value, TConnection* connection) {
    writeConfig(computer, section, key, QString::fromUtf8(value), 0, connection);
}

void WriteComputerConfig(qint64 computer, const QString& section, const QString& key, int value,
                         TConnection* connection) {
    writeConfig(computer, section, key, QString(), value, connection);
}

void WriteComputerConfig(qint64 computer, const QString& section, const QString& key, bool value,
                         TConnection* connection) {
    writeConfig(computer, section, key, QString(), value ? 1 : 0, connection);
}

void WriteComputerConfig(qint64 computer, const QString& section, const QString& key, double value,
                         TConnection* connection) {
    writeConfig(computer, section, key, QString(), value, connection);
}

void DeleteComputerConfig(qint64 computer, const QString& section, const QString& key,
                          TConnection* connection) {
    TStatement s(connection ? *connection : Session(),
                 QStringLiteral("DELETE FROM vwComputadoresConfigs WHERE (ComputadorID = :C) AND "
                                "(Chave = :K)"));
    s.execute({computer, fullKey(section, key)});
}

// ---- Nomenclatures and switches -----------------------------------------------------------

QString Nomenclature(const QString& term) {
    // Terms match without regard to case. With no configured name, the spelling of this call is
    // returned: after "Mesa" was asked for and not found, "MESA" gives "MESA" without another
    // query.
    for (const Nomenclatura& known : state().nomenclatures)
        if (known.term.compare(term, Qt::CaseInsensitive) == 0) return known.name.value_or(term);
    const QString name = ReadComputerConfig(0, QStringLiteral("NOMENCLATURAS"), term, QString());
    if (name.isEmpty()) {
        state().nomenclatures.push_back({term, std::nullopt});
        return term;
    }
    state().nomenclatures.push_back({term, name});
    return name;
}

bool AuditReports() {
    return cachedSwitch(state().auditReports, QStringLiteral("Relatórios\\Auditar")) == 1;
}

bool PaymentAuthorization() {
    return cachedSwitch(state().paymentAuthorization, QStringLiteral("AutorizaçãoDePagamento")) ==
           1;
}

bool PurchaseAuthorization() {
    return cachedSwitch(state().purchaseAuthorization, QStringLiteral("AutorizaçãoDeCompra")) == 1;
}

QString LogoPath() {
    std::optional<QString>& kept = state().logoPath;
    if (!kept)
        kept = ReadComputerConfig(0, kGeneral, QStringLiteral("Logotipo\\Caminho"), QString());
    // The path is kept but the file is looked for at each call, so a logo put in place or taken
    // away later is noticed without ForgetConfigCache.
    return !kept->isEmpty() && QFileInfo(*kept).isFile() ? *kept : QString();
}

void ForgetConfigCache() {
    ConfigState& s = state();
    s.computerZeroVerified = false;
    s.auditReports.reset();
    s.paymentAuthorization.reset();
    s.purchaseAuthorization.reset();
    s.logoPath.reset();
    s.nomenclatures.clear();
}

namespace {
// Read again when the database says the reference data or settings changed.
const bool esquecidoQuandoMuda = (DadosGuardados::AoEsquecer(&ForgetConfigCache), true);
} // namespace
