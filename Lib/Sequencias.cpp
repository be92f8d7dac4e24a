// Numbering sequences through vwSequencias, the numbering range of the unit and the
// replication ranges. Main thread only; the state is process-wide.
#include "Lib/Sequencias.h"

#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "platform/Errors.h"

#include <QUuid>
#include <QtEndian>
#include <algorithm>
#include <initializer_list>
#include <limits>
#include <optional>
#include <vector>

namespace {

constexpr qint64 kLastNumber = std::numeric_limits<qint32>::max();
constexpr qint64 kUnitSpan = 10000000;

struct SequenceState {
    int first = 1;
    int last = int(kLastNumber);
    int highestSlot = -1;
    int reserveSlot = -1;
    std::optional<TUnidade_Replicacao> replication;
};

SequenceState& state() {
    static SequenceState s;
    return s;
}

TConnection& connectionOf(TConnection* given) {
    return given ? *given : Session();
}

QString joinLines(std::initializer_list<const char*> lines) {
    QString s;
    for (const char* line : lines)
        AddLine(s, QString::fromUtf8(line));
    return s;
}

// Frees the pool slot of a one-off query when it goes out of scope.
struct OneOff {
    explicit OneOff(TDataSet* d) : data(d) {}
    ~OneOff() {
        if (data) ReleaseCachedQuery(data->tag);
    }
    OneOff(const OneOff&) = delete;
    OneOff& operator=(const OneOff&) = delete;
    TDataSet* data;
};

qint64 highestReservation(TConnection& c, const QString& table, qint64 first, qint64 last) {
    static const QString statement =
        joinLines({"SELECT MAX([ID])", "FROM vwSequencias",
                   "WHERE (Tabela = :Tabela) AND ([ID] BETWEEN :Primeiro AND :Ultimo)"});
    TDataSet* d =
        OpenCachedQuery(c, state().highestSlot, QVariantList{table, first, last}, statement);
    d->first();
    return d->eof() || d->field(0).isNull() ? 0 : d->field(0).asInt64();
}

// A reservation edited within the last day may belong to a number that a station is still
// about to write (a record being entered); older ones are settled or abandoned.
QString dayAgoExpression(const TConnection& c) {
    return c.dialect() == dlSqlite
               ? QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', GETDATE(), '-1 day')")
               : QStringLiteral("(GETDATE() - 1)");
}

// Starting a range over frees the numbers of that range only, and only those whose
// reservation is settled: other units' numbers and numbers in flight stay reserved.
void dropSettledReservations(TConnection& c, const QString& table, qint64 first, qint64 last) {
    QString s;
    AddLine(s, QStringLiteral("DELETE FROM vwSequencias"));
    AddLine(s, QStringLiteral("WHERE (Tabela = ") + QuoteText(table) +
                   QStringLiteral(") AND (Tipo = 'S') AND"));
    AddLine(s, QStringLiteral("  ([ID] BETWEEN %1 AND %2) AND").arg(first).arg(last));
    AddLine(s, QStringLiteral("  (Edicao < ") + dayAgoExpression(c) + QStringLiteral(")"));
    ExecuteSQL(c, s);
}

bool keyTaken(TConnection& c, const QString& table, const QString& keyField, qint64 number) {
    return !LookupValue(c, table, QString(), QString(),
                        keyField + QStringLiteral(" = ") + QString::number(number),
                        QStringLiteral("1"), QVariant())
                .isNull();
}

[[noreturn]] void raiseRangeError(const QString& table = QString()) {
    QString text = QStringLiteral("dados do intervalo de numeração não encontrados.");
    if (!table.isEmpty()) text += QStringLiteral("\nTabela: ") + table + QStringLiteral(".");
    RaiseSorry(text);
}

// ---- Replication ranges --------------------------------------------------------------------

struct NumberRange {
    qint64 low = 0;
    qint64 high = 0;
};

// One range of the replication parameters: key=first..last.
NumberRange readRange(const QString& parameters, const QString& key) {
    const QString value = GetParam(parameters, key);
    const int dots = value.indexOf(QLatin1String(".."));
    if (dots < 0) raiseRangeError();
    const NumberRange range{value.left(dots).trimmed().toLongLong(),
                            value.mid(dots + 2).trimmed().toLongLong()};
    if (range.low < 1 || range.high < 1) raiseRangeError();
    return range;
}

// The lower bound that the interval trigger of a table declares ("-- Intervalo: a..b").
std::optional<qint64> declaredLowBound(const QString& triggerText) {
    const QString marker = QStringLiteral("-- Intervalo: ");
    for (const QString& line : triggerText.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.startsWith(marker)) continue;
        bool ok = false;
        const qint64 bound =
            trimmed.mid(marker.size()).section(QLatin1String(".."), 0, 0).trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(bound) : std::nullopt;
    }
    return std::nullopt;
}

