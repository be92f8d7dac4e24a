#include "printing/EntregasPendentes.h"

#include "Lib/Db/Connection.h"
#include "Lib/Db/Funcoes.h"
#include "ledger/PAFPedido.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Formatos.h"
#include "platform/UserInterface.h"
#include "printing/TextPrinter.h"
#include "reference/Referencias.h"

#include <QStringList>

namespace {

constexpr qint64 PrimeiraPausaMs = 10000;
constexpr qint64 MaiorPausaMs = 300000;
// How long the station that took a printer's kept tickets has them to itself.
constexpr qint64 ReservaMs = 300000;
const QString Reimpressao = QStringLiteral(" (reimpressão)");

QString options(const QString& configuracao) {
    const qsizetype semi = configuracao.indexOf(QLatin1Char(';'));
    return semi < 0 ? QString() : configuracao.mid(semi + 1);
}

// Where a kept document goes: the printer's configuration of now when only its device
// changed (the same options compose the same bytes), else the one it was composed for.
QString configuracaoDeEntrega(qint16 impressoraID, const QString& composta) {
    const QString atual = GetPAFInfoImpressora(impressoraID).Configuracao;
    return !atual.isEmpty() && options(atual) == options(composta) ? atual : composta;
}

TPrintDelivery enviar(TTextPrinter* printer, const QString& printerError,
                      const QByteArray& documento, const QString& titulo, int copias) {
    if (printer) return printer->Deliver(documento, titulo, copias);
    TPrintDelivery falha;
    falha.Copies = copias;
    falha.Error = printerError;
    falha.PrinterUnavailable = true;
    return falha;
}

int copiasDevidas(const TPrintDelivery& d) {
    return qMax(d.Copies - d.Delivered, 1);
}

QString hora(TDateTime t) {
    return FormatDateTime(QStringLiteral("hh:nn:ss"), t);
}

TDataSet& run(TStatement& s, const TNamedValues& values) {
    s.executeNamed(values);
    return s.result();
}

void execute(TConnection& c, const QString& text, const TNamedValues& values) {
    TStatement s(c, text);
    s.executeNamed(values);
}

} // namespace

struct TEntregaDeTickets::Guardado {
    qint64 id = 0;
    qint64 pedidoID = 0;
    QString nome;
    QString configuracao;
    QString titulo;
    int copias = 1;
    QByteArray documento;
    int tentativas = 0;
};

TTextPrinter* ImpressoraDoTicket(const QString& configuracao, const QString& nome, QString& erro) {
    TTextPrinter* printer = GetPrinter(configuracao, nullptr, &erro);
    // A queue that is not installed gives way to the default printer or, without one, to the
    // screen, where a ticket of the unattended service reaches nobody.
    if (printer && printer->IsSubstitute() && printer->Device() == QLatin1String("FILE:")) {
        erro = QStringLiteral("A impressora \"%1\" não está instalada.").arg(nome);
        return nullptr;
    }
    if (printer)
        printer->SetPrinterName(nome);
    else if (erro.isEmpty())
        erro = QStringLiteral("A impressora \"%1\" não está disponível.").arg(nome);
    return printer;
}

qint64 TEntregaDeTickets::PausaMs(int falhas) {
    qint64 pausa = PrimeiraPausaMs;
    for (int i = 1; i < falhas && pausa < MaiorPausaMs; ++i)
        pausa *= 2;
    return qMin(pausa, MaiorPausaMs);
}

void TEntregaDeTickets::Entregar(const TTicketAEntregar& ticket, TTextPrinter* printer,
                                 const QString& printerError, const QByteArray& documento,
                                 const std::function<QByteArray()>& reimpressao) {
    std::optional<TDateTime> proxima = proximaTentativa(ticket.ImpressoraID);
    if (proxima && *proxima <= Clock::Now()) {
        // The older tickets of the printer go first.
        entregarImpressora(ticket.ImpressoraID);
        proxima = proximaTentativa(ticket.ImpressoraID);
    }
    if (proxima) {
        guardar(ticket, reimpressao(), 0, *proxima, QString());
        UserInterface::Log(QStringLiteral("Impressora %1 com tickets pendentes: o ticket do pedido "
                                          "%2 aguarda a próxima tentativa, às %3.")
                               .arg(ticket.ImpressoraNome)
                               .arg(ticket.PedidoID)
                               .arg(hora(*proxima)));
        return;
    }
    const TPrintDelivery d = enviar(printer, printerError, documento, ticket.Titulo, ticket.Copias);
    if (d.Ok()) return;
    TTicketAEntregar resto = ticket;
    resto.Copias = copiasDevidas(d);
    guardar(resto, reimpressao(), 1, TDateTime::fromTotalMs(Clock::Now().totalMs() + PausaMs(1)),
            d.Error);
    falhou(ticket.ImpressoraID, ticket.ImpressoraNome, 1, d.Error);
}

