/*
 * Turns the decimal bit set of a rules column into a checklist of roles and back. The constructor
 * takes the highest role from the column's type, reads the Regras table and marks the roles whose
 * bit is set. Texto adds the marked bits up again.
 */
#include "Lib/RegrasDeLinha.h"

#include "Lib/Db/Funcoes.h"
#include "Lib/Db/TableInfo.h"

TRegrasDeLinha::TRegrasDeLinha(const QString& table, const QString& field, const QString& rules) {
    const QString name = QLatin1Char('"') + table + QLatin1Char('.') + field + QLatin1Char('"');
    const std::vector<TColumnInfo> columns = TableColumns(Session(), table);
    const auto column = std::find_if(columns.begin(), columns.end(), [&](const TColumnInfo& c) {
        return c.name.compare(field, Qt::CaseInsensitive) == 0;
    });
    if (column == columns.end())
        RaiseSorry(QStringLiteral("campo ") + name + QStringLiteral(" não encontrado."));
    if (column->type == TFieldType::Integer)
        Maximo = 30;
    else if (column->type == TFieldType::LargeInt)
        Maximo = 60;
    else
        RaiseSorry(QStringLiteral("o campo ") + name +
                   QStringLiteral(" não está em um formato numérico válido."));
    bool ok = false;
    qint64 bits = rules.trimmed().toLongLong(&ok);
    // An empty or unreadable text leaves no role marked.
    if (!ok) bits = 0;
    TOneOffQuery roles(Session(),
                       QStringLiteral("SELECT Código, Descrição FROM Regras\nORDER BY Código"));
    for (roles->first(); !roles->eof(); roles->next()) {
        const int code = roles->field(0).asInteger();
        if (code < 1 || code > Maximo) continue;
        // Rules "6" is 2 + 4, so roles 1 and 2 are marked. The 64-bit 1 is needed for shifts
        // beyond 30.
        Regras.append({code, roles->field(1).asString(), (bits & (qint64(1) << code)) != 0});
    }
}

QString TRegrasDeLinha::Texto() const {
    qint64 bits = 0;
    for (const TRegraDeLinha& r : Regras)
        if (r.Marcada) bits |= qint64(1) << r.Codigo;
    return QString::number(bits);
}