void enableReplicationTriggers(TConnection& c) {
    const QString statement = joinLines(
        {"SELECT T.TABLE_NAME TabelaNome, SO.NAME TriggerNome", "FROM",
         "  INFORMATION_SCHEMA.TABLES T JOIN",
         "  SYSOBJECTS SO ON (SO.PARENT_OBJ = OBJECT_ID(T.TABLE_NAME)) AND (SO.NAME LIKE 'TR_R_%')",
         "WHERE", "  (T.TABLE_CATALOG = DB_NAME()) AND", "  (T.TABLE_TYPE <> 'VIEW') AND",
         "  (SO.XType = 'TR')"});
    std::vector<QString> commands;
    {
        OneOff q(OpenQuery(c, statement));
        for (q.data->first(); !q.data->eof(); q.data->next())
            commands.push_back(QStringLiteral("ALTER TABLE [") +
                               q.data->fieldByName(QStringLiteral("TabelaNome")).asString() +
                               QStringLiteral("] ENABLE TRIGGER [") +
                               q.data->fieldByName(QStringLiteral("TriggerNome")).asString() +
                               QStringLiteral("];"));
    }
    for (const QString& command : commands)
        ExecuteSQL(c, command);
}

struct IdentityKey {
    QString table;
    QString column;
    QString dataType;
    qint64 current = 0;
    QString triggerText; // every piece of the interval trigger's text, in order
};

std::vector<IdentityKey> identityKeys(TConnection& c) {
    const QString statement =
        joinLines({"SELECT K.TABLE_NAME, K.COLUMN_NAME, C.DATA_TYPE, IDENT_CURRENT(K.TABLE_NAME) "
                   "IDENT_CURRENT, SC.TEXT OBJECT_TEXT",
                   "FROM", "  INFORMATION_SCHEMA.KEY_COLUMN_USAGE K JOIN",
                   "  INFORMATION_SCHEMA.COLUMNS C ON (K.TABLE_NAME = C.TABLE_NAME) AND "
                   "(K.COLUMN_NAME = C.COLUMN_NAME) LEFT JOIN",
                   "  SYSOBJECTS SO ON (SO.PARENT_OBJ = OBJECT_ID(K.TABLE_NAME)) AND (SO.NAME LIKE "
                   "'TR_R_%_Intervalo') LEFT JOIN",
                   "  SYSCOMMENTS SC ON SC.ID = SO.ID", "WHERE",
                   "  (K.TABLE_CATALOG = DB_NAME()) AND", "  (K.CONSTRAINT_NAME LIKE 'PK_%') AND",
                   "  (K.TABLE_NAME <> 'dtproperties') AND", "  (K.ORDINAL_POSITION = 1) AND",
                   "  (IDENT_SEED(K.TABLE_NAME) IS NOT NULL)", "ORDER BY K.TABLE_NAME, SC.COLID"});
    std::vector<IdentityKey> keys;
    OneOff q(OpenQuery(c, statement));
    for (q.data->first(); !q.data->eof(); q.data->next()) {
        const QString table = q.data->fieldByName(QStringLiteral("TABLE_NAME")).asString();
        // A long trigger text comes in several rows of one table.
        if (keys.empty() || keys.back().table != table)
            keys.push_back({table, q.data->fieldByName(QStringLiteral("COLUMN_NAME")).asString(),
                            q.data->fieldByName(QStringLiteral("DATA_TYPE")).asString(),
                            q.data->fieldByName(QStringLiteral("IDENT_CURRENT")).asInt64(),
                            QString()});
        keys.back().triggerText += q.data->fieldByName(QStringLiteral("OBJECT_TEXT")).asString();
    }
    return keys;
}

