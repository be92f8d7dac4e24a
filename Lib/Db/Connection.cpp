#include "Lib/Db/Connection.h"

#include "Lib/Db/DialectCode.h"
#include "Lib/Db/SqlText.h"
#include "Lib/Db/SqliteCompat.h"
#include "Lib/Db/SqliteStatement.h"
#include "Lib/Db/Text.h"
#include "platform/Errors.h"
#include "platform/UserInterface.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringDecoder>

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

QString startsWithAny(const QString& text, std::initializer_list<const char*> prefixes) {
    for (const char* p : prefixes)
        if (text.startsWith(QLatin1String(p), Qt::CaseInsensitive)) return QLatin1String(p);
    return QString();
}

QString absolutePath(const QString& path, const QString& folder) {
    if (path.isEmpty() || QDir::isAbsolutePath(path)) return path;
    return QDir(folder.isEmpty() ? QDir::currentPath() : folder).absoluteFilePath(path);
}

// A data-link file: its connection string is the first line that is not a section or
// a comment. Such files are usually UTF-16.
QString readDataLink(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EDatabaseError(
            QStringLiteral("Desculpe, não foi possível ler o arquivo de conexão \"%1\".")
                .arg(path));
    const QByteArray bytes = f.readAll();
    QString text;
    if (bytes.startsWith("\xFF\xFE") || (bytes.size() > 1 && bytes[1] == '\0'))
        text = QStringDecoder(QStringDecoder::Utf16LE)
                   .decode(bytes.startsWith("\xFF\xFE") ? bytes.mid(2) : bytes);
    else
        text = QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('[')))
            continue;
        return line;
    }
    return QString();
}

// The ODBC value of a keyword: braces when it holds a separator.
QString odbcValue(const QString& v) {
    if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('{')) ||
        v.contains(QLatin1Char('}')) || v.startsWith(QLatin1Char(' ')) ||
        v.endsWith(QLatin1Char(' ')))
        return QLatin1Char('{') + QString(v).replace(QLatin1Char('}'), QLatin1String("}}")) +
               QLatin1Char('}');
    return v;
}

// The connection string without its Provider item, for an ODBC driver manager.
QString withoutProvider(const QString& text) {
    QStringList kept;
    int pos = 0;
    QString item;
    while (NextToken(text, pos, QLatin1Char(';'), item)) {
        const QString key = item.section(QLatin1Char('='), 0, 0).trimmed();
        if (key.compare(QLatin1String("Provider"), Qt::CaseInsensitive) == 0 ||
            item.trimmed().isEmpty())
            continue;
        kept << item.trimmed();
    }
    return kept.join(QLatin1Char(';'));
}

QAtomicInt connectionCounter;

TFieldType fieldTypeOf(const QSqlField& f) {
    return FieldTypeOfMetaType(f.metaType().id());
}

QString engineError(const QSqlError& e) {
    QString text = e.databaseText().trimmed();
    if (text.isEmpty()) text = e.text().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("O servidor de banco de dados não informou o motivo da falha.");
    return text;
}

} // namespace

TFieldType FieldTypeOfMetaType(int id) {
    switch (id) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
        return TFieldType::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return TFieldType::LargeInt;
    case QMetaType::Double:
    case QMetaType::Float:
        return TFieldType::Float;
    case QMetaType::Bool:
        return TFieldType::Boolean;
    case QMetaType::QDateTime:
        return TFieldType::DateTime;
    case QMetaType::QDate:
        return TFieldType::Date;
    case QMetaType::QTime:
        return TFieldType::Time;
    case QMetaType::QByteArray:
        return TFieldType::Blob;
    case QMetaType::QString:
        return TFieldType::String;
    default:
        return TFieldType::Unknown;
    }
}

// ---- TConnectionSpec ----------------------------------------------------------------

