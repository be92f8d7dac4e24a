/*
 * Works out the date-time that new orders carry, in milliseconds so that days can be cut and
 * compared as whole numbers. Without a usable cash-register session it hands over to
 * DataDeRequisicao; with one, it holds the date back to the session's opening day. The session is
 * one shared object per process, with SessaoID 0 until a caller fills it in.
 */
#include "service/DataDeEntrega.h"

#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/ServerClock.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Formatos.h"
#include "platform/UserInterface.h"
#include "reference/Referencias.h"
#include "service/RegrasDeItens.h"

#include <algorithm>

namespace {
constexpr qint64 kMsPerDay = 86400000;
constexpr qint64 kLastMinute = (23 * 60 + 59) * 60000LL; // 23:59:00

qint64 dayOf(qint64 ms) {
    return (ms / kMsPerDay) * kMsPerDay;
}

// The session is still open for this connection.
bool sessaoAberta(const TSessaoDeCaixa& sessao) {
    return RecordExists(QStringLiteral("vwConexoes"),
                        QStringLiteral("(ConexaoID = %1) AND (SessaoID = %2)")
                            .arg(SessionInfo().ConnectionID)
                            .arg(sessao.SessaoID));
}
} // namespace

TSessaoDeCaixa& SessaoDeCaixa() {
    static TSessaoDeCaixa sessao;
    return sessao;
}

TDateTime DataDeEntregaPedidos(bool perguntar) {
    CheckServerTime(true);
    const TDateTime agora = Clock::Now();
    const TSessaoDeCaixa& sessao = SessaoDeCaixa();
    // The database lookup stands last, so it runs only when the two cheaper tests pass.
    if (sessao.SessaoID <= 0 || !FechamentoDeCaixaDiario() || !sessaoAberta(sessao))
        return DataDeRequisicao(agora, HoraInicial());

    const qint64 now = agora.totalMs();
    const qint64 t = std::min(now, dayOf(now) + kLastMinute);
    const qint64 fim = dayOf(sessao.Abertura.totalMs()) + kLastMinute;
    // Opened on the 10th with HoraInicial 05:00, this is the 11th at 05:00. An order at 02:00 on
    // the 11th quietly gets the 10th at 23:59; one at 09:00 gets the same date, but after the
    // question or the log line.
    const qint64 inicioDoDiaSeguinte = dayOf(fim) + kMsPerDay + HoraInicial().totalMs() % kMsPerDay;
    if (t > inicioDoDiaSeguinte) {
        const QString texto =
            QStringLiteral("Os pedidos terão a data de entrega em ") +
            FormatDateTime(QStringLiteral("dd/MM/yyyy hh:nn"), TDateTime::fromTotalMs(fim)) +
            QStringLiteral(".");
        if (perguntar) {
            if (!Confirm(texto + QStringLiteral("\r\n\r\nContinuar?"), true)) throw EAbort();
        } else {
            UserInterface::Log(texto);
        }
    }
    return TDateTime::fromTotalMs(std::min(t, fim));
}
