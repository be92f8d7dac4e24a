// The query layer: execution, lookups, the pool of prepared queries, counted datasets,
// schema probes. Main thread only; the state below is process-wide.
#include "Lib/Db/Funcoes.h"

#include "Lib/Db/Query.h"
#include "Lib/Db/SessionInfo.h"
#include "platform/Errors.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <memory>

namespace {

// One pool entry. A caller's slot number stays bound to it until ReleaseCachedQuery puts every
// member back to these defaults.
struct Slot {
    int state = 0;
    bool detached = false; // its connection went away: rebuilt on the next run
    QString statement;
    std::unique_ptr<TQuery> query;       // states 1 and 2
    std::unique_ptr<TStatement> command; // state 3
};

// The two connections are borrowed, while the statements and pooled queries are owned here.
// rowsAffected is one shared number that the next execution, lookup or pool query overwrites, so
// it has to be read right after the call it belongs to.
struct LayerState {
    TConnection* session = nullptr;
    TConnection* scratch = nullptr;
    int rowsAffected = 0;
    std::unique_ptr<TStatement> lookup;          // the lookup query
    std::unique_ptr<TStatement> command;         // the statement command of ExecuteWithParams
    std::unique_ptr<TStatement> execute;         // ExecuteSQL
    std::array<Slot, CachedQueryLimit + 1> pool; // index 0 unused
    int lastIdentitySlot = -1;
    int serverNowSlot = -1;
    int waitDepth = 0;
};

// The layer's state is reached through this function, so the destroy hook is installed, once,
// before any statement or query can be kept on a connection.
LayerState& layer() {
    static LayerState s = [] {
        TConnection::SetDestroyHook(&ForgetConnection);
        return LayerState();
    }();
    return s;
}

// One object per job, moved to the connection asked for.
TStatement& attach(std::unique_ptr<TStatement>& holder, TConnection& connection,
                   const QString& text) {
    if (!holder)
        holder = std::make_unique<TStatement>(connection, text);
    else {
        holder->setConnection(connection);
        holder->setText(text);
    }
    return *holder;
}

// The parameter values of a statement: one parameter takes the whole value, several
// take the elements of the value array in order.
QVariantList parameterValues(const QVariant& value, int count) {
    if (count == 0) return {};
    const bool isList = value.typeId() == QMetaType::QVariantList;
    if (count == 1) {
        if (isList) {
            // For one marker, the list {7} binds 7, while {7, 8} is wrapped and bound whole as one
            // array value.
            const QVariantList list = value.toList();
            return list.size() == 1 ? list : QVariantList{value};
        }
        return {value};
    }
    if (isList) return value.toList();
    return {value};
}

} // namespace

// ---- Connections ----------------------------------------------------------------------

void SetSessionConnection(TConnection* connection) {
    layer().session = connection;
}
TConnection* SessionConnection() {
    return layer().session;
}
TConnection& Session() {
    if (!layer().session) RaiseAssertion(QStringLiteral("Condição inválida."));
    return *layer().session;
}
void SetScratchConnection(TConnection* connection) {
    layer().scratch = connection;
}
TConnection* ScratchConnection() {
    return layer().scratch;
}
int RowsAffected() {
    return layer().rowsAffected;
}

// A connection going away takes the layer's prepared objects on it along.
void ForgetConnection(TConnection* connection) {
    LayerState& s = layer();
    for (auto* holder : {&s.lookup, &s.command, &s.execute})
        if (*holder && &(*holder)->connection() == connection) holder->reset();
    // Slot numbers held by callers must survive this, so no slot is freed. A query keeps its
    // object and loses only the connection, which OpenCachedQuery sets again on each run. A
    // command is destroyed, and detached tells ReleaseCachedQuery that the missing object is
    // expected.
    for (Slot& slot : s.pool) {
        if (slot.query && slot.query->connection() == connection)
            slot.query->setConnection(nullptr);
        if (slot.command && &slot.command->connection() == connection) {
            slot.command.reset();
            slot.detached = true;
        }
    }
    if (s.session == connection) s.session = nullptr;
    if (s.scratch == connection) s.scratch = nullptr;
}

// ---- Diagnostics ----------------------------------------------------------------------

void ShowStatementDiagnostics(const QString& error, const QString& statement) {
    // Only when asked for: a service that runs as ADMIN would write one file per failure.
    if (!SessionInfo().DebugMode) return;
    try {
        ShowDiagnosticText(error + QStringLiteral("\r\n\r\n") + statement);
    } catch (const EError&) {
        // The diagnostics must never hide the error itself.
    }
}

