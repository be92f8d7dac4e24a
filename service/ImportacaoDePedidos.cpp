#include "service/ImportacaoDePedidos.h"

#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "ledger/PAFLancamento.h"
#include "platform/Errors.h"
#include "platform/Formatos.h"
#include "platform/StopRequest.h"
#include "platform/UserInterface.h"
#include "printing/PedidoProducao.h"
#include "printing/TicketProducao.h"
#include "reference/Referencias.h"
#include "service/Composicoes.h"
#include "service/LeituraDoRemoto.h"
#include "service/RegrasDeItens.h"
#include "service/ServicoPedidos.h"

#include <QDir>

#include <algorithm>
#include <limits>
#include <optional>
#include <tuple>

namespace {
constexpr int kNotesLength = 255;
constexpr qint64 kMaxInt = std::numeric_limits<qint32>::max();
constexpr qint64 kMaxId = std::numeric_limits<qint64>::max();

QString escrito(const QVariant& valor) {
    return QLatin1Char('"') + LeituraDoRemoto::ComoEscrito(valor) + QLatin1Char('"');
}

// An integer column where NULL means 0.
std::optional<qint64> inteiroOuZero(const QVariant& valor, qint64 maximo) {
    if (valor.isNull()) return 0;
    return LeituraDoRemoto::Inteiro(valor, 0, maximo);
}

// Exactly the row's statement changed one row, or another importer took the row first.
struct GrupoTomado {};

void executaUma(TConnection& c, const QString& text, const TNamedValues& values) {
    TStatement s(c, text);
    s.executeNamed(values);
    if (s.rowsAffected() != 1) throw GrupoTomado();
}

void apaga(TConnection& c, qint64 codigo) {
    executaUma(c, QStringLiteral("DELETE FROM Remoto_Pedidos WHERE Código = :Codigo"),
               {{QStringLiteral("Codigo"), codigo}});
}

bool ocupado(const EError& e) {
    const auto* db = dynamic_cast<const EDatabaseError*>(&e);
    return db && db->fault() == EDatabaseError::Fault::Busy;
}
} // namespace

struct TImportacaoDePedidos::Row {
    qint64 codigo = 0;
    // As written, for the checks and their messages.
    QVariant tipoLido, atendimentoLido, produtoLido, qdeLida, vendedorLido;
    QVariant homensLido, mulheresLido, criancasLido;
    // Empty when the value is not what its column means.
    std::optional<qint64> tipo, atendimento, vendedor;
    QString localizacao, cliente;
    qint64 produto = 0;
    double qde = 0;
    QString observacoes;
    quint8 homens = 0, mulheres = 0, criancas = 0;
    QString recusa;    // why the row is refused; empty for a good row
    QString descricao; // the product, as the refusal names it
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
    std::vector<Row> rows;
    rows.reserve(size_t(d->recordCount()));
    const auto field = [&](const char* name) { return d->fieldByName(QString::fromUtf8(name)); };
    const TField codigo = field("Código"), atendimento = field("Atendimento"), tipo = field("Tipo"),
                 localizacao = field("Localização"), produto = field("Produto"), qde = field("Qde"),
                 vendedor = field("Vendedor"), cliente = field("Cliente"),
                 observacoes = field("Observacoes"), homens = field("QdeHomens"),
                 mulheres = field("QdeMulheres"), criancas = field("QdeCriancas");
    for (d->first(); !d->eof(); d->next()) {
        Row r;
        r.codigo = codigo.asInt64();
        r.tipoLido = tipo.value();
        r.atendimentoLido = atendimento.value();
        r.produtoLido = produto.value();
        r.qdeLida = qde.value();
        r.vendedorLido = vendedor.value();
        r.homensLido = homens.value();
        r.mulheresLido = mulheres.value();
        r.criancasLido = criancas.value();
        r.tipo = inteiroOuZero(r.tipoLido, kMaxInt);
        r.atendimento = inteiroOuZero(r.atendimentoLido, kMaxInt);
        r.vendedor = inteiroOuZero(r.vendedorLido, kMaxId);
        r.localizacao = localizacao.asString();
        r.cliente = cliente.asString();
        r.observacoes = observacoes.value().toString().left(kNotesLength);
        rows.push_back(std::move(r));
    }
    // The processing order: Tipo, Atendimento, Localização, Vendedor, Cliente, Código. Values
    // that are not what their column means come first, each row on its own.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        const auto key = [](const Row& r) {
            return std::tuple(r.tipo.value_or(-1), r.atendimento.value_or(-1));
        };
        if (key(a) != key(b)) return key(a) < key(b);
        if (const int c = QString::compare(a.localizacao, b.localizacao, Qt::CaseInsensitive))
            return c < 0;
        if (a.vendedor.value_or(-1) != b.vendedor.value_or(-1))
            return a.vendedor.value_or(-1) < b.vendedor.value_or(-1);
        if (const int c = QString::compare(a.cliente, b.cliente, Qt::CaseInsensitive)) return c < 0;
        return a.codigo < b.codigo;
    });
    return rows;
}

