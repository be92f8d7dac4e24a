// quirel-estruturas <arquivo.sinc> [--ini <System.ini>]
// Writes the synchronisation file of a database: its tables, columns, indexes and foreign
// keys and, on SQLite, its views and triggers as scripts. Without --ini the database is a
// new embedded one built from the program's own schema, and the scripts are dated by the
// schema's file, so that the file of one version of the program is always the same.
#include "Lib/Db/Connection.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Schema.h"
#include "Lib/SyncSchema.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {
QString argument(const QStringList& args, const QString& name) {
    const int at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
}

int fail(const QString& text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return 1;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args[1].startsWith(QLatin1String("--")))
        return fail(QStringLiteral("Uso: quirel-estruturas <arquivo.sinc> [--ini <System.ini>]"));
    const QString output = QFileInfo(args[1]).absoluteFilePath();
    const QString iniPath = argument(args, QStringLiteral("--ini"));
    QTemporaryDir scratch;
    TConnection connection(QStringLiteral("cnDefault"));
    try {
        const QStringList scripts = SqliteSchemaScripts(false);
        TDateTime modified = TDateTime::fromQDateTime(QFileInfo(scripts.first()).lastModified());
        if (iniPath.isEmpty()) {
            connection.setCreateScripts(scripts);
            connection.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") +
                                           scratch.filePath(QStringLiteral("estruturas.db")));
        } else {
            IniFile ini(QFileInfo(iniPath).absoluteFilePath());
            if (!ini.load())
                return fail(QStringLiteral("Desculpe, %1 não pôde ser lido.").arg(iniPath));
            connection.setDefaultFolder(QFileInfo(iniPath).absolutePath());
            connection.setConnectionString(ini.readString(QStringLiteral("ADOConnection"),
                                                          QStringLiteral("ConnectionString")));
            modified = TDateTime::fromQDateTime(QDateTime::currentDateTime());
        }
        connection.open();
        SetSessionConnection(&connection);
        WriteSyncSchemaFile(connection, output, modified,
                            QStringLiteral("Quirel ") + QStringLiteral(QUIREL_VERSION));
    } catch (const EError& e) {
        return fail(e.message());
    }
    FinalizeQueryLayer();
    SetSessionConnection(nullptr);
    std::printf("Arquivo de sincronização gravado: %s\n", qPrintable(output));
    return 0;
}