// ---- Execution and lookups ------------------------------------------------------------

void ExecuteSQL(const QString& statement, int expectedRows, bool diagnostics) {
    ExecuteSQL(Session(), statement, expectedRows, diagnostics);
}

void ExecuteSQL(TConnection& connection, const QString& statement, int expectedRows,
                bool diagnostics) {
    TStatement& s = attach(layer().execute, connection, statement);
    try {
        s.execute();
    } catch (const EError& e) {
        if (diagnostics) ShowStatementDiagnostics(e.message(), statement);
        throw;
    }
    // The count is stored before it is checked, so RowsAffected() is right even after the
    // write-conflict error. The statement has already run by then: with expectedRows 1 and two
    // rows changed, both changes stand unless the caller rolls back.
    layer().rowsAffected = s.rowsAffected();
    if (expectedRows > 0 && layer().rowsAffected != expectedRows)
        RaiseWriteConflict(QStringLiteral("Registro não encontrado."));
}

void ExecuteWithParams(const QString& statement, const QVariant& parameters) {
    ExecuteWithParams(Session(), statement, parameters);
}

// perStatement must be at least 1, because the loop advances by it. An empty list runs nothing and
// never calls checked. When a statement fails, those before it have already run, so a caller that
// needs all or nothing wraps the call in a transaction.
void ExecuteForList(TConnection& connection, const QString& head, const QString& tail,
                    const QVariantList& first, const std::vector<qint64>& list, int perStatement,
                    const std::function<void(int changed, int values)>& checked) {
    static QHash<QString, QString> texts;
    for (size_t start = 0; start < list.size(); start += size_t(perStatement)) {
        const int n = int(std::min<size_t>(size_t(perStatement), list.size() - start));
        // The number of values is part of the key because the markers are written into the text:
        // 250 values at 100 per statement run as 100, 100 and 50, and need two texts, one ending
        // at :L99 and one at :L49.
        QString& text = texts[head + QString::number(n) + tail];
        if (text.isEmpty()) {
            QStringList markers;
            for (int i = 0; i < n; ++i)
                markers << QStringLiteral(":L%1").arg(i);
            text = head + QLatin1Char('(') + markers.join(QStringLiteral(", ")) + QLatin1Char(')') +
                   tail;
        }
        QVariantList values = first;
        values.reserve(first.size() + n);
        for (int i = 0; i < n; ++i)
            values << list[start + size_t(i)];
        // A local statement leaves the layer's reused ones alone, and the affected rows go only to
        // checked: RowsAffected() keeps its earlier value.
        TStatement s(connection, text);
        s.execute(values);
        if (checked) checked(s.rowsAffected(), n);
    }
}

void ExecuteWithParams(TConnection& connection, const QString& statement,
                       const QVariant& parameters, int expectedRows) {
    TStatement& s = attach(layer().command, connection, statement);
    try {
        s.execute(parameterValues(parameters, int(s.paramNames().size())));
    } catch (const EError& e) {
        ShowStatementDiagnostics(e.message(), statement);
        throw;
    }
    layer().rowsAffected = s.rowsAffected();
    if (expectedRows > 0 && layer().rowsAffected != expectedRows)
        RaiseWriteConflict(QStringLiteral("Registro não encontrado."));
}