// Why the row cannot be taken, if it cannot: the first value that is not what its column
// means. A bill check reads only its waiter.
void TImportacaoDePedidos::check(Row& r, bool bill) {
    const auto recusa = [&](const QString& motivo) {
        if (r.recusa.isEmpty()) r.recusa = motivo;
    };
    TPAFInfoProduto prod;
    if (!bill) {
        const std::optional<qint64> produto = LeituraDoRemoto::Inteiro(r.produtoLido, 0, kMaxId);
        if (produto) prod = GetPAFInfoProduto(*produto);
        if (r.produtoLido.isNull())
            recusa(QStringLiteral("o produto não foi informado"));
        else if (!produto)
            recusa(QStringLiteral("o produto %1 não é válido").arg(escrito(r.produtoLido)));
        else if (prod.ProdutoID == 0)
            recusa(QStringLiteral("o produto %1 não está cadastrado").arg(escrito(r.produtoLido)));
        r.produto = prod.ProdutoID;
        r.descricao = prod.ProdutoID != 0
                          ? FormatFloat(QStringLiteral("#000"), double(prod.ProdutoID)) +
                                QLatin1Char(' ') + prod.ProdutoNome
                          : LeituraDoRemoto::ComoEscrito(r.produtoLido);
        if (r.qdeLida.isNull())
            recusa(QStringLiteral("a quantidade não foi informada"));
        else if (const std::optional<double> q = LeituraDoRemoto::Quantidade(r.qdeLida))
            r.qde = *q;
        else
            recusa(QStringLiteral("a quantidade %1 não é válida").arg(escrito(r.qdeLida)));
    }
    if (!r.vendedor)
        recusa(QStringLiteral("o garçom %1 não é válido").arg(escrito(r.vendedorLido)));
    else if (*r.vendedor > 0 && GetPAFInfoPessoa(*r.vendedor).PessoaID.isEmpty())
        recusa(QStringLiteral("o garçom %1 não está cadastrado").arg(escrito(r.vendedorLido)));
    if (bill) return;
    const auto pessoas = [&](const QVariant& lido, quint8& contagem) {
        if (const std::optional<qint64> n = inteiroOuZero(lido, 255))
            contagem = quint8(*n);
        else
            recusa(QStringLiteral("a quantidade de pessoas %1 não é válida").arg(escrito(lido)));
    };
    pessoas(r.homensLido, r.homens);
    pessoas(r.mulheresLido, r.mulheres);
    pessoas(r.criancasLido, r.criancas);
}

