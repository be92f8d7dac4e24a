/*
 * Builds the SQL and the subtitle of two security reports, the audit trail and the user sessions,
 * from the criteria held in a filter. Statement and Descricao of a filter read the same fields and
 * go through the same chosen test, so the subtitle names the conditions the query applies; a new
 * criterion has to be added to both. Nothing is executed here: the text is returned to the caller.
 */
#include "Lib/RelatoriosSeguranca.h"

#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "platform/Formatos.h"

#include <QDate>

namespace {

// An empty text counts as no choice, like the two "all" captions. Both are tested for every field,
// so it does not matter which one a list offers.
bool chosen(const QString& value) {
    return !value.isEmpty() && value != TodosFiltro && value != TodasFiltro;
}

QString when(TDateTime value) {
    // In this format nn stands for minutes, as mm is the month.
    return FormatDateTime(QStringLiteral("dd/MM/yyyy hh:nn"), value);
}

QString period(bool on, TDateTime from, TDateTime to) {
    return on ? QStringLiteral("Período: de ") + when(from) + QStringLiteral(" a ") + when(to)
              : QString();
}

// Drops the empty parts first, so that criteria not chosen leave no stray "; " behind.
QString joined(const QStringList& parts) {
    QStringList kept;
    for (const QString& p : parts)
        if (!p.isEmpty()) kept << p;
    return kept.join(QStringLiteral("; "));
}

} // namespace

TDateTime PeriodStart(TDateTime now) {
    // Only year and month are used: 17 March at 15:40 gives 1 March at 00:00.
    const QDate today = now.toQDateTime().date();
    return TDateTime::fromDate(today.year(), today.month(), 1);
}

TDateTime PeriodEnd(TDateTime now) {
    // SQL Server's datetime counts in steps of 1/300 second, so .997 is the last value of a day;
    // .999 would be rounded up to midnight and let the next day in.
    return TDateTime(now.datePart() + TDateTime::fromTime(23, 59, 59, 997).value);
}

QString TAuditoriaFiltro::Statement() const {
    QString s;
    AddLine(s, QStringLiteral("SELECT A.Código, A.DataDaInclusão, U.Nome AS NomeDoUsuario, "
                              "Cm.Descrição AS NomeDoComputador, A.Local2, A.Procedimento2, "
                              "A.Mensagem, A.Motivo"));
    AddLine(s, QStringLiteral("FROM Auditorias A"));
    AddLine(s, QStringLiteral("  LEFT JOIN Conexões C ON A.Conexão = C.Código"));
    // The user written in the audit row comes first, and the user of its connection stands in when
    // that is NULL. The left joins keep rows that have neither.
    AddLine(s, QStringLiteral("  LEFT JOIN Usuários U ON ") +
                   IsNullExpr(QStringLiteral("A.Usuário"), QStringLiteral("C.Usuário")) +
                   QStringLiteral(" = U.Código"));
    AddLine(s, QStringLiteral("  LEFT JOIN Computadores Cm ON C.Computador = Cm.Código"));
    AddLine(s, QStringLiteral("WHERE"));
    // This condition and those after it end in AND, so they can be left out in whatever
    // combination; TrueCondition() closes the list and also fills a WHERE that got no condition.
    if (periodo)
        AddLine(s, QStringLiteral("  (A.DataDaInclusão BETWEEN ") + DateLiteral(false, de) +
                       QStringLiteral(" AND ") + DateLiteral(false, ate) + QStringLiteral(") AND"));
    if (chosen(unidade))
        AddLine(s, QStringLiteral("  (Cm.Unidade IN (SELECT Código FROM Unidades WHERE Nome = ") +
                       QuoteText(unidade) + QStringLiteral(")) AND"));
    if (chosen(usuario))
        AddLine(s, QStringLiteral("  (U.Nome = ") + QuoteText(usuario) + QStringLiteral(") AND"));
    // The filter compares the Computador column, while the report shows the description as
    // NomeDoComputador.
    if (chosen(computador))
        AddLine(s, QStringLiteral("  (Cm.Computador = ") + QuoteText(computador) +
                       QStringLiteral(") AND"));
    if (chosen(tabela))
        AddLine(s, QStringLiteral("  (A.Local2 = ") + QuoteText(tabela) + QStringLiteral(") AND"));
    if (!todosProcedimentos) {
        QStringList quoted;
        for (const QString& p : procedimentos)
            quoted << QuoteText(p);
        // None chosen lists nothing.
        AddLine(s, quoted.isEmpty()
                       ? QStringLiteral("  (1 = 0) AND")
                       : QStringLiteral("  (A.Procedimento2 IN (") +
                             quoted.join(QStringLiteral(", ")) + QStringLiteral(")) AND"));
    }
    if (!texto.trimmed().isEmpty())
        AddLine(s, QStringLiteral("  (A.Mensagem LIKE ") +
                       QuoteText(QLatin1Char('%') + texto.trimmed() + QLatin1Char('%')) +
                       QStringLiteral(") AND"));
    AddLine(s, QStringLiteral("  ") + TrueCondition());
    AddLine(s, QStringLiteral("ORDER BY A.DataDaInclusão, A.Código"));
    return s;
}

