/*
 * Compiles one SQL text into an engine statement and runs it repeatedly, handing back either rows
 * of QVariants or the number of rows changed. The constructor prepares the text and describe()
 * reads its columns; run() then resets, binds, takes the first step, rereads the columns if the
 * engine recompiled, and copies the rows into the caller's TDataSet. Failed engine calls end in
 * fail(), which builds its exception from the handle's last error, so nothing else may use the
 * handle between the failure and that call.
 */
#include "Lib/Db/SqliteStatement.h"

#include "platform/Errors.h"

#include <sqlite3.h>

namespace {

// Apart from the "numeric" prefix, the whole lower-cased name must match: "NUMERIC(10,2)" gives
// Float, while "varchar(30)" and "bigint" fall through to String.
TFieldType declaredType(const char* declared) {
    const QString type = QString::fromUtf8(declared).toLower();
    if (type == QLatin1String("integer") || type == QLatin1String("int"))
        return TFieldType::Integer;
    if (type == QLatin1String("double") || type == QLatin1String("float") ||
        type == QLatin1String("real") || type.startsWith(QLatin1String("numeric")))
        return TFieldType::Float;
    if (type == QLatin1String("blob")) return TFieldType::Blob;
    if (type == QLatin1String("boolean") || type == QLatin1String("bool"))
        return TFieldType::Boolean;
    return TFieldType::String;
}

// NULL gives Unknown, so an expression that is NULL in the first row stays untyped for that run;
// TTable::bindFields() makes a String field of it.
TFieldType storedType(int type) {
    switch (type) {
    case SQLITE_INTEGER:
        return TFieldType::Integer;
    case SQLITE_FLOAT:
        return TFieldType::Float;
    case SQLITE_BLOB:
        return TFieldType::Blob;
    case SQLITE_TEXT:
        return TFieldType::String;
    default:
        return TFieldType::Unknown;
    }
}

QVariant columnValue(sqlite3_stmt* s, int i) {
    switch (sqlite3_column_type(s, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(s, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(s, i));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB: {
        // The pointer is fetched before the size, because fetching may convert the stored value
        // and the byte count must describe the converted form. The text branch below keeps the
        // same order.
        const void* data = sqlite3_column_blob(s, i);
        return QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(s, i));
    }
    default: {
        const void* text = sqlite3_column_text16(s, i);
        // The engine counts bytes and QString counts UTF-16 units: "São" is 6 bytes, hence 3
        // units.
        return QString(static_cast<const QChar*>(text),
                       sqlite3_column_bytes16(s, i) / qsizetype(sizeof(QChar)));
    }
    }
}

} // namespace

QString SqliteErrorText(sqlite3* handle) {
    const QString engine = QString::fromUtf8(sqlite3_errmsg(handle));
    const char* why = nullptr;
    // The low byte is the primary result code. Masking folds the extended codes into it:
    // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY.
    switch (sqlite3_errcode(handle) & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        why = "o banco de dados está em uso por outro programa há mais tempo que o permitido";
        break;
    case SQLITE_FULL:
        why = "não há espaço em disco para gravar no banco de dados";
        break;
    case SQLITE_READONLY:
        why = "o banco de dados não pode ser alterado (somente leitura)";
        break;
    case SQLITE_IOERR:
        why = "houve uma falha de leitura ou gravação no arquivo do banco de dados";
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        why = "o arquivo do banco de dados está danificado";
        break;
    case SQLITE_CANTOPEN:
        why = "não foi possível abrir o arquivo do banco de dados";
        break;
    default:
        return engine;
    }
    return QStringLiteral("Desculpe, %1 (%2).").arg(QString::fromUtf8(why), engine);
}

