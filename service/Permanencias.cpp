/*
 * Posts the stay charges that open sales owe and do not carry yet. The module's idle event calls
 * LancarPermanencias, which lets a run start at most about once a minute and only when the session
 * is free; executar then claims the unit, so that one station at a time charges it. lancar walks
 * the open sales, and cobrar compares what PermanenciaDevida counts with the quantity already in
 * the orders, writing the difference as a new order with one item. Because that item enters the
 * next sum, repeating a run does not charge the same stay twice. Failures end in m_falhas and do
 * not leave the idle handler.
 */
#include "service/Permanencias.h"

#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/ServerClock.h"
#include "ledger/PAFTransacao.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/UserInterface.h"
#include "reference/Referencias.h"
#include "service/DataDeEntrega.h"
#include "service/PedidosAntigos.h"
#include "service/RegrasDeItens.h"
#include "service/ReservaDePermanencias.h"
#include "service/dmDefault.h"

#include <cmath>
#include <cstdlib>
#include <exception>

namespace {

constexpr qint64 kMsPerDay = 86400000;
constexpr qint64 kMsPerHour = 3600000;
constexpr qint64 kMsPerMinute = 60000;
constexpr int kIncluir = 1; // procedure code of the older writers
// How long a run waits for another program that holds the database.
constexpr int EsperaPeloBancoMs = 1000;

// The time of day of a date-time, as its fraction reads (also before 1899-12-30).
qint64 horaDoDia(TDateTime t) {
    // The remainder keeps the sign of the dividend, hence the absolute value: -21600000 ms, a
    // quarter of a day before the epoch, reads as 06:00.
    return std::llabs(t.totalMs() % kMsPerDay);
}

qint64 diaDe(qint64 ms) {
    return (ms / kMsPerDay) * kMsPerDay;
}

// The open sales of the unit with each stay product they hold and how much of it.
QString consultaDasPermanencias(qint16 unidade) {
    // One row comes back for each sale and stay product, with the quantity summed over all its
    // orders. Fator <> 0 leaves out cancelled items, so they do not count as charged. The inner
    // joins mean that a sale appears only once it already holds an item of the product.
    QString s;
    AddLine(s, QStringLiteral("SELECT P.Lançamento, L.DataDaInclusão, L.Tipo, L.Atendimento, "
                              "R.Produto, Pr.Permanência, Pr.Permanência_Tipo, "
                              "Pr.Permanência_Intervalo, Pr.Permanência_Tolerância, "
                              "Pr.Permanência_Referência, SUM(R.QDE * R.Fator) QDE"));
    AddLine(s, QStringLiteral("FROM"));
    AddLine(s, QStringLiteral("  Lançamentos L JOIN"));
    AddLine(s, QStringLiteral("  Pedidos P ON L.Código = P.Lançamento JOIN"));
    AddLine(s, QStringLiteral("  Pedidos_Produtos R ON P.Código = R.Pedido JOIN"));
    AddLine(s, QStringLiteral("  Produtos Pr ON R.Produto = Pr.Código"));
    AddLine(s, QStringLiteral("WHERE"));
    AddLine(s, QStringLiteral("  (L.DataDeEmissão IS NULL) AND"));
    AddLine(s, QStringLiteral("  (L.ConexãoDaEmissão IS NULL) AND"));
    AddLine(s,
            QStringLiteral("  (L.Unidade = ") + QString::number(unidade) + QStringLiteral(") AND"));
    AddLine(s, QStringLiteral("  (R.Fator <> 0) AND"));
    AddLine(s, QStringLiteral("  (P.Natureza = -1) AND"));
    AddLine(s, QStringLiteral("  (Pr.Tipo = ") + QuoteText(QStringLiteral("S")) +
                   QStringLiteral(") AND"));
    AddLine(s, QStringLiteral("  (Pr.Permanência = 1)"));
    AddLine(s, QStringLiteral("GROUP BY P.Lançamento, L.DataDaInclusão, L.Tipo, L.Atendimento, "
                              "R.Produto, Pr.Permanência, Pr.Permanência_Tipo, "
                              "Pr.Permanência_Intervalo, Pr.Permanência_Tolerância, "
                              "Pr.Permanência_Referência"));
    return s;
}

// A query of the pool, released on every way out.
class TConsulta {
public:
    explicit TConsulta(const QString& statement) : m_data(OpenQuery(statement)) {}
    // The error stops here: thrown from a destructor while another exception is unwinding, it
    // would end the program.
    ~TConsulta() {
        try {
            if (m_data) ReleaseCachedQuery(m_data->tag);
        } catch (const EError&) {
        }
    }
    // A copy would release the same query twice.
    TConsulta(const TConsulta&) = delete;
    TConsulta& operator=(const TConsulta&) = delete;
    TDataSet* dados() const { return m_data; }

private:
    TDataSet* m_data;
};

// Gives the claim up on every way out of a run.
class TLiberacao {
public:
    TLiberacao(TReservaDePermanencias& reserva, qint64 conexao)
        : m_reserva(reserva), m_conexao(conexao) {}
    ~TLiberacao() {
        try {
            m_reserva.Liberar(m_conexao);
        } catch (const EError& e) {
            // The claim names this live session: only this station takes it again.
            UserInterface::Log(QStringLiteral("Permanências: a reserva da unidade não foi "
                                              "liberada: ") +
                               e.message());
        }
    }
    TLiberacao(const TLiberacao&) = delete;
    TLiberacao& operator=(const TLiberacao&) = delete;

private:
    TReservaDePermanencias& m_reserva;
    qint64 m_conexao;
};

} // namespace