TConnectionSpec TConnectionSpec::parse(const QString& connectionString, const QString& folder) {
    QString text = connectionString.trimmed();
    if (text.startsWith(QLatin1String("FILE NAME="), Qt::CaseInsensitive)) {
        QString path = GetParam(text, QStringLiteral("FILE NAME"));
        text = readDataLink(absolutePath(path, folder));
    }
    TConnectionSpec spec;
    spec.provider = GetParam(text, QStringLiteral("Provider"));
    spec.dataSource = GetParam(text, QStringLiteral("Data Source"));
    spec.initialCatalog = GetParam(text, QStringLiteral("Initial Catalog"));
    spec.userName = GetParam(text, QStringLiteral("User ID"));
    spec.password = GetParam(text, QStringLiteral("Password"));

    if (spec.provider.startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive)) {
        spec.engine = TEngine::Sqlite;
        spec.driver = QStringLiteral("QSQLITE");
        spec.databaseName = absolutePath(spec.dataSource, folder);
    } else if (!startsWithAny(spec.provider, {"SQLOLEDB", "SQLNCLI", "MSOLEDBSQL"}).isEmpty()) {
        spec.engine = TEngine::SqlServer;
        spec.driver = QStringLiteral("QODBC");
        QString server = spec.dataSource;
        QString port;
        if (server.contains(QLatin1Char(','))) {
            port = server.section(QLatin1Char(','), 1).trimmed();
            server = server.section(QLatin1Char(','), 0, 0).trimmed();
        }
        QStringList odbc;
        odbc << QStringLiteral("DRIVER={FreeTDS}") << QStringLiteral("SERVER=") + odbcValue(server);
        if (!port.isEmpty()) odbc << QStringLiteral("PORT=") + odbcValue(port);
        if (!spec.initialCatalog.isEmpty())
            odbc << QStringLiteral("DATABASE=") + odbcValue(spec.initialCatalog);
        if (!spec.userName.isEmpty()) odbc << QStringLiteral("UID=") + odbcValue(spec.userName);
        if (!spec.password.isEmpty()) odbc << QStringLiteral("PWD=") + odbcValue(spec.password);
        odbc << QStringLiteral("ClientCharset=UTF-8") << QStringLiteral("APP=Quirel");
        spec.databaseName = odbc.join(QLatin1Char(';'));
    } else if (spec.provider.startsWith(QLatin1String("Microsoft.Jet.OLEDB"),
                                        Qt::CaseInsensitive)) {
        spec.engine = TEngine::Access;
        spec.databaseName = absolutePath(spec.dataSource, folder);
    } else {
        // An ODBC data source: the engine is known once connected.
        spec.engine = TEngine::Other;
        spec.driver = QStringLiteral("QODBC");
        spec.databaseName = withoutProvider(text);
    }
    return spec;
}

QString TConnectionSpec::redacted(const QString& connectionString) {
    QStringList out;
    int pos = 0;
    QString item;
    while (NextToken(connectionString, pos, QLatin1Char(';'), item)) {
        const QString key = item.section(QLatin1Char('='), 0, 0).trimmed();
        if (key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0 ||
            key.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0)
            out << key + QStringLiteral("=***");
        else
            out << item;
    }
    return out.join(QLatin1Char(';'));
}

// ---- TConnection ------------------------------------------------------------------------

TConnection::TConnection(QString name)
    : m_name(std::move(name)),
      m_connectionName(
          QStringLiteral("quirel-%1-%2").arg(m_name).arg(connectionCounter.fetchAndAddRelaxed(1))) {
}

namespace {
TConnection::DestroyHook destroyHook = nullptr;
}

void TConnection::SetDestroyHook(DestroyHook hook) {
    destroyHook = hook;
}