void TImportacaoDePedidos::Importar(TServicoPedidos& servico) {
    if (!m_avisos.Aberto()) abreAvisos();
    std::vector<Row> rows = readRows(servico);
    if (rows.empty()) return;
    servico.ChangeIconIndex(4);

    // Order pass: consecutive rows of one Tipo and one attendance make one order; a row whose
    // Tipo or attendance cannot be read belongs to no group.
    struct Work {
        const Row* alone = nullptr;
        Group group;
    };
    std::vector<Work> work;
    for (Row& r : rows) {
        if (r.tipo && *r.tipo >= 9) continue;
        if (!r.tipo || !r.atendimento) {
            r.recusa = !r.tipo ? QStringLiteral("o tipo %1 não é válido").arg(escrito(r.tipoLido))
                               : QStringLiteral("o atendimento %1 não é válido")
                                     .arg(escrito(r.atendimentoLido));
            work.push_back({&r, {}});
            continue;
        }
        check(r, false);
        if (work.empty() || work.back().alone || work.back().group.tipo != *r.tipo ||
            work.back().group.atendimento != *r.atendimento)
            work.push_back({nullptr, {int(*r.tipo), *r.atendimento, {}}});
        work.back().group.rows.push_back(&r);
    }
    for (const Work& w : work) {
        if (StopRequest::Raised()) return;
        const QString key =
            w.alone ? QStringLiteral("linha/%1").arg(w.alone->codigo) : w.group.key();
        try {
            if (w.alone)
                refuseAlone(servico, *w.alone);
            else
                importGroup(servico, w.group);
            m_avisos.Resolvido(key);
        } catch (const EAbort&) {
        } catch (const EError& e) {
            // While another program holds the database every group would wait in turn.
            if (ocupado(e)) throw;
            report(key,
                   QStringLiteral("Pedido do atendimento %1 não importado: %2")
                       .arg(w.alone ? LeituraDoRemoto::ComoEscrito(w.alone->atendimentoLido)
                                    : QString::number(w.group.atendimento))
                       .arg(e.message()),
                   servico);
        }
    }

    // Bill-check pass.
    for (Row& r : rows) {
        if (!r.tipo || *r.tipo != 9) continue;
        if (StopRequest::Raised()) return;
        if (!r.atendimento)
            r.recusa =
                QStringLiteral("o atendimento %1 não é válido").arg(escrito(r.atendimentoLido));
        check(r, true);
        try {
            if (r.recusa.isEmpty())
                queueBillCheck(servico, r);
            else
                refuseAlone(servico, r);
        } catch (const EError& e) {
            if (ocupado(e)) throw;
            report(QStringLiteral("conferencia/%1").arg(r.codigo),
                   QStringLiteral("Conferência do atendimento %1 não registrada: %2")
                       .arg(r.atendimento.value_or(0))
                       .arg(e.message()),
                   servico);
        }
    }
    servico.ChangeIconIndex(2);
}

namespace {

// Sets the row aside as it was written, with why, and takes it out of the inbox.
void separa(TConnection& c, qint64 codigo, qint64 pedidoID, const QString& descricao,
            const QString& motivo) {
    executaUma(
        c,
        QStringLiteral(
            "INSERT INTO vwLinhasRecusadas (Inclusao, Edicao, Situacao, ConexaoID, PedidoID, "
            "Descricao, Motivo, Código, DataDaInclusão, Status, Atendimento, Localização, Tipo, "
            "Produto, Qde, Vendedor, Cliente, Observacoes, Opcionais, QdeHomens, QdeMulheres, "
            "QdeCriancas)\n"
            "SELECT GETDATE(), GETDATE(), 0, :ConexaoID, :PedidoID, :Descricao, :Motivo, Código, "
            "DataDaInclusão, Status, Atendimento, Localização, Tipo, Produto, Qde, Vendedor, "
            "Cliente, Observacoes, Opcionais, QdeHomens, QdeMulheres, QdeCriancas\n"
            "FROM Remoto_Pedidos\n"
            "WHERE Código = :Codigo"),
        {{QStringLiteral("ConexaoID"), SessionInfo().ConnectionID},
         {QStringLiteral("PedidoID"), pedidoID > 0 ? QVariant(pedidoID) : QVariant()},
         {QStringLiteral("Descricao"), descricao.left(255)},
         {QStringLiteral("Motivo"), motivo.left(255)},
         {QStringLiteral("Codigo"), codigo}});
    apaga(c, codigo);
}

} // namespace