QString TAuditoriaFiltro::Descricao() const {
    return joined({period(periodo, de, ate),
                   chosen(unidade) ? QStringLiteral("Unidade: ") + unidade : QString(),
                   chosen(usuario) ? QStringLiteral("Usuário: ") + usuario : QString(),
                   chosen(computador) ? QStringLiteral("Computador: ") + computador : QString(),
                   chosen(tabela) ? QStringLiteral("Tabela: ") + tabela : QString(),
                   todosProcedimentos ? QString()
                                      : QStringLiteral("Procedimentos: ") +
                                            procedimentos.join(QStringLiteral(", ")),
                   texto.trimmed().isEmpty()
                       ? QString()
                       : QStringLiteral("Contendo: \"") + texto.trimmed() + QLatin1Char('"')});
}

const QStringList& TConexoesFiltro::Grupos() {
    // Descricao indexes this list by the value of grupo, so the captions must stay in the order of
    // TGrupo.
    static const QStringList captions = {QStringLiteral("(Não agrupar)"),
                                         QStringLiteral("Data da entrada"),
                                         QStringLiteral("Usuário"), QStringLiteral("Computador")};
    return captions;
}

QString TConexoesFiltro::Statement() const {
    // Both tables are indexed by TGrupo. A date is shown in style 103, dd/mm/yyyy, but sorted in
    // style 102, yyyy.mm.dd, because as text 05/03/2024 would come before 10/01/2024.
    static const char* const expressions[] = {
        nullptr, "CONVERT(VARCHAR(10), X.DataDaInclusão, 103)", "U.Nome", "C.Descrição"};
    static const char* const orders[] = {nullptr, "CONVERT(VARCHAR(10), X.DataDaInclusão, 102),",
                                         "U.Nome,", "C.Descrição,"};
    const int g = int(grupo);
    QString s;
    AddLine(s, QStringLiteral("SELECT"));
    AddLine(s, QStringLiteral("  ") +
                   (g == 0 ? QuoteText(QStringLiteral(".")) : QString::fromUtf8(expressions[g])) +
                   QStringLiteral(" AS Grupo, X.Código, X.Aplicativo, U.Nome NomeDoUsuario, "
                                  "C.Descrição NomeDoComputador, X.DataDaInclusão, X.DataDaSaída"));
    AddLine(s, QStringLiteral("FROM Conexões X"));
    AddLine(s, QStringLiteral("  LEFT JOIN Computadores C ON X.Computador = C.Código"));
    AddLine(s, QStringLiteral("  LEFT JOIN Usuários U ON X.Usuário = U.Código"));
    AddLine(s, QStringLiteral("WHERE"));
    if (periodo)
        AddLine(s, QStringLiteral("  (X.DataDaInclusão BETWEEN ") + DateLiteral(false, de) +
                       QStringLiteral(" AND ") + DateLiteral(false, ate) + QStringLiteral(") AND"));
    if (chosen(usuario))
        AddLine(s, QStringLiteral("  (U.Nome = ") + QuoteText(usuario) + QStringLiteral(") AND"));
    if (chosen(computador))
        AddLine(s, QStringLiteral("  (C.Computador = ") + QuoteText(computador) +
                       QStringLiteral(") AND"));
    AddLine(s, QStringLiteral("  ") + TrueCondition());
    AddLine(s, QStringLiteral("ORDER BY"));
    // The entries of orders end in a comma because X.Código follows as the last sort key.
    if (g > 0) AddLine(s, QStringLiteral("  ") + QString::fromUtf8(orders[g]));
    AddLine(s, QStringLiteral("  X.Código"));
    return s;
}

QString TConexoesFiltro::Descricao() const {
    return joined({period(periodo, de, ate),
                   chosen(usuario) ? QStringLiteral("Usuário: ") + usuario : QString(),
                   chosen(computador) ? QStringLiteral("Computador: ") + computador : QString(),
                   grupo == TGrupo::Nenhum
                       ? QString()
                       : QStringLiteral("Agrupado por ") + Grupos()[int(grupo)].toLower()});
}
