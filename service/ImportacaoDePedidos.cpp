#include "service/ImportacaoDePedidos.h"

#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "ledger/PAFLancamento.h"
#include "platform/Errors.h"
#include "platform/Formatos.h"
#include "platform/UserInterface.h"
#include "reference/Referencias.h"
#include "service/Composicoes.h"
#include "service/RegrasDeItens.h"
#include "service/ServicoPedidos.h"

#include <cmath>

namespace {
constexpr double kMaxQuantity = 99999;
constexpr int kNotesLength = 255;
} // namespace

struct TImportacaoDePedidos::Row {
    qint64 codigo = 0;
    qint64 atendimento = 0;
    int tipo = 0;
    qint64 produto = 0;
    QVariant qde;
    qint64 vendedor = 0;
    QString observacoes;
    int homens = 0, mulheres = 0, criancas = 0;
};

struct TImportacaoDePedidos::Group {
    int tipo = 0;
    qint64 atendimento = 0;
    std::vector<const Row*> rows;
    QString key() const { return QStringLiteral("%1/%2").arg(tipo).arg(atendimento); }
};

TImportacaoDePedidos& Importacao() {
    static TImportacaoDePedidos importacao;
    return importacao;
}

QString TImportacaoDePedidos::Statement() {
    QString s;
    AddLine(
        s,
        QStringLiteral(
            "SELECT Código, DataDaInclusão, Status, Atendimento, Localização, Tipo, Produto, Qde, "
            "Vendedor, Cliente, Observacoes, Opcionais, QdeHomens, QdeMulheres, QdeCriancas"));
    AddLine(s, QStringLiteral("FROM Remoto_Pedidos"));
    return s;
}

std::vector<TImportacaoDePedidos::Row> TImportacaoDePedidos::readRows(TServicoPedidos& servico) {
    TDataSet* d = OpenCachedQuery(servico.FQryIndexPedidos, QVariant(),
                                  servico.FQryIndexPedidos < 1 ? Statement() : QString());
    d->setSort(QStringLiteral("Tipo;Atendimento;Localização;Vendedor;Cliente;Código"));
    std::vector<Row> rows;
    rows.reserve(size_t(d->recordCount()));
    const auto eightBits = [](qint64 n) { return int(std::clamp<qint64>(n, 0, 255)); };
    const auto field = [&](const char* name) { return d->fieldByName(QString::fromUtf8(name)); };
    const TField codigo = field("Código"), atendimento = field("Atendimento"), tipo = field("Tipo"),
                 produto = field("Produto"), qde = field("Qde"), vendedor = field("Vendedor"),
                 observacoes = field("Observacoes"), homens = field("QdeHomens"),
                 mulheres = field("QdeMulheres"), criancas = field("QdeCriancas");
    for (d->first(); !d->eof(); d->next()) {
        Row r;
        r.codigo = codigo.asInt64();
        r.atendimento = atendimento.asInt64();
        r.tipo = int(tipo.asInt64());
        r.produto = produto.asInt64();
        r.qde = qde.value();
        r.vendedor = vendedor.asInt64();
        r.observacoes = observacoes.asString().left(kNotesLength);
        r.homens = eightBits(homens.asInt64());
        r.mulheres = eightBits(mulheres.asInt64());
        r.criancas = eightBits(criancas.asInt64());
        rows.push_back(std::move(r));
    }
    return rows;
}

void TImportacaoDePedidos::Importar(TServicoPedidos& servico) {
    const std::vector<Row> rows = readRows(servico);
    if (rows.empty()) return;
    servico.ChangeIconIndex(4);

    // Order pass: consecutive rows of one Tipo and one attendance make one order.
    std::vector<Group> groups;
    for (const Row& r : rows) {
        if (r.tipo >= 9) continue;
        if (groups.empty() || groups.back().tipo != r.tipo ||
            groups.back().atendimento != r.atendimento)
            groups.push_back({r.tipo, r.atendimento, {}});
        groups.back().rows.push_back(&r);
    }
    for (const Group& g : groups) {
        try {
            importGroup(servico, g);
            m_reported.remove(g.key());
        } catch (const EAbort&) {
        } catch (const EError& e) {
            report(g.key(),
                   QStringLiteral("Pedido do atendimento %1 não importado: %2")
                       .arg(g.atendimento)
                       .arg(e.message()),
                   servico);
        }
    }

    // Bill-check pass.
    for (const Row& r : rows) {
        if (r.tipo != 9) continue;
        try {
            queueBillCheck(r);
        } catch (const EError& e) {
            report(QStringLiteral("9/%1").arg(r.codigo),
                   QStringLiteral("Conferência do atendimento %1 não registrada: %2")
                       .arg(r.atendimento)
                       .arg(e.message()),
                   servico);
        }
    }
    servico.ChangeIconIndex(2);
}

