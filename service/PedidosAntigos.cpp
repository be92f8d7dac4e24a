/*
 * Writes orders and their items to Pedidos and Pedidos_Produtos, choosing insert, update or cancel
 * by a procedure code. Each row is first turned into a Colunas list of names and values; the SQL
 * text takes the names and the parameters take the values from the same list, which keeps both in
 * step. Inserts go through cached statements whose slots live in one WritersState for the process,
 * while updates are built on every call. An order has to be inserted before its item, because the
 * item carries the number that the insert puts into pedido.Codigo.
 */
#include "service/PedidosAntigos.h"

#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Sequencias.h"
#include "Lib/ServerClock.h"
#include "platform/Errors.h"

#include <optional>
#include <utility>
#include <vector>

namespace {

using Colunas = std::vector<std::pair<QString, QVariant>>;

// What is remembered between writes. A slot below 1 means that the insert text has to be built; an
// empty pedidosNumeraSozinho means that the table has not been probed yet.
struct WritersState {
    std::optional<bool> pedidosNumeraSozinho;
    int pedidoSlot = -1;
    qint64 pedidoConexao = 0; // the session whose id the order insert carries
    int itemSlot = -1;
};

WritersState& state() {
    static WritersState s;
    return s;
}

QVariant nuloSeZero(qint64 value) {
    return value == 0 ? QVariant() : QVariant(value);
}
QVariant nuloSeZero(double value) {
    return value == 0 ? QVariant() : QVariant(value);
}
// Compares the stored units, so just an exact zero becomes NULL.
QVariant nuloSeZero(Currency value) {
    return value.units() == 0 ? QVariant() : QVariant::fromValue(value);
}
QVariant nuloSeZero(TDateTime value) {
    return value.isZero() ? QVariant() : QVariant::fromValue(value);
}
QVariant nuloSeVazio(const QString& value) {
    return value.isEmpty() ? QVariant() : QVariant(value);
}

QStringList nomes(const Colunas& colunas) {
    QStringList list;
    for (const auto& c : colunas)
        list << c.first;
    return list;
}

// Walks the list in the same order as nomes, so the value at position n belongs to the name at
// position n.
QVariantList valores(const Colunas& colunas) {
    QVariantList list;
    for (const auto& c : colunas)
        list << c.second;
    return list;
}

// "UPDATE table SET" with DataDeEdição and each column "= :" + its name, then the key.
QString updateStatement(const QString& table, const Colunas& colunas, const QString& where) {
    QString s;
    AddLine(s, QStringLiteral("UPDATE ") + table + QStringLiteral(" SET"));
    // The comma depends on the list: without columns, as when an order is only touched,
    // DataDeEdição is the last assignment, and a comma before WHERE would break the statement.
    AddLine(s, QStringLiteral("  DataDeEdição = ") + NowExpr() +
                   (colunas.empty() ? QString() : QStringLiteral(",")));
    // For columns A and B this gives "A = :A," and then "B = :B", the last one without a comma.
    for (size_t i = 0; i < colunas.size(); ++i)
        AddLine(s, QStringLiteral("  ") + colunas[i].first + QStringLiteral(" = :") +
                       colunas[i].first +
                       (i + 1 < colunas.size() ? QStringLiteral(",") : QString()));
    AddLine(s, where);
    return s;
}

// The columns of an order after its number, in the writer's order.
Colunas colunasDoPedido(const TInfoPedido& p) {
    // Position matters here: the insert and the update both bind the values in this order. A
    // cached insert keeps the names it was built with, so the list must have the same columns for
    // every order, which is why a zero becomes NULL instead of being left out.
    return {
        {QStringLiteral("Lançamento"), p.Lancamento},
        {QStringLiteral("Atendimento"), p.Atendimento},
        {QStringLiteral("Natureza"), p.Natureza},
        {QStringLiteral("Status"), p.Status},
        {QStringLiteral("Unidade"), p.Unidade},
        {QStringLiteral("Setor"), nuloSeZero(qint64(p.Setor))},
        {QStringLiteral("Ambiente"), nuloSeZero(qint64(p.Ambiente))},
        {QStringLiteral("DataDaRequisição"), QVariant::fromValue(p.DataDaRequisicao)},
        {QStringLiteral("DataDaEntrega"), nuloSeZero(p.DataDaEntrega)},
        {QStringLiteral("Vendedor"), nuloSeZero(qint64(p.Vendedor))},
        {QStringLiteral("Comissão"), nuloSeZero(p.Comissao)},
        {QStringLiteral("Corretor"), nuloSeZero(qint64(p.Corretor))},
        {QStringLiteral("Corretor_Comissão"), nuloSeZero(p.Corretor_Comissao)},
    };
}

// The key columns an item is inserted with.
Colunas chaveDoItem(const TInfoPedidoProduto& i) {
    // Kept apart from colunasDoItem because an insert writes these columns while an update only
    // searches by them.
    return {
        {QStringLiteral("Pedido"), i.Pedido},
        {QStringLiteral("Item"), i.Item},
        {QStringLiteral("ECFItem"), i.ECFItem},
        {QStringLiteral("SubItem"), i.SubItem},
    };
}

// The other columns of an item, in the writer's order.
Colunas colunasDoItem(const TInfoPedidoProduto& i) {
    // A sub-item has its three price columns NULL. For SubItem 0 a price of zero is written as 0,
    // not as NULL, unlike the other amounts below.
    const bool subItem = i.SubItem >= 1;
    const auto preco = [subItem](Currency value) {
        return subItem ? QVariant() : QVariant::fromValue(value);
    };
    return {
        {QStringLiteral("Status"), i.Status},
        {QStringLiteral("Produto"), i.Produto},
        {QStringLiteral("QDE"), i.QDE},
        {QStringLiteral("Fator"), i.Fator},
        {QStringLiteral("Setor"), nuloSeZero(qint64(i.Setor))},
        {QStringLiteral("Preço"), preco(i.Preco)},
        {QStringLiteral("PreçoTotal"), preco(i.PrecoTotal)},
        {QStringLiteral("Desconto"), preco(i.Desconto)},
        {QStringLiteral("Tributação"), nuloSeVazio(i.Tributacao)},
        {QStringLiteral("ICMS"), nuloSeZero(i.ICMS)},
        {QStringLiteral("ISS"), nuloSeZero(i.ISS)},
        {QStringLiteral("IPI"), nuloSeZero(i.IPI)},
        {QStringLiteral("CFOP"), nuloSeZero(qint64(i.CFOP))},
        {QStringLiteral("CSTA"), nuloSeZero(qint64(i.CSTA))},
        {QStringLiteral("CSTB"), nuloSeZero(qint64(i.CSTB))},
        {QStringLiteral("CSTPIS"), nuloSeZero(qint64(i.CSTPIS))},
        {QStringLiteral("CSTCOFINS"), nuloSeZero(qint64(i.CSTCOFINS))},
        {QStringLiteral("CSTIPI"), nuloSeZero(qint64(i.CSTIPI))},
        {QStringLiteral("Perc_Icms"), nuloSeZero(i.Perc_Icms)},
        {QStringLiteral("Valor_Icms"), nuloSeZero(i.Valor_Icms)},
        {QStringLiteral("base_calc_icms"), nuloSeZero(i.base_calc_icms)},
        {QStringLiteral("BASE_CALC_IPI"), nuloSeZero(i.BASE_CALC_IPI)},
        {QStringLiteral("PERC_IPI"), nuloSeZero(i.PERC_IPI)},
        {QStringLiteral("VALOR_IPI"), nuloSeZero(i.VALOR_IPI)},
        {QStringLiteral("BASE_CALC_ICMS_SUBST"), nuloSeZero(i.BASE_CALC_ICMS_SUBST)},
        {QStringLiteral("Perc_ICMS_SUBST"), nuloSeZero(i.Perc_ICMS_SUBST)},
        {QStringLiteral("VALOR_ICMS_SUBST"), nuloSeZero(i.VALOR_ICMS_SUBST)},
        {QStringLiteral("BASE_CALC_ISS"), nuloSeZero(i.BASE_CALC_ISS)},
        {QStringLiteral("PERC_ISS"), nuloSeZero(i.PERC_ISS)},
        {QStringLiteral("VALOR_ISS"), nuloSeZero(i.VALOR_ISS)},
        {QStringLiteral("BASE_CALC_OUTROS"), nuloSeZero(i.BASE_CALC_OUTROS)},
        {QStringLiteral("VALOR_OUTROS"), nuloSeZero(i.VALOR_OUTROS)},
        {QStringLiteral("Perc_PIS"), nuloSeZero(i.Perc_PIS)},
        {QStringLiteral("BASE_CALC_PIS"), nuloSeZero(i.BASE_CALC_PIS)},
        {QStringLiteral("VALOR_PIS"), nuloSeZero(i.VALOR_PIS)},
        {QStringLiteral("Perc_COFINS"), nuloSeZero(i.Perc_COFINS)},
        {QStringLiteral("BASE_CALC_COFINS"), nuloSeZero(i.BASE_CALC_COFINS)},
        {QStringLiteral("VALOR_COFINS"), nuloSeZero(i.VALOR_COFINS)},
        {QStringLiteral("Frete"), nuloSeZero(i.Frete)},
        {QStringLiteral("Seguro"), nuloSeZero(i.Seguro)},
        {QStringLiteral("Encargos"), nuloSeZero(i.Encargos)},
        {QStringLiteral("Perc_DifICMS"), nuloSeZero(i.Perc_DifICMS)},
        {QStringLiteral("Valor_DifICMS"), nuloSeZero(i.Valor_DifICMS)},
        {QStringLiteral("ProdutoOrigem"), nuloSeZero(i.ProdutoOrigem)},
        {QStringLiteral("Observações"), nuloSeVazio(i.Observacoes)},
    };
}

// The slot is set to -1 even when the release fails, so the next insert builds its statement again
// instead of using the old one. The error is swallowed because the caller is only discarding the
// statement.
void releaseSlot(int& slot) {
    try {
        ReleaseCachedQuery(slot);
    } catch (const EError&) {
    }
    slot = -1;
}

bool pedidosNumeraSozinho() {
    WritersState& s = state();
    // If the probe raises, the optional stays empty and the next insert asks again.
    if (!s.pedidosNumeraSozinho)
        s.pedidosNumeraSozinho = IsAutoIncrement(QStringLiteral("Pedidos"));
    return *s.pedidosNumeraSozinho;
}

// The next free order number of this unit's range.
qint64 proximoPedido() {
    RequireNotReplicated(QStringLiteral("auto numeração"));
    // A range that starts at 9999 or lower is numbered from 10001; a higher start is kept. So 1
    // becomes 10001 and 20000 stays 20000.
    const int first = FirstNumber() <= 9999 ? 10001 : FirstNumber();
    return NextSequence(QStringLiteral("Pedidos"), QStringLiteral("Código"), first, LastNumber());
}

void incluiPedido(TInfoPedido& pedido) {
    WritersState& s = state();
    // When the table numbers its own rows, Código is left out of the insert, and a number the
    // caller had put in pedido.Codigo is replaced by the one the table gave.
    const bool identidade = pedidosNumeraSozinho();
    Colunas colunas = colunasDoPedido(pedido);
    if (!identidade) {
        // A number given by the caller is kept; only 0 draws one from the sequence. The caller's
        // structure is filled before the insert runs, so it holds the number even if the insert
        // then fails.
        if (pedido.Codigo == 0) pedido.Codigo = proximoPedido();
        // Put at the front of the list, so that the name and its value both come first.
        colunas.insert(colunas.begin(), {QStringLiteral("Código"), pedido.Codigo});
    }
    // The statement carries this session's id: a new session (a reconnection) builds it again.
    const qint64 conexao = SessionInfo().ConnectionID;
    // The id is a literal in the text, not a parameter. A statement built under session 41 and
    // reused under session 57 would go on writing 41 into Conexão, so it is dropped when the id
    // changes.
    if (s.pedidoConexao != conexao) releaseSlot(s.pedidoSlot);
    s.pedidoConexao = conexao;
    QString statement;
    // With a slot in use the text stays empty, and just the new values go with the slot.
    if (s.pedidoSlot < 1) {
        const QStringList names = nomes(colunas);
        AddLine(statement, QStringLiteral("INSERT INTO Pedidos"));
        AddLine(statement, QStringLiteral("  (") + names.join(QStringLiteral(", ")) +
                               QStringLiteral(", DataDaInclusão, DataDeEdição, Conexão)"));
        AddLine(statement, QStringLiteral("VALUES"));
        // Joining with ", :" and opening with "(:" turns the names A and B into "(:A, :B". The two
        // times and the session id follow as SQL text and take no parameter.
        AddLine(statement, QStringLiteral("  (:") + names.join(QStringLiteral(", :")) +
                               QStringLiteral(", ") + NowExpr() + QStringLiteral(", ") + NowExpr() +
                               QStringLiteral(", ") + QString::number(conexao) +
                               QStringLiteral(")"));
    }
    OpenCachedQuery(s.pedidoSlot, QVariant(valores(colunas)), statement);
    if (identidade) {
        // Read right after the insert, before another insert on the session could change the last
        // identity. Zero means that no number came back, and the order could not be given its
        // item.
        pedido.Codigo = LastIdentity();
        if (pedido.Codigo == 0) RaiseAssertion(QStringLiteral("não foi possível incluir."));
    }
}

} // namespace

