/*
 * Turns one ordered product into further order lines: its components, level by level, and its
 * optional items. ExpandirComposicao appends a component and, when that one is itself composed,
 * calls itself with the component's quantity and sector before going on to the next sibling.
 * ExpandirOpcionais runs two cached queries and numbers its lines after those already in the list.
 * The nesting depth and the query slots outlive a single call.
 */
#include "service/Composicoes.h"

#include "Lib/Db/Funcoes.h"
#include "reference/Referencias.h"
#include "service/RegrasDeItens.h"

#include <QStringList>
#include <cmath>

namespace {

// The product first asked for expands at depth 0 and each nested call adds 1, so six nested levels
// pass and the seventh raises the error.
constexpr int kMaxDepth = 7;
int g_depth = 0;

// Counting back in the destructor restores the depth even when an exception leaves a nested
// expansion; otherwise later orders would start too deep.
struct DepthGuard {
    DepthGuard() { ++g_depth; }
    ~DepthGuard() { --g_depth; }
};

bool composed(const QString& tipo2) {
    return tipo2.startsWith(QLatin1Char('C'), Qt::CaseInsensitive) ||
           tipo2.startsWith(QLatin1Char('P'), Qt::CaseInsensitive);
}

} // namespace

double QuantidadeDoComponente(double componente, double qde, double fator, double perda,
                              bool arredondar) {
    const double base = componente * qde * fator;
    const double p = ReduzirDecimais(perda / 100, 4, arredondar);
    return ReduzirDecimais(base + base * p, 4, false);
}

void ExpandirComposicao(TPAFInfoPedidoProdutos& itens, qint16 item, qint16& subItem, int ambienteID,
                        double fator, double qde, qint16 setorID, qint64 produtoID, qint16 status,
                        qint64 pedidoID) {
    const bool arredondar = Arredondar();
    for (const TPAFComponente& c : GetPAFComponentes(produtoID)) {
        const double q = QuantidadeDoComponente(c.QDE, qde, fator, c.Perda, arredondar);
        // A quantity cut down to zero adds no line, uses no sub-item number and leaves its own
        // components out too.
        if (q < 0.0001) continue;
        ++subItem;
        TPAFInfoPedidoProduto sub;
        sub.Status = status;
        sub.PedidoID = pedidoID;
        sub.Item = item;
        sub.SubItem = quint8(subItem);
        sub.ProdutoID = c.ProdutoID;
        const qint16 setor = GetPAFInfoProdutoAmbiente(ambienteID, c.ProdutoID).SetorID;
        // The sector set for the component in this environment wins; 0 means none, and the
        // parent's is inherited. The result is also what the nested level inherits.
        sub.SetorID = setor != 0 ? setor : setorID;
        sub.QDE = q;
        sub.Fator = fator;
        itens.push_back(sub);
        if (composed(c.Tipo2)) {
            DepthGuard deeper;
            if (g_depth >= kMaxDepth)
                RaiseSorry(
                    QStringLiteral(
                        "o número máximo de consultas aninhadas foi alcançado para o produto \"'") +
                    GetPAFInfoProduto(produtoID).ProdutoNome + QStringLiteral("'\"."));
            ExpandirComposicao(itens, item, subItem, ambienteID, fator, q, sub.SetorID, c.ProdutoID,
                               status, pedidoID);
        }
    }
}

void ExpandirOpcionais(qint64 produtoID, qint16 setorID, const QString& opcionais,
                       TPAFInfoPedidoProdutos& itens, double qde,
                       quint32 atendimentosRelacionados) {
    // Below 1 the statement has not been prepared yet and its text is built; afterwards the slot
    // alone identifies it and the text stays empty.
    static int relatedSlot = -1;
    static int chosenSlot = -1;
    const auto head = [](QString& s) {
        AddLine(s, QStringLiteral("SELECT C.Produto2, C.QDE, Pr.UNE AS UN, C.PreçoZero"));
        AddLine(s, QStringLiteral(
                       "FROM Produtos_Composições C JOIN Produtos Pr ON C.Produto2 = Pr.Código"));
        AddLine(s, QStringLiteral("WHERE"));
    };
    const auto tail = [](QString& s) {
        // A bit mask: one service kind in common is enough, as 6 & 2 = 2. Being in the tail, :B
        // comes last in both statements, as in the value lists below.
        AddLine(s, QStringLiteral("  ((C.AtendimentosRelacionados & :B) > 0) AND"));
        AddLine(s, QStringLiteral("  (C.Qde > 0) AND"));
        AddLine(s, QStringLiteral("  (C.Ativo = 1) AND"));
        AddLine(s, QStringLiteral("  (Pr.Disponível = 1) AND"));
        AddLine(s, QStringLiteral("  (Pr.Ativo = 1)"));
    };
    QString related;
    if (relatedSlot < 1) {
        head(related);
        AddLine(related, QStringLiteral("  (C.Produto = :P) AND"));
        AddLine(related, QStringLiteral("  (C.ProdutoRelacionado = 1) AND"));
        tail(related);
    }
    QString chosen;
    if (chosenSlot < 1) {
        head(chosen);
        AddLine(chosen, QStringLiteral("  (C.Produto = :P) AND"));
        AddLine(chosen, QStringLiteral("  (C.ProdutoRelacionado = 1) AND"));
        AddLine(chosen, QStringLiteral("  (C.Produto2 = :Opcional) AND"));
        AddLine(chosen, QStringLiteral("  (C.GrupoDeOpcionais IS NOT NULL) AND"));
        tail(chosen);
    }
    // The optional lines follow their parent: its item number, the next sub-items.
    const qint16 item = itens.empty() ? 1 : itens.back().Item;
    int subItem = 0;
    for (const TPAFInfoPedidoProduto& i : itens)
        if (i.Item == item) subItem = std::max<int>(subItem, i.SubItem);
    const auto append = [&](TDataSet* d) {
        for (d->first(); !d->eof(); d->next()) {
            TPAFInfoPedidoProduto o;
            o.ProdutoID = d->field(0).asInt64();
            // Optional items go out in whole units: 0.5 × 3 = 1.5 gives 2. The small subtraction
            // absorbs floating-point noise, since 0.07 × 100 comes out just above 7 and would
            // otherwise become 8.
            o.QDE = std::ceil(d->field(1).asFloat() * qde - 1e-9);
            o.Item = item;
            o.SubItem = quint8(++subItem);
            o.SetorID = setorID;
            o.Fator = 1;
            itens.push_back(o);
        }
    };
    append(OpenCachedQuery(relatedSlot, QVariantList{produtoID, qint64(atendimentosRelacionados)},
                           related));
    for (const QString& id : opcionais.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 opcional = id.trimmed().toLongLong(&ok);
        if (!ok) continue; // only product ids, never text pasted into the statement
        append(OpenCachedQuery(chosenSlot,
                               QVariantList{produtoID, opcional, qint64(atendimentosRelacionados)},
                               chosen));
    }
}