void TImportacaoDePedidos::importGroup(TServicoPedidos& servico, const Group& g) {
    const Row& first = *g.rows.front();
    // Reject bad rows before anything is written: they stay for someone to look at.
    for (const Row* r : g.rows) {
        bool ok = false;
        const double qde = r->qde.toDouble(&ok);
        if (r->qde.isNull() || !ok || !std::isfinite(qde) || qde <= 0 || qde > kMaxQuantity)
            RaiseSorry(QStringLiteral("a quantidade \"%1\" do produto %2 (linha %3) não é válida.")
                           .arg(r->qde.toString())
                           .arg(r->produto)
                           .arg(r->codigo));
        if (GetPAFInfoProduto(r->produto).ProdutoID == 0)
            RaiseSorry(QStringLiteral("o produto %1 (linha %2) não está cadastrado.")
                           .arg(r->produto)
                           .arg(r->codigo));
    }

    const qint32 ambiente = GetAmbienteID(atInvalido, 0);
    TPAFLancamento& venda = GetPAFLancamento();
    TConnection& c = venda.Connection();
    TPAFInfoPedido pedido;
    TPAFInfoPedidoProdutos itens;
    qint64 lancamentoID = 0;
    c.beginTrans();
    try {
        if (g.atendimento != 0 && venda.SelectVendaPendenteByLancamentoID(g.atendimento)) {
            lancamentoID = venda.LancamentoID();
        } else if (g.atendimento != 0 && TPAFLancamento::IsLancamento(g.atendimento)) {
            RaiseSorry(
                QStringLiteral("a venda %1 não está aberta nesta unidade.").arg(g.atendimento));
        } else {
            TPAFInfoLancamento nova;
            nova.Atendimento = qint32(g.atendimento);
            nova.Tipo =
                g.atendimento > 0 ? TipoDaVenda(GetModalidadeDoAtendimento(g.atendimento)) : 16;
            nova.UnidadeID = GetUnidadeID();
            nova.Status = 64;
            nova.ConexaoID = SessionInfo().ConnectionID;
            nova.HistoricoID = GetHistoricoID(16, true);
            nova.ClienteID = QStringLiteral("0");
            nova.EncargosPercentuais = 1;
            nova.Homens = quint8(first.homens);
            nova.Mulheres = quint8(first.mulheres);
            nova.Criancas = quint8(first.criancas);
            venda.Insert(nova);
            lancamentoID = nova.LancamentoID;
            // The shared object is prepared from the sale just opened, never by number.
            if (!venda.SelectByLancamentoID(lancamentoID))
                RaiseSorry(QStringLiteral("a venda %1 não foi encontrada após a inclusão.")
                               .arg(lancamentoID));
        }

        pedido.ConexaoID = SessionInfo().ConnectionID;
        pedido.Natureza = -1;
        pedido.UnidadeID = GetUnidadeID();
        pedido.LancamentoID = lancamentoID;
        pedido.AmbienteID = quint8(ambiente);
        pedido.Requisicao = GetDataDeRequisicao(true);
        pedido.Entrega = pedido.Requisicao;
        pedido.VendedorID = first.vendedor;
        const bool baixa = BaixaComposicoes();
        qint16 item = 0;
        for (const Row* r : g.rows) {
            const TPAFInfoProduto prod = GetPAFInfoProduto(r->produto);
            TPAFInfoPedidoProduto i;
            i.Status = prod.Comissionado ? 64 : 0;
            i.Item = ++item;
            i.ProdutoID = prod.ProdutoID;
            i.SetorID = GetPAFInfoProdutoAmbiente(ambiente, prod.ProdutoID).SetorRequeridoID;
            i.Preco = GetPrecoDeVenda(prod.ProdutoID, atInvalido, qint32(g.atendimento));
            i.QDE = r->qde.toDouble();
            i.Fator = 1.0;
            i.PrecoTotal = TotalDoItem(i.QDE, i.Preco);
            i.Tributacao2 = prod.Tributacao2;
            if (prod.Tributacao2.startsWith(QLatin1Char('C'), Qt::CaseInsensitive))
                i.ICMS = prod.Aliquota;
            if (prod.Tributacao2.startsWith(QLatin1Char('S'), Qt::CaseInsensitive))
                i.ISS = prod.Aliquota;
            if (first.vendedor > 0 && prod.Comissionado)
                pedido.VendedorComissao = GetPAFInfoPessoa(first.vendedor).Comissao;
            i.Observacoes = r->observacoes;
            itens.push_back(i);
            if (baixa && (prod.Tipo2.startsWith(QLatin1Char('C'), Qt::CaseInsensitive) ||
                          prod.Tipo2.startsWith(QLatin1Char('P'), Qt::CaseInsensitive))) {
                qint16 sub = 1;
                ExpandirComposicao(itens, i.Item, sub, ambiente, i.Fator, i.QDE, i.SetorID,
                                   i.ProdutoID, i.Status, i.PedidoID);
            }
            // Exactly this row, or another importer took it: then nothing of this order stays.
            ExecuteWithParams(c,
                              QStringLiteral("DELETE FROM Remoto_Pedidos WHERE Código = :Codigo"),
                              r->codigo, 1);
        }
        venda.Grant(pedido, itens);
        c.commitTrans();
    } catch (...) {
        if (c.inTransaction()) c.rollbackTrans();
        throw;
    }
    // The ticket goes out once the order is safe; its delivery marks the order printed.
    if (m_impressao) m_impressao(pedido.PedidoID);
    listOrder(servico, g, lancamentoID, pedido, itens);
}

