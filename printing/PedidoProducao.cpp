/*
 * Turns an order into production tickets, grouped by sector and printer with separately printed
 * units on their own, and hands them to the delivery. The rows come from the database or from the
 * records just written; emUnidades splits them into entries and tickets() groups these. For an
 * imported order, building TProducaoDoPedido comes first, since it obtains the TicketID under
 * which Entregar records each ticket. ReenviarTicketsDevidos rebuilds tickets from the database
 * and finds the owed ones by printer, sector and position, so a change to sorting or grouping also
 * changes what it finds.
 */
#include "printing/PedidoProducao.h"

#include "Lib/Db/Connection.h"
#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "ledger/PAFComum.h"
#include "ledger/PAFPedido.h"
#include "platform/StopRequest.h"
#include "platform/UserInterface.h"
#include "printing/DiarioDeEntregas.h"
#include "printing/EntregasPendentes.h"
#include "printing/TextPrinter.h"
#include "printing/TicketProducao.h"
#include "reference/Referencias.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

namespace {

// Quantities keep 4 decimals: less than half of the last one is nothing left.
constexpr double NadaResta = 0.00005;

// The order (and, when one item is asked for, the item) are the parameters :PedidoID and
// :Item.
QString selecao(int dialect, bool umItem) {
    // The printer set for the product in the order's environment (A) goes before the product's own
    // (D). One expression serves the column, the filter and the sort, so rows are kept and grouped
    // by the very printer they carry.
    const QString impressora = DialectFor(dialect).IsNullExpr(QStringLiteral("A.ImpressoraID"),
                                                              QStringLiteral("D.ImpressoraID"));
    QString s;
    AddLine(s, QStringLiteral("SELECT"));
    AddLine(s, QStringLiteral("  L.LancamentoID, L.Tipo, L.Atendimento, L.ClienteID, V.PacoteID,"));
    AddLine(s, QStringLiteral("  R.PedidoProdutoID, R.Item, R.SubItem, R.SetorID, P.Status, "
                              "P.PedidoID, P.Natureza,"));
    AddLine(s, QStringLiteral("  P.VendedorID, R.Status Status2, R.ProdutoID, R.QDE, "
                              "R.Observacoes, R.ProdutoOrigemID,"));
    AddLine(s, QStringLiteral("  R.Fator, ") + impressora + QStringLiteral(" ImpressoraID,"));
    AddLine(s, QStringLiteral("  D.ImprimirSeparado, V.PacoteID, V.Protocolo, L.Memorando"));
    AddLine(s, QStringLiteral("FROM"));
    AddLine(s, QStringLiteral("  vwPedidos P JOIN"));
    AddLine(s, QStringLiteral("  vwPedidosProdutos R ON P.PedidoID = R.PedidoID JOIN"));
    AddLine(s, QStringLiteral("  vwProdutos D ON R.ProdutoID = D.ProdutoID JOIN"));
    // The sale's extra data and the product's environment are optional: the LEFT JOINs keep the
    // items of an order that has neither.
    AddLine(s, QStringLiteral("  vwLancamentos L ON P.LancamentoID = L.LancamentoID LEFT JOIN"));
    AddLine(s,
            QStringLiteral("  vwLancamentosVendas V ON L.LancamentoID = V.LancamentoID LEFT JOIN"));
    AddLine(s, QStringLiteral("  vwProdutosAmbientes A ON (A.ProdutoID = R.ProdutoID) AND "
                              "(A.UnidadeID = P.UnidadeID) AND (A.AmbienteID = P.AmbienteID)"));
    AddLine(s, QStringLiteral("WHERE"));
    AddLine(s, QStringLiteral("  (P.PedidoID = :PedidoID) AND"));
    if (umItem) AddLine(s, QStringLiteral("  (R.Item = :Item) AND"));
    AddLine(s, QStringLiteral("  (") + impressora + QStringLiteral(" IS NOT NULL) AND"));
    // A sub-item comes in only when its product is flagged for production, while a main item needs
    // no flag. The entries made from memory repeat this test and must change with it.
    AddLine(s, QStringLiteral("  ((R.SubItem = 0) OR (D.ImprimirProducao = 1))"));
    AddLine(s, QStringLiteral("ORDER BY"));
    // tickets() opens a ticket wherever sector or printer changes from one row to the next, so
    // rows of one ticket have to be neighbours. Products printed separately come last, after the
    // shared tickets are complete.
    AddLine(s, QStringLiteral("  D.ImprimirSeparado, R.SetorID, ") + impressora +
                   QStringLiteral(", R.PedidoProdutoID;"));
    return s;
}

// The columns of the selection, found once per result.
struct Colunas {
    explicit Colunas(const TDataSet& d)
        : PedidoProdutoID(f(d, "PedidoProdutoID")), ImprimirSeparado(f(d, "ImprimirSeparado")),
          ImpressoraID(f(d, "ImpressoraID")), SetorID(f(d, "SetorID")),
          LancamentoID(f(d, "LancamentoID")), Tipo(f(d, "Tipo")), Atendimento(f(d, "Atendimento")),
          ClienteID(f(d, "ClienteID")), PacoteID(f(d, "PacoteID")), Item(f(d, "Item")),
          SubItem(f(d, "SubItem")), Status(f(d, "Status")), PedidoID(f(d, "PedidoID")),
          Natureza(f(d, "Natureza")), VendedorID(f(d, "VendedorID")), Status2(f(d, "Status2")),
          ProdutoID(f(d, "ProdutoID")), Observacoes(f(d, "Observacoes")), Fator(f(d, "Fator")),
          QDE(f(d, "QDE")), ProdutoOrigemID(f(d, "ProdutoOrigemID")), Protocolo(f(d, "Protocolo")),
          Memorando(f(d, "Memorando")) {}
    static TField f(const TDataSet& d, const char* name) {
        return d.fieldByName(QString::fromLatin1(name));
    }
    TField PedidoProdutoID, ImprimirSeparado, ImpressoraID, SetorID, LancamentoID, Tipo,
        Atendimento, ClienteID, PacoteID, Item, SubItem, Status, PedidoID, Natureza, VendedorID,
        Status2, ProdutoID, Observacoes, Fator, QDE, ProdutoOrigemID, Protocolo, Memorando;
};

TProProduto entradaDaLinha(const Colunas& c) {
    TProProduto e;
    e.PedidoProdutoID = c.PedidoProdutoID.asInt64();
    e.ImprimirSeparado = c.ImprimirSeparado.asBoolean();
    e.ImpressoraID = qint16(c.ImpressoraID.asInt64());
    e.SetorID = qint16(c.SetorID.asInt64());
    e.LancamentoID = c.LancamentoID.asInt64();
    e.Tipo = qint16(c.Tipo.asInt64());
    e.Atendimento = qint32(c.Atendimento.asInt64());
    e.ClienteID = c.ClienteID.asString();
    e.PacoteID = qint32(c.PacoteID.asInt64());
    e.Item = qint16(c.Item.asInt64());
    e.SubItem = qint16(c.SubItem.asInt64());
    e.Status = qint16(c.Status.asInt64());
    e.PedidoID = c.PedidoID.asInt64();
    e.Natureza = qint16(c.Natureza.asInt64());
    e.VendedorID = c.VendedorID.asInt64();
    e.Status2 = qint16(c.Status2.asInt64());
    e.ProdutoID = c.ProdutoID.asInt64();
    e.Observacoes = c.Observacoes.asString();
    e.Fator = c.Fator.asFloat();
    e.QDE = c.QDE.asFloat();
    e.ItemOrigem = c.ProdutoOrigemID.asInt64();
    e.Protocolo = c.Protocolo.asString();
    return e;
}

// The entries of the rows, in their order: one per row with a printer; a product printed
// separately gives one per unit and one of the fraction left.
TProProdutos emUnidades(const TProProdutos& linhas) {
    TProProdutos lista;
    for (const TProProduto& linha : linhas) {
        // The rows built from memory have no printer filter of their own, so this is where their
        // items without a printer drop out.
        if (linha.ImpressoraID <= 0) continue;
        const double passo = linha.ImprimirSeparado ? 1.0 : linha.QDE;
        // A quantity of 2.5 printed separately gives entries of 1, 1 and 0.5; printed together it
        // gives a single entry of 2.5, as the step is then the whole quantity. The limit drops the
        // dust that subtraction leaves, and a zero or negative quantity gives no entry.
        for (double q = linha.QDE; q > NadaResta; q -= passo) {
            TProProduto e = linha;
            e.QDE = qMin(passo, q);
            lista.push_back(e);
        }
    }
    return lista;
}

TProProdutos entradas(TDataSet& d, QString& memorando) {
    TProProdutos linhas;
    const Colunas colunas(d);
    for (d.first(); !d.eof(); d.next()) {
        linhas.push_back(entradaDaLinha(colunas));
        // Each row of the order carries the memo of the same sale, so overwriting it is harmless.
        // With no rows the caller's string stays as it was.
        memorando = colunas.Memorando.asString();
    }
    return emUnidades(linhas);
}

// The rows the selection would read of an order just written, from what was written: its
// sale, the order and its items, with the products' printers and flags.
TProProdutos entradas(const TPAFLancamentoCampos& v, const TPAFInfoPedido& p,
                      const TPAFInfoPedidoProdutos& itens) {
    TProProdutos linhas;
    for (const TPAFInfoPedidoProduto& item : itens) {
        const TPAFInfoProduto produto = GetPAFInfoProduto(item.ProdutoID);
        // Stands in for the selection's inner join and its sub-item condition: a product that is
        // not found gives no row, and neither does a sub-item whose product is not flagged for
        // production.
        if (produto.ProdutoID == 0 || (item.SubItem != 0 && !produto.ImprimirProducao)) continue;
        TProProduto e;
        e.ImprimirSeparado = produto.ImprimirSeparado;
        e.ImpressoraID =
            GetPAFInfoProdutoAmbiente(p.AmbienteID, item.ProdutoID).ImpressoraDaProducao;
        e.SetorID = item.SetorID;
        e.LancamentoID = p.LancamentoID;
        e.Tipo = v.Tipo;
        e.Atendimento = v.Atendimento;
        e.ClienteID = v.ClienteID;
        e.PacoteID = v.PacoteID;
        e.Item = item.Item;
        e.SubItem = item.SubItem;
        e.Status = p.Status;
        e.PedidoID = p.PedidoID;
        e.Natureza = p.Natureza;
        e.VendedorID = p.VendedorID;
        e.Status2 = item.Status;
        e.ProdutoID = item.ProdutoID;
        e.Observacoes = item.Observacoes;
        e.Fator = item.Fator;
        e.QDE = item.QDE;
        e.ItemOrigem = item.ProdutoOrigemID;
        e.Protocolo = v.Protocolo;
        linhas.push_back(std::move(e));
    }
    // The selection's order; the items were written in the order of the array.
    std::stable_sort(linhas.begin(), linhas.end(), [](const TProProduto& a, const TProProduto& b) {
        // Same keys as the selection's ORDER BY, except PedidoProdutoID: the stable sort keeps the
        // order of writing in its place. Both sources have to number separate tickets alike,
        // because a ticket recorded from this list is looked up later in one read from the
        // database.
        return std::tuple(a.ImprimirSeparado, a.SetorID, a.ImpressoraID) <
               std::tuple(b.ImprimirSeparado, b.SetorID, b.ImpressoraID);
    });
    return emUnidades(linhas);
}

// A new ticket at each change of sector or printer, and for each entry printed
// separately; the entries of a printer without a configuration are not printed.
std::vector<TTicketProducao> tickets(const TProProdutos& entradas, const QString& memorando) {
    std::vector<TTicketProducao> lista;
    qint16 setor = 0;
    qint16 impressora = 0;
    bool temImpressora = false;                        // a current printer
    bool aberto = false;                               // the current printer has a ticket open
    std::map<std::pair<qint16, qint16>, int> unidades; // separate tickets by printer and sector
    for (const TProProduto& e : entradas) {
        // Forgetting the sector forces a change just below, so two units of one product in sector
        // 3, both for printer 5, get a ticket each instead of sharing one.
        if (e.ImprimirSeparado) setor = 0;
        if (e.SetorID != setor) {
            setor = e.SetorID;
            // The same printer in another sector still needs a new ticket, so the printer is
            // forgotten along with the sector.
            temImpressora = false;
        }
        if (!temImpressora || e.ImpressoraID != impressora) {
            impressora = e.ImpressoraID;
            temImpressora = true;
            const TPAFInfoImpressora info = GetPAFInfoImpressora(impressora);
            // Without a configuration no ticket is opened, and the entries that follow are dropped
            // until the sector or printer changes again.
            aberto = !info.Configuracao.isEmpty();
            if (aberto) {
                TTicketProducao t;
                t.ImpressoraID = impressora;
                t.ImpressoraNome = info.ImpressoraNome;
                t.Configuracao = info.Configuracao;
                t.Memorando = memorando;
                t.SetorID = e.SetorID;
                // Counts from 1 for each pair of printer and sector: three separate units for
                // printer 5 in sector 3 become positions 1, 2 and 3. Without the position these
                // tickets could not be told apart when one is owed.
                if (e.ImprimirSeparado) t.Posicao = ++unidades[{impressora, e.SetorID}];
                lista.push_back(std::move(t));
            }
        }
        if (aberto) lista.back().Entradas.push_back(e);
    }
    // An open ticket implies that the list has one, so back() is not reached on an empty list.
    if (aberto) lista.back().Ultimo = true;
    return lista;
}

// The tickets of an order (or of one of its items) as the database holds it now.
std::vector<TTicketProducao> ticketsDoPedido(TConnection& c, qint64 pedidoID, qint64 item = 0) {
    QString memorando;
    const bool umItem = item > 0;
    // Prepared once for the connection: the import asks it for every order.
    TStatement s(c, selecao(c.dialect(), umItem));
    // The values must match the text: :Item exists there only when one item is asked for. An item
    // of 0 or less means the whole order.
    s.execute(umItem ? QVariantList{pedidoID, item} : QVariantList{pedidoID});
    // entradas fills memorando while the arguments are being made. tickets takes it by reference,
    // so it reads the filled value whichever argument is evaluated first.
    return tickets(entradas(s.result(), memorando), memorando);
}

// Composes the ticket (as a reprint, or as the first print with its reprint composed only
// when it is kept) and hands it to the delivery; true when the printer took it now.
bool entregar(TEntregaDeTickets& entregas, qint64 pedidoID, const TTicketProducao& ticket,
              bool reimpressao) {
    QString erro;
    // Null means there is no usable printer object, with the reason in erro; both go on to the
    // delivery, which decides what becomes of the ticket.
    TTextPrinter* printer = ImpressoraDoTicket(ticket.Configuracao, ticket.ImpressoraNome, erro);
    // Without a printer object the ticket is still composed for its model, on a stand-in
    // that never delivers, so that it waits for the printer like any other.
    std::unique_ptr<TTextPrinter> standIn;
    if (!printer) {
        // Only the device is replaced; what follows the first semicolon is kept, so the text is
        // composed with the same settings. A configuration "X;Y;Z" becomes "/dev/null;Y;Z", and
        // one without a semicolon becomes just "/dev/null".
        const qsizetype semi = ticket.Configuracao.indexOf(QLatin1Char(';'));
        standIn = std::make_unique<TTextPrinter>(
            QStringLiteral("/dev/null") + (semi < 0 ? QString() : ticket.Configuracao.mid(semi)));
    }
    TTextPrinter& composer = printer ? *printer : *standIn;
    const TTicketAEntregar a{pedidoID,
                             ticket.TicketID,
                             ticket.ImpressoraID,
                             ticket.ImpressoraNome,
                             ticket.Configuracao,
                             TituloDoTicket(ticket),
                             composer.Copias()};
    const QByteArray documento = ComporTicket(composer, ticket, reimpressao);
    return entregas.Entregar(a, printer, erro, documento, [&] {
        return reimpressao ? documento : ComporTicket(composer, ticket, true);
    });
}

// "Item recusado: ..." lines of the order, as its tickets end.
QStringList recusadosDoPedido(TConnection& c, qint64 pedidoID) {
    // Gives the resend the lines that the import passes to TProducaoDoPedido directly, so a
    // rebuilt ticket ends as the first one did.
    TStatement s(c, QStringLiteral("SELECT Descricao, Motivo FROM vwLinhasRecusadas WHERE "
                                   "PedidoID = :PedidoID ORDER BY LinhaRecusadaID"));
    s.executeNamed({{QStringLiteral("PedidoID"), pedidoID}});
    QStringList linhas;
    TDataSet& d = s.result();
    for (d.first(); !d.eof(); d.next())
        linhas << LinhaDeItemRecusado(d.field(0).asString(), d.field(1).asString());
    return linhas;
}

void logar(qint64 pedidoID, const QString& erro) {
    // The error text goes in last, so a percent mark followed by a digit inside it is not taken
    // for a placeholder.
    UserInterface::Log(
        QStringLiteral("Produção do pedido %1 não impressa: %2").arg(pedidoID).arg(erro));
}

} // namespace