void TEntregaDeTickets::EntregarPendentes() {
    TStatement s(m_connection,
                 QStringLiteral("SELECT ImpressoraID, MIN(ImpressaoPendenteID) Primeira\n"
                                "FROM vwImpressoesPendentes\n"
                                "WHERE ProximaTentativa <= :Agora\n"
                                "GROUP BY ImpressoraID\n"
                                "ORDER BY Primeira"));
    TDataSet& d = run(s, {{QStringLiteral("Agora"), QVariant::fromValue(Clock::Now())}});
    std::vector<qint16> impressoras;
    for (d.first(); !d.eof(); d.next())
        impressoras.push_back(qint16(d[QStringLiteral("ImpressoraID")].asInteger()));
    for (const qint16 impressoraID : impressoras)
        entregarImpressora(impressoraID);
}

bool TEntregaDeTickets::Pendente(qint64 pedidoID) {
    TStatement s(m_connection, QStringLiteral("SELECT COUNT(*) FROM vwImpressoesPendentes "
                                              "WHERE PedidoID = :PedidoID"));
    TDataSet& d = run(s, {{QStringLiteral("PedidoID"), pedidoID}});
    return !d.isEmpty() && d.field(0).asInt64() > 0;
}

std::optional<TDateTime> TEntregaDeTickets::proximaTentativa(qint16 impressoraID) {
    TStatement s(m_connection, QStringLiteral("SELECT MIN(ProximaTentativa) FROM "
                                              "vwImpressoesPendentes WHERE ImpressoraID = "
                                              ":ImpressoraID"));
    TDataSet& d = run(s, {{QStringLiteral("ImpressoraID"), impressoraID}});
    if (d.isEmpty() || d.field(0).isNull()) return std::nullopt;
    return d.field(0).asDateTime();
}

void TEntregaDeTickets::entregarImpressora(qint16 impressoraID) {
    if (!reservar(impressoraID)) return;
    std::vector<Guardado> guardados;
    {
        TStatement s(m_connection,
                     QStringLiteral("SELECT ImpressaoPendenteID, PedidoID, ImpressoraNome, "
                                    "Configuracao, Titulo, Copias, Documento, Tentativas\n"
                                    "FROM vwImpressoesPendentes\n"
                                    "WHERE ImpressoraID = :ImpressoraID\n"
                                    "ORDER BY ImpressaoPendenteID"));
        TDataSet& d = run(s, {{QStringLiteral("ImpressoraID"), impressoraID}});
        for (d.first(); !d.eof(); d.next())
            guardados.push_back({d[QStringLiteral("ImpressaoPendenteID")].asInt64(),
                                 d[QStringLiteral("PedidoID")].asInt64(),
                                 d[QStringLiteral("ImpressoraNome")].asString(),
                                 d[QStringLiteral("Configuracao")].asString(),
                                 d[QStringLiteral("Titulo")].asString(),
                                 d[QStringLiteral("Copias")].asInteger(),
                                 d[QStringLiteral("Documento")].value().toByteArray(),
                                 d[QStringLiteral("Tentativas")].asInteger()});
    }
    int entregues = 0;
    for (const Guardado& g : guardados) {
        QString erro;
        TTextPrinter* printer =
            ImpressoraDoTicket(configuracaoDeEntrega(impressoraID, g.configuracao), g.nome, erro);
        const TPrintDelivery d = enviar(printer, erro, g.documento, g.titulo, g.copias);
        if (d.Ok()) {
            entregue(g);
            ++entregues;
            continue;
        }
        execute(m_connection,
                QStringLiteral("UPDATE vwImpressoesPendentes SET\n"
                               "  Edicao = GETDATE(),\n"
                               "  Tentativas = :Tentativas,\n"
                               "  Copias = :Copias,\n"
                               "  UltimoErro = :UltimoErro\n"
                               "WHERE ImpressaoPendenteID = :ImpressaoPendenteID"),
                {{QStringLiteral("Tentativas"), g.tentativas + 1},
                 {QStringLiteral("Copias"), copiasDevidas(d)},
                 {QStringLiteral("UltimoErro"), d.Error.left(255)},
                 {QStringLiteral("ImpressaoPendenteID"), g.id}});
        falhou(impressoraID, g.nome, g.tentativas + 1, d.Error);
        return;
    }
    // What another station kept meanwhile is due at once.
    execute(m_connection,
            QStringLiteral("UPDATE vwImpressoesPendentes SET\n"
                           "  Edicao = GETDATE(),\n"
                           "  ProximaTentativa = :Agora\n"
                           "WHERE ImpressoraID = :ImpressoraID"),
            {{QStringLiteral("Agora"), QVariant::fromValue(Clock::Now())},
             {QStringLiteral("ImpressoraID"), impressoraID}});
    if (entregues > 0)
        UserInterface::Log(QStringLiteral("Impressora %1 voltou a imprimir: %2 ticket(s) "
                                          "pendente(s) entregue(s) como reimpressão.")
                               .arg(guardados.front().nome)
                               .arg(entregues));
}

