// quirel-estruturas <arquivo.sinc> [--ini <System.ini>]
//   Writes the synchronisation file of a database: its tables, columns, indexes and foreign
//   keys and, on SQLite, its views and triggers as scripts. Without --ini the database is a
//   new embedded one built from the program's own schema, and the scripts are dated by the
//   schema's file, so that the file of one version of the program is always the same.
// quirel-estruturas --sincronizar <arquivo.sinc> --ini <System.ini> /U:<usuário> /F:<senha>
//   Brings the database of System.ini up to a synchronisation file, as the dialog
//   "Sincronizar estruturas" does, for a station without a display. Ends with 2 when
//   statements failed (the report is printed), 1 when the run could not be made.
#include "Lib/Db/Connection.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Schema.h"
#include "Lib/Seguranca.h"
#include "Lib/SyncSchema.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "tools/Arguments.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The connection of a System.ini.
void connectTo(TConnection& connection, const QString& iniPath) {
    IniFile ini(QFileInfo(iniPath).absoluteFilePath());
    if (!ini.load()) RaiseSorry(QStringLiteral("%1 não pôde ser lido.").arg(iniPath));
    connection.setDefaultFolder(QFileInfo(iniPath).absolutePath());
    connection.setConnectionString(
        ini.readString(QStringLiteral("ADOConnection"), QStringLiteral("ConnectionString")));
    connection.open();
    SetSessionConnection(&connection);
}

int synchronise(const QStringList& args, TConnection& connection) {
    const QString file = argument(args, QStringLiteral("--sincronizar"));
    connectTo(connection, argument(args, QStringLiteral("--ini")));
    ReadPasswordSettings();
    const TLogonArguments logon = ReadLogonArguments(args);
    const TAdministrator administrator = ConfirmAdministrator(logon.userName, logon.password);
    TSyncSchemaRun run(connection);
    run.onProgress = [](const TSyncSchemaProgress& p) {
        std::printf("[%d/%d] %s\n", p.step, TSyncSchemaProgress::Steps, qPrintable(p.action));
    };
    const QStringList report = run.Run(file, administrator);
    if (report.isEmpty()) {
        std::printf("%s\n", qPrintable(SyncSchemaSuccess));
        return 0;
    }
    std::printf("%s\n", qPrintable(report.join(QLatin1Char('\n'))));
    return 2;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool sync = args.contains(QStringLiteral("--sincronizar"));
    if (args.size() < 2 || (!sync && args[1].startsWith(QLatin1String("--"))) ||
        (sync && argument(args, QStringLiteral("--ini")).isEmpty()))
        return fail(
            QStringLiteral("Uso: quirel-estruturas <arquivo.sinc> [--ini <System.ini>]\n"
                           "     quirel-estruturas --sincronizar <arquivo.sinc> --ini <System.ini> "
                           "/U:<usuário> /F:<arquivo da senha>"));
    QTemporaryDir scratch;
    TConnection connection(QStringLiteral("cnDefault"));
    int code = 0;
    try {
        if (sync) {
            code = synchronise(args, connection);
        } else {
            const QString output = QFileInfo(args[1]).absoluteFilePath();
            const QString iniPath = argument(args, QStringLiteral("--ini"));
            const QStringList scripts = SqliteSchemaScripts(false);
            TDateTime modified =
                TDateTime::fromQDateTime(QFileInfo(scripts.first()).lastModified());
            if (iniPath.isEmpty()) {
                connection.setCreateScripts(scripts);
                connection.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") +
                                               scratch.filePath(QStringLiteral("estruturas.db")));
                connection.open();
                SetSessionConnection(&connection);
            } else {
                connectTo(connection, iniPath);
                modified = TDateTime::fromQDateTime(QDateTime::currentDateTime());
            }
            WriteSyncSchemaFile(connection, output, modified,
                                QStringLiteral("Quirel ") + QStringLiteral(QUIREL_VERSION));
            std::printf("Arquivo de sincronização gravado: %s\n", qPrintable(output));
        }
    } catch (const EError& e) {
        code = fail(e.message());
    }
    FinalizeQueryLayer();
    SetSessionConnection(nullptr);
    return code;
}
