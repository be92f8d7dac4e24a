#include "service/ImportacaoDePedidos.h"

#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "ledger/PAFLancamento.h"
#include "platform/Errors.h"
#include "platform/Formatos.h"
#include "platform/StopRequest.h"
#include "platform/UserInterface.h"
#include "printing/DiarioDeEntregas.h"
#include "printing/EntregasPendentes.h"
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
#include <vector>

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

// The most rows one statement takes out of the inbox.
constexpr int ApagadasPorVez = 50;

// Takes the rows out of the inbox, some at a time; should one of them be gone, another
// importer took them, with their group, first.
void apaga(TConnection& c, const std::vector<qint64>& codigos) {
    ExecuteForList(c, QStringLiteral("DELETE FROM Remoto_Pedidos WHERE Código IN "), QString(), {},
                   codigos, ApagadasPorVez, [](int apagadas, int linhas) {
                       if (apagadas != linhas) throw GrupoTomado();
                   });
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

// An order the cycle posted, to be printed and listed once the cycle has committed.
struct TImportacaoDePedidos::Posted {
    qint64 atendimento = 0;
    qint64 lancamentoID = 0;
    TPAFInfoPedido pedido;
    TPAFInfoPedidoProdutos itens;
    QStringList recusados; // "Item recusado: ..." lines of the group
    std::optional<TProducaoDoPedido> producao;
};

TImportacaoDePedidos& Importacao() {
    static TImportacaoDePedidos importacao;
    return importacao;
}

QString TImportacaoDePedidos::Statement(int dialect) {
    QString s;
    AddLine(
        s,
        QStringLiteral(
            "SELECT Código, DataDaInclusão, Status, Atendimento, Localização, Tipo, Produto, Qde, "
            "Vendedor, Cliente, Observacoes, Opcionais, QdeHomens, QdeMulheres, QdeCriancas"));
    AddLine(s, QStringLiteral("FROM Remoto_Pedidos"));
    AddLine(s,
            QStringLiteral("ORDER BY Tipo, Atendimento, Localização, Vendedor, Cliente, Código"));
    AddLine(s, dialect == dlSqlServer
                   ? QStringLiteral("OFFSET :Deslocamento ROWS FETCH NEXT :Linhas ROWS ONLY")
                   : QStringLiteral("LIMIT :Deslocamento, :Linhas"));
    return s;
}

namespace {
// Whether two rows belong to one group: the same Tipo and attendance, both read.
template <class R> bool mesmoGrupo(const R& a, const R& b) {
    return a.tipo && a.atendimento && a.tipo == b.tipo && a.atendimento == b.atendimento;
}
} // namespace

std::vector<TImportacaoDePedidos::Row> TImportacaoDePedidos::readRows(TServicoPedidos& servico,
                                                                      bool& full) {
    std::vector<Row> rows;
    for (int linhas = LinhasPorCiclo;; linhas *= 2) {
        rows.clear();
        TDataSet* d =
            OpenCachedQuery(servico.FQryIndexPedidos, QVariantList{m_deslocamento, linhas},
                            servico.FQryIndexPedidos < 1 ? Statement(Dialect()) : QString());
        rows.reserve(size_t(d->recordCount()));
        const auto field = [&](const char* name) {
            return d->fieldByName(QString::fromUtf8(name));
        };
        const TField codigo = field("Código"), atendimento = field("Atendimento"),
                     tipo = field("Tipo"), localizacao = field("Localização"),
                     produto = field("Produto"), qde = field("Qde"), vendedor = field("Vendedor"),
                     cliente = field("Cliente"), observacoes = field("Observacoes"),
                     homens = field("QdeHomens"), mulheres = field("QdeMulheres"),
                     criancas = field("QdeCriancas");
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
        full = int(rows.size()) == linhas;
        if (!full) break;
        // The last group may go on after the rows read: it waits for the next cycle, unless
        // it is the only one, which is then read whole.
        size_t inicio = rows.size() - 1;
        while (inicio > 0 && mesmoGrupo(rows[inicio - 1], rows.back()))
            --inicio;
        if (inicio > 0) {
            rows.resize(inicio);
            break;
        }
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
    bool full = false;
    std::vector<Row> rows = readRows(servico, full);
    // What the cycle did, in the processing order, to be printed, listed and logged once it
    // has committed: an order, a row refused alone, or a bill check asked for (its line).
    struct Done {
        std::optional<Posted> posted;
        const Row* refused = nullptr;
        const Row* conferencia = nullptr;
        QString linha{};
    };
    std::vector<Done> done;
    QStringList succeeded; // keys of failures reported before that went through now
    int taken = 0;         // rows taken out of the inbox
    if (!rows.empty()) {
        servico.ChangeIconIndex(4);

        // Order pass: consecutive rows of one Tipo and one attendance make one order; a row
        // whose Tipo or attendance cannot be read belongs to no group.
        struct Work {
            const Row* alone = nullptr;
            Group group;
        };
        std::vector<Work> work;
        for (Row& r : rows) {
            if (r.tipo && *r.tipo >= 9) continue;
            if (!r.tipo || !r.atendimento) {
                r.recusa = !r.tipo
                               ? QStringLiteral("o tipo %1 não é válido").arg(escrito(r.tipoLido))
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

        TConnection& c = GetPAFLancamento().Connection();
        // Each group, or row, in a savepoint of the cycle's transaction: what fails leaves
        // nothing of itself, and the others go on. A failure that ended the whole transaction
        // ends the cycle, with every row still in the inbox.
        const auto part = [&](const QString& key, auto&& write, auto&& failed) {
            try {
                TSavepoint savepoint(c, QStringLiteral("grupo"));
                try {
                    write();
                    savepoint.release();
                    succeeded << key;
                } catch (const GrupoTomado&) {
                } catch (const EAbort&) {
                }
            } catch (const EError& e) {
                // While another program holds the database every group would wait in turn.
                if (ocupado(e) || !c.inTransaction()) throw;
                failed(e);
            }
        };
        c.beginTrans();
        try {
            for (const Work& w : work) {
                if (StopRequest::Raised()) break;
                const QString key =
                    w.alone ? QStringLiteral("linha/%1").arg(w.alone->codigo) : w.group.key();
                part(
                    key,
                    [&] {
                        if (w.alone) {
                            refuseAlone(*w.alone);
                            done.push_back({std::nullopt, w.alone});
                            ++taken;
                        } else if (std::optional<Posted> p = importGroup(w.group)) {
                            done.push_back({std::move(p), nullptr});
                            taken += int(w.group.rows.size());
                        }
                    },
                    [&](const EError& e) {
                        report(key,
                               QStringLiteral("Pedido do atendimento %1 não importado: %2")
                                   .arg(w.alone
                                            ? LeituraDoRemoto::ComoEscrito(w.alone->atendimentoLido)
                                            : QString::number(w.group.atendimento))
                                   .arg(e.message()),
                               servico);
                    });
            }

            // Bill-check pass.
            for (Row& r : rows) {
                if (!r.tipo || *r.tipo != 9) continue;
                if (StopRequest::Raised()) break;
                if (!r.atendimento)
                    r.recusa = QStringLiteral("o atendimento %1 não é válido")
                                   .arg(escrito(r.atendimentoLido));
                check(r, true);
                part(
                    QStringLiteral("conferencia/%1").arg(r.codigo),
                    [&] {
                        if (r.recusa.isEmpty()) {
                            done.push_back({std::nullopt, nullptr, &r, queueBillCheck(r)});
                        } else {
                            refuseAlone(r);
                            done.push_back({std::nullopt, &r});
                        }
                        ++taken;
                    },
                    [&](const EError& e) {
                        report(QStringLiteral("conferencia/%1").arg(r.codigo),
                               QStringLiteral("Conferência do atendimento %1 não registrada: %2")
                                   .arg(r.atendimento.value_or(0))
                                   .arg(e.message()),
                               servico);
                    });
            }
            c.commitTrans();
        } catch (...) {
            if (c.inTransaction()) c.rollbackTrans();
            throw;
        }
    }
    for (const QString& key : std::as_const(succeeded))
        m_avisos.Resolvido(key);

    // The cycle's orders are safe: their tickets go out (the rest go at the next start, as
    // reprints, when the program is asked to stop meanwhile), and the list tells of them.
    TConnection& conexao = GetPAFLancamento().Connection();
    const TDurability marcas(conexao, TConnection::Durability::System);
    TDiarioDeEntregas diario(conexao);
    TEntregaDeTickets entregas(conexao, &diario);
    for (Done& d : done) {
        if (d.conferencia) {
            UserInterface::Log(d.linha);
            servico.lvPedidos().AddLine(8, d.linha, {}, d.conferencia->codigo);
            continue;
        }
        if (d.refused) {
            const Row& r = *d.refused;
            const QString linha =
                r.tipo && *r.tipo < 9 && !r.descricao.isEmpty()
                    ? LinhaDeItemRecusado(r.descricao, r.recusa)
                    : QStringLiteral("Linha %1 recusada: %2").arg(r.codigo).arg(r.recusa);
            UserInterface::Log(linha);
            servico.lvPedidos().AddLine(7, linha, {}, r.codigo);
            continue;
        }
        if (d.posted->producao && !StopRequest::Raised()) d.posted->producao->Entregar(entregas);
        listOrder(servico, *d.posted);
    }
    // The deliveries noted go to the database together; should that fail, they stay noted
    // (no ticket goes twice) and the next cycle tries again.
    try {
        diario.Assentar();
        m_avisos.Resolvido(QStringLiteral("entregas"));
    } catch (const EError& e) {
        report(QStringLiteral("entregas"),
               QStringLiteral("Entregas de tickets não registradas no banco de dados: ") +
                   e.message(),
               servico);
    }

    // The next cycle of a backlog reads after what this one left in the inbox; once a cycle
    // read to the end, the next one starts again from the first row, at once when this pass
    // over the inbox took rows (the first rows may have company by now).
    if (StopRequest::Raised()) return;
    m_tomouNaPassagem = m_tomouNaPassagem || taken > 0;
    if (full) {
        m_deslocamento += int(rows.size()) - taken;
        servico.ContinuarLogo();
    } else {
        if (m_deslocamento > 0 && m_tomouNaPassagem) servico.ContinuarLogo();
        m_deslocamento = 0;
        m_tomouNaPassagem = false;
    }
    if (!rows.empty()) servico.ChangeIconIndex(2);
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
    apaga(c, {codigo});
}

} // namespace

void TImportacaoDePedidos::refuseAlone(const Row& r) {
    separa(GetPAFLancamento().Connection(), r.codigo, 0, r.descricao, r.recusa);
}

std::optional<TImportacaoDePedidos::Posted> TImportacaoDePedidos::importGroup(const Group& g) {
    std::vector<const Row*> boas, recusadas;
    for (const Row* r : g.rows)
        (r->recusa.isEmpty() ? boas : recusadas).push_back(r);
    QStringList linhasRecusadas;
    for (const Row* r : recusadas)
        linhasRecusadas << LinhaDeItemRecusado(r->descricao, r->recusa);

    TPAFLancamento& venda = GetPAFLancamento();
    TConnection& c = venda.Connection();
    Posted posted;
    posted.atendimento = g.atendimento;
    posted.recusados = linhasRecusadas;
    TPAFInfoPedido& pedido = posted.pedido;
    TPAFInfoPedidoProdutos& itens = posted.itens;
    qint64& lancamentoID = posted.lancamentoID;
    {
        // The good rows are taken first: one that is gone was taken, with its group, by
        // another importer.
        std::vector<qint64> codigos;
        codigos.reserve(boas.size());
        for (const Row* r : boas)
            codigos.push_back(r->codigo);
        apaga(c, codigos);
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
                // The shared object now holds the sale it has just written: the order is
                // posted to it, never to one found by number.
                venda.Insert(nova);
                lancamentoID = nova.LancamentoID;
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
        // The tickets are recorded with the order; they go out once the order is safe, and
        // their delivery marks the order printed.
        if (m_imprime && pedido.PedidoID > 0)
            posted.producao.emplace(c, venda, pedido, itens, linhasRecusadas);
    }
    return posted;
}

QString TImportacaoDePedidos::queueBillCheck(const Row& row) {
    TPAFLancamento& venda = GetPAFLancamento();
    const qint64 a = *row.atendimento;
    const qint64 lancamentoID = a != 0 ? venda.GetLancamentoID(a) : 0;
    if (lancamentoID > 0)
        venda.ConferenciaNaFila(
            lancamentoID, *row.vendedor,
            GetPAFInfoComputador(SessionInfo().ComputerID).ConferenciaComputadorID);
    ExecuteWithParams(QStringLiteral("DELETE FROM Remoto_Pedidos WHERE Código = :Codigo"),
                      row.codigo);
    return lancamentoID > 0
               ? QStringLiteral("Conferência pedida: atendimento %1 - venda %2")
                     .arg(a)
                     .arg(lancamentoID)
               : QStringLiteral("Conferência pedida: atendimento %1 - sem venda aberta").arg(a);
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

void TImportacaoDePedidos::listOrder(TServicoPedidos& servico, const Posted& p) {
    const TPAFInfoPedido& pedido = p.pedido;
    if (pedido.PedidoID == 0) {
        // Nothing of the group could be taken: each of its rows was set aside.
        for (const QString& linha : p.recusados) {
            UserInterface::Log(QStringLiteral("Atendimento %1: ").arg(p.atendimento) + linha);
            servico.lvPedidos().AddLine(7, linha, {}, 0);
        }
        return;
    }
    servico.lvPedidos().AddLine(8,
                                QStringLiteral("Atendimento %1 - venda %2 - pedido %3")
                                    .arg(p.atendimento)
                                    .arg(p.lancamentoID)
                                    .arg(pedido.PedidoID),
                                {}, pedido.PedidoID);
    for (const TPAFInfoPedidoProduto& item : p.itens) {
        if (item.SubItem != 0) continue;
        QString caption;
        const QStringList columns = ColunasDoItem(item, caption);
        servico.lvPedidos().AddLine(9, caption, columns, item.Item);
    }
    for (const QString& linha : p.recusados) {
        UserInterface::Log(QStringLiteral("Pedido %1: ").arg(pedido.PedidoID) + linha);
        servico.lvPedidos().AddLine(7, linha, {}, pedido.PedidoID);
    }
}