bool TEntregaDeTickets::reservar(qint16 impressoraID) {
    const TDateTime agora = Clock::Now();
    TStatement s(m_connection, QStringLiteral("UPDATE vwImpressoesPendentes SET\n"
                                              "  Edicao = GETDATE(),\n"
                                              "  ProximaTentativa = :Reserva\n"
                                              "WHERE\n"
                                              "  (ImpressoraID = :ImpressoraID) AND\n"
                                              "  (ProximaTentativa <= :Agora)"));
    s.executeNamed({{QStringLiteral("Reserva"),
                     QVariant::fromValue(TDateTime::fromTotalMs(agora.totalMs() + ReservaMs))},
                    {QStringLiteral("ImpressoraID"), impressoraID},
                    {QStringLiteral("Agora"), QVariant::fromValue(agora)}});
    return s.rowsAffected() > 0;
}

void TEntregaDeTickets::guardar(const TTicketAEntregar& ticket, const QByteArray& documento,
                                int tentativas, TDateTime proxima, const QString& erro) {
    execute(
        m_connection,
        QStringLiteral(
            "INSERT INTO vwImpressoesPendentes (Inclusao, Edicao, PedidoID, ImpressoraID, "
            "ImpressoraNome, Configuracao, Titulo, Copias, Documento, Tentativas, "
            "ProximaTentativa, UltimoErro)\n"
            "VALUES (GETDATE(), GETDATE(), :PedidoID, :ImpressoraID, :ImpressoraNome, "
            ":Configuracao, :Titulo, :Copias, :Documento, :Tentativas, :ProximaTentativa, "
            ":UltimoErro)"),
        {{QStringLiteral("PedidoID"), ticket.PedidoID},
         {QStringLiteral("ImpressoraID"), ticket.ImpressoraID},
         {QStringLiteral("ImpressoraNome"), ticket.ImpressoraNome.left(60)},
         {QStringLiteral("Configuracao"), ticket.Configuracao.left(255)},
         {QStringLiteral("Titulo"), (ticket.Titulo + Reimpressao).left(255)},
         {QStringLiteral("Copias"), ticket.Copias},
         {QStringLiteral("Documento"), documento},
         {QStringLiteral("Tentativas"), tentativas},
         {QStringLiteral("ProximaTentativa"), QVariant::fromValue(proxima)},
         {QStringLiteral("UltimoErro"), erro.isEmpty() ? QVariant() : QVariant(erro.left(255))}});
}