void GravaPedido(int procedimento, TInfoPedido& pedido) {
    CheckServerTime(true);
    // Checked before any branch, so an unknown code writes nothing. Codes 2 and 5 have no branch
    // of their own and share the full update.
    if (procedimento != 1 && procedimento != 2 && procedimento != 3 && procedimento != 5)
        RaiseError(QStringLiteral("Procedimento não informado para pedidos."));
    if (procedimento == 1) {
        incluiPedido(pedido);
        return;
    }
    if (pedido.Codigo == 0) RaiseError(QStringLiteral("Pedido não informado"));
    // Code 3 passes no columns, which leaves an UPDATE that sets DataDeEdição alone.
    const Colunas colunas = procedimento == 3 ? Colunas() : colunasDoPedido(pedido);
    QVariantList values = valores(colunas);
    // The two keys come after the columns because WHERE stands last in the statement. The
    // parameter is called :KLançamento to keep it apart from the :Lançamento of the SET list. Both
    // carry the same value, so an update cannot move an order to another Lançamento.
    values << pedido.Codigo << pedido.Lancamento;
    ExecuteWithParams(
        updateStatement(QStringLiteral("Pedidos"), colunas,
                        QStringLiteral("WHERE (Código = :Pedido) AND (Lançamento = :KLançamento)")),
        values);
}