// Disk-full, I/O and cannot-open errors keep Fault::Other although SqliteErrorText() words them
// specially; callers can tell those apart by the message alone.
EDatabaseError SqliteError(sqlite3* handle) {
    using Fault = EDatabaseError::Fault;
    Fault fault = Fault::Other;
    switch (sqlite3_errcode(handle) & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        fault = Fault::Busy;
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        fault = Fault::Damaged;
        break;
    case SQLITE_READONLY:
        fault = Fault::ReadOnly;
        break;
    default:
        break;
    }
    return EDatabaseError(SqliteErrorText(handle), fault);
}

TSqliteStatement::TSqliteStatement(sqlite3* handle, const QString& sql) : m_handle(handle) {
    const void* tail = nullptr;
    // The length goes to the engine in bytes, not characters.
    const int size = int(sql.size() * sizeof(QChar));
    if (sqlite3_prepare16_v3(handle, sql.utf16(), size, SQLITE_PREPARE_PERSISTENT, &m_statement,
                             &tail) != SQLITE_OK)
        fail();
    if (!m_statement) return; // only blanks or comments: a statement that does nothing
    // The engine compiles the first statement and points tail past it. "SELECT 1;  " leaves blanks
    // and is accepted; "SELECT 1; SELECT 2" leaves " SELECT 2" and is refused, as is a comment
    // after the semicolon.
    const auto* rest = static_cast<const char16_t*>(tail);
    const auto* end = reinterpret_cast<const char16_t*>(sql.utf16()) + sql.size();
    if (rest && !QStringView(rest, end - rest).trimmed().isEmpty()) {
        // The destructor does not run when a constructor throws, so the compiled statement is
        // released by hand here.
        finalize();
        throw EDatabaseError(
            QStringLiteral("Desculpe, o banco de dados não executa várias instruções de uma vez."));
    }
    describe();
}

TSqliteStatement::~TSqliteStatement() {
    finalize();
}

// Clearing the pointer makes a second call harmless, including the destructor's, and turns a later
// run() into one that returns with no changes and leaves result untouched.
void TSqliteStatement::finalize() {
    if (m_statement) sqlite3_finalize(m_statement);
    m_statement = nullptr;
}

// The code and message are taken before sqlite3_reset(), which can replace the handle's last
// error. Constraint failures leave as EIntegrityViolation, so callers can catch them by type.
void TSqliteStatement::fail() {
    const bool constraint = (sqlite3_errcode(m_handle) & 0xff) == SQLITE_CONSTRAINT;
    EDatabaseError error = SqliteError(m_handle);
    if (m_statement) sqlite3_reset(m_statement);
    if (constraint) throw EIntegrityViolation(error.message());
    throw error;
}

// The columns as compiled now; the engine compiles a statement again after a change of
// the schema, and then its columns are read again.
void TSqliteStatement::describe() {
    m_compilations = sqlite3_stmt_status(m_statement, SQLITE_STMTSTATUS_REPREPARE, 0);
    const int n = sqlite3_column_count(m_statement);
    std::vector<TFieldDef> fields;
    fields.reserve(size_t(n));
    m_typedByValue.clear();
    for (int i = 0; i < n; ++i) {
        QString name = QString::fromUtf8(sqlite3_column_name(m_statement, i));
        name.remove(QLatin1Char('"'));
        const char* declared = sqlite3_column_decltype(m_statement, i);
        // A column without a declared type is an expression; its index is kept so that
        // typedLayout() can type it from a row.
        if (!declared || !*declared) m_typedByValue.push_back(i);
        fields.push_back(
            {name, declared && *declared ? declaredType(declared) : TFieldType::Unknown, 0});
    }
    // A new layout object replaces the old one rather than altering it, because data sets filled
    // earlier may still share the old one.
    m_layout = std::make_shared<const TFieldLayout>(std::move(fields));
    m_typedLayout = m_layout;
}

