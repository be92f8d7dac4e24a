#include "Lib/Db/Connection.h"

#include "Lib/Db/DialectCode.h"
#include "Lib/Db/SqlText.h"
#include "Lib/Db/SqliteCompat.h"
#include "Lib/Db/SqliteStatement.h"
#include "Lib/Db/Text.h"
#include "platform/Errors.h"
#include "platform/StopRequest.h"
#include "platform/UserInterface.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringDecoder>
#include <mutex>

#include <cerrno>
#include <cstring>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Characters that make an ODBC value need braces.
bool needsBraces(const QString& v) {
    static const QString special = QStringLiteral(";{}[](),?*=!@'\"");
    if (v.startsWith(QLatin1Char(' ')) || v.endsWith(QLatin1Char(' '))) return true;
    for (const QChar c : v)
        if (special.contains(c)) return true;
    return false;
}

// An ODBC value as the standard writes it: in braces, a closing brace inside doubled.
QString odbcValue(const QString& v) {
    if (!needsBraces(v)) return v;
    return QLatin1Char('{') + QString(v).replace(QLatin1Char('}'), QLatin1String("}}")) +
           QLatin1Char('}');
}

// The same for FreeTDS, which ends a braced value at the first "}" followed by ";" or by
// the end, and keeps every other brace as it stands.
QString freeTdsValue(const QString& v, const char* keyword) {
    if (!needsBraces(v)) return v;
    if (v.contains(QLatin1String("};")))
        throw EDatabaseError(QStringLiteral("O valor de %1 na conexão contém \"};\", que o driver "
                                            "FreeTDS não consegue transmitir.")
                                 .arg(QLatin1String(keyword)));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

// The items of a connection string in the data-link format: "key=value" separated by ";";
// a value enclosed in double or single quotes keeps its ";" and loses the quotes, and the
// enclosing quote doubled inside it stands for itself.
std::vector<std::pair<QString, QString>> connectionItems(const QString& text) {
    std::vector<std::pair<QString, QString>> items;
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        const int eq = int(text.indexOf(QLatin1Char('='), i));
        const int semi = int(text.indexOf(QLatin1Char(';'), i));
        if (eq < 0) break;
        if (semi >= 0 && semi < eq) { // an item without "=" says nothing
            i = semi + 1;
            continue;
        }
        const QString key = text.mid(i, eq - i).trimmed();
        i = eq + 1;
        while (i < n && text[i] == QLatin1Char(' '))
            ++i;
        QString value;
        if (i < n && (text[i] == QLatin1Char('"') || text[i] == QLatin1Char('\''))) {
            const QChar quote = text[i++];
            for (; i < n; ++i) {
                if (text[i] != quote) {
                    value += text[i];
                } else if (i + 1 < n && text[i + 1] == quote) {
                    value += quote;
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
            const int end = int(text.indexOf(QLatin1Char(';'), i));
            i = end < 0 ? n : end + 1;
        } else {
            int end = int(text.indexOf(QLatin1Char(';'), i));
            if (end < 0) end = n;
            value = text.mid(i, end - i).trimmed();
            i = end + 1;
        }
        if (!key.isEmpty()) items.emplace_back(key, value);
    }
    return items;
}

// The value of the first item named key (case-insensitive), or empty.
QString itemValue(const std::vector<std::pair<QString, QString>>& items, const char* key) {
    for (const auto& [name, value] : items)
        if (name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0) return value;
    return QString();
}

bool isTrue(const QString& value) {
    return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
           value.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 ||
           value == QLatin1String("1");
}

// The connection string without its Provider item, for an ODBC driver manager.
QString withoutProvider(const std::vector<std::pair<QString, QString>>& items) {
    QStringList kept;
    for (const auto& [key, value] : items)
        if (key.compare(QLatin1String("Provider"), Qt::CaseInsensitive) != 0)
            kept << key + QLatin1Char('=') +
                        (value.startsWith(QLatin1Char('{')) && value.endsWith(QLatin1Char('}'))
                             ? value
                             : odbcValue(value));
    return kept.join(QLatin1Char(';'));
}

// Where FreeTDS finds the server a "Data Source" names: [tcp:]host[\instance][,port]. The
// local-server forms "(local)" and "." are this computer; with a port the instance name is
// not needed (as with the server's own clients), without one FreeTDS asks the server's
// browser service for the instance's port.
struct ServerAddress {
    QString server;
    QString port;
};

ServerAddress serverAddress(const QString& dataSource) {
    QString host = dataSource.trimmed();
    if (host.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive)) host = host.mid(4).trimmed();
    ServerAddress address;
    if (const int comma = int(host.indexOf(QLatin1Char(','))); comma >= 0) {
        address.port = host.mid(comma + 1).trimmed();
        host = host.left(comma).trimmed();
    }
    QString instance;
    if (const int slash = int(host.indexOf(QLatin1Char('\\'))); slash >= 0) {
        instance = host.mid(slash + 1).trimmed();
        host = host.left(slash).trimmed();
    }
    if (host.isEmpty() || host == QLatin1String(".") ||
        host.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0)
        host = QStringLiteral("127.0.0.1");
    address.server =
        instance.isEmpty() || !address.port.isEmpty() ? host : host + QLatin1Char('\\') + instance;
    return address;
}

QAtomicInt connectionCounter;

TFieldType fieldTypeOf(const QSqlField& f) {
    return FieldTypeOfMetaType(f.metaType().id());
}

QString engineError(const QSqlError& e) {
    // The engine's words, without the "[driver][server]" tags an ODBC driver puts in front.
    static const QRegularExpression tags(QStringLiteral("^(?:\\[[^\\]]*\\]\\s*)+"));
    QString text = e.databaseText().trimmed().remove(tags);
    if (text.isEmpty()) text = e.text().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("O servidor de banco de dados não informou o motivo da falha.");
    return text;
}

// SQL Server's numbers for a duplicate key (2627, 2601), a broken reference (547) and a
// missing required value (515).
bool integrityError(const QSqlError& e) {
    for (const QString& code : e.nativeErrorCode().split(QLatin1Char(';')))
        if (const int n = code.trimmed().toInt(); n == 2627 || n == 2601 || n == 547 || n == 515)
            return true;
    return false;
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

// ---- Errors of a server connection ----------------------------------------------------

namespace {

// The driver's messages, each once, without the "[driver][server]" tags in front.
QString driverMessages(const QSqlError& error) {
    QStringList lines;
    const QString text = error.databaseText();
    static const QRegularExpression record(QStringLiteral("\\s*(?:\\[[^\\]]*\\]\\s*)+"));
    for (QString line : text.split(record, Qt::SkipEmptyParts)) {
        line = line.trimmed();
        if (!line.isEmpty() && !lines.contains(line)) lines << line;
    }
    // The driver manager's general record says nothing the others do not.
    if (lines.size() > 1) lines.removeAll(QStringLiteral("Unable to connect to data source"));
    if (lines.isEmpty() && !error.driverText().trimmed().isEmpty())
        lines << error.driverText().trimmed();
    return lines.join(QStringLiteral("; "));
}

} // namespace

QString ServerConnectionError(const TConnectionSpec& spec, const QSqlError& error,
                              int loginTimeout) {
    QString driver = driverMessages(error);
    const QString codes = error.nativeErrorCode();
    const auto says = [&](const char* text) {
        return driver.contains(QLatin1String(text), Qt::CaseInsensitive);
    };
    const auto code = [&](const char* number) {
        return codes.split(QLatin1Char(';')).contains(QLatin1String(number));
    };
    QString cause;
    if (says("Login failed") || code("18456"))
        cause = QStringLiteral("o servidor recusou o login \"%1\"; verifique o usuário e a senha")
                    .arg(spec.userName);
    else if (says("Cannot open database") || code("4060"))
        cause = QStringLiteral("o banco de dados \"%1\" não existe no servidor ou o login \"%2\" "
                               "não tem acesso a ele")
                    .arg(spec.initialCatalog, spec.userName);
    else if (says("Timeout expired") || says("timed out"))
        cause = QStringLiteral("o servidor não respondeu em %1 segundos; verifique se ele está "
                               "ligado e se a rede e o firewall permitem a conexão")
                    .arg(loginTimeout);
    else if (says("unavailable or does not exist") || says("refused") || says("not found") ||
             code("20009") || code("20012"))
        cause = QStringLiteral("o servidor não foi encontrado ou recusou a conexão; verifique o "
                               "nome, a porta e se o serviço do SQL Server está em execução");
    else if (says("SSL") || says("TLS") || says("certificate"))
        cause = QStringLiteral("a criptografia da conexão não pôde ser negociada com o servidor");
    else if (says("Unexpected EOF") || says("connection failed") || code("20017"))
        cause = QStringLiteral("o servidor encerrou a conexão durante o login; verifique se o "
                               "endereço é o de um SQL Server que aceita o protocolo TDS 7.4");
    else
        cause = QStringLiteral("o driver ODBC informou uma falha");
    if (!spec.password.isEmpty()) driver.replace(spec.password, QStringLiteral("***"));
    return QStringLiteral("Não foi possível conectar ao servidor SQL Server \"%1\": %2")
               .arg(spec.dataSource, cause) +
           (driver.isEmpty() ? QString() : QStringLiteral(" (") + driver + QLatin1Char(')')) +
           QLatin1Char('.');
}

// ---- TConnectionSpec ----------------------------------------------------------------

TConnectionSpec TConnectionSpec::parse(const QString& connectionString, const QString& folder) {
    QString text = connectionString.trimmed();
    if (text.startsWith(QLatin1String("FILE NAME="), Qt::CaseInsensitive)) {
        const QString path = itemValue(connectionItems(text), "FILE NAME");
        text = readDataLink(absolutePath(path, folder));
    }
    const auto items = connectionItems(text);
    TConnectionSpec spec;
    spec.provider = itemValue(items, "Provider");
    spec.dataSource = itemValue(items, "Data Source");
    spec.initialCatalog = itemValue(items, "Initial Catalog");
    spec.userName = itemValue(items, "User ID");
    spec.password = itemValue(items, "Password");

    if (spec.provider.startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive)) {
        spec.engine = TEngine::Sqlite;
        spec.driver = QStringLiteral("QSQLITE");
        spec.databaseName = absolutePath(spec.dataSource, folder);
    } else if (!startsWithAny(spec.provider, {"SQLOLEDB", "SQLNCLI", "MSOLEDBSQL"}).isEmpty()) {
        spec.engine = TEngine::SqlServer;
        spec.driver = QStringLiteral("QODBC");
        const QString integrated = itemValue(items, "Integrated Security");
        spec.integratedSecurity =
            integrated.compare(QLatin1String("SSPI"), Qt::CaseInsensitive) == 0 ||
            isTrue(integrated) || isTrue(itemValue(items, "Trusted_Connection"));
        const ServerAddress address = serverAddress(spec.dataSource);
        QStringList odbc;
        odbc << QStringLiteral("DRIVER={FreeTDS}")
             << QStringLiteral("SERVER=") + freeTdsValue(address.server, "Data Source");
        if (!address.port.isEmpty())
            odbc << QStringLiteral("PORT=") + freeTdsValue(address.port, "Data Source");
        if (!spec.initialCatalog.isEmpty())
            odbc << QStringLiteral("DATABASE=") +
                        freeTdsValue(spec.initialCatalog, "Initial Catalog");
        if (!spec.userName.isEmpty())
            odbc << QStringLiteral("UID=") + freeTdsValue(spec.userName, "User ID");
        if (!spec.password.isEmpty())
            odbc << QStringLiteral("PWD=") + freeTdsValue(spec.password, "Password");
        // One protocol version, the newest this FreeTDS speaks: left to "auto", a login
        // that gets no answer is tried again with the old protocol, whose login packet
        // carries the password readable and which no time-out bounds. Encryption is asked
        // for and used whenever the server offers it; required when the string says so.
        const bool encrypt = isTrue(itemValue(items, "Use Encryption for Data")) ||
                             isTrue(itemValue(items, "Encrypt"));
        odbc << QStringLiteral("TDS_Version=7.4")
             << (encrypt ? QStringLiteral("Encryption=require")
                         : QStringLiteral("Encryption=request"))
             << QStringLiteral("ClientCharset=UTF-8") << QStringLiteral("APP=Quirel");
        // The driver manager is handed the text with its terminating NUL counted: the final
        // ";" keeps that NUL out of the last value.
        spec.databaseName = odbc.join(QLatin1Char(';')) + QLatin1Char(';');
    } else if (spec.provider.startsWith(QLatin1String("Microsoft.Jet.OLEDB"),
                                        Qt::CaseInsensitive)) {
        spec.engine = TEngine::Access;
        spec.databaseName = absolutePath(spec.dataSource, folder);
    } else {
        // An ODBC data source: the engine is known once connected.
        spec.engine = TEngine::Other;
        spec.driver = QStringLiteral("QODBC");
        spec.databaseName = withoutProvider(items);
    }
    return spec;
}

QString TConnectionSpec::identity() const {
    if (engine == TEngine::Sqlite) {
        const QFileInfo file(databaseName);
        const QString canonical = file.canonicalFilePath();
        return canonical.isEmpty() ? file.absoluteFilePath() : canonical;
    }
    return dataSource.trimmed().toLower() + QLatin1Char('|') + initialCatalog.trimmed().toLower();
}

QString TConnectionSpec::redacted(const QString& connectionString) {
    QStringList out;
    for (const auto& [key, value] : connectionItems(connectionString)) {
        if (key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0 ||
            key.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0)
            out << key + QStringLiteral("=***");
        else
            out << key + QLatin1Char('=') + value;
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
int rehearsedDialect = 0;
TConnection::Recorder& recorder() {
    static TConnection::Recorder r;
    return r;
}
} // namespace

void TConnection::SetDestroyHook(DestroyHook hook) {
    destroyHook = hook;
}

void TConnection::RehearseDialect(int dialect) {
    rehearsedDialect = dialect;
}

int TConnection::RehearsedDialect() {
    return rehearsedDialect;
}

void TConnection::SetStatementRecorder(Recorder r) {
    recorder() = std::move(r);
}

void TConnection::record(const QString& statement) const {
    if (recorder()) recorder()(*this, statement);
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
    if (m_rehearsed) return m_rehearsed;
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

namespace {
// The engine opens a file it may not write for reading only, and then fails on the first
// write with a message about something else: say at once what is wrong. The folder must take
// the files the engine writes beside the database (its write-ahead log), unless they are
// there already for this user to write.
void requireWritable(const QString& path) {
    const auto writable = [](const QString& file) {
        return ::access(QFile::encodeName(file).constData(), W_OK) == 0;
    };
    const bool logFiles =
        writable(path + QStringLiteral("-wal")) && writable(path + QStringLiteral("-shm"));
    const QString folder = QFileInfo(path).absolutePath();
    for (const QString& what : {path, folder}) {
        if (writable(what) || (what == folder && logFiles)) continue;
        const int error = errno;
        throw EDatabaseError(
            QStringLiteral("Desculpe, o banco de dados \"%1\" está somente para leitura: este "
                           "usuário não pode alterar %2 \"%3\" (%4). Verifique as permissões do "
                           "arquivo e da pasta.")
                .arg(path, what == path ? QStringLiteral("o arquivo") : QStringLiteral("a pasta"),
                     what, QString::fromLocal8Bit(std::strerror(error))),
            EDatabaseError::Fault::ReadOnly);
    }
}
} // namespace

namespace {
// Once, before the engine's first connection: it keeps no count of its memory (a lock and
// two counters on every allocation, and nothing here reads them).
void configureEngine() {
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}
} // namespace

void TConnection::open() {
    if (connected()) return;
    configureEngine();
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
        } else {
            requireWritable(m_spec.databaseName);
        }
    }
    if (m_spec.integratedSecurity)
        throw EDatabaseError(QStringLiteral(
            "A autenticação integrada do Windows (Integrated Security=SSPI) não é suportada "
            "neste sistema: informe na conexão o login do SQL Server em User ID e Password."));
    forgetPrepared();
    if (!m_db.isValid()) m_db = QSqlDatabase::addDatabase(m_spec.driver, m_connectionName);
    m_db.setDatabaseName(m_spec.databaseName);
    if (m_spec.engine == TEngine::Sqlite)
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
    else
        m_db.setConnectOptions(
            QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1")
                .arg(m_loginTimeout));
    if (!m_db.open()) {
        const QSqlError error = m_db.lastError();
        m_db.close();
        if (m_spec.engine == TEngine::SqlServer)
            throw EDatabaseError(ServerConnectionError(m_spec, error, m_loginTimeout));
        QString reason = engineError(error);
        if (!m_spec.password.isEmpty()) reason.replace(m_spec.password, QStringLiteral("***"));
        throw EDatabaseError(QStringLiteral("Não foi possível conectar ao banco de dados: ") +
                             reason);
    }
    if (m_spec.engine == TEngine::Sqlite) {
        m_rehearsed = rehearsedDialect;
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
    // The undo records of a savepoint (an import cycle has one per order) stay in memory: on
    // a file they would cost a write per page an order touches.
    std::vector<const char*> pragmas = {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
                                        "PRAGMA temp_store=MEMORY"};
    m_durability = Durability::Disk;
    // The schema declares its foreign keys; SQL Server enforces them, SQLite only when asked.
    // Kept off for the shops' files, whose older rows may not hold to them; developers and
    // the tests switch them on to find writes a server would refuse.
    if (qEnvironmentVariableIntValue("QUIREL_SQLITE_FOREIGN_KEYS") == 1)
        pragmas.push_back("PRAGMA foreign_keys=ON");
    for (const char* pragma : pragmas)
        if (sqlite3_exec(h, pragma, nullptr, nullptr, nullptr) != SQLITE_OK) throw SqliteError(h);
    sqlite3_busy_handler(h, &TConnection::busyWait, this);
}

// Another program holds the database: wait for it as long as a command may take (or the
// slice allows), saying so once when the wait grows long, then give up with the engine's
// "busy". Once the program is asked to stop, a wait lasts only a moment: long enough for
// what the program writes as it ends.
int TConnection::busyWait(void* connection, int attempt) {
    constexpr qint64 WaitWhileStoppingMs = 500;
    auto& c = *static_cast<TConnection*>(connection);
    if (attempt == 0) {
        c.m_busySince.start();
        c.m_busyTold = false;
    }
    const qint64 waited = c.m_busySince.elapsed();
    qint64 limit = qint64(c.m_commandTimeout) * 1000;
    if (c.m_busySliceMs > 0) limit = std::min<qint64>(limit, c.m_busySliceMs);
    if (StopRequest::Raised()) limit = std::min(limit, WaitWhileStoppingMs);
    if (waited >= limit) return 0;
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
        throw SqliteError(handle);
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

namespace {
void runOn(TConnection& c, const QString& statement) {
    TStatement s(c, statement);
    s.execute();
}
} // namespace

void TConnection::savepoint(const QString& name) {
    if (!inTransaction()) RaiseSorry(QStringLiteral("transação requerida."));
    runOn(*this, (dialect() == dlSqlServer ? QStringLiteral("SAVE TRANSACTION ")
                                           : QStringLiteral("SAVEPOINT ")) +
                     name);
}

void TConnection::releaseSavepoint(const QString& name) {
    // A server's savepoint ends with its transaction.
    if (dialect() != dlSqlServer) runOn(*this, QStringLiteral("RELEASE ") + name);
}

void TConnection::rollbackToSavepoint(const QString& name) {
    runOn(*this, (dialect() == dlSqlServer ? QStringLiteral("ROLLBACK TRANSACTION ")
                                           : QStringLiteral("ROLLBACK TO ")) +
                     name);
}

void TConnection::setDurability(Durability durability) {
    if (durability == m_durability) return;
    if (sqlite3* h = sqliteHandle())
        runPlain(h, durability == Durability::Disk ? "PRAGMA synchronous=FULL"
                                                   : "PRAGMA synchronous=NORMAL");
    m_durability = durability;
}

TSavepoint::TSavepoint(TConnection& connection, QString name)
    : m_connection(connection), m_name(std::move(name)) {
    m_connection.savepoint(m_name);
}

TSavepoint::~TSavepoint() {
    if (!m_open || !m_connection.inTransaction()) return;
    try {
        m_connection.rollbackToSavepoint(m_name);
        m_connection.releaseSavepoint(m_name);
    } catch (const EError& e) {
        // The error that brought us here is the one the caller must see.
        UserInterface::Log(QStringLiteral("Falha ao desfazer parte da transação: ") + e.message());
    }
}

void TSavepoint::release() {
    m_connection.releaseSavepoint(m_name);
    m_open = false;
}

TDurability::~TDurability() {
    try {
        m_connection.setDurability(m_previous);
    } catch (const EError& e) {
        UserInterface::Log(QStringLiteral("Falha ao restaurar a gravação do banco de dados: ") +
                           e.message());
    }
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
        if (sqlite && SqlText::IsControlFlow(s)) {
            if (m_rehearsed) continue; // a server's batch: nothing of it runs here
            throw EDatabaseError(
                QStringLiteral(
                    "Desculpe, o banco de dados SQLite não executa lotes com variáveis ou "
                    "controle de fluxo:\r\n\r\n") +
                s);
        }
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

qint64 TConnection::totalChanges() {
    QSqlQuery& q = *preparedQuery(QStringLiteral("SELECT total_changes()"));
    const qint64 total = q.exec() && q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    return total;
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
    m_connection->record(m_text);
    if (!m_prepared) prepare();
    run(values);
}

void TStatement::executeNamed(const TNamedValues& values) {
    m_connection->record(m_text);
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
        QVariantList bound;
        bound.reserve(qsizetype(part->values.size()));
        for (const int v : part->values)
            bound.append(BindValue(v < values.size() ? values[v] : QVariant(), engine));
        if (handle) {
            try {
                if (stale || !part->sqlite) {
                    part->sqlite = c.preparedSqlite(part->sql);
                    part->generation = c.m_generation;
                }
                const int changesBefore = sqlite3_total_changes(handle);
                int changes = 0;
                part->sqlite->run(bound, m_result, changes);
                // A write through a view's triggers counts no row of its own: count theirs.
                if (changes == 0) changes = sqlite3_total_changes(handle) - changesBefore;
                if (changes >= 0) m_rowsAffected = changes;
            } catch (const EDatabaseError&) {
                if (!c.m_rehearsed) throw;
                // A server's form the embedded engine does not know: no rows, none changed.
                m_result.clear();
                m_rowsAffected = 0;
            }
            continue;
        }
        if (stale || !part->query) {
            part->query = c.preparedQuery(part->sql);
            part->generation = c.m_generation;
        }
        QSqlQuery& q = *part->query;
        // SQLite through its ODBC driver counts no row for a write through a view's
        // triggers either: the engine's total of changes tells, as on the handle.
        const bool countChanges = engine == TEngine::Sqlite && !SqlText::ReturnsRows(part->sql);
        const qint64 changesBefore = countChanges ? c.totalChanges() : 0;
        for (int i = 0; i < bound.size(); ++i)
            q.bindValue(i, bound[i]);
        if (!q.exec()) {
            const QString error = engineError(q.lastError());
            const bool integrity = integrityError(q.lastError());
            q.finish();
            if (integrity) throw EIntegrityViolation(error);
            throw EDatabaseError(error);
        }
        bool rows = false;
        int changed = -1;
        do {
            if (q.isSelect()) {
                fetchInto(q, m_result);
                rows = true;
            } else if (!rows) {
                changed = q.numRowsAffected();
                if (changed >= 0) m_rowsAffected = changed;
            }
        } while (engine != TEngine::Sqlite && q.nextResult());
        q.finish();
        if (countChanges && changed == 0) m_rowsAffected = int(c.totalChanges() - changesBefore);
    }
}

// ---- Binding ----------------------------------------------------------------------------

QVariant BindValue(const QVariant& value, TEngine engine) {
    const int type = value.typeId();
    // The usual values go as they are (asked first: every value of every statement comes here).
    switch (type) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
        return value.isNull() ? QVariant() : value;
    default:
        break;
    }
    if (!value.isValid() || value.isNull()) return QVariant();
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