// Keeps every identity counter of the server inside the local unit's range.
void reseedIdentities(TConnection& c, const NumberRange& smallRange, const NumberRange& intRange) {
    for (const IdentityKey& key : identityKeys(c)) {
        const NumberRange* range = nullptr;
        if (key.dataType.compare(QLatin1String("int"), Qt::CaseInsensitive) == 0)
            range = &intRange;
        else if (key.dataType.compare(QLatin1String("smallint"), Qt::CaseInsensitive) == 0)
            range = &smallRange;
        else
            raiseRangeError(key.table);
        qint64 low = range->low;
        const qint64 high = range->high;
        const QString table =
            key.table == QLatin1String("Conexoes") ? QStringLiteral("CONEXOES") : key.table;
        if (const std::optional<qint64> declared = declaredLowBound(key.triggerText))
            low = std::max(low, *declared);
        const QVariant highest =
            LookupValue(c, table, QString(), QString(),
                        key.column + QStringLiteral(" < ") + QString::number(high),
                        QStringLiteral("MAX(") + key.column + QStringLiteral(")"), QVariant());
        if (!highest.isNull()) low = std::max(low, highest.toLongLong());
        if (key.current < low || key.current > high)
            ExecuteSQL(c, QStringLiteral("DBCC CHECKIDENT(\"") + table +
                              QStringLiteral("\", RESEED, ") + QString::number(low) +
                              QStringLiteral(");"));
    }
}

// The replication's id in the standard braced form, or empty.
QString guidText(const QVariant& value) {
    QUuid id;
    const QByteArray bytes =
        value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
    if (bytes.size() == 16) {
        // The server's binary layout: the first three groups are little-endian.
        const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
        id = QUuid(qFromLittleEndian<quint32>(b), qFromLittleEndian<quint16>(b + 4),
                   qFromLittleEndian<quint16>(b + 6), b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                   b[15]);
    } else {
        id = QUuid::fromString(value.toString().trimmed());
    }
    return id.isNull() ? QString() : id.toString(QUuid::WithBraces).toUpper();
}

} // namespace

// ---- Numbering range ---------------------------------------------------------------------

int FirstNumber() {
    return state().first;
}
int LastNumber() {
    return state().last;
}

void SetNumberingRange(int first, int last) {
    state().first = first;
    state().last = last;
}

void SetNumberingRangeOfUnit(int unit) {
    const qint64 base = qint64(unit) * kUnitSpan;
    const qint64 first = (unit < 2 ? 0 : base) + 1;
    if (first > kLastNumber)
        RaiseSorry(QStringLiteral("a unidade %1 não tem um intervalo de numeração.").arg(unit));
    SetNumberingRange(int(first), int(std::min(base + kUnitSpan - 1, kLastNumber)));
}

// ---- Sequences -----------------------------------------------------------------------------

bool ReserveNumber(const QString& table, qint64 number, TConnection* connection) {
    // One statement tests and inserts; the count of the insert says whether this call got
    // the number. On the server, under READ COMMITTED, two stations could both pass the test
    // and the second would fail on the key: the test holds an update lock on the key range
    // until the insert is done, so the second waits and then finds the number taken. SQLite
    // has one writer at a time (the hint is dropped there).
    static const QString statement = joinLines(
        {"INSERT INTO vwSequencias", "  (Tabela, Tipo, ID, Edicao)",
         "SELECT :Tabela, 'S', :ID, GETDATE()",
         "WHERE NOT EXISTS(SELECT * FROM vwSequencias WITH (UPDLOCK, HOLDLOCK)",
         "  WHERE (Tabela = :Tabela) AND (Tipo = 'S') AND (ID = :ID));", "SELECT @@ROWCOUNT;"});
    TDataSet* d = OpenCachedQuery(connectionOf(connection), state().reserveSlot,
                                  QVariantList{table, number}, statement);
    d->first();
    return !d->eof() && d->field(0).asInt64() > 0;
}