namespace {

QVariant firstRowValue(const TDataSet& result) {
    if (!result.active() || result.isEmpty()) return QVariant();
    if (result.fieldCount() == 1) return result.value(0);
    return result.rowValues();
}

QVariant runLookup(TConnection& connection, const QString& statement, const QVariant& parameters) {
    TStatement& s = attach(layer().lookup, connection, statement);
    try {
        s.execute(parameterValues(parameters, int(s.paramNames().size())));
    } catch (const EError& e) {
        ShowStatementDiagnostics(e.message(), statement);
        throw;
    }
    layer().rowsAffected = s.result().recordCount();
    return firstRowValue(s.result());
}

QString lookupStatement(const QString& table, const QString& keyFields, const QString& order,
                        const QString& condition, const QString& fields) {
    // With neither fields nor keys, table is taken as a complete statement and returned as it
    // stands; order and condition are then ignored.
    if (!table.isEmpty() && fields.isEmpty() && keyFields.isEmpty()) return table;
    QString s;
    AddLine(s, QStringLiteral("SELECT ") +
                   QString(fields).replace(QLatin1Char(';'), QLatin1Char(',')));
    if (!table.isEmpty()) AddLine(s, QStringLiteral("FROM ") + table);
    if (!keyFields.isEmpty() || !condition.isEmpty()) {
        AddLine(s, QStringLiteral("WHERE"));
        QString remaining = condition;
        // A condition that ends in AND, in capitals, goes in front of the keys without brackets,
        // so key fields must follow it: "Ativo = 1 AND" with key Id gives WHERE Ativo = 1 AND (Id
        // = :Id).
        if (remaining.endsWith(QLatin1String("AND"))) {
            AddLine(s, remaining);
            remaining.clear();
        }
        QStringList keys;
        for (const QString& k : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            keys << QStringLiteral("(") + k + QStringLiteral(" = :") + k + QStringLiteral(")");
        AddLine(s, keys.join(QStringLiteral(" AND ")));
        // The brackets keep an OR inside the condition from undoing the key test: (A = :A) AND (C
        // = 1 OR C = 2).
        if (!remaining.isEmpty()) {
            if (!keys.isEmpty()) AddLine(s, QStringLiteral(" AND "));
            AddLine(s, QStringLiteral("(") + remaining + QStringLiteral(")"));
        }
    }
    if (!order.isEmpty())
        AddLine(s, QStringLiteral("ORDER BY ") +
                       QString(order).replace(QLatin1Char(';'), QLatin1Char(',')));
    return s;
}

} // namespace

QVariant LookupValue(const QString& table, const QString& fields, const QString& condition,
                     const QString& order) {
    return LookupValue(Session(), table, QString(), order, condition, fields, QVariant());
}

QVariant LookupValue(TConnection& connection, const QString& table, const QString& keyFields,
                     const QString& order, const QString& condition, const QString& fields,
                     const QVariant& keyValues) {
    return runLookup(connection, lookupStatement(table, keyFields, order, condition, fields),
                     keyValues);
}

QVariant LookupWithParams(const QString& statement, const QVariant& parameters) {
    return runLookup(Session(), statement, parameters);
}

bool RecordExists(const QString& table, const QString& condition) {
    return LookupValue(table, QStringLiteral("1"), condition).toLongLong() > 0;
}

bool RecordExists(const QString& table, const QString& keyFields, const QVariant& keyValues,
                  const QString& condition) {
    return LookupValue(Session(), table, keyFields, QString(), condition, QStringLiteral("1"),
                       keyValues)
               .toLongLong() > 0;
}

void InsertRecord(const QString& table, const QString& fields, const QVariant& values) {
    const QString statement =
        QStringLiteral("INSERT INTO ") + table + QStringLiteral(" ") + QStringLiteral("(") +
        QString(fields).replace(QLatin1Char(';'), QLatin1Char(',')) + QStringLiteral(") ") +
        QStringLiteral("VALUES ") + QStringLiteral("(:") +
        QString(fields).replace(QLatin1Char(';'), QStringLiteral(", :")) + QStringLiteral(")");
    ExecuteWithParams(statement, values);
}

// Parameter values are collected in the order their markers are written, first the SET fields and
// then the keys, since they are handed over as a plain ordered list.
QString UpdateRecordStatement(const QString& table, const QString& keyFields,
                              const QVariant& keyValues, const QString& condition,
                              const QVariant& values, const QString& fields,
                              QVariantList* parameterValues) {
    QVariantList params;
    const QVariantList valueList = values.toList();
    const QVariantList keyList = keyValues.toList();
    QString s = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ");
    if (fields.contains(QLatin1Char(';'))) {
        int pos = 0, i = 0;
        QString field;
        while (NextToken(fields, pos, QLatin1Char(';'), field)) {
            if (i > 0) s += QStringLiteral(", ");
            // A field with its own "=" is copied as it is and binds nothing, yet it still uses up
            // a position in the values. With "A;B = B + 1;C" and {1, 0, 3}, A gets 1 and C gets 3.
            if (field.contains(QLatin1Char('='))) {
                s += field;
            } else {
                s += field + QStringLiteral(" = :") + field;
                params << (i < valueList.size() ? valueList[i] : QVariant());
            }
            ++i;
        }
    } else if (fields.contains(QLatin1Char('='))) {
        s += fields;
    } else {
        s += fields + QStringLiteral(" = :") + fields;
        params << values;
    }
    // Without keys and condition there is no WHERE, and the statement updates the whole table.
    if (!keyFields.isEmpty() || !condition.isEmpty()) {
        s += QStringLiteral(" WHERE ");
        if (keyFields.contains(QLatin1Char(';'))) {
            int pos = 0, i = 0;
            QString key;
            while (NextToken(keyFields, pos, QLatin1Char(';'), key)) {
                if (i > 0) s += QStringLiteral(" AND ");
                s += QStringLiteral("(") + key;
                if (!key.contains(QLatin1Char('='))) {
                    // The K keeps key markers apart from the SET markers, so a field can be
                    // changed and matched at once: Id = :Id in SET, (Id = :KId) in WHERE.
                    s += QStringLiteral(" = :K") + key;
                    params << (i < keyList.size() ? keyList[i] : QVariant());
                }
                s += QStringLiteral(") ");
                ++i;
            }
        } else if (!keyFields.isEmpty()) {
            s += keyFields;
            if (!keyFields.contains(QLatin1Char('='))) {
                s += QStringLiteral(" = :K") + keyFields;
                params << keyValues;
            }
        }
        if (!condition.isEmpty()) {
            if (!keyFields.isEmpty()) s += QStringLiteral(" AND ");
            s += QStringLiteral("(") + condition + QStringLiteral(")");
        }
    }
    if (parameterValues) *parameterValues = params;
    return s;
}

void UpdateRecord(const QString& table, const QString& keyFields, const QVariant& keyValues,
                  const QString& condition, const QVariant& values, const QString& fields) {
    QVariantList params;
    const QString statement =
        UpdateRecordStatement(table, keyFields, keyValues, condition, values, fields, &params);
    // A lone parameter is passed unwrapped. For the single field A with values {5} and no key
    // value, params holds the list {5} as its one element; handing over that element lets
    // parameterValues bind 5 and not a list.
    ExecuteWithParams(statement, params.size() == 1 ? params.first() : QVariant(params));
}

void RaiseWriteConflict(const QString& reason) {
    const QString r =
        reason.isEmpty()
            ? QStringLiteral(
                  "O servidor de banco de dados não informou o sucesso da operação requisitada.")
            : reason;
    throw EDatabaseError(
        QStringLiteral("Desculpe, no momento é impossível gravar:\r\n\r\n*") + r +
        QStringLiteral("\r\n\r\n") +
        QStringLiteral("Isso ocorre quando os dados de referência são modificados por outra "
                       "instância do sistema.") +
        QStringLiteral("\r\n") +
        QStringLiteral("Por favor, cancele a presente inclusão/edição e tente de novo."));
}

// ---- Pool -----------------------------------------------------------------------------

namespace {

// Capitals matter in the first test: a text without SELECT in capitals is run as a command and
// yields no dataset. "SELECT 1" gives 1, "DELETE FROM T" gives 3, and a batch that starts with SET
// and has a SELECT further in gives 2.
int stateOf(const QString& statement) {
    if (!statement.contains(QLatin1String("SELECT"))) return 3;
    return statement.left(6).compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0 ? 1 : 2;
}

void allocateSlot(TConnection& connection, int& slotVariable, const QString& statement) {
    LayerState& s = layer();
    int free = 0;
    for (int i = 1; i <= CachedQueryLimit; ++i)
        if (s.pool[i].state == 0) {
            free = i;
            break;
        }
    if (free == 0) {
        if (SessionInfo().DebugMode) {
            QString listing;
            AddLine(listing, QStringLiteral("CONSULTAS RECURSIVAS EM CACHE"));
            for (int i = 1; i <= CachedQueryLimit; ++i)
                if (s.pool[i].query) AddLine(listing, QStringLiteral(" ") + s.pool[i].statement);
            ShowDiagnosticText(listing);
        }
        RaiseSorry(QStringLiteral("o limite de consultas recursivas foi alcançado."));
    }
    Slot& slot = s.pool[free];
    slot.state = stateOf(statement);
    slot.statement = statement;
    if (slot.state == 3) {
        slot.command = std::make_unique<TStatement>(connection, statement);
    } else {
        slot.query = std::make_unique<TQuery>(&connection);
        // The slot number travels with the query so that TOneOffQuery can release it. OpenDataSet
        // and CloseDataSet use the same member as a counter, so a pooled query must not be passed
        // to them.
        slot.query->tag = free;
        slot.query->setSQL(statement);
    }
    slotVariable = free;
}

} // namespace

TDataSet* OpenCachedQuery(int& slot, const QVariant& parameters, const QString& statement) {
    return OpenCachedQuery(Session(), slot, parameters, statement);
}

// The pool owns the returned dataset; it lasts until the slot is released, and running the same
// slot again replaces its rows. A command returns null and leaves its count in RowsAffected().
TDataSet* OpenCachedQuery(TConnection& connection, int& slotVariable, const QVariant& parameters,
                          const QString& statement) {
    LayerState& s = layer();
    // The statement is read only when a slot is allocated. A later call with the same slot
    // variable runs the stored text, so each variable must belong to one statement; what varies
    // goes in through parameters.
    if (slotVariable < 1) allocateSlot(connection, slotVariable, statement);
    if (slotVariable > CachedQueryLimit)
        RaiseError(QStringLiteral("Índice de consulta recursiva não encontrado."));
    s.rowsAffected = 0;
    Slot& slot = s.pool[slotVariable];
    try {
        if (slot.state == 1 || slot.state == 2) {
            TQuery& q = *slot.query;
            q.setConnection(&connection);
            q.params = parameterValues(parameters, int(q.paramNames().size()));
            if (slot.state == 2) q.close();
            q.requery();
            s.rowsAffected = q.recordCount();
            return &q;
        }
        if (slot.state == 3) {
            // ForgetConnection may have destroyed the command; the stored text is enough to build
            // it again on the connection given now.
            if (!slot.command)
                slot.command = std::make_unique<TStatement>(connection, slot.statement);
            slot.detached = false;
            if (&slot.command->connection() != &connection) slot.command->setConnection(connection);
            slot.command->execute(
                parameterValues(parameters, int(slot.command->paramNames().size())));
            s.rowsAffected = slot.command->rowsAffected();
        }
    } catch (const EError& e) {
        ShowStatementDiagnostics(e.message(), slot.statement);
        throw;
    }
    return nullptr;
}

TDataSet* OpenQuery(const QString& statement) {
    return OpenQuery(Session(), statement);
}

TDataSet* OpenQuery(TConnection& connection, const QString& statement, const QVariant& parameters) {
    // -1 makes every call take a new slot. A dataset returned from here holds it until the caller
    // releases the number in its tag, which TOneOffQuery does in its destructor.
    int slot = -1;
    TDataSet* result = nullptr;
    try {
        result = OpenCachedQuery(connection, slot, parameters, statement);
    } catch (...) {
        ReleaseCachedQuery(slot);
        throw;
    }
    if (!result) {
        // A one-off command has nothing to hand back: free its slot now.
        ReleaseCachedQuery(slot);
    }
    return result;
}

// The number is taken by value, so the caller's variable still holds it afterwards. A variable
// that will be used again must be set back to -1, as FinalizeQueryLayer does; otherwise it would
// point at a slot that another statement may have taken.
void ReleaseCachedQuery(int slotNumber) {
    if (slotNumber < 1) return;
    if (slotNumber > CachedQueryLimit)
        RaiseError(QStringLiteral("Índice de consulta recursiva não encontrado."));
    Slot& slot = layer().pool[slotNumber];
    // Both checks come before any change, so a slot whose object is missing raises with its state
    // kept. A free slot passes both, and releasing it changes nothing.
    if ((slot.state == 1 || slot.state == 2) && !slot.query)
        RaiseError(QStringLiteral("Índice de consulta recursiva não encontrado."));
    if (slot.state == 3 && !slot.command && !slot.detached)
        RaiseError(QStringLiteral("Índice de consulta recursiva não encontrado."));
    slot.query.reset();
    slot.command.reset();
    slot.statement.clear();
    slot.detached = false;
    slot.state = 0;
}

TOneOffQuery::~TOneOffQuery() {
    // An exception leaving a destructor would end the program, so a failed release is dropped.
    // m_data is null for a command, whose slot OpenQuery has already freed.
    try {
        if (m_data) ReleaseCachedQuery(m_data->tag);
    } catch (const EError&) {
    }
}

int CachedQueryState(int slot) {
    if (slot < 1 || slot > CachedQueryLimit) return 0;
    return layer().pool[slot].state;
}

// ---- Counted datasets and connections ----------------------------------------------

void OpenDataSet(TQuery* dataSet) {
    if (!dataSet) return;
    // A dataset that is already active is only counted. A failed open throws before the count is
    // raised, so it needs no matching CloseDataSet.
    if (!dataSet->active()) {
        try {
            if (!dataSet->connection()) {
                const QString cs = dataSet->connectionString.toLower();
                if (cs.isEmpty() || cs == QLatin1String("default") ||
                    cs == QStringLiteral("segurança"))
                    dataSet->setConnection(&Session());
                else
                    RaiseError(QStringLiteral("A conexão \"") + dataSet->connectionString +
                               QStringLiteral("\" não é reconhecida pelo sistema."));
            }
            if (IsAdmin() && (UserInterface::ModifiersHeld(true, false) || SessionInfo().DebugMode))
                ShowDiagnosticText(dataSet->sql());
            dataSet->open();
        } catch (const EError& e) {
            if (SessionInfo().DebugMode)
                ShowDiagnosticText(e.message() + QStringLiteral("\r\n\r\n") + dataSet->sql());
            throw EDatabaseError(dataSet->ownerName + QStringLiteral(".") + dataSet->name +
                                 QStringLiteral(":\n") + e.message());
        }
    }
    ++dataSet->tag;
}

void CloseDataSet(TQuery* dataSet) {
    if (!dataSet) return;
    // Two opens need two closes: the tag goes from 2 to 1 and the dataset stays open, then to 0
    // and it closes. A dataset with tag 0, opened by other means, is closed at once.
    if (dataSet->tag > 0) {
        --dataSet->tag;
        if (dataSet->tag > 0) return;
    }
    try {
        dataSet->close();
    } catch (const EError& e) {
        throw EDatabaseError(dataSet->name + QStringLiteral(":\n") + e.message());
    }
}

void OpenDataSets(const QList<TQuery*>& dataSets) {
    BeginWait();
    // A failure ends the loop, and the datasets opened before it stay open and counted. The catch
    // only restores the wait depth.
    try {
        for (TQuery* d : dataSets)
            OpenDataSet(d);
    } catch (...) {
        EndWait();
        throw;
    }
    EndWait();
}

void CloseDataSets(const QList<TQuery*>& dataSets) {
    for (TQuery* d : dataSets)
        CloseDataSet(d);
}

// Only the first user opens the connection, and the count rises after that has succeeded, so a
// failed open leaves it at 0 and the next call tries again.
void OpenConnection(TConnection& connection) {
    if (connection.tag == 0) {
        try {
            connection.open();
        } catch (const EError& e) {
            throw EDatabaseError(connection.name() + QStringLiteral(":\n") + e.message());
        }
    }
    ++connection.tag;
}

void CloseConnection(TConnection& connection) {
    if (connection.tag <= 0) return;
    if (--connection.tag == 0) {
        try {
            connection.close();
        } catch (const EError& e) {
            throw EDatabaseError(connection.name() + QStringLiteral(":\n") + e.message());
        }
    }
}

// Waits nest, and only the outermost pair switches the cursor: with depths 1, 2, 1, 0 it is set at
// the first step and cleared at the last.
void BeginWait() {
    if (layer().waitDepth++ == 0) UserInterface::SetWaitCursor(true);
}

void EndWait() {
    if (layer().waitDepth <= 0) return;
    if (--layer().waitDepth == 0) UserInterface::SetWaitCursor(false);
}

int WaitDepth() {
    return layer().waitDepth;
}

// ---- Lifecycle -------------------------------------------------------------------------

void FinalizeQueryLayer() {
    LayerState& s = layer();
    s.lookup.reset();
    s.command.reset();
    s.execute.reset();
    // These two slots belong to the layer itself; other slots are left to their holders. Releasing
    // -1 does nothing if a slot was never allocated, and storing -1 lets a later use allocate
    // again.
    for (int* kept : {&s.lastIdentitySlot, &s.serverNowSlot}) {
        ReleaseCachedQuery(*kept);
        *kept = -1;
    }
    DeleteOldTempFiles();
    // The rollback comes after the layer's own statements are dropped, and its failure is ignored
    // because the layer is being shut down.
    if (s.session && s.session->inTransaction()) {
        try {
            s.session->rollbackTrans();
        } catch (const EError&) {
        }
    }
}

// Used by the schema probes.
int& LastIdentitySlot() {
    return layer().lastIdentitySlot;
}
int& ServerNowSlot() {
    return layer().serverNowSlot;
}