void ImprimirPedidoProducao(TConnection& AConnection, bool, qint64 AItem, qint64 APedidoID) {
    // These tickets have no vwTickets record: their TicketID is left as tickets() made it, and
    // Entregue is not called for them.
    TEntregaDeTickets entregas(AConnection);
    for (const TTicketProducao& ticket : ticketsDoPedido(AConnection, APedidoID, AItem))
        entregar(entregas, APedidoID, ticket, false);
    // The delivery is asked what it still holds for the order, so the results of entregar are not
    // collected. An order that gave no tickets and has nothing pending is marked too, and printing
    // a single item marks the whole order.
    if (!entregas.Pendente(APedidoID)) MarcarPedidoImpresso(AConnection, APedidoID);
}

std::vector<TTicketProducao> TicketsDoPedido(TConnection& connection, qint64 pedidoID) {
    return ticketsDoPedido(connection, pedidoID);
}

std::vector<TTicketProducao> TicketsDoPedido(const TPAFLancamentoCampos& venda,
                                             const TPAFInfoPedido& pedido,
                                             const TPAFInfoPedidoProdutos& itens) {
    return tickets(entradas(venda, pedido, itens), venda.Memorando);
}

TProducaoDoPedido::TProducaoDoPedido(TConnection& connection, const TPAFLancamentoCampos& venda,
                                     const TPAFInfoPedido& pedido,
                                     const TPAFInfoPedidoProdutos& itens, QStringList recusados)
    : m_connection(connection), m_pedidoID(pedido.PedidoID),
      m_tickets(TicketsDoPedido(venda, pedido, itens)) {
    const qint64 pedidoID = m_pedidoID;
    // Entregar has nothing to loop over for such an order and would not mark it, so it is marked
    // here, within the posting's transaction.
    if (m_tickets.empty()) {
        MarcarPedidoImpresso(connection, pedidoID);
        return;
    }
    // The insert and the reading of its new identity go as one statement, executed again for each
    // ticket. Errors are not caught in this constructor: they reach the caller, whose transaction
    // also holds these rows.
    TStatement registro(connection,
                        QStringLiteral("INSERT INTO vwTickets (Inclusao, Edicao, PedidoID, "
                                       "ImpressoraID, SetorID, Posicao)\n"
                                       "VALUES (GETDATE(), GETDATE(), :PedidoID, :ImpressoraID, "
                                       ":SetorID, :Posicao);\n"
                                       "SELECT ") +
                            IdentidadeInserida(connection.dialect()) + QLatin1Char(';'));
    for (TTicketProducao& t : m_tickets) {
        t.Recusados = recusados;
        registro.executeNamed({{QStringLiteral("PedidoID"), pedidoID},
                               {QStringLiteral("ImpressoraID"), t.ImpressoraID},
                               {QStringLiteral("SetorID"), t.SetorID},
                               {QStringLiteral("Posicao"), t.Posicao}});
        // Entregar needs this identity to record the delivery on the right row, so it has to be
        // read before the next insert.
        t.TicketID = PrimeiroValor(registro).toLongLong();
    }
}

