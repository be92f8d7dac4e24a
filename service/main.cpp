#include "Db/Connection.h"
#include "Errors.h"
#include "Funcoes.h"
#include "IniFile.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {
QString iniPath(const QStringList& args) {
    const int at = args.indexOf(QStringLiteral("--ini"));
    if (at >= 0 && at + 1 < args.size()) return QFileInfo(args[at + 1]).absoluteFilePath();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("System.ini"));
}

void say(const QString& text) {
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString path = iniPath(app.arguments());
    IniFile ini(path);
    if (!ini.load()) {
        std::fprintf(stderr, "Perdão, o arquivo de configuração %s não foi encontrado.\n", qPrintable(path));
        return 1;
    }
    const QString connectionString = ini.readString(QStringLiteral("ADOConnection"), QStringLiteral("ConnectionString"));
    TConnection cnDefault(QStringLiteral("cnDefault"));
    cnDefault.setDefaultFolder(QFileInfo(path).absolutePath());
    try {
        cnDefault.setConnectionString(connectionString);
        const bool demo = GetParam(connectionString, QStringLiteral("Demo")) == QLatin1String("1");
        const bool existed = cnDefault.engine() != TEngine::Sqlite || QFileInfo::exists(cnDefault.spec().databaseName);
        cnDefault.setCreateScripts(SqliteSchemaScripts(demo));
        cnDefault.open();
        SetSessionConnection(&cnDefault);
        if (!existed)
            say(QStringLiteral("Banco de dados criado: %1%2").arg(cnDefault.spec().databaseName,
                                                                 demo ? QStringLiteral(" (com dados de demonstração)") : QString()));
        say(QStringLiteral("Conectado a %1 (%2 computadores, %3 produtos).")
                .arg(TConnectionSpec::redacted(connectionString),
                     LookupValue(QStringLiteral("SELECT COUNT(*) FROM vwComputadores")).toString(),
                     LookupValue(QStringLiteral("SELECT COUNT(*) FROM vwProdutos")).toString()));
    } catch (const EError& e) {
        std::fprintf(stderr, "%s\n\nO aplicativo será finalizado.\n", e.what());
        return 1;
    }
    FinalizeQueryLayer();
    SetSessionConnection(nullptr);
    return 0;
}
