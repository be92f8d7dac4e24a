/*
 * Deletes rows older than the retention limit from three views, at most one batch from each per
 * call. LimparRegistrosAntigos keeps one TLimpeza for the whole process; its Executar works out
 * the limit and hands it to apagar, which answers whether a batch came out full. A pass with no
 * full batch sets m_ultima and holds the next pass back for a day; until then every call goes on
 * deleting. The retention days are read once and kept until the settings are reported as changed.
 */
#include "service/Limpeza.h"

#include "Lib/Configuracao.h"
#include "Lib/DadosGuardados.h"
#include "Lib/Db/Connection.h"
#include "Lib/Db/DialectCode.h"
#include "Lib/Db/Funcoes.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/UserInterface.h"

#include <optional>

namespace {
constexpr qint64 UmDiaMs = 86400000;

// One statement for a table: true when it deleted a full batch.
bool apagar(TConnection& c, const QString& tabela, const QString& chave, const QString& condicao,
            TDateTime limite) {
    const bool sqlite = c.dialect() == dlSqlite;
    const QString lote = QString::number(TLimpeza::PorVez);
    QString s;
    AddLine(s, QStringLiteral("DELETE FROM ") + tabela);
    // The inner SELECT caps the batch, and the cap sits where the dialect wants it: "SELECT TOP
    // 2000 key FROM ..." or, for SQLite, "... LIMIT 2000" at the end.
    AddLine(s, QStringLiteral("WHERE ") + chave + QStringLiteral(" IN (SELECT ") +
                   (sqlite ? QString() : QStringLiteral("TOP ") + lote + QLatin1Char(' ')) + chave +
                   QStringLiteral(" FROM ") + tabela + QStringLiteral(" WHERE ") + condicao +
                   (sqlite ? QStringLiteral(" LIMIT ") + lote : QString()) + QStringLiteral(")"));
    TStatement apaga(c, s);
    apaga.executeNamed({{QStringLiteral("Limite"), QVariant::fromValue(limite)}});
    const int apagadas = apaga.rowsAffected();
    if (apagadas > 0 && tabela == QLatin1String("vwImpressoesPendentes"))
        UserInterface::Log(QStringLiteral("%1 ticket(s) guardado(s) há mais de %2 dias sem que a "
                                          "impressora os aceitasse foram descartados.")
                               .arg(apagadas)
                               .arg(TLimpeza::DiasDeRetencao()));
    // Exactly 2000 deleted rows also count as a full batch; the next call then deletes none and
    // answers false.
    return apagadas >= TLimpeza::PorVez;
}
} // namespace

namespace {
std::optional<int>& diasGuardados() {
    static std::optional<int> dias;
    return dias;
}
// Read again when the database says the settings changed.
const bool esquecidoQuandoMuda =
    (DadosGuardados::AoEsquecer([] { diasGuardados().reset(); }), true);
} // namespace

int TLimpeza::DiasDeRetencao() {
    std::optional<int>& dias = diasGuardados();
    if (!dias) {
        const int d = ReadComputerConfig(0, QStringLiteral("CONFIGURAÇÕES"),
                                         QStringLiteral("DiasDeRetenção"), DiasPadrao);
        // A value below 1 must not get through: with 0 the limit would be the present moment.
        dias = d < 1 ? DiasPadrao : d;
    }
    return *dias;
}

bool TLimpeza::Executar(TConnection& c) {
    const TDateTime agora = Clock::Now();
    if (m_ultima && agora.totalMs() - m_ultima->totalMs() < UmDiaMs) return false;
    // 90 days are 7776000000 ms, more than 32 bits hold, so the product is made in qint64.
    const TDateTime limite =
        TDateTime::fromTotalMs(agora.totalMs() - qint64(DiasDeRetencao()) * UmDiaMs);
    // The kept tickets first: the records of those that go, go with them.
    bool resta =
        apagar(c, QStringLiteral("vwImpressoesPendentes"), QStringLiteral("ImpressaoPendenteID"),
               QStringLiteral("Inclusao < :Limite"), limite);
    // The call stands left of || so that it runs even when resta is already true; the other way
    // round, short-circuiting would skip this view.
    resta = apagar(c, QStringLiteral("vwTickets"), QStringLiteral("TicketID"),
                   QStringLiteral("((Entregue IS NULL) AND (Inclusao < :Limite)) OR (Entregue < "
                                  ":Limite)"),
                   limite) ||
            resta;
    resta = apagar(c, QStringLiteral("vwLinhasRecusadas"), QStringLiteral("LinhaRecusadaID"),
                   QStringLiteral("(Situacao <> 0) AND (Edicao < :Limite)"), limite) ||
            resta;
    // An exception or a full batch leaves m_ultima as it was, so the next call works again at
    // once.
    if (!resta) m_ultima = agora;
    return resta;
}

bool LimparRegistrosAntigos() {
    static TLimpeza limpeza;
    static QString falha; // the failure already logged
    try {
        const bool resta = limpeza.Executar(Session());
        // After a call that did not raise, the same message is logged again if it comes back.
        falha.clear();
        return resta;
    } catch (const EDatabaseError& e) {
        // While another program holds the database the next cycle tries again.
        if (e.fault() == EDatabaseError::Fault::Busy || e.message() == falha) return false;
        falha = e.message();
        UserInterface::Log(QStringLiteral("Limpeza dos registros antigos não feita: ") +
                           e.message());
    } catch (const EError& e) {
        if (e.message() == falha) return false;
        falha = e.message();
        UserInterface::Log(QStringLiteral("Limpeza dos registros antigos não feita: ") +
                           e.message());
    }
    return false;
}