int NextSequence(const QString& table, const QString& keyField, int first, int last,
                 TConnection* connection) {
    TConnection& c = connectionOf(connection);
    const qint64 low = first < 1 ? 1 : first;
    const qint64 high = last < 1 ? kLastNumber : last;
    qint64 candidate = highestReservation(c, table, low, high) + 1;
    if (candidate < low) candidate = high;
    bool restarted = false;
    for (;; ++candidate) {
        if (candidate >= high) {
            if (restarted)
                RaiseSorry(QStringLiteral("a seqüência máxima para a tabela \"") + table +
                           QStringLiteral("\" foi alcançada, não é possível continuar."));
            dropSettledReservations(c, table, low, high);
            restarted = true;
            candidate = low;
        }
        if (candidate < high && ReserveNumber(table, candidate, &c) &&
            (keyField.isEmpty() || !keyTaken(c, table, keyField, candidate)))
            return int(candidate);
    }
}

void ReleaseNumber(const QString& table, qint64 number, TConnection* connection) {
    // The test and the delete are one statement: the table's last reservation always stays.
    const QString t = QuoteText(table);
    const QString n = QString::number(number);
    QString s;
    AddLine(s, QStringLiteral("DELETE FROM vwSequencias"));
    AddLine(s, QStringLiteral("WHERE (Tabela = ") + t +
                   QStringLiteral(") AND (Tipo = 'S') AND ([ID] = ") + n + QStringLiteral(") AND"));
    AddLine(s, QStringLiteral("  EXISTS(SELECT * FROM vwSequencias S WHERE (S.Tabela = ") + t +
                   QStringLiteral(") AND (S.Tipo = 'S') AND (S.[ID] <> ") + n +
                   QStringLiteral("))"));
    ExecuteSQL(connectionOf(connection), s);
}

// ---- Replication ---------------------------------------------------------------------------

const TUnidade_Replicacao& ReplicationInfo(bool refresh, TConnection* connection) {
    std::optional<TUnidade_Replicacao>& kept = state().replication;
    if (kept && !refresh) return *kept;
    static const QString statement = joinLines(
        {"SELECT P.ReplicacaoID, R.UnidadeID, R.Publicacao", "FROM", "  vwPublicacoes P JOIN",
         "  vwReplicacoes R ON P.ReplicacaoID = R.ReplicacaoID"});
    TUnidade_Replicacao info;
    {
        OneOff q(OpenQuery(connectionOf(connection), statement));
        q.data->first();
        if (!q.data->eof()) {
            info.Replicada = true;
            info.Unidade = qint16(q.data->fieldByName(QStringLiteral("UnidadeID")).asInteger());
            info.Publicacao = qint16(q.data->fieldByName(QStringLiteral("Publicacao")).asInteger());
            info.ReplicacaoGUID =
                guidText(q.data->fieldByName(QStringLiteral("ReplicacaoID")).value());
        }
    }
    kept = info;
    return *kept;
}

void RequireNotReplicated(const QString& operation, TConnection* connection) {
    if (ReplicationInfo(false, connection).Replicada)
        RaiseSorry(QStringLiteral("a operação \"") + operation +
                   QStringLiteral("\" é requerida em um banco de dados replicado."));
}

void CheckReplicationRanges(TConnection* connection) {
    TConnection& c = connectionOf(connection);
    const TUnidade_Replicacao& info = ReplicationInfo(false, &c);
    if (!info.Replicada) return;
    const QString parameters =
        LookupValue(c, QStringLiteral("vwReplicacoes"), QString(), QString(),
                    QStringLiteral("ReplicacaoID = ") + QuoteText(info.ReplicacaoGUID),
                    QStringLiteral("Parametros"), QVariant())
            .toString();
    if (parameters.isEmpty()) raiseRangeError();
    const NumberRange smallRange = readRange(parameters, QStringLiteral("SmallInt"));
    const NumberRange intRange = readRange(parameters, QStringLiteral("Int"));
    // Triggers that can be disabled and identity counters that can be reseeded are the
    // server's; an SQLite table always numbers on from its largest key, whatever its counter.
    if (c.dialect() != dlSqlServer) return;
    enableReplicationTriggers(c);
    reseedIdentities(c, smallRange, intRange);
}