void TImportacaoDePedidos::refuseAlone(TServicoPedidos& servico, const Row& r) {
    TConnection& c = GetPAFLancamento().Connection();
    c.beginTrans();
    try {
        separa(c, r.codigo, 0, r.descricao, r.recusa);
        c.commitTrans();
    } catch (const GrupoTomado&) {
        if (c.inTransaction()) c.rollbackTrans();
        return;
    } catch (...) {
        if (c.inTransaction()) c.rollbackTrans();
        throw;
    }
    const QString linha = r.tipo && *r.tipo < 9 && !r.descricao.isEmpty()
                              ? LinhaDeItemRecusado(r.descricao, r.recusa)
                              : QStringLiteral("Linha %1 recusada: %2").arg(r.codigo).arg(r.recusa);
    UserInterface::Log(linha);
    servico.lvPedidos().AddLine(7, linha, {}, r.codigo);
}

void TImportacaoDePedidos::importGroup(TServicoPedidos& servico, const Group& g) {
    std::vector<const Row*> boas, recusadas;
    for (const Row* r : g.rows)
        (r->recusa.isEmpty() ? boas : recusadas).push_back(r);
    QStringList linhasRecusadas;
    for (const Row* r : recusadas)
        linhasRecusadas << LinhaDeItemRecusado(r->descricao, r->recusa);

    TPAFLancamento& venda = GetPAFLancamento();
    TConnection& c = venda.Connection();
    TPAFInfoPedido pedido;
    TPAFInfoPedidoProdutos itens;
    qint64 lancamentoID = 0;
    std::optional<TProducaoDoPedido> producao;
    c.beginTrans();
    try {
        // The good rows are taken first: one that is gone was taken, with its group, by
        // another importer.
        for (const Row* r : boas)
            apaga(c, r->codigo);
        if (!boas.empty()) {
            const Row& first = *boas.front();
            const qint32 ambiente = GetAmbienteID(atInvalido, 0);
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
                nova.Homens = first.homens;
                nova.Mulheres = first.mulheres;
                nova.Criancas = first.criancas;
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
            pedido.VendedorID = *first.vendedor;
            const bool baixa = BaixaComposicoes();
            qint16 item = 0;
            for (const Row* r : boas) {
                const TPAFInfoProduto prod = GetPAFInfoProduto(r->produto);
                TPAFInfoPedidoProduto i;
                i.Status = prod.Comissionado ? 64 : 0;
                i.Item = ++item;
                i.ProdutoID = prod.ProdutoID;
                i.SetorID = GetPAFInfoProdutoAmbiente(ambiente, prod.ProdutoID).SetorRequeridoID;
                i.Preco = GetPrecoDeVenda(prod.ProdutoID, atInvalido, qint32(g.atendimento));
                i.QDE = r->qde;
                i.Fator = 1.0;
                i.PrecoTotal = TotalDoItem(i.QDE, i.Preco);
                i.Tributacao2 = prod.Tributacao2;
                if (prod.Tributacao2.startsWith(QLatin1Char('C'), Qt::CaseInsensitive))
                    i.ICMS = prod.Aliquota;
                if (prod.Tributacao2.startsWith(QLatin1Char('S'), Qt::CaseInsensitive))
                    i.ISS = prod.Aliquota;
                if (pedido.VendedorID > 0 && prod.Comissionado)
                    pedido.VendedorComissao = GetPAFInfoPessoa(pedido.VendedorID).Comissao;
                i.Observacoes = r->observacoes;
                itens.push_back(i);
                if (baixa && (prod.Tipo2.startsWith(QLatin1Char('C'), Qt::CaseInsensitive) ||
                              prod.Tipo2.startsWith(QLatin1Char('P'), Qt::CaseInsensitive))) {
                    qint16 sub = 1;
                    ExpandirComposicao(itens, i.Item, sub, ambiente, i.Fator, i.QDE, i.SetorID,
                                       i.ProdutoID, i.Status, i.PedidoID);
                }
            }
            venda.Grant(pedido, itens);
        }
        // The refused rows go aside with the order that took the others.
        for (const Row* r : recusadas)
            separa(c, r->codigo, pedido.PedidoID, r->descricao, r->recusa);
        if (m_imprime && pedido.PedidoID > 0) producao.emplace(c, pedido.PedidoID, linhasRecusadas);
        c.commitTrans();
    } catch (const GrupoTomado&) {
        if (c.inTransaction()) c.rollbackTrans();
        return;
    } catch (...) {
        if (c.inTransaction()) c.rollbackTrans();
        throw;
    }
    // The tickets go out once the order is safe; their delivery marks the order printed.
    if (producao) producao->Entregar();
    listOrder(servico, g, lancamentoID, pedido, itens, linhasRecusadas);
}