void TProducaoDoPedido::Entregar(TEntregaDeTickets& entregas) {
    // The record of each ticket is written alone as its printer takes it, the tickets after it
    // still owed; the last one marks the order printed with it when all went (after a failure
    // the database tells what the order still owes).
    bool todos = true;
    for (size_t i = 0; i < m_tickets.size(); ++i) {
        const TTicketProducao& ticket = m_tickets[i];
        // Tells Entregue whether the order owes other tickets. With three tickets, the first two
        // pass true; the third passes false if both went, or no value if one failed, and then the
        // database has to be asked.
        const std::optional<bool> outrosDevidos =
            i + 1 < m_tickets.size() ? std::optional<bool>(true)
                                     : (todos ? std::optional<bool>(false) : std::nullopt);
        // The catch is inside the loop, so a ticket that fails does not keep the next ones from
        // their printers.
        try {
            // The earlier result stands last on purpose: placed first, a past failure would
            // short-circuit the expression and the remaining tickets would not be sent. Entregue
            // runs only for a ticket that its printer took.
            todos = entregar(entregas, m_pedidoID, ticket, false) &&
                    entregas.Entregue(m_pedidoID, ticket.TicketID, outrosDevidos) && todos;
        } catch (const std::exception& e) {
            // Recorded as owed, the ticket goes again at the next start.
            todos = false;
            logar(m_pedidoID, QString::fromUtf8(e.what()));
        }
    }
}

