// quirel-setup --ini <System.ini> [--admin-password-file <file>]
//              [--set-password <user> --password-file <file>]
// Creates the database named by System.ini when it does not exist yet and, when the
// database has no administrator, creates ADMIN with the password of the file (its
// first line). With --set-password, stores the password of the file as the user's new
// password. Password files must be readable by their owner only. Creates the site key
// beside System.ini when there is none: the other stations of the site get a copy of it.
#include "Lib/Db/Connection.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Schema.h"
#include "Lib/Seguranca.h"
#include "Lib/SiteKey.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "tools/Arguments.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString iniPath = QFileInfo(argument(args, QStringLiteral("--ini"))).absoluteFilePath();
    IniFile ini(iniPath);
    if (argument(args, QStringLiteral("--ini")).isEmpty() || !ini.load())
        return fail(QStringLiteral(
            "Uso: quirel-setup --ini <System.ini> [--admin-password-file <arquivo>]\n"
            "                  [--set-password <usuário> --password-file <arquivo>]"));
    const QString connectionString =
        ini.readString(QStringLiteral("ADOConnection"), QStringLiteral("ConnectionString"));
    TConnection connection(QStringLiteral("cnDefault"));
    connection.setDefaultFolder(QFileInfo(iniPath).absolutePath());
    try {
        connection.setConnectionString(connectionString);
        connection.setCreateScripts(SqliteSchemaScripts(
            GetParam(connectionString, QStringLiteral("Demo")) == QLatin1String("1")));
        connection.open();
        SetSessionConnection(&connection);

        const QString passwordFile = argument(args, QStringLiteral("--admin-password-file"));
        if (!passwordFile.isEmpty()) {
            const TLogonArguments logon =
                ReadLogonArguments({QStringLiteral("/F:") + passwordFile});
            if (logon.password.isEmpty())
                return fail(QStringLiteral("Desculpe, a senha do arquivo %1 não pode ser usada.")
                                .arg(passwordFile));
            if (CreateFirstAdministrator(logon.password))
                std::printf("Administrador ADMIN criado; a senha está em %s.\n",
                            qPrintable(passwordFile));
        }
        const QString user = argument(args, QStringLiteral("--set-password"));
        if (!user.isEmpty()) {
            const QString file = argument(args, QStringLiteral("--password-file"));
            const TLogonArguments logon = ReadLogonArguments({QStringLiteral("/F:") + file});
            if (file.isEmpty() || logon.password.isEmpty())
                return fail(QStringLiteral("Desculpe, a senha do arquivo %1 não pode ser usada.")
                                .arg(file));
            ChangePassword(user, logon.password);
            std::printf("Senha de %s alterada.\n", qPrintable(user));
        }
    } catch (const EError& e) {
        return fail(e.message());
    }
    FinalizeQueryLayer();
    SetSessionConnection(nullptr);

    const QString keyPath = SiteKey::PathFor(iniPath);
    QString problem;
    if (!QFileInfo::exists(keyPath)) {
        if (!SiteKey::Create(keyPath, &problem))
            return fail(QStringLiteral("Desculpe, a chave do site %1 não pôde ser criada: %2")
                            .arg(keyPath, problem));
        std::printf("Chave do site criada: %s; copie-a, com o System.ini, para cada estação "
                    "deste site.\n",
                    qPrintable(keyPath));
    } else if (SiteKey::Read(keyPath, &problem).isEmpty()) {
        return fail(QStringLiteral("Desculpe, ") + problem);
    }
    return 0;
}