void TEntregaDeTickets::falhou(qint16 impressoraID, const QString& nome, int falhas,
                               const QString& erro) {
    const TDateTime proxima = TDateTime::fromTotalMs(Clock::Now().totalMs() + PausaMs(falhas));
    execute(m_connection,
            QStringLiteral("UPDATE vwImpressoesPendentes SET\n"
                           "  Edicao = GETDATE(),\n"
                           "  ProximaTentativa = :ProximaTentativa\n"
                           "WHERE ImpressoraID = :ImpressoraID"),
            {{QStringLiteral("ProximaTentativa"), QVariant::fromValue(proxima)},
             {QStringLiteral("ImpressoraID"), impressoraID}});
    UserInterface::Log(QStringLiteral("Impressora %1 sem imprimir (%2ª falha seguida): %3 "
                                      "Aguardando: %4. Nova tentativa às %5.")
                           .arg(nome)
                           .arg(falhas)
                           .arg(erro, aguardando(impressoraID), hora(proxima)));
}

QString TEntregaDeTickets::aguardando(qint16 impressoraID) {
    TStatement s(m_connection,
                 QStringLiteral("SELECT DISTINCT PedidoID FROM vwImpressoesPendentes "
                                "WHERE ImpressoraID = :ImpressoraID ORDER BY PedidoID"));
    TDataSet& d = run(s, {{QStringLiteral("ImpressoraID"), impressoraID}});
    QStringList pedidos;
    for (d.first(); !d.eof(); d.next())
        pedidos << QString::number(d.field(0).asInt64());
    return (pedidos.size() == 1 ? QStringLiteral("pedido ") : QStringLiteral("pedidos ")) +
           pedidos.join(QStringLiteral(", "));
}

void TEntregaDeTickets::entregue(const Guardado& g) {
    const QString apaga =
        QStringLiteral("DELETE FROM vwImpressoesPendentes WHERE ImpressaoPendenteID = :ID");
    const TNamedValues id{{QStringLiteral("ID"), g.id}};
    const bool propria = !m_connection.inTransaction();
    if (propria) m_connection.beginTrans();
    try {
        execute(m_connection, apaga, id);
        if (!Pendente(g.pedidoID)) MarcarPedidoImpresso(m_connection, g.pedidoID);
        if (propria) m_connection.commitTrans();
    } catch (const EError& e) {
        if (propria && m_connection.inTransaction()) m_connection.rollbackTrans();
        // The ticket is out: it must not be sent again, even when its order is not marked.
        execute(m_connection, apaga, id);
        UserInterface::Log(QStringLiteral("Pedido %1 não marcado como impresso: %2")
                               .arg(g.pedidoID)
                               .arg(e.message()));
    }
}

void EntregarPendentes() {
    try {
        TEntregaDeTickets(Session()).EntregarPendentes();
    } catch (const EError& e) {
        UserInterface::Log(QStringLiteral("Impressões pendentes não entregues: ") + e.message());
    }
}

std::vector<TImpressaoPendente> ImpressoesPendentes() {
    TStatement s(Session(), QStringLiteral("SELECT ImpressaoPendenteID, PedidoID, ImpressoraID, "
                                           "ImpressoraNome, Titulo, Copias, Tentativas, Inclusao, "
                                           "ProximaTentativa, UltimoErro\n"
                                           "FROM vwImpressoesPendentes\n"
                                           "ORDER BY ImpressaoPendenteID"));
    TDataSet& d = run(s, {});
    std::vector<TImpressaoPendente> pendentes;
    for (d.first(); !d.eof(); d.next()) {
        TImpressaoPendente p;
        p.ImpressaoPendenteID = d[QStringLiteral("ImpressaoPendenteID")].asInt64();
        p.PedidoID = d[QStringLiteral("PedidoID")].asInt64();
        p.ImpressoraID = qint16(d[QStringLiteral("ImpressoraID")].asInteger());
        p.ImpressoraNome = d[QStringLiteral("ImpressoraNome")].asString();
        p.Titulo = d[QStringLiteral("Titulo")].asString();
        p.Copias = d[QStringLiteral("Copias")].asInteger();
        p.Tentativas = d[QStringLiteral("Tentativas")].asInteger();
        p.Inclusao = d[QStringLiteral("Inclusao")].asDateTime();
        p.ProximaTentativa = d[QStringLiteral("ProximaTentativa")].asDateTime();
        p.UltimoErro = d[QStringLiteral("UltimoErro")].asString();
        pendentes.push_back(p);
    }
    return pendentes;
}