void GravaPedidoProduto(int procedimento, const TInfoPedidoProduto& item) {
    CheckServerTime(true);
    if (procedimento != 1 && procedimento != 2 && procedimento != 3 && procedimento != 5)
        RaiseError(QStringLiteral("Procedimento não informado para pedidos produtos."));
    // The number and the item are required for every code, the insert included: the order must
    // have been written, and its number copied here, beforehand.
    if (item.Pedido == 0 || item.Item == 0)
        RaiseError(QStringLiteral("O pedido/item seqüencial não foi informado."));
    const Colunas colunas = colunasDoItem(item);
    switch (procedimento) {
    case 1: {
        WritersState& s = state();
        // The key columns go first in both the names and the values; changing the order in one
        // place alone would bind values to the wrong columns.
        const Colunas chave = chaveDoItem(item);
        QString statement;
        if (s.itemSlot < 1) {
            const QStringList names = nomes(chave) + nomes(colunas);
            AddLine(statement, QStringLiteral("INSERT INTO Pedidos_Produtos"));
            AddLine(statement, QStringLiteral("  (") + names.join(QStringLiteral(", ")) +
                                   QStringLiteral(", DataDeEdição)"));
            AddLine(statement, QStringLiteral("VALUES"));
            AddLine(statement, QStringLiteral("  (:") + names.join(QStringLiteral(", :")) +
                                   QStringLiteral(", ") + NowExpr() + QStringLiteral(")"));
        }
        OpenCachedQuery(s.itemSlot, QVariant(valores(chave) + valores(colunas)), statement);
        return;
    }
    // Cancelling keeps the row: the bitwise OR sets bit 0 of Status and leaves the others, so 4
    // becomes 5 and 5 stays 5. Fator 0 takes the item out of any sum of Qde times Fator. The key
    // here has no ECFItem, unlike the one of the full update.
    case 3: {
        QString s;
        AddLine(s, QStringLiteral("UPDATE Pedidos_Produtos SET"));
        AddLine(s, QStringLiteral("  DataDeEdição = ") + NowExpr() + QStringLiteral(","));
        AddLine(s, QStringLiteral("  Status = Status | 1,"));
        AddLine(s, QStringLiteral("  Fator = 0,"));
        AddLine(s, QStringLiteral("  Qde = 0"));
        AddLine(s, QStringLiteral("WHERE (Pedido = %1) AND (Item = %2) AND (SubItem = %3)")
                       .arg(item.Pedido)
                       .arg(item.Item)
                       .arg(item.SubItem));
        ExecuteSQL(s);
        return;
    }
    default: {
        QVariantList values = valores(colunas);
        // The order of the four parameters in the WHERE text below; they follow the column values.
        values << item.Pedido << item.Item << item.ECFItem << item.SubItem;
        ExecuteWithParams(updateStatement(QStringLiteral("Pedidos_Produtos"), colunas,
                                          QStringLiteral("WHERE (Pedido = :Pedido) AND (Item = "
                                                         ":Item) AND (ECFItem = :ECFItem) AND "
                                                         "(SubItem = :SubItem)")),
                          values);
    }
    }
}

// The probe and the statements are forgotten together, because the insert text depends on the
// probe: it holds Código only when the table does not number its rows. Releasing comes before the
// reset, which would lose the slots.
void ForgetLegacyOrderWriters() {
    WritersState& s = state();
    releaseSlot(s.pedidoSlot);
    releaseSlot(s.itemSlot);
    s = WritersState{};
}