void ReenviarTicketsDevidos() {
    TConnection& c = Session();
    // Printer, sector and position are what the record keeps of a ticket's content. They identify
    // it among the tickets composed again from the order.
    struct Devido {
        qint64 ticketID, pedidoID;
        qint16 impressoraID, setorID;
        int posicao;
    };
    std::vector<Devido> devidos;
    try {
        // The deliveries noted before the program ended are recorded first: those tickets are
        // out.
        TDiarioDeEntregas(c).Assentar();
    } catch (const EError& e) {
        UserInterface::Log(QStringLiteral("Entregas de tickets anotadas não registradas: ") +
                           e.message());
        // Nothing is resent when the journal could not be recorded: a ticket already on paper
        // would still look owed and would be printed a second time.
        return;
    }
    try {
        // Owed means without a delivery mark and without a kept copy in vwImpressoesPendentes, as
        // a kept ticket already has its own way to the printer. The connection's computer limits
        // the list to orders made here, and sorting by order puts the tickets of one order side by
        // side for the grouping below.
        TStatement s(c, QStringLiteral(
                            "SELECT T.TicketID, T.PedidoID, T.ImpressoraID, T.SetorID, T.Posicao\n"
                            "FROM\n"
                            "  vwTickets T JOIN\n"
                            "  vwPedidos P ON P.PedidoID = T.PedidoID JOIN\n"
                            "  vwConexoes C ON C.ConexaoID = P.ConexaoID\n"
                            "WHERE\n"
                            "  (T.Entregue IS NULL) AND\n"
                            "  (C.ComputadorID = :ComputadorID) AND\n"
                            "  (NOT EXISTS (SELECT 1 FROM vwImpressoesPendentes I WHERE "
                            "I.TicketID = T.TicketID))\n"
                            "ORDER BY T.PedidoID, T.TicketID"));
        s.executeNamed({{QStringLiteral("ComputadorID"), SessionInfo().ComputerID}});
        TDataSet& d = s.result();
        // The list is copied out in full before the first send, so no result is being read while
        // deliveries update the same table.
        for (d.first(); !d.eof(); d.next())
            devidos.push_back({d.field(0).asInt64(), d.field(1).asInt64(),
                               qint16(d.field(2).asInteger()), qint16(d.field(3).asInteger()),
                               d.field(4).asInteger()});
    } catch (const EError& e) {
        UserInterface::Log(QStringLiteral("Tickets de produção devidos não verificados: ") +
                           e.message());
        return;
    }
    TEntregaDeTickets entregas(c);
    // The index has no step here: the body moves it past one order at a time. A stop request is
    // seen between orders, and what is left stays recorded as owed for the next start.
    for (size_t i = 0; i < devidos.size() && !StopRequest::Raised();) {
        const qint64 pedidoID = devidos[i].pedidoID;
        // fim ends one past the order's last ticket: for rows of orders 7, 7 and 9 it is 2 on the
        // first pass, and the log reports 2 tickets.
        size_t fim = i;
        while (fim < devidos.size() && devidos[fim].pedidoID == pedidoID)
            ++fim;
        UserInterface::Log(QStringLiteral("Pedido %1: %2 ticket(s) de produção sem entrega "
                                          "confirmada; reenviando como reimpressão.")
                               .arg(pedidoID)
                               .arg(fim - i));
        try {
            // The order is read once for its whole group, as it stands now; an error here leaves
            // the group for another start.
            std::vector<TTicketProducao> tickets = ticketsDoPedido(c, pedidoID);
            const QStringList recusados = recusadosDoPedido(c, pedidoID);
            for (; i < fim; ++i) {
                const Devido& devido = devidos[i];
                // The rebuilt tickets carry no TicketID of their own, so the match is by content,
                // and the recorded identity is copied onto the ticket afterwards.
                const auto t = std::find_if(tickets.begin(), tickets.end(), [&](const auto& t) {
                    return t.ImpressoraID == devido.impressoraID && t.SetorID == devido.setorID &&
                           t.Posicao == devido.posicao;
                });
                // A ticket the order no longer gives (its items or printer changed) is owed
                // no more.
                if (t == tickets.end()) {
                    // Recorded as delivered though nothing is sent; otherwise it would be looked
                    // for again at each start.
                    entregas.Entregue(pedidoID, devido.ticketID);
                    continue;
                }
                t->TicketID = devido.ticketID;
                t->Recusados = recusados;
                // Sent as a reprint, since paper may have come out before the program ended. When
                // the printer does not take it, the row keeps no delivery mark.
                if (entregar(entregas, pedidoID, *t, true))
                    entregas.Entregue(pedidoID, devido.ticketID);
            }
        } catch (const std::exception& e) {
            logar(pedidoID, QString::fromUtf8(e.what()));
            // Skips the order's remaining tickets, which stay owed. Without this step the index
            // would not move and the same order would be tried again without end.
            i = fim;
        }
    }
}