void TImportacaoDePedidos::queueBillCheck(TServicoPedidos& servico, const Row& row) {
    TPAFLancamento& venda = GetPAFLancamento();
    const qint64 a = *row.atendimento;
    const qint64 lancamentoID = a != 0 ? venda.GetLancamentoID(a) : 0;
    if (lancamentoID > 0)
        venda.ConferenciaNaFila(
            lancamentoID, *row.vendedor,
            GetPAFInfoComputador(SessionInfo().ComputerID).ConferenciaComputadorID);
    ExecuteWithParams(QStringLiteral("DELETE FROM Remoto_Pedidos WHERE Código = :Codigo"),
                      row.codigo);
    const QString linha =
        lancamentoID > 0
            ? QStringLiteral("Conferência pedida: atendimento %1 - venda %2")
                  .arg(a)
                  .arg(lancamentoID)
            : QStringLiteral("Conferência pedida: atendimento %1 - sem venda aberta").arg(a);
    UserInterface::Log(linha);
    servico.lvPedidos().AddLine(8, linha, {}, row.codigo);
}

// The failures told before a restart stay told while their rows still wait in the inbox:
// a group by its Tipo and attendance, a row by its Código.
void TImportacaoDePedidos::abreAvisos() {
    const QString pasta = SessionInfo().WorkFolder;
    const auto esperam = [](const QString& chave) {
        const QStringList partes = chave.split(QLatin1Char('/'));
        bool tipoLido = false, numeroLido = false;
        const qint64 tipo = partes.value(0).toLongLong(&tipoLido);
        const qint64 numero = partes.value(1).toLongLong(&numeroLido);
        if (partes.size() != 2 || !numeroLido) return false;
        const QVariant linha =
            tipoLido ? LookupWithParams(QStringLiteral("SELECT 1 FROM Remoto_Pedidos WHERE Tipo = "
                                                       ":Tipo AND Atendimento = :Atendimento"),
                                        QVariantList{tipo, numero})
                     : LookupWithParams(
                           QStringLiteral("SELECT 1 FROM Remoto_Pedidos WHERE Código = :Codigo"),
                           numero);
        return !linha.isNull();
    };
    m_avisos.Abrir(pasta.isEmpty()
                       ? QString()
                       : QDir(pasta).filePath(QStringLiteral("avisos-da-importacao.txt")),
                   esperam);
}

void TImportacaoDePedidos::report(const QString& key, const QString& message,
                                  TServicoPedidos& servico) {
    if (!m_avisos.Novo(key, message)) return;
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
                                     const TPAFInfoPedidoProdutos& itens,
                                     const QStringList& recusados) {
    if (pedido.PedidoID == 0) {
        // Nothing of the group could be taken: each of its rows was set aside.
        for (const QString& linha : recusados) {
            UserInterface::Log(QStringLiteral("Atendimento %1: ").arg(g.atendimento) + linha);
            servico.lvPedidos().AddLine(7, linha, {}, 0);
        }
        return;
    }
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
    for (const QString& linha : recusados) {
        UserInterface::Log(QStringLiteral("Pedido %1: ").arg(pedido.PedidoID) + linha);
        servico.lvPedidos().AddLine(7, linha, {}, pedido.PedidoID);
    }
}