void TImportacaoDePedidos::queueBillCheck(const Row& row) {
    TPAFLancamento& venda = GetPAFLancamento();
    const qint64 lancamentoID = row.atendimento != 0 ? venda.GetLancamentoID(row.atendimento) : 0;
    if (lancamentoID > 0)
        venda.ConferenciaNaFila(
            lancamentoID, row.vendedor,
            GetPAFInfoComputador(SessionInfo().ComputerID).ConferenciaComputadorID);
    ExecuteWithParams(QStringLiteral("DELETE FROM Remoto_Pedidos WHERE Código = :Codigo"),
                      row.codigo);
}

void TImportacaoDePedidos::report(const QString& key, const QString& message,
                                  TServicoPedidos& servico) {
    if (m_reported.contains(key + message)) return;
    m_reported.insert(key + message);
    UserInterface::Log(message);
    servico.lvPedidos().AddLine(7, message, {}, 0);
}

QStringList ColunasDoItem(const TPAFInfoPedidoProduto& item, QString& caption) {
    const TPAFInfoProduto prod = GetPAFInfoProduto(item.ProdutoID);
    caption = FormatFloat(QStringLiteral("#000"), double(item.ProdutoID)) + QLatin1Char(' ') +
              prod.ProdutoNome;
    if (!item.Observacoes.isEmpty())
        caption += QStringLiteral(" (") + item.Observacoes + QStringLiteral(")");
    const QString un = prod.UN.trimmed().toUpper();
    const bool measured =
        un == QLatin1String("KG") || un == QLatin1String("LT") || un == QLatin1String("ML");
    return {
        FormatFloat(QStringLiteral(",0.00;-,0.00"), item.Preco.toDouble()),
        FormatFloat(measured ? QStringLiteral(",0.000;(,0.000);-") : QStringLiteral(",0.##;-,0.##"),
                    item.QDE),
        prod.UN, FormatFloat(QStringLiteral(",0.00;-,0.00"), item.PrecoTotal.toDouble())};
}

void TImportacaoDePedidos::listOrder(TServicoPedidos& servico, const Group& g, qint64 lancamentoID,
                                     const TPAFInfoPedido& pedido,
                                     const TPAFInfoPedidoProdutos& itens) {
    servico.lvPedidos().AddLine(8,
                                QStringLiteral("Atendimento %1 - venda %2 - pedido %3")
                                    .arg(g.atendimento)
                                    .arg(lancamentoID)
                                    .arg(pedido.PedidoID),
                                {}, pedido.PedidoID);
    for (const TPAFInfoPedidoProduto& item : itens) {
        if (item.SubItem != 0) continue;
        QString caption;
        const QStringList columns = ColunasDoItem(item, caption);
        servico.lvPedidos().AddLine(9, caption, columns, item.Item);
    }
}