qint64 PermanenciaDevida(const TRegraDePermanencia& regra, TDateTime inicio, TDateTime agora) {
    // A product without an interval has no charging unit to count.
    if (regra.Intervalo <= 0) return 0;
    // Just the time of day of the tolerance counts; a date stored with it is ignored.
    const qint64 tolerancia = horaDoDia(regra.Tolerancia);
    qint64 desde = inicio.totalMs();
    switch (regra.Tipo) {
    // Counts completed intervals, rounding down. With 1 hour and a tolerance of 00:10, a stay
    // begun at 10:00 owes 0 at 11:05, 1 at 11:10 and 2 at 12:10.
    case 3: {
        const qint64 unidade = regra.Intervalo * kMsPerHour;
        const qint64 decorrido = agora.totalMs() - desde - tolerancia;
        return decorrido > 0 ? decorrido / unidade : 0;
    }
    case 7: {
        qint64 devida = 0;
        const qint64 referencia = horaDoDia(regra.Referencia);
        // Arriving before the reference hour owes one unit at once, and the count starts at that
        // hour. With reference 12:00, tolerance 01:00 and an interval of 1 day, an arrival at
        // 08:00 owes 1 until 13:00 and 2 after it. An arrival at or after the reference counts
        // from its own time.
        if (horaDoDia(inicio) < referencia) {
            devida = 1;
            desde = diaDe(desde) + referencia;
        }
        const qint64 unidade = regra.Intervalo * kMsPerDay;
        const qint64 decorrido = agora.totalMs() - desde - tolerancia;
        // Rounds up: a started interval is owed whole, so one millisecond past the tolerance
        // already adds a unit.
        if (decorrido > 0) devida += (decorrido + unidade - 1) / unidade;
        return devida;
    }
    default:
        return 0;
    }
}

void TPermanencias::Instalar(T_dmDefault& modulo, std::function<bool()> importacaoEmCurso) {
    m_importacaoEmCurso = std::move(importacaoEmCurso);
    // The handler holds this object's address, so the object must outlive its use by the module.
    modulo.onIdle = [this] { LancarPermanencias(); };
}

bool TPermanencias::ocupado() const {
    // An empty std::function throws when called, so it is tested first.
    if (m_janelaModal || (m_importacaoEmCurso && m_importacaoEmCurso())) return true;
    const TConnection* sessao = SessionConnection();
    return !sessao || !sessao->connected() || sessao->inTransaction();
}

void TPermanencias::LancarPermanencias() {
    const TDateTime agora = Clock::Now();
    // The absolute difference keeps a clock set back by an hour from stopping the runs until it
    // catches up.
    if (std::llabs(agora.totalMs() - m_ultimaExecucao.totalMs()) < kMsPerMinute) return;
    T_dm* modulo = SessionModule();
    const qint64 conexao = SessionInfo().ConnectionID;
    // Leaving here does not touch m_ultimaExecucao, so the next idle call tries again without
    // waiting a minute.
    if (!modulo || conexao <= 0 || ocupado()) return;
    // Taken before the first lookup, so that a failing one is retried a minute later.
    m_ultimaExecucao = agora;
    // Another program holding the database makes this run wait a moment only: the program
    // answers meanwhile, and the next run tries again.
    const TBusySlice fatia(Session(), EsperaPeloBancoMs);
    try {
        executar(*modulo, conexao);
        m_falhas.Funcionou();
    } catch (...) {
        m_falhas.Falhou(std::current_exception());
    }
}

void TPermanencias::executar(T_dm& modulo, qint64 conexao) {
    if (!GetModalidadeInfo(atApartamento).AtivoNaUnidade) return;
    CheckServerTime(true);

    const qint16 unidade = GetUnidadeID();
    TReservaDePermanencias reserva(modulo, unidade);
    const qint64 dono = reserva.Dono();
    // A claim held by another live session is respected. One left by this same session, or by a
    // session that is gone, does not stop the run from trying to take it.
    if (dono > 0 && dono != conexao && modulo.IsConnectionAlive(dono)) return;
    // One server time serves the whole run, so every sale is measured against the same moment.
    const TDateTime servidor = ServerNow();
    try {
        if (!reserva.Tomar(conexao)) return;
    } catch (const EError& e) {
        UserInterface::Log(QStringLiteral("Permanências: a reserva da unidade falhou: ") +
                           e.message());
        return;
    }
    {
        // The inner block gives the claim up before the time below is taken, and also when lancar
        // raises.
        TLiberacao liberacao(reserva, conexao);
        lancar(unidade, servidor);
    }
    // After a good run the minute counts from its end; after a failed one, from its start.
    m_ultimaExecucao = Clock::Now();
}