// The columns with the types the first row gives to the expressions.
std::shared_ptr<const TFieldLayout> TSqliteStatement::typedLayout() {
    // The statement must be standing on a row, since the types are read from its current values.
    // While they match the last typed layout, that same object is handed out again and nothing is
    // allocated.
    bool same = true;
    for (const int i : m_typedByValue)
        same = same && m_typedLayout->fields[size_t(i)].type ==
                           storedType(sqlite3_column_type(m_statement, i));
    if (same) return m_typedLayout;
    std::vector<TFieldDef> fields = m_layout->fields;
    for (const int i : m_typedByValue)
        fields[size_t(i)].type = storedType(sqlite3_column_type(m_statement, i));
    m_typedLayout = std::make_shared<const TFieldLayout>(std::move(fields));
    return m_typedLayout;
}

void TSqliteStatement::bind(const QVariantList& values) {
    // A count mismatch is refused up front: the engine would otherwise run with the missing
    // parameters as NULL. Engine parameters count from 1, hence i + 1 below.
    const int n = sqlite3_bind_parameter_count(m_statement);
    if (n != values.size())
        throw EDatabaseError(
            QStringLiteral("Desculpe, os valores não conferem com os parâmetros da instrução."));
    for (int i = 0; i < n; ++i) {
        const QVariant& v = values[i];
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(m_statement, i + 1);
        } else {
            switch (v.typeId()) {
            // The usual types read in place, without the conversions of QVariant.
            case QMetaType::Int:
                rc =
                    sqlite3_bind_int64(m_statement, i + 1, *static_cast<const int*>(v.constData()));
                break;
            case QMetaType::LongLong:
                rc = sqlite3_bind_int64(m_statement, i + 1,
                                        *static_cast<const qlonglong*>(v.constData()));
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(m_statement, i + 1,
                                         *static_cast<const double*>(v.constData()));
                break;
            case QMetaType::QByteArray: {
                const QByteArray data = v.toByteArray();
                // SQLITE_TRANSIENT makes the engine copy the bytes, which is needed because the
                // local array dies before the statement runs. The text branch does the same.
                rc = sqlite3_bind_blob(m_statement, i + 1, data.constData(), int(data.size()),
                                       SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::Bool:
            case QMetaType::Char:
            case QMetaType::SChar:
            case QMetaType::UChar:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::UInt:
            case QMetaType::Long:
                rc = sqlite3_bind_int64(m_statement, i + 1, v.toLongLong());
                break;
            case QMetaType::Float:
                rc = sqlite3_bind_double(m_statement, i + 1, v.toDouble());
                break;
            default: {
                // In the database's own encoding: the engine keeps it as given.
                const QByteArray text = v.toString().toUtf8();
                rc = sqlite3_bind_text(m_statement, i + 1, text.constData(), int(text.size()),
                                       SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK) fail();
    }
}

void TSqliteStatement::run(const QVariantList& values, TDataSet& result, int& changes) {
    changes = 0;
    if (!m_statement) return;
    // The engine refuses to bind to a statement that has been stepped and not reset.
    sqlite3_reset(m_statement);
    bind(values);
    int rc = sqlite3_step(m_statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail();
    // A recompilation after a schema change happens inside the first step, so the columns can be
    // checked only now, before the layout is used.
    if (sqlite3_stmt_status(m_statement, SQLITE_STMTSTATUS_REPREPARE, 0) != m_compilations)
        describe();
    const int columns = int(m_layout->fields.size());
    if (columns == 0) {
        changes = sqlite3_changes(m_handle);
    } else {
        result.setLayout(rc == SQLITE_ROW && !m_typedByValue.empty() ? typedLayout() : m_layout);
        for (; rc == SQLITE_ROW; rc = sqlite3_step(m_statement)) {
            QVariantList row;
            row.reserve(columns);
            for (int i = 0; i < columns; ++i)
                row.append(columnValue(m_statement, i));
            result.appendRow(std::move(row));
        }
        if (rc != SQLITE_DONE) fail();
        // Reached once the rows have run out without error; a failure halfway raises before the
        // result is marked active.
        result.setActive(true);
        changes = -1;
    }
    // Resetting ends the statement's hold on the database, and clearing the bindings frees the
    // copied texts and blobs until the next run.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}
