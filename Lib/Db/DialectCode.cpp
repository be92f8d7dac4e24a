/*
 * Maps a provider name, or the Provider value of a connection string, to a dialect code by
 * case-insensitive prefix; unmatched text, even empty, gives dlOther.
 */
#include "Lib/Db/DialectCode.h"

#include "Lib/Db/Text.h"

int DialectOf(const QString& text) {
    const QString provider =
        text.contains(QLatin1Char('=')) ? GetParam(text, QStringLiteral("PROVIDER")) : text;
    if (provider.left(19).compare(QLatin1String("Microsoft.Jet.OLEDB"), Qt::CaseInsensitive) == 0)
        return dlAccess;
    if (provider.left(8).compare(QLatin1String("SQLOLEDB"), Qt::CaseInsensitive) == 0)
        return dlSqlServer;
    if (provider.startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive)) return dlSqlite;
    return dlOther;
}