void TPermanencias::lancar(qint16 unidade, TDateTime agora) {
    TConsulta consulta(consultaDasPermanencias(unidade));
    TDataSet* linhas = consulta.dados();
    if (!linhas) return;
    std::exception_ptr primeiroErro;
    for (linhas->first(); !linhas->eof(); linhas->next()) {
        try {
            cobrar(*linhas, unidade, agora);
        } catch (const EAbort&) {
            throw;
        } catch (const EError& e) {
            // One failing sale does not hold back the others. The first error is kept and raised
            // after the loop, to reach m_falhas; later ones are only logged. EAbort ends the run
            // at once.
            if (primeiroErro)
                UserInterface::Log(QStringLiteral("Permanências: ") + e.message());
            else
                primeiroErro = std::current_exception();
        }
    }
    if (primeiroErro) std::rethrow_exception(primeiroErro);
}

void TPermanencias::cobrar(const TDataSet& linha, qint16 unidade, TDateTime agora) {
    TRegraDePermanencia regra;
    regra.Tipo = linha[QStringLiteral("Permanência_Tipo")].asInteger();
    regra.Intervalo = linha[QStringLiteral("Permanência_Intervalo")].asInteger();
    regra.Tolerancia = linha[QStringLiteral("Permanência_Tolerância")].asDateTime();
    regra.Referencia = linha[QStringLiteral("Permanência_Referência")].asDateTime();
    const qint64 devida =
        PermanenciaDevida(regra, linha[QStringLiteral("DataDaInclusão")].asDateTime(), agora);
    // With 3 units owed and 1 in the orders, 2 are posted; with 1.5 in the orders, the difference
    // of 1.5 is cut to 1. A sale charged beyond what is owed gives a negative number and is left
    // alone.
    const double qde = std::trunc(double(devida) - linha[QStringLiteral("QDE")].asFloat());
    if (qde <= 0) return;

    const qint64 produtoID = linha[QStringLiteral("Produto")].asInt64();
    const TFormaDeAtendimento modalidade =
        ModalidadeDoCodigo(linha[QStringLiteral("Tipo")].asInteger());
    const qint32 atendimento = linha[QStringLiteral("Atendimento")].asInteger();
    const TInfoProduto produto = GetInfoProduto(produtoID);

    TInfoPedido pedido;
    pedido.Lancamento = qint32(linha[QStringLiteral("Lançamento")].asInt64());
    pedido.Natureza = -1;
    pedido.Unidade = unidade;
    // Nobody attends the station: the business date goes on as the rule computes it.
    pedido.DataDaRequisicao = DataDeEntregaPedidos(false);
    pedido.DataDaEntrega = DataDeEntregaPedidos(false);

    TInfoPedidoProduto item;
    // The order has this single item, and GravaPedidoProduto refuses item 0.
    item.Item = 1;
    item.Produto = produtoID;
    item.Setor =
        GetInfoProdutoAmbiente(GetAmbienteDoAtendimento(modalidade, atendimento), produtoID)
            .SetorRequerido;
    item.QDE = qde;
    item.Fator = 1;
    item.Tributacao = produto.Tributacao.left(1);
    // The product's rate goes to one tax only; with another letter both stay 0 and are written as
    // NULL.
    if (item.Tributacao == QLatin1String("C"))
        item.ICMS = produto.Aliquota;
    else if (item.Tributacao == QLatin1String("S"))
        item.ISS = produto.Aliquota;
    item.Preco = GetPrecoDeVendaDoAtendimento(modalidade, atendimento, 0, produtoID);
    item.PrecoTotal = TotalDoItem(qde, item.Preco);

    // One write: an order left without its item would stay behind empty, and the next run,
    // not seeing the charge, would post it again under a second order.
    TPAFTransacao transacao(Session(), TPAFTransacao::Exclusiva);
    GravaPedido(kIncluir, pedido);
    // The number exists only after GravaPedido has filled it in.
    item.Pedido = pedido.Codigo;
    GravaPedidoProduto(kIncluir, item);
    transacao.Commit();
    // Logged after the commit, so the line reports only charges that were really posted.
    UserInterface::Log(QStringLiteral("Permanências: venda %1, produto %2, quantidade %3, "
                                      "pedido %4.")
                           .arg(pedido.Lancamento)
                           .arg(produtoID)
                           .arg(qde)
                           .arg(pedido.Codigo));
}

TPermanencias& Permanencias() {
    // Built on first use and kept until the program ends, so the pointer held by the idle handler
    // stays valid while it runs.
    static TPermanencias permanencias;
    return permanencias;
}