TConnection::~TConnection() {
    if (destroyHook) destroyHook(this);
    close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void TConnection::setConnectionString(const QString& text) {
    m_connectionString = text;
    m_spec = TConnectionSpec::parse(text, m_folder);
}

bool TConnection::connected() const {
    return m_db.isValid() && m_db.isOpen();
}

int TConnection::dialect() const {
    switch (m_spec.engine) {
    case TEngine::None:
        return dlNone;
    case TEngine::Sqlite:
        return dlSqlite;
    case TEngine::Access:
        return dlAccess;
    case TEngine::SqlServer:
        // The provider decides: another client library of the server is not the dialect.
        return m_spec.provider.isEmpty() ? dlSqlServer : DialectOf(m_spec.provider);
    case TEngine::Other:
        return dlOther;
    }
    return dlOther;
}

void TConnection::open() {
    if (connected()) return;
    if (m_connectionString.trimmed().isEmpty())
        throw EDatabaseError(
            QStringLiteral("Desculpe, a conexão com o banco de dados não foi configurada."));
    m_spec = TConnectionSpec::parse(m_connectionString, m_folder);
    if (m_spec.engine == TEngine::Access)
        throw EDatabaseError(
            QStringLiteral("Desculpe, bancos de dados do Microsoft Access (Jet) não podem ser "
                           "abertos neste sistema.\r\n"
                           "Configure uma conexão SQLite ou Microsoft SQL Server."));
    if (!QSqlDatabase::isDriverAvailable(m_spec.driver))
        throw EDatabaseError(
            QStringLiteral("Desculpe, o driver de banco de dados %1 não está instalado.")
                .arg(m_spec.driver));
    if (m_spec.engine == TEngine::Sqlite) {
        if (m_spec.databaseName.isEmpty())
            throw EDatabaseError(QStringLiteral(
                "Desculpe, a conexão não informa o arquivo do banco de dados (Data Source)."));
        if (!QFileInfo::exists(m_spec.databaseName)) {
            // Only where somebody asked for it: the folder must exist already.
            const QString folder = QFileInfo(m_spec.databaseName).absolutePath();
            if (!QFileInfo(folder).isDir())
                throw EDatabaseError(
                    QStringLiteral(
                        "Desculpe, a pasta \"%1\" do banco de dados \"%2\" não existe.\r\n"
                        "Crie a pasta ou corrija o Data Source da conexão.")
                        .arg(folder, m_spec.databaseName));
            createSqliteDatabase();
        }
    }
    forgetPrepared();
    if (!m_db.isValid()) m_db = QSqlDatabase::addDatabase(m_spec.driver, m_connectionName);
    m_db.setDatabaseName(m_spec.databaseName);
    if (m_spec.engine == TEngine::Sqlite)
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
    else
        m_db.setConnectOptions(
            QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=60;SQL_ATTR_CONNECTION_TIMEOUT=60"));
    if (!m_db.open()) {
        QString reason = engineError(m_db.lastError());
        if (!m_spec.password.isEmpty()) reason.replace(m_spec.password, QStringLiteral("***"));
        m_db.close();
        throw EDatabaseError(
            QStringLiteral("Desculpe, não foi possível conectar ao banco de dados:\r\n\r\n") +
            reason);
    }
    if (m_spec.engine == TEngine::Sqlite) {
        configureSqlite();
        struct stat st {};
        if (::stat(QFile::encodeName(m_spec.databaseName).constData(), &st) == 0) {
            m_fileDevice = st.st_dev;
            m_fileInode = st.st_ino;
        }
    } else if (m_spec.engine == TEngine::Other) {
        // Ask the driver which engine answers.
        SQLCHAR name[128] = {0};
        SQLSMALLINT length = 0;
        if (auto* hdbc = static_cast<SQLHDBC>(odbcHandle());
            hdbc && SQL_SUCCEEDED(SQLGetInfo(hdbc, SQL_DBMS_NAME, name, sizeof name, &length))) {
            const QString dbms = QString::fromUtf8(reinterpret_cast<const char*>(name));
            if (dbms.contains(QLatin1String("SQL Server"), Qt::CaseInsensitive))
                m_spec.engine = TEngine::SqlServer;
            else if (dbms.contains(QLatin1String("SQLite"), Qt::CaseInsensitive))
                m_spec.engine = TEngine::Sqlite;
        }
    }
}

void TConnection::configureSqlite() {
    sqlite3* h = sqliteHandle();
    if (!h) throw EDatabaseError(QStringLiteral("Desculpe, a conexão SQLite não está disponível."));
    if (RegisterSqliteCompat(h) != SQLITE_OK)
        throw EDatabaseError(
            QStringLiteral("Desculpe, não foi possível preparar a conexão SQLite: %1")
                .arg(QString::fromUtf8(sqlite3_errmsg(h))));
    for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"}) {
        char* error = nullptr;
        if (sqlite3_exec(h, pragma, nullptr, nullptr, &error) != SQLITE_OK) {
            const QString text = QString::fromUtf8(error ? error : "");
            sqlite3_free(error);
            throw EDatabaseError(
                QStringLiteral("Desculpe, não foi possível preparar a conexão SQLite: ") + text);
        }
    }
    sqlite3_busy_handler(h, &TConnection::busyWait, this);
}

// Another program holds the database: wait for it as long as a command may take, saying so
// once when the wait grows long, then give up with the engine's "busy".
int TConnection::busyWait(void* connection, int attempt) {
    auto& c = *static_cast<TConnection*>(connection);
    if (attempt == 0) {
        c.m_busySince.start();
        c.m_busyTold = false;
    }
    const qint64 waited = c.m_busySince.elapsed();
    if (waited >= qint64(c.m_commandTimeout) * 1000) return 0;
    if (waited >= 2000 && !c.m_busyTold) {
        c.m_busyTold = true;
        UserInterface::Log(
            QStringLiteral("O banco de dados está em uso por outro programa: aguardando até %1 s.")
                .arg(c.m_commandTimeout));
    }
    static const int pauses[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    sqlite3_sleep(pauses[std::min<size_t>(size_t(attempt), std::size(pauses) - 1)]);
    return 1;
}

// A new database file is built aside and renamed into place, so that a failure never
// leaves half a schema behind.
void TConnection::createSqliteDatabase() {
    const QString path = m_spec.databaseName;
    const QString building = path + QStringLiteral(".criando");
    QFile::remove(building);
    sqlite3* h = nullptr;
    auto fail = [&](const QString& reason) {
        if (h) sqlite3_close(h);
        QFile::remove(building);
        throw EDatabaseError(
            QStringLiteral("Desculpe, não foi possível criar o banco de dados \"%1\":\r\n\r\n%2")
                .arg(path, reason));
    };
    if (sqlite3_open_v2(building.toUtf8().constData(), &h,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        fail(QString::fromUtf8(sqlite3_errmsg(h)));
    RegisterSqliteCompat(h);
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    for (const QString& script : m_createScripts) {
        QFile f(script);
        if (!f.open(QIODevice::ReadOnly))
            fail(QStringLiteral("script %1 não encontrado.").arg(script));
        const QByteArray sql = f.readAll();
        char* error = nullptr;
        if (sqlite3_exec(h, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            const QString text = QString::fromUtf8(error ? error : "");
            sqlite3_free(error);
            fail(QFileInfo(script).fileName() + QStringLiteral(": ") + text);
        }
    }
    if (sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(QString::fromUtf8(sqlite3_errmsg(h)));
    if (sqlite3_close(h) != SQLITE_OK) fail(QStringLiteral("falha ao fechar o arquivo."));
    h = nullptr;
    if (!QFile::rename(building, path))
        fail(QStringLiteral("não foi possível renomear o arquivo."));
    if (!m_createScripts.isEmpty())
        UserInterface::Log(QStringLiteral("Banco de dados criado: %1").arg(path));
}

// Statements prepared on the handle go before the handle does; statements holding them
// prepare again on the next opening.
void TConnection::forgetPrepared() {
    ++m_generation;
    m_queries.clear();
    m_parsed.clear();
    for (const auto& statement : std::as_const(m_sqliteStatements))
        statement->finalize();
    m_sqliteStatements.clear();
}

void TConnection::close() {
    forgetPrepared();
    if (m_db.isValid() && m_db.isOpen()) {
        if (inTransaction()) rollbackTrans();
        m_db.close();
    }
}

TFileState TConnection::fileState() const {
    if (m_spec.engine != TEngine::Sqlite || !m_fileInode) return TFileState::Same;
    struct stat st {};
    if (::stat(QFile::encodeName(m_spec.databaseName).constData(), &st) != 0)
        return TFileState::Missing;
    return st.st_dev == m_fileDevice && st.st_ino == m_fileInode ? TFileState::Same
                                                                 : TFileState::Replaced;
}

sqlite3* TConnection::sqliteHandle() const {
    if (!m_db.isValid() || !m_db.driver()) return nullptr;
    const QVariant v = m_db.driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(v.constData());
    return nullptr;
}

void* TConnection::odbcHandle() const {
    if (!m_db.isValid() || !m_db.driver() || m_db.driverName() != QLatin1String("QODBC"))
        return nullptr;
    const QVariant v = m_db.driver()->handle();
    if (!v.isValid()) return nullptr;
    return *static_cast<void* const*>(v.constData());
}

namespace {
void runPlain(sqlite3* handle, const char* statement) {
    if (sqlite3_exec(handle, statement, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw EDatabaseError(SqliteErrorText(handle));
}
} // namespace

void TConnection::beginTrans() {
    if (!connected())
        throw EDatabaseError(
            QStringLiteral("Desculpe, a conexão com o banco de dados está fechada."));
    if (inTransaction()) RaiseSorry(QStringLiteral("já existe uma transação ativa."));
    if (sqlite3* h = sqliteHandle())
        runPlain(h, "BEGIN IMMEDIATE");
    else if (!m_db.transaction())
        throw EDatabaseError(engineError(m_db.lastError()));
    m_begunHere = true;
    if (transactionComplete) transactionComplete(TTransactionEvent::Begin);
}

void TConnection::commitTrans() {
    m_begunHere = false;
    if (sqlite3* h = sqliteHandle())
        runPlain(h, "COMMIT");
    else if (!m_db.commit())
        throw EDatabaseError(engineError(m_db.lastError()));
    if (transactionComplete) transactionComplete(TTransactionEvent::Commit);
}

void TConnection::rollbackTrans() {
    m_begunHere = false;
    if (sqlite3* h = sqliteHandle()) {
        if (!sqlite3_get_autocommit(h)) runPlain(h, "ROLLBACK");
    } else if (!m_db.rollback()) {
        throw EDatabaseError(engineError(m_db.lastError()));
    }
    if (transactionComplete) transactionComplete(TTransactionEvent::Rollback);
}

bool TConnection::inTransaction() const {
    if (!connected()) return false;
    if (sqlite3* h = sqliteHandle()) return sqlite3_get_autocommit(h) == 0;
    if (auto* hdbc = static_cast<SQLHDBC>(odbcHandle())) {
        SQLULEN autocommit = SQL_AUTOCOMMIT_ON;
        if (SQL_SUCCEEDED(SQLGetConnectAttr(hdbc, SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr)))
            return autocommit == SQL_AUTOCOMMIT_OFF;
    }
    return false;
}

void TConnection::beforeExecute(const QString& statement) {
    if (willExecute) willExecute(statement);
    ++m_executing;
}

// ---- TStatement -------------------------------------------------------------------------

struct TStatement::Part {
    QString sql;                              // as sent to the engine, "?" markers
    std::vector<int> values;                  // for each "?", the index of its parameter name
    std::shared_ptr<QSqlQuery> query;         // through the Qt driver
    std::shared_ptr<TSqliteStatement> sqlite; // or on the SQLite handle
    quint64 generation = 0;                   // the connection's opening the query was prepared on
};

// What a statement text becomes for an engine, parsed once per connection and text.
struct TConnection::ParsedText {
    QStringList names;
    std::vector<std::pair<QString, std::vector<int>>> parts;
};

std::shared_ptr<const TConnection::ParsedText> TConnection::parsed(const QString& text) {
    if (auto it = m_parsed.constFind(text); it != m_parsed.constEnd()) return *it;
    auto result = std::make_shared<ParsedText>();
    const bool sqlite = engine() == TEngine::Sqlite;
    const QStringList statements = sqlite ? SqlText::SplitStatements(text) : QStringList{text};
    for (const QString& s : statements) {
        if (sqlite && SqlText::IsControlFlow(s))
            throw EDatabaseError(
                QStringLiteral(
                    "Desculpe, o banco de dados SQLite não executa lotes com variáveis ou "
                    "controle de fluxo:\r\n\r\n") +
                s);
        const SqlText::Placeholders p =
            SqlText::ExtractPlaceholders(sqlite ? SqlText::TranslateForSqlite(s) : s);
        std::vector<int> values;
        values.reserve(size_t(p.markers.size()));
        for (const QString& marker : p.markers) {
            int index = -1;
            for (int i = 0; i < result->names.size() && index < 0; ++i)
                if (result->names[i].compare(marker, Qt::CaseInsensitive) == 0) index = i;
            if (index < 0) {
                index = int(result->names.size());
                result->names << marker;
            }
            values.push_back(index);
        }
        result->parts.emplace_back(p.text, std::move(values));
    }
    if (m_parsed.size() > 1024) m_parsed.clear();
    m_parsed.insert(text, result);
    return result;
}

namespace {
// What is prepared for a text, kept by text; past 256 texts, those no statement holds go.
template <class Prepared, class Prepare>
std::shared_ptr<Prepared> cachedPrepared(QHash<QString, std::shared_ptr<Prepared>>& cache,
                                         const QString& sql, Prepare prepare) {
    if (auto it = cache.constFind(sql); it != cache.constEnd()) return *it;
    std::shared_ptr<Prepared> prepared = prepare();
    if (cache.size() > 256)
        for (auto it = cache.begin(); it != cache.end();)
            it = it->use_count() == 1 ? cache.erase(it) : std::next(it);
    cache.insert(sql, prepared);
    return prepared;
}
} // namespace

// The engine's prepared query of a text, shared by every statement of that text: each run
// binds, executes, fetches everything and finishes before anyone else can run it.
std::shared_ptr<QSqlQuery> TConnection::preparedQuery(const QString& sql) {
    return cachedPrepared(m_queries, sql, [&] {
        auto q = std::make_shared<QSqlQuery>(m_db);
        q->setForwardOnly(true);
        if (!q->prepare(sql)) throw EDatabaseError(engineError(q->lastError()));
        return q;
    });
}

// The same for statements run on the SQLite handle itself.
std::shared_ptr<TSqliteStatement> TConnection::preparedSqlite(const QString& sql) {
    return cachedPrepared(m_sqliteStatements, sql,
                          [&] { return std::make_shared<TSqliteStatement>(sqliteHandle(), sql); });
}

TStatement::TStatement(TConnection& connection, const QString& text) : m_connection(&connection) {
    setText(text);
}

TStatement::~TStatement() = default;

void TStatement::setConnection(TConnection& connection) {
    if (&connection == m_connection) return;
    m_connection = &connection;
    m_parts.clear();
    m_prepared = false;
}

void TStatement::setText(const QString& text) {
    if (text == m_text && m_prepared) return;
    m_text = text;
    m_parts.clear();
    m_paramNames.clear();
    m_prepared = false;
    m_result.clear();
}

void TStatement::prepare() {
    m_parts.clear();
    const auto parsed = m_connection->parsed(m_text);
    m_paramNames = parsed->names;
    m_paramIndex.clear();
    m_planNames.clear();
    m_plan.clear();
    for (int i = 0; i < int(m_paramNames.size()); ++i)
        m_paramIndex.insert(m_paramNames[i], i);
    for (const auto& [sql, values] : parsed->parts) {
        auto part = std::make_unique<Part>();
        part->sql = sql;
        part->values = values;
        m_parts.push_back(std::move(part));
    }
    m_prepared = true;
}

const QStringList& TStatement::paramNames() {
    if (!m_prepared) prepare();
    return m_paramNames;
}

void TStatement::execute(const QVariantList& values) {
    if (!m_prepared) prepare();
    run(values);
}

void TStatement::executeNamed(const TNamedValues& values) {
    if (!m_prepared) prepare();
    // Callers give the same names in the same order run after run: where each goes is
    // worked out again only when they change.
    bool same = m_planNames.size() == values.size();
    for (size_t i = 0; same && i < values.size(); ++i)
        same = m_planNames[i] == values[i].first;
    if (!same) {
        m_planNames.clear();
        m_plan.clear();
        for (const auto& [name, value] : values) {
            m_planNames.push_back(name);
            m_plan.push_back(m_paramIndex.value(name));
        }
    }
    QVariantList byIndex(m_paramNames.size());
    for (size_t i = 0; i < values.size(); ++i)
        if (m_plan[i] >= 0) byIndex[m_plan[i]] = values[i].second;
    run(byIndex);
}

namespace {
void fetchInto(QSqlQuery& q, TDataSet& result) {
    const QSqlRecord rec = q.record();
    std::vector<TFieldDef> fields;
    fields.reserve(rec.count());
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        // Some ODBC drivers count a name's length in bytes: what follows its end is noise.
        QString name = f.name();
        if (const int nul = name.indexOf(QChar(0)); nul >= 0) name.truncate(nul);
        fields.push_back({name, fieldTypeOf(f), f.length() > 0 ? f.length() : 0});
    }
    result.setFields(std::move(fields));
    const int n = rec.count();
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.append(q.value(i));
        result.appendRow(std::move(row));
    }
    result.setActive(true);
}
} // namespace

void TStatement::run(const QVariantList& values) {
    TConnection& c = *m_connection;
    if (!c.connected())
        throw EDatabaseError(
            QStringLiteral("Desculpe, a conexão com o banco de dados está fechada."));
    c.beforeExecute(m_text);
    struct Done {
        TConnection& c;
        ~Done() { c.afterExecute(); }
    } done{c};
    m_result.clear();
    m_rowsAffected = 0;
    const TEngine engine = c.engine();
    sqlite3* handle = c.sqliteHandle();
    for (auto& part : m_parts) {
        const bool stale = part->generation != c.m_generation;
        if (handle && (stale || !part->sqlite)) {
            part->sqlite = c.preparedSqlite(part->sql);
            part->generation = c.m_generation;
        } else if (!handle && (stale || !part->query)) {
            part->query = c.preparedQuery(part->sql);
            part->generation = c.m_generation;
        }
        QVariantList bound;
        bound.reserve(qsizetype(part->values.size()));
        for (const int v : part->values)
            bound.append(BindValue(v < values.size() ? values[v] : QVariant(), engine));
        if (handle) {
            const int changesBefore = sqlite3_total_changes(handle);
            int changes = 0;
            part->sqlite->run(bound, m_result, changes);
            // A write through a view's triggers counts no row of its own: count theirs.
            if (changes == 0) changes = sqlite3_total_changes(handle) - changesBefore;
            if (changes >= 0) m_rowsAffected = changes;
            continue;
        }
        QSqlQuery& q = *part->query;
        for (int i = 0; i < bound.size(); ++i)
            q.bindValue(i, bound[i]);
        if (!q.exec()) {
            const QString error = engineError(q.lastError());
            q.finish();
            throw EDatabaseError(error);
        }
        bool rows = false;
        do {
            if (q.isSelect()) {
                fetchInto(q, m_result);
                rows = true;
            } else if (!rows) {
                const int n = q.numRowsAffected();
                if (n >= 0) m_rowsAffected = n;
            }
        } while (engine != TEngine::Sqlite && q.nextResult());
        q.finish();
    }
}

// ---- Binding ----------------------------------------------------------------------------

QVariant BindValue(const QVariant& value, TEngine engine) {
    if (!value.isValid() || value.isNull()) return QVariant();
    const int type = value.typeId();
    if (type == qMetaTypeId<Currency>()) return value.value<Currency>().toDouble();
    if (type == qMetaTypeId<TDateTime>()) {
        const TDateTime t = value.value<TDateTime>();
        return engine == TEngine::Sqlite ? QVariant(t.toText()) : QVariant(t.toQDateTime());
    }
    if (type == QMetaType::QDateTime && engine == TEngine::Sqlite)
        return TDateTime::fromQDateTime(value.toDateTime()).toText();
    if (type == QMetaType::QDate && engine == TEngine::Sqlite)
        return TDateTime::fromQDateTime(value.toDate().startOfDay()).toText();
    if (type == QMetaType::Bool) return value.toBool() ? 1 : 0;
    return value;
}
