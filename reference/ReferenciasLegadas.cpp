// The lookups on the suite's older tables (accented column names) that the stay-time job
// and the modality of an attendance still read.

#include "reference/Referencias.h"

#include "reference/ReferenceCache.h"

using namespace referencias;

namespace {

// The process-wide state behind the lookups on the older tables. Each cache is given the entry
// count at which it is emptied. The three statements kept here are those of the product and
// product-by-environment lookups; printers and attendances are read with one-off queries and have
// no statement to release.
struct LegacyState {
    TReferenceCache<TInfoProduto> produtos{256};
    TReferenceCache<TInfoImpressora> impressoras{16};
    TReferenceCache<TInfoProduto_Ambiente> produtosAmbientes{256};
    TReferenceCache<TInfoAtendimento> atendimentos{17}; // emptied above 16 entries
    TKeptStatement produto;
    TKeptStatement ambienteDoProduto;
    TKeptStatement setorDoProduto;
};

// Built on the first lookup and shared by all later ones. It has no locking of its own, which fits
// the main-thread rule of these lookups.
LegacyState& state() {
    static LegacyState s;
    return s;
}

QString number(qint64 n) {
    return QString::number(n);
}

// "#000": at least three digits.
QString threeDigits(qint64 n) {
    // The sign is taken off first so that the zero padding counts digits only: 5 gives "005", -5
    // gives "-005", and 1234 keeps its four digits.
    const QString digits = QStringLiteral("%1").arg(n < 0 ? -n : n, 3, 10, QLatin1Char('0'));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

// The modalities whose attendance row may name a price list of its own.
// GetPrecoDeVendaDoAtendimento goes straight to the modality's list for the others.
bool isTableModality(TFormaDeAtendimento m) {
    return m == atMesa || m == atApartamento || m == atCartao || m == atServico;
}

} // namespace

void referencias::ForgetLegacyReferenceCaches() {
    LegacyState& s = state();
    // Dropping the statements matters beyond freeing them: the text of ambienteDoProduto has the
    // unit number written into it, so a changed unit takes effect only when that statement is
    // prepared again.
    for (TKeptStatement* kept : {&s.produto, &s.ambienteDoProduto, &s.setorDoProduto})
        kept->release();
    s = LegacyState{};
}

TInfoProduto GetInfoProduto(qint64 codigo) {
    LegacyState& s = state();
    // The first two arguments are separate tests, codigo < 0 (empty the cache) and codigo > 0 (a
    // real key, worth a query). The third recognises a kept entry and the last reads the row when
    // none matches.
    return s.produtos.lookup(
        codigo<0, codigo> 0, [&](const TInfoProduto& e) { return e.Codigo == codigo; },
        [&]() -> std::optional<TInfoProduto> {
            const TDataSet* r = s.produto.open(
                {codigo}, QStringLiteral("SELECT * FROM Produtos WHERE Código = :C"));
            // No value means not found: the caller gets the blank record and nothing is kept, so a
            // product registered later is found without a restart.
            if (!r) return std::nullopt;
            TInfoProduto i;
            i.Codigo = Field(*r, "Código").asInt64();
            i.Descricao = Field(*r, "Descrição").asString();
            i.Apelido = Field(*r, "Apelido").asString();
            i.Ativo = Field(*r, "Ativo").asBoolean();
            i.Tipo = Field(*r, "Tipo").asString();
            i.Status = Field(*r, "Status").asInteger();
            i.UNA = Field(*r, "UNA").asString();
            i.UNAFator = Field(*r, "UNAFator").asFloat();
            // The unit comes from the column UNE, although the field is called UN.
            i.UN = Field(*r, "UNE").asString();
            i.Peso = Field(*r, "Peso").asFloat();
            i.Categoria = qint16(Field(*r, "Categoria").asInteger());
            i.Tributacao = Field(*r, "Tributação").asString();
            i.Aliquota = Field(*r, "Alíquota").asFloat();
            i.IPI = Field(*r, "IPI").asFloat();
            i.PercentualDeCusto = Field(*r, "PercentualDeCusto").asFloat();
            i.Disponivel = Field(*r, "Disponível").asBoolean();
            i.Comissionado = Field(*r, "Comissionado").asBoolean();
            i.Consignado = Field(*r, "Consignado").asBoolean();
            i.Fracionado = Field(*r, "Fracionado").asBoolean();
            i.PercentualDeLucro = Field(*r, "PercentualDeLucro").asFloat();
            i.Reajuste_Tolerancia = Field(*r, "Reajuste_Tolerância").asFloat();
            i.Compra_CFOP = Field(*r, "Compra_CFOP").asInteger();
            i.Compra_CSTA = Field(*r, "Compra_CSTA").asInteger();
            i.Compra_CSTB = Field(*r, "Compra_CSTB").asInteger();
            i.Compra_PISCST = Field(*r, "Compra_PISCST").asInteger();
            i.Compra_COFINSCST = Field(*r, "Compra_COFINSCST").asInteger();
            i.PercentualDePerda = Field(*r, "PercentualDePerda").asFloat();
            i.ImprimirAProducao = Field(*r, "ImprimirAProdução").asBoolean();
            i.Observacoes = Field(*r, "Observações").asString();
            i.TributacaoID = Field(*r, "TributacaoID").asInteger();
            i.ProdutoNCM = Field(*r, "ProdutoNCM").asInteger();
            // The columns count from 1 and the array from 0: n = 0 reads "Observação1" into
            // AObservacoes[0], n = 7 reads "Observação8" into the last place.
            for (int n = 0; n < 8; ++n)
                i.AObservacoes[n] = quint8(
                    r->fieldByName(QStringLiteral("Observação") + number(n + 1)).asInteger());
            return i;
        });
}

TInfoImpressora GetInfoImpressora(qint32 codigo) {
    return state().impressoras.lookup(
        codigo<0, codigo> 0, [&](const TInfoImpressora& e) { return e.Codigo == codigo; },
        [&]() -> std::optional<TInfoImpressora> {
            TOneOffQuery q(QStringLiteral("SELECT Código, Descrição, Unidade, Setor, Configuração "
                                          "FROM Impressoras WHERE Código = ") +
                           number(codigo));
            const TDataSet* r = q.row();
            if (!r) return std::nullopt;
            TInfoImpressora i;
            i.Codigo = Field(*r, "Código").asInteger();
            i.Descricao = Field(*r, "Descrição").asString();
            i.Unidade = qint16(Field(*r, "Unidade").asInteger());
            i.Setor = qint16(Field(*r, "Setor").asInteger());
            i.Configuracao = Field(*r, "Configuração").asString();
            return i;
        });
}

TInfoProduto_Ambiente GetInfoProdutoAmbiente(int ambiente, qint64 produto) {
    LegacyState& s = state();
    // An entry is matched on product and environment together, but the product alone decides
    // between the blank answer, emptying the cache and a query. Environment 0 with a real product
    // is therefore looked up like any other.
    return s.produtosAmbientes.lookup(
        produto<0, produto> 0,
        [&](const TInfoProduto_Ambiente& e) {
            return e.Produto == produto && e.Ambiente == ambiente;
        },
        // Kept only once every statement has answered, as for the newer tables.
        [&]() -> std::optional<TInfoProduto_Ambiente> {
            // Unlike the other loaders this one always returns a record. A product with no row in
            // either table is kept too, with printer 0 and the default sector.
            TInfoProduto_Ambiente i;
            i.Produto = produto;
            i.Ambiente = qint16(ambiente);
            // The text, and the GetUnidadeID call inside it, is needed only until the statement is
            // prepared; later calls just bind a new product and environment.
            const QString statement =
                s.ambienteDoProduto.prepared()
                    ? QString()
                    : JoinLines({"SELECT Setor, Impressora", "FROM Produtos_Ambientes", "WHERE",
                                 "  (Produto = :P) AND",
                                 "  (Unidade = " + number(GetUnidadeID()) + ") AND",
                                 "  (Ambiente = :A)"});
            qint32 impressora = 0;
            if (const TDataSet* r = s.ambienteDoProduto.open({produto, ambiente}, statement)) {
                i.SetorN = qint16(Field(*r, "Setor").asInteger());
                impressora = Field(*r, "Impressora").asInteger();
            }
            // Sector and printer fall back separately. An environment row with sector 3 and
            // printer 0 keeps sector 3 and takes only the printer from the product. A negative
            // printer is not 0, so it stays and blocks the fallback.
            if (i.SetorN == 0 || impressora == 0) {
                if (const TDataSet* r = s.setorDoProduto.open(
                        {produto}, JoinLines({"SELECT Setor, Impressora", "FROM Produtos",
                                              "WHERE Código = :P"}))) {
                    if (i.SetorN == 0) i.SetorN = qint16(Field(*r, "Setor").asInteger());
                    if (impressora == 0) impressora = Field(*r, "Impressora").asInteger();
                }
            }
            i.Impressora = impressora;
            i.SetorRequerido = i.SetorN != 0 ? i.SetorN : GetSetorID();
            // The configuration is copied into this record through the printer cache, so a kept
            // entry holds the text as it was when first read. Printers of 0 or below leave it
            // empty.
            if (impressora > 0) i.Impressora_Config = GetInfoImpressora(impressora).Configuracao;
            return i;
        });
}

TInfoAtendimento GetInfoAtendimento(qint32 atendimento, bool requerido) {
    const TInfoAtendimento info = state().atendimentos.lookup(
        atendimento<0, atendimento> 0,
        [&](const TInfoAtendimento& e) { return e.Atendimento == atendimento; },
        [&]() -> std::optional<TInfoAtendimento> {
            // The unit is bound to the query but is not part of the cache key, so kept entries are
            // valid for one unit only.
            TOneOffQuery q(Session(),
                           QStringLiteral("SELECT * FROM Atendimentos WHERE (Unidade = :Unidade) "
                                          "AND (Atendimento = :Atendimento)"),
                           QVariantList{GetUnidadeID(), atendimento});
            const TDataSet* r = q.row();
            if (!r) return std::nullopt;
            TInfoAtendimento i;
            // Tells a row that was found from the blank record, which has false here.
            i.Valido = true;
            i.Unidade = qint16(Field(*r, "Unidade").asInteger());
            i.Atendimento = Field(*r, "Atendimento").asInteger();
            i.Status = quint8(Field(*r, "Status").asInteger());
            i.Tipo = quint8(Field(*r, "Tipo").asInteger());
            i.Ambiente = quint8(Field(*r, "Ambiente").asInteger());
            i.Preco = quint8(Field(*r, "Preco").asInteger());
            i.Produto = Field(*r, "Produto").asInteger();
            i.CheckIn = qint16(Field(*r, "CheckIn").asInteger());
            i.Setor = qint16(Field(*r, "Setor").asInteger());
            i.Vendedor = Field(*r, "Vendedor").asInt64();
            i.Corretor = Field(*r, "Corretor").asInt64();
            return i;
        });
    // Checked outside the cache, so calls with and without requerido share the same entries.
    // Number 0 never raises; an unknown 5 raises with "005", and a negative number raises as well
    // because it gets the blank record.
    if (requerido && !info.Valido && atendimento != 0)
        RaiseSorry("atendimento " + threeDigits(atendimento) + " não cadastrado.");
    return info;
}

TFormaDeAtendimento GetModalidadeDoAtendimento(qint64 atendimento) {
    if (atendimento == 0) return atBalcao;
    // Must come before the cast to qint32 below, since sale ids are 64-bit. With a first sale id
    // of 10000, 10000 gives atPedido and 9999 is looked up as an attendance.
    if (atendimento >= GetLancamentoInicial()) return atPedido;
    const TInfoAtendimento info = GetInfoAtendimento(qint32(atendimento), true);
    if (info.Status & 1) RaiseSorry(QStringLiteral("atendimento inativo."));
    // A Tipo of 17 or 1 gives atMesa; an unknown one gives atInvalido rather than an error.
    return ModalidadeDoCodigo(info.Tipo);
}

qint32 GetAmbienteDoAtendimento(TFormaDeAtendimento modalidade, qint32 atendimento) {
    // Raises for an unregistered number, but 0 passes with a blank record and so takes the
    // modality's environment.
    const TInfoAtendimento info = GetInfoAtendimento(atendimento, true);
    if (info.Ambiente > 0) return info.Ambiente;
    return GetModalidadeInfo(modalidade == atInvalido ? atBalcao : modalidade).AmbienteID;
}

Currency GetPrecoDeVendaDoAtendimento(TFormaDeAtendimento modalidade, qint32 atendimento,
                                      int precoID, qint64 produtoID) {
    int lista = precoID;
    // Asked without requerido, so a missing attendance yields list 0 and falls through to the
    // modality instead of raising. With precoID 0, a table whose Preco is 3 uses list 3.
    if (lista == 0 && isTableModality(modalidade))
        lista = GetInfoAtendimento(atendimento, false).Preco;
    if (lista == 0) lista = GetModalidadeInfo(modalidade).PrecoID;
    // A list that is still 0 here is read as list 1 by the price lookup.
    return GetPAFProdutoPrecoDeVenda(produtoID, qint16(lista)).Preco;
}
