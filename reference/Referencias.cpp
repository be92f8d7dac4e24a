// The cached reference lookups of the vw... tables, the derived lookups and the general
// settings the order intake reads.

#include "reference/Referencias.h"

#include "Lib/Configuracao.h"
#include "Lib/DadosGuardados.h"
#include "Lib/Db/Dialect.h"
#include "Lib/Db/SessionInfo.h"
#include "reference/ReferenceCache.h"

#include <cmath>

using namespace referencias;

namespace {

// More than 15 entries besides the blank one empty a small cache.
constexpr int kSmall = 16;
// Used in two ways. As the limit of a TReferenceCache it allows 256 records besides the blank one,
// and the next lookup empties the cache before it searches, even for a key that is held.
// GetHistoricoID compares it with the plain size of its own vector, which has no blank entry.
constexpr int kLarge = 256;

// What the lookups and settings below remember between calls. It is one object so that
// ForgetReferenceCaches can reset everything with a single assignment; a remembered value placed
// outside it would survive a change in the database.
struct ReferenceState {
    TReferenceCache<TPAFInfoUnidadeModalidade> unidadesModalidades{kSmall};
    TReferenceCache<TPAFInfoComputadorModalidade> computadoresModalidades{kSmall};
    TReferenceCache<TPAFInfoImpressora> impressoras{kSmall};
    TReferenceCache<TPAFInfoSetor> setores{kSmall};
    TReferenceCache<TPAFInfoComputador> computadores{kSmall};
    TReferenceCache<TPAFInfoPacote> pacotes{kSmall};
    TReferenceCache<TPAFInfoProduto> produtos{kSmall};
    // Keyed by product and environment together, so one product can take several of the 256
    // places.
    TReferenceCache<TPAFInfoProdutoAmbiente> produtosAmbientes{kLarge};
    TReferenceCache<TPAFInfoAtendimento> atendimentos{kSmall};
    // People and customers share a record type but not a cache. A person and a customer may have
    // the same ID, and the two come from different tables.
    TReferenceCache<TPAFInfoPessoa> pessoas{kSmall};
    TReferenceCache<TPAFInfoPessoa> clientes{kSmall};
    TReferenceCache<TPAFProdutoPrecoDeVenda> precos{kLarge};
    // These three hold the pool slot of a prepared statement, not data. They have to be released
    // before this object is reset, since the slot number is kept nowhere else.
    TKeptStatement ambienteDoProduto;
    TKeptStatement setorDoProduto;
    TKeptStatement precoDeVenda;

    // Holds positive values alone: GetUnidadeID and GetSetorID leave it unset when they find
    // nothing, so a later call tries again.
    std::optional<qint16> unidade;
    std::optional<qint16> setor;
    std::optional<qint64> lancamentoInicial;
    // Indexed by TFormaDeAtendimento. The Carregado flag of an element tells a loaded answer from
    // one that has not been worked out yet.
    std::array<TPAFInfoModalidade, FormasDeAtendimento> modalidades{};
    // Pairs of history type and history code, filled by GetHistoricoID with codes that were found;
    // a type without a code is not stored.
    std::vector<std::pair<int, QString>> historicos;

    // An unset optional means the setting has not been read yet. That keeps a switch read as false
    // apart from one still to be read, so false is remembered too and not looked up at each call.
    std::optional<bool> fechamentoDeCaixaDiario;
    std::optional<bool> baixaComposicoes;
    std::optional<bool> arredondar;
    std::optional<bool> taxaDeEntregaEServico;
    std::optional<TDateTime> horaInicial;
    std::optional<QString> formatoDeHistorico;
};

// The object is built on the first call, so it does not depend on the order in which static
// objects of different source files are initialized. The reference stays valid for the whole run:
// ForgetReferenceCaches assigns new contents to the same object. The lookups take no lock, so
// calls must not overlap.
ReferenceState& state() {
    static ReferenceState s;
    return s;
}

// Gives plain digits with an optional minus sign, which is why the numeric IDs below can be joined
// into SQL text without quotes. Narrower integer types widen to qint64 on the way in.
QString number(qint64 n) {
    return QString::number(n);
}

// Resolves null to the session's connection before the pointer is used as part of a cache key.
// Passing null and passing the session's own connection therefore find the same entry.
TConnection* connectionOrSession(TConnection* connection) {
    return connection ? connection : &Session();
}

} // namespace

// ---- Cached record lookups ----------------------------------------------------------------

TPAFInfoUnidadeModalidade GetPAFInfoUnidadeModalidade(qint16 unidadeID, quint8 modalidadeID) {
    // The first line of arguments holds two comparisons, despite its spacing: unidadeID < 0 is the
    // flush flag, and unidadeID > 0 && modalidadeID > 0 says whether the key is real. So -1
    // empties this cache and gives the blank record, 0 gives the blank record without a query, and
    // 3 with modality 2 is searched for and then read. The other numeric lookups below follow the
    // same pattern.
    return state().unidadesModalidades.lookup(
        unidadeID<0, unidadeID> 0 && modalidadeID > 0,
        [&](const TPAFInfoUnidadeModalidade& e) {
            return e.UnidadeID == unidadeID && e.ModalidadeID == modalidadeID;
        },
        [&]() -> std::optional<TPAFInfoUnidadeModalidade> {
            TOneOffQuery q(JoinLines(
                {"SELECT UnidadeID, ModalidadeID, Ativo, PrecoID, AmbienteID, ViasAdicionais, "
                 "UmAtendente, InformaMemorando, InformaCliente, InformaAtendente, "
                 "InformaCorretor, CobraTaxaDeServico, SenhaDoDigitador, EmiteFichaDePagamento",
                 "FROM vwUnidadesModalidades", "WHERE",
                 "  (UnidadeID = " + number(unidadeID) + ") AND",
                 "  (ModalidadeID = " + number(modalidadeID) + ")"}));
            const TDataSet* r = q.row();
            // Without a row the lookup answers with the blank record and keeps nothing, so the
            // same key is queried again next time and a row added meanwhile is found.
            if (!r) return std::nullopt;
            TPAFInfoUnidadeModalidade i;
            // The IDs are taken from the row and narrowed to the width of the record's fields. The
            // match above compares these stored values, so they must fit: 0 to 255 for the quint8
            // ones.
            i.UnidadeID = qint16(Field(*r, "UnidadeID").asInteger());
            i.ModalidadeID = quint8(Field(*r, "ModalidadeID").asInteger());
            i.Ativo = Field(*r, "Ativo").asBoolean();
            i.PrecoID = quint8(Field(*r, "PrecoID").asInteger());
            i.AmbienteID = quint8(Field(*r, "AmbienteID").asInteger());
            i.ViasAdicionais = quint8(Field(*r, "ViasAdicionais").asInteger());
            i.UmAtendente = Field(*r, "UmAtendente").asBoolean();
            i.InformaMemorando = Field(*r, "InformaMemorando").asBoolean();
            i.InformaCliente = Field(*r, "InformaCliente").asBoolean();
            i.InformaAtendente = Field(*r, "InformaAtendente").asBoolean();
            i.InformaCorretor = Field(*r, "InformaCorretor").asBoolean();
            i.CobraTaxaDeServico = Field(*r, "CobraTaxaDeServico").asBoolean();
            i.SenhaDoDigitador = Field(*r, "SenhaDoDigitador").asBoolean();
            i.EmiteFichaDePagamento = Field(*r, "EmiteFichaDePagamento").asBoolean();
            return i;
        });
}

TPAFInfoComputadorModalidade GetPAFInfoComputadorModalidade(qint32 computadorID,
                                                            quint8 modalidadeID) {
    // Holds what one computer overrides for a modality. GetModalidadeInfo lays this record over
    // the one for the unit, and a zero ID here means that the unit's value applies.
    return state().computadoresModalidades.lookup(
        computadorID<0, computadorID> 0 && modalidadeID > 0,
        [&](const TPAFInfoComputadorModalidade& e) {
            return e.ComputadorID == computadorID && e.ModalidadeID == modalidadeID;
        },
        [&]() -> std::optional<TPAFInfoComputadorModalidade> {
            TOneOffQuery q(JoinLines(
                {"SELECT ComputadorID, ModalidadeID, Ativo, PrecoID, UnidadeID, AmbienteID",
                 "FROM vwComputadoresModalidades", "WHERE",
                 "  (ComputadorID = " + number(computadorID) + ") AND",
                 "  (ModalidadeID = " + number(modalidadeID) + ")"}));
            const TDataSet* r = q.row();
            if (!r) return std::nullopt;
            TPAFInfoComputadorModalidade i;
            i.ComputadorID = Field(*r, "ComputadorID").asInteger();
            i.ModalidadeID = quint8(Field(*r, "ModalidadeID").asInteger());
            // Three states are kept: -1 for NULL, 0 for off and 1 for any other number. Reading
            // the column as a plain boolean would lose the difference between a computer that says
            // no and one that says nothing, which GetModalidadeInfo relies on.
            const TField ativo = Field(*r, "Ativo");
            i.Ativo = ativo.isNull() ? -1 : (ativo.asInteger() != 0 ? 1 : 0);
            i.PrecoID = quint8(Field(*r, "PrecoID").asInteger());
            i.UnidadeID = qint16(Field(*r, "UnidadeID").asInteger());
            i.AmbienteID = quint8(Field(*r, "AmbienteID").asInteger());
            return i;
        });
}

TPAFInfoImpressora GetPAFInfoImpressora(qint16 impressoraID) {
    // A negative impressoraID empties the cache, and zero gives the blank record.
    // GetPAFInfoProdutoAmbiente uses 0 for a product without a printer, so its ImpressoraID can be
    // passed here unchecked.
    return state().impressoras.lookup(
        impressoraID<0, impressoraID> 0,
        [&](const TPAFInfoImpressora& e) { return e.ImpressoraID == impressoraID; },
        [&]() -> std::optional<TPAFInfoImpressora> {
            TOneOffQuery q(
                JoinLines({"SELECT ImpressoraID, ImpressoraNome, Configuracao",
                           "FROM vwImpressoras", "WHERE ImpressoraID = " + number(impressoraID)}));
            const TDataSet* r = q.row();
            if (!r) return std::nullopt;
            TPAFInfoImpressora i;
            i.ImpressoraID = qint16(Field(*r, "ImpressoraID").asInteger());
            i.ImpressoraNome = Field(*r, "ImpressoraNome").asString();
            i.Configuracao = Field(*r, "Configuracao").asString();
            return i;
        });
}

TPAFInfoSetor GetPAFInfoSetor(qint16 setorID) {
    return state().setores.lookup(
        setorID<0, setorID> 0, [&](const TPAFInfoSetor& e) { return e.SetorID == setorID; },
        [&]() -> std::optional<TPAFInfoSetor> {
            TOneOffQuery q(JoinLines({"SELECT SetorID, SetorNome, Ativo, Regras", "FROM vwSetores",
                                      "WHERE SetorID = " + number(setorID)}));
            const TDataSet* r = q.row();
            if (!r) return std::nullopt;
            TPAFInfoSetor i;
            i.SetorID = qint16(Field(*r, "SetorID").asInteger());
            i.SetorNome = Field(*r, "SetorNome").asString();
            // The short form is not a column of its own but the first five characters of the name:
            // "Cozinha" gives "Cozin", and a name of five characters or fewer is used whole.
            i.SetorSigla = i.SetorNome.left(5);
            i.Ativo = Field(*r, "Ativo").asBoolean();
            // The column is read as text and parsed; NULL, blank or non-numeric text counts as 0.
            i.Regras = NumberOrDefault(*r, "Regras", 0);
            return i;
        });
}

TPAFInfoComputador GetPAFInfoComputador(qint32 computadorID) {
    // GetUnidadeID and GetSetorID get their answers from this record. The read below must
    // therefore not call either of them: their value is not yet remembered at that point, and the
    // calls would go round without end.
    return state().computadores.lookup(
        computadorID<0, computadorID> 0,
        [&](const TPAFInfoComputador& e) { return e.ComputadorID == computadorID; },
        [&]() -> std::optional<TPAFInfoComputador> {
            TOneOffQuery q(JoinLines(
                {"SELECT ComputadorID, ComputadorNome, Status, Ativo, ComputadorNomeSO, "
                 "ComputadorGUID, UnidadeID, SetorID, ContaCorrenteID, Tipo, Impressora, Turnos, "
                 "CaixaGrupo, Balanca, BalancaModelo, BalancaPorta, BalancaVelocidade, "
                 "ImprimeConferencia, TouchScreen, TEF, ConferenciaComputadorID, Caixa",
                 "FROM vwComputadores", "WHERE ComputadorID = " + number(computadorID)}));
            const TDataSet* r = q.row();
            if (!r) return std::nullopt;
            TPAFInfoComputador i;
            i.ComputadorID = Field(*r, "ComputadorID").asInteger();
            i.ComputadorNome = Field(*r, "ComputadorNome").asString();
            i.Ativo = Field(*r, "Ativo").asBoolean();
            i.UnidadeID = qint16(Field(*r, "UnidadeID").asInteger());
            i.SetorID = qint16(Field(*r, "SetorID").asInteger());
            i.ContaCorrenteID = qint16(Field(*r, "ContaCorrenteID").asInteger());
            i.ComputadorNomeSO = Field(*r, "ComputadorNomeSO").asString();
            i.Tipo = quint8(Field(*r, "Tipo").asInteger());
            i.Impressora = Field(*r, "Impressora").asString();
            i.Balanca = quint8(Field(*r, "Balanca").asInteger());
            i.BalancaModelo = quint8(Field(*r, "BalancaModelo").asInteger());
            i.BalancaPorta = Field(*r, "BalancaPorta").asString();
            i.BalancaVelocidade = qint16(Field(*r, "BalancaVelocidade").asInteger());
            i.ImprimeConferencia = Field(*r, "ImprimeConferencia").asBoolean();
            i.TouchScreen = Field(*r, "TouchScreen").asBoolean();
            i.TEF = Field(*r, "TEF").asBoolean();
            i.Caixa = Field(*r, "Caixa").asBoolean();
            // Another computer's ID, kept as a plain number. The record it refers to is not loaded
            // here; a caller that needs it makes a second lookup.
            i.ConferenciaComputadorID = Field(*r, "ConferenciaComputadorID").asInteger();
            return i;
        });
}

TPAFInfoPacote GetPAFInfoPacote(qint16 pacoteID) {
    // The cache keeps price and hours as they were at the first read. A caller that needs the
    // current row can pass a negative pacoteID first, which empties the cache.
    return state().pacotes.lookup(
        pacoteID<0, pacoteID> 0, [&](const TPAFInfoPacote& e) { return e.PacoteID == pacoteID; },
        [&]() -> std::optional<TPAFInfoPacote> {
            TOneOffQuery q(JoinLines(
                {"SELECT", "  PacoteID, PacoteNome, Preco, ProdutoID, Horario, HorarioInicio,",
                 "  HorarioConclusao, HorarioQde", "FROM vwPacotes",
                 "WHERE PacoteID = " + number(pacoteID)}));
            const TDataSet* r = q.row();
            if (!r) return std::nullopt;
            TPAFInfoPacote i;
            i.PacoteID = qint16(Field(*r, "PacoteID").asInteger());
            i.PacoteNome = Field(*r, "PacoteNome").asString();
            i.Preco = Field(*r, "Preco").asCurrency();
            // Product IDs are 64 bits wide throughout these lookups, unlike the 16-bit pacoteID,
            // so this one must not be narrowed like its neighbours.
            i.ProdutoID = Field(*r, "ProdutoID").asInt64();
            i.Horario = quint16(Field(*r, "Horario").asInteger());
            i.HorarioInicio = Field(*r, "HorarioInicio").asDateTime();
            i.HorarioConclusao = Field(*r, "HorarioConclusao").asDateTime();
            i.HorarioQde = quint16(Field(*r, "HorarioQde").asInteger());
            return i;
        });
}

TPAFInfoProduto GetPAFInfoProduto(qint64 produtoID, bool porCodigoDeBusca,
                                  TConnection* connection) {
    // Resolved once, because the same pointer serves the cache match, the query and the stored
    // record.
    TConnection* c = connectionOrSession(connection);
    return state().produtos.lookup(
        produtoID<0, produtoID> 0,
        [&](const TPAFInfoProduto& e) {
            // The connection is part of the key, since the same ID may stand for different
            // products in two databases. With porCodigoDeBusca a cached product also matches by
            // its search code: product 50 with search code 7 answers a request for 7, but without
            // the flag 7 matches the product ID alone.
            return e.Connection == c &&
                   (e.ProdutoID == produtoID || (porCodigoDeBusca && e.ProdutoBusca2 == produtoID));
        },
        [&]() -> std::optional<TPAFInfoProduto> {
            // Mirrors the match above: the number is tried as search code or product ID when
            // porCodigoDeBusca is set, otherwise as product ID only. The two tests have to stay in
            // step, or a product that was read by its search code would not be found in the cache
            // afterwards.
            const QString condition = porCodigoDeBusca
                                          ? "  (ProdutoBusca = " + number(produtoID) +
                                                ") OR (ProdutoID = " + number(produtoID) + ");"
                                          : "ProdutoID = " + number(produtoID) + ";";
            TOneOffQuery q(
                JoinLines({"SELECT",
                           "  ProdutoID, ProdutoNome, ProdutoApelido, ProdutoGTIN, ProdutoBusca,",
                           "  Inclusao, Edicao, Status, Foto, Ativo, Tipo2, CategoriaID, UA, "
                           "UAFator, UN,",
                           "  Tributacao2, Aliquota, Fracionado, Peso, Venda, Comissionado,",
                           "  VendaObservacoes, VendaCSTA, VendaCSTB, VendaCFOP,",
                           "  VendaPISCST, VendaCOFINSCST,",
                           "  Observacao1, Observacao2, Observacao3, Observacao4,",
                           "  Observacao5, Observacao6, Observacao7, Observacao8,",
                           "  ImprimirFbVlLt, FabricacaoData, Validade, Lote, Desconto",
                           "FROM vwProdutos", "WHERE", condition}),
                c);
            const TDataSet* r = q.row();
            if (!r) return std::nullopt;
            TPAFInfoProduto i;
            i.Connection = c;
            i.ProdutoID = Field(*r, "ProdutoID").asInt64();
            i.ProdutoNome = Field(*r, "ProdutoNome").asString();
            i.ProdutoApelido = Field(*r, "ProdutoApelido").asString();
            // Callers can show the short name without checking it, as the full name stands in when
            // the column is empty.
            if (i.ProdutoApelido.isEmpty()) i.ProdutoApelido = i.ProdutoNome;
            i.ProdutoGTIN = Field(*r, "ProdutoGTIN").asInt64();
            // A product without a GTIN carries its own ID in this field. A nonzero value is
            // therefore no proof that a bar code was registered; ProdutoGTIN equal to ProdutoID is
            // the sign of the substitution.
            if (i.ProdutoGTIN == 0) i.ProdutoGTIN = i.ProdutoID;
            i.ProdutoBusca2 = Field(*r, "ProdutoBusca").asInteger();
            i.Status = qint16(Field(*r, "Status").asInteger());
            i.Ativo = Field(*r, "Ativo").asBoolean();
            i.Tipo2 = Field(*r, "Tipo2").asString();
            i.CategoriaID = qint16(Field(*r, "CategoriaID").asInteger());
            i.UA = Field(*r, "UA").asString();
            i.UAFator = Field(*r, "UAFator").asFloat();
            i.UN = Field(*r, "UN").asString();
            i.Tributacao2 = Field(*r, "Tributacao2").asString();
            i.Aliquota = Field(*r, "Aliquota").asFloat();
            i.Fracionado = Field(*r, "Fracionado").asBoolean();
            i.Peso = Field(*r, "Peso").asFloat();
            i.Venda = Field(*r, "Venda").asBoolean();
            i.Comissionado = Field(*r, "Comissionado").asBoolean();
            i.VendaObservacoes = Field(*r, "VendaObservacoes").asBoolean();
            // These columns are text. A value such as "00" parses to 0 and is a code in its own
            // right, so -1 is used for a column that holds no number; a fallback of 0 would make
            // the two look alike.
            i.VendaCSTA = qint32(NumberOrDefault(*r, "VendaCSTA", -1));
            i.VendaCSTB = qint32(NumberOrDefault(*r, "VendaCSTB", -1));
            i.VendaCFOP = qint32(NumberOrDefault(*r, "VendaCFOP", -1));
            i.VendaCSTPIS = qint32(NumberOrDefault(*r, "VendaPISCST", -1));
            i.VendaCSTCOFINS = qint32(NumberOrDefault(*r, "VendaCOFINSCST", -1));
            // The eight fields have separate names, so an array of pointers lets one loop fill
            // them. Position n receives column "Observacao" followed by n + 1: index 0 reads
            // Observacao1 and index 7 reads Observacao8. The order of the pointers must follow the
            // column numbers.
            qint16* observacoes[] = {&i.Observacao1, &i.Observacao2, &i.Observacao3,
                                     &i.Observacao4, &i.Observacao5, &i.Observacao6,
                                     &i.Observacao7, &i.Observacao8};
            for (int n = 0; n < 8; ++n)
                *observacoes[n] = qint16(
                    r->fieldByName(QStringLiteral("Observacao") + number(n + 1)).asInteger());
            i.ImprimirValidadeCupom = Field(*r, "ImprimirFbVlLt").asBoolean();
            i.FabricacaoData = Field(*r, "FabricacaoData").asDateTime();
            i.Validade = Field(*r, "Validade").asInteger();
            // Date values count days, so the shelf life is simply added: a manufacturing date of
            // 45000 with Validade 30 gives 45030, thirty days later. The sum is worked out at the
            // read and stays with the cached record.
            i.Vencimento = TDateTime(i.FabricacaoData.value + i.Validade);
            i.Lote = Field(*r, "Lote").asString();
            i.Desconto = Field(*r, "Desconto").asFloat();
            return i;
        });
}

TPAFInfoProdutoAmbiente GetPAFInfoProdutoAmbiente(int ambienteID, qint64 produtoID) {
    ReferenceState& s = state();
    return s.produtosAmbientes.lookup(
        produtoID<0, produtoID> 0,
        [&](const TPAFInfoProdutoAmbiente& e) {
            // The unit is not compared, although it is part of the query: GetUnidadeID keeps the
            // first positive unit it finds until ForgetReferenceCaches runs, and that also empties
            // this cache.
            return e.ProdutoID == produtoID && e.AmbienteID == ambienteID;
        },
        // The entry is kept only once every statement has answered: a failed read must
        // not leave a product without sector and printer for the rest of the run.
        [&]() -> std::optional<TPAFInfoProdutoAmbiente> {
            TPAFInfoProdutoAmbiente i;
            i.ProdutoID = produtoID;
            i.UnidadeID = GetUnidadeID();
            i.AmbienteID = quint8(ambienteID);
            // The text is needed only until the statement is prepared, so later runs pass an empty
            // string. The unit is written into it as a literal, while product and environment are
            // parameters that change from run to run. A different unit needs a newly prepared
            // statement, which ForgetReferenceCaches brings about by releasing this one.
            const QString statement =
                s.ambienteDoProduto.prepared()
                    ? QString()
                    : JoinLines({"SELECT SetorID, ImpressoraID", "FROM vwProdutosAmbientes",
                                 "WHERE", "  (ProdutoID = :ProdutoID) AND",
                                 "  (UnidadeID = " + number(i.UnidadeID) + ") AND",
                                 "  (AmbienteID = :AmbienteID)"});
            if (const TDataSet* r = s.ambienteDoProduto.open({produtoID, ambienteID}, statement)) {
                i.SetorID = qint16(Field(*r, "SetorID").asInteger());
                i.ImpressoraID = qint16(Field(*r, "ImpressoraID").asInteger());
            }
            // The product's own row fills only the gaps, field by field. If the environment row
            // gives sector 0 and printer 3, and the product row gives sector 5 and printer 2, the
            // result is sector 5 and printer 3. The second statement is not run when the first
            // gave both.
            if (i.SetorID == 0 || i.ImpressoraID == 0) {
                if (const TDataSet* r = s.setorDoProduto.open(
                        {produtoID}, JoinLines({"SELECT SetorID, ImpressoraID", "FROM vwProdutos",
                                                "WHERE ProdutoID = :ProdutoID"}))) {
                    if (i.SetorID == 0) i.SetorID = qint16(Field(*r, "SetorID").asInteger());
                    if (i.ImpressoraID == 0)
                        i.ImpressoraID = qint16(Field(*r, "ImpressoraID").asInteger());
                }
            }
            // SetorID stays 0 when neither row names a sector, so callers can still see that none
            // was set. SetorRequeridoID is the one that falls back to this computer's sector;
            // GetSetorID may itself give 0 or -1 when it finds none.
            i.SetorRequeridoID = i.SetorID != 0 ? i.SetorID : GetSetorID();
            // Unlike most reads here, this one gives a record even when neither statement found a
            // row. That empty answer is kept, so the product is not queried again for this
            // environment while the entry lasts.
            return i;
        });
}

TPAFInfoAtendimento GetPAFInfoAtendimento(qint32 atendimento) {
    return state().atendimentos.lookup(
        atendimento<0, atendimento> 0,
        [&](const TPAFInfoAtendimento& e) { return e.Atendimento == atendimento; },
        [&]() -> std::optional<TPAFInfoAtendimento> {
            // The caller passes just the attendance number, and the unit comes from this computer.
            // The same number in another unit is a different attendance and is not found here.
            const qint16 unidade = GetUnidadeID();
            TOneOffQuery q(JoinLines(
                {"SELECT AtendimentoID2, UnidadeID, Atendimento, Status, Ativo, ModalidadeID, "
                 "AmbienteID, PrecoID, ProdutoID, Credito, CheckIn, SetorID, VendedorID, "
                 "CorretorID, PacoteID, Reservado, Observacoes",
                 "FROM vwAtendimentos", "WHERE", "  (UnidadeID = " + number(unidade) + ") AND",
                 "  (Atendimento = " + number(atendimento) + ")"}));
            const TDataSet* r = q.row();
            if (!r) return std::nullopt;
            TPAFInfoAtendimento i;
            i.AtendimentoID2 = Field(*r, "AtendimentoID2").asInt64();
            i.UnidadeID = unidade;
            i.Atendimento = Field(*r, "Atendimento").asInteger();
            i.Status = qint16(Field(*r, "Status").asInteger());
            // The lowest bit of Status marks an excluded attendance: 5 (binary 101) is excluded, 4
            // (binary 100) is not. Such a row is still returned and cached, so callers must check
            // the flag themselves.
            i.Excluido = (i.Status & 1) != 0;
            i.Ativo = Field(*r, "Ativo").asBoolean();
            // Starts out equal to Ativo. Excluido has no part in it, so the two flags are to be
            // read separately.
            i.Valido = i.Ativo;
            i.ModalidadeID = quint8(Field(*r, "ModalidadeID").asInteger());
            i.AmbienteID = quint8(Field(*r, "AmbienteID").asInteger());
            i.PrecoID = quint8(Field(*r, "PrecoID").asInteger());
            i.ProdutoID = Field(*r, "ProdutoID").asInt64();
            i.Credito = Field(*r, "Credito").asCurrency();
            i.CheckIn = qint16(Field(*r, "CheckIn").asInteger());
            i.SetorID = qint16(Field(*r, "SetorID").asInteger());
            i.VendedorID = Field(*r, "VendedorID").asInt64();
            i.CorretorID = Field(*r, "CorretorID").asInt64();
            i.PacoteID = qint16(Field(*r, "PacoteID").asInteger());
            i.Reservado = Field(*r, "Reservado").asBoolean();
            i.Observacoes = Field(*r, "Observacoes").asString();
            return i;
        });
}

namespace {

// The columns people and customers share.
void readPessoa(const TDataSet& r, const char* prefix, TPAFInfoPessoa& i) {
    // Builds the names that differ between the two tables: prefix "Pessoa" with suffix "Nome"
    // reads PessoaNome, and prefix "Cliente" reads ClienteNome. A column added below must be in
    // the SELECT of both callers, GetPAFInfoPessoa and GetPAFInfoCliente.
    const auto column = [&](const char* suffix) {
        return r.fieldByName(QString::fromUtf8(prefix) + QString::fromUtf8(suffix));
    };
    i.PessoaID = column("ID").asString();
    i.PessoaNome = column("Nome").asString();
    i.PessoaApelido = column("Apelido").asString();
    i.Inclusao = Field(r, "Inclusao").asDateTime();
    i.Ativo = Field(r, "Ativo").asBoolean();
    i.Senha = Field(r, "Senha").asString();
    i.UnidadeID = qint16(Field(r, "UnidadeID").asInteger());
    i.Desconto = Field(r, "Desconto").asFloat();
    i.Endereco = Field(r, "Endereco").asString();
    i.EnderecoNumero = qint16(Field(r, "EnderecoNumero").asInteger());
    i.EnderecoComplemento = Field(r, "EnderecoComplemento").asString();
    i.EnderecoBairro = Field(r, "EnderecoBairro").asString();
    i.EnderecoCidade = Field(r, "EnderecoCidade").asString();
    i.EnderecoUF = Field(r, "EnderecoUF").asString();
    // The postal code is text in the table and a number in the record, so leading zeros are lost:
    // "01310100" becomes 1310100 and has to be padded to eight digits for display. Text that is
    // not a whole number gives 0.
    i.EnderecoCEP = qint32(NumberOrDefault(r, "EnderecoCEP", 0));
    i.EnderecoReferencia = Field(r, "EnderecoReferencia").asString();
    i.Telefones = Field(r, "Telefones").asString();
    i.FAX = Field(r, "FAX").asString();
    i.EMail = Field(r, "eMail").asString();
    i.Credito = Field(r, "Credito").asCurrency();
}

} // namespace

TPAFInfoPessoa GetPAFInfoPessoa(qint64 pessoaID) {
    // The record holds its ID as text because customers use the same type, so the number is
    // converted once, for both the match and the query.
    const QString key = number(pessoaID);
    // Zero empties this cache as well, not just a negative number as in the other numeric lookups.
    // Do not call it with 0 merely to get a blank record, as the people already read would be
    // dropped.
    return state().pessoas.lookup(
        pessoaID <= 0, pessoaID > 0, [&](const TPAFInfoPessoa& e) { return e.PessoaID == key; },
        [&]() -> std::optional<TPAFInfoPessoa> {
            TOneOffQuery q(JoinLines(
                {"SELECT PessoaID, PessoaNome, PessoaApelido, Inclusao, Ativo, Senha, UnidadeID, "
                 "Funcionario, Usuario, Vendedor, Entregador, Garcon, Corretor, Comissao, "
                 "Comissao1, Comissao2, Comissao3, Comissao4, Comissao5, Desconto, Endereco, "
                 "EnderecoNumero, EnderecoComplemento, EnderecoBairro, EnderecoCidade, "
                 "EnderecoUF, EnderecoCEP, EnderecoReferencia, Telefones, FAX, eMail, Credito, "
                 "CPF, CNPJ, RazaoSocial",
                 "FROM vwPessoas", "WHERE PessoaID = " + key}));
            const TDataSet* r = q.row();
            if (!r) return std::nullopt;
            TPAFInfoPessoa i;
            i.Connection = &Session();
            readPessoa(*r, "Pessoa", i);
            i.Usuario = Field(*r, "Usuario").asBoolean();
            i.Vendedor = Field(*r, "Vendedor").asBoolean();
            i.Garcon = Field(*r, "Garcon").asBoolean();
            i.Corretor = Field(*r, "Corretor").asBoolean();
            i.Comissao = Field(*r, "Comissao").asFloat();
            return i;
        });
}

TPAFInfoPessoa GetPAFInfoCliente(const QString& clienteID, TConnection* connection) {
    TConnection* c = connectionOrSession(connection);
    // Customer IDs are text, so the flush request is the string "-1" here. An empty ID or "0"
    // gives the blank record without a query and leaves the cache as it is.
    const bool flush = clienteID == QLatin1String("-1");
    const QString key = flush ? QString() : clienteID;
    return state().clientes.lookup(
        flush, !key.isEmpty() && key != QLatin1String("0"),
        [&](const TPAFInfoPessoa& e) { return e.Connection == c && e.PessoaID == key; },
        [&]() -> std::optional<TPAFInfoPessoa> {
            // The ID is text from the caller, so it goes through QuoteText to become an SQL
            // literal; the numeric lookups need no such step.
            TOneOffQuery q(
                JoinLines({"SELECT",
                           "  ClienteID, ClienteNome, ClienteApelido, Inclusao, Ativo, Senha,",
                           "  UnidadeID, PrecoID, Desconto, Endereco, EnderecoNumero,",
                           "  EnderecoComplemento, EnderecoBairro, EnderecoCidade,",
                           "  EnderecoUF, EnderecoCEP, EnderecoReferencia, Telefones,",
                           "  FAX, eMail, Credito, CPF, CNPJ, RazaoSocial", "FROM vwClientes",
                           "WHERE ClienteID = " + QuoteText(key) + ";"}),
                c);
            const TDataSet* r = q.row();
            if (!r) return std::nullopt;
            TPAFInfoPessoa i;
            i.Connection = c;
            readPessoa(*r, "Cliente", i);
            // These four fields are set here and not in readPessoa, as GetPAFInfoPessoa does not
            // copy them. In turn, a customer record leaves the role flags and the commission at
            // their defaults.
            i.PrecoID = quint8(Field(*r, "PrecoID").asInteger());
            i.CPF = Field(*r, "CPF").asFloat();
            i.CNPJ = Field(*r, "CNPJ").asFloat();
            i.RazaoSocial = Field(*r, "RazaoSocial").asString();
            return i;
        });
}

TPAFProdutoPrecoDeVenda GetPAFProdutoPrecoDeVenda(qint64 produtoID, qint16 precoID) {
    ReferenceState& s = state();
    // Zero or a negative list number means list 1. The replacement is made before the cache is
    // searched, so requests for lists 0 and 1 share one entry and do not cause two reads.
    const qint16 lista = precoID > 0 ? precoID : 1;
    return s.precos.lookup(
        produtoID<0, produtoID> 0,
        [&](const TPAFProdutoPrecoDeVenda& e) {
            return e.ProdutoID == produtoID && e.PrecoID == lista;
        },
        [&]() -> std::optional<TPAFProdutoPrecoDeVenda> {
            const TDataSet* r = s.precoDeVenda.open(
                {produtoID, lista},
                JoinLines({"SELECT Preco, Lucro", "FROM vwProdutosPrecosDeVenda", "WHERE",
                           "  (ProdutoID = :ProdutoID) AND", "  (PrecoID = :PrecoID)"}));
            // A product without a price in this list gives the blank record and is not kept, so a
            // price entered later is seen at the next call. No other list is tried.
            if (!r) return std::nullopt;
            TPAFProdutoPrecoDeVenda i;
            // The key comes from the arguments because the statement returns just the two price
            // columns. Without these two lines the stored entry would never match its own key.
            i.ProdutoID = produtoID;
            i.PrecoID = lista;
            i.Preco = Field(*r, "Preco").asCurrency();
            i.Lucro = Field(*r, "Lucro").asFloat();
            return i;
        });
}

// ---- Derived lookups ----------------------------------------------------------------------

qint16 GetUnidadeID() {
    ReferenceState& s = state();
    // Once found, the unit stays the same until ForgetReferenceCaches runs, even if this computer
    // is assigned to another unit in the meantime.
    if (s.unidade) return *s.unidade;
    const int computador = SessionInfo().ComputerID;
    // -1 says that the session has no computer ID yet. It is not remembered, so the unit is worked
    // out properly once the session has one. Note that most numeric lookups take a negative ID as
    // a request to empty their cache.
    if (computador <= 0) return -1;
    qint16 unidade = GetPAFInfoComputador(computador).UnidadeID;
    // A computer without a unit of its own, or without a row, takes a code from the unit table.
    if (unidade == 0)
        unidade = qint16(LookupValue(QStringLiteral("Unidades"), QStringLiteral("Código"),
                                     QString(), QStringLiteral("Código"))
                             .toInt());
    // A result of 0, when that table gave nothing either, is returned but not remembered.
    if (unidade > 0) s.unidade = unidade;
    return unidade;
}

qint16 GetSetorID() {
    ReferenceState& s = state();
    // Works like GetUnidadeID, with the sector from the computer's record and vwSetores as the
    // fallback. GetPAFInfoProdutoAmbiente uses the result for products that have no sector.
    if (s.setor) return *s.setor;
    const int computador = SessionInfo().ComputerID;
    if (computador <= 0) return -1;
    qint16 setor = GetPAFInfoComputador(computador).SetorID;
    if (setor == 0)
        setor = qint16(LookupValue(QStringLiteral("vwSetores"), QStringLiteral("SetorID"),
                                   QString(), QStringLiteral("SetorID"))
                           .toInt());
    if (setor > 0) s.setor = setor;
    return setor;
}

qint64 GetLancamentoInicial() {
    ReferenceState& s = state();
    if (!s.lancamentoInicial) {
        const qint64 stored =
            LookupValue(QStringLiteral("vwParametros"), QStringLiteral("LancamentoInicial"),
                        QStringLiteral("ParametroID = 1"))
                .toLongLong();
        // 10000 is the lowest number given out. A stored 500 gives 10000 and 25000 stays as it is;
        // a missing or non-numeric parameter converts to 0 and so gives 10000 too.
        s.lancamentoInicial = stored > 10000 ? stored : 10000;
    }
    return *s.lancamentoInicial;
}

TPAFInfoModalidade GetModalidadeInfo(TFormaDeAtendimento modalidade) {
    // The value indexes a fixed array in the next line, so anything past its end is turned into
    // atInvalido first.
    if (modalidade >= FormasDeAtendimento) modalidade = atInvalido;
    // A reference into the state, so that the assignment at the end fills the slot. The calls in
    // between touch other members of the state and leave this array alone.
    TPAFInfoModalidade& info = state().modalidades[modalidade];
    if (info.Carregado) return info;
    const quint8 codigo = CodigoDaModalidade(modalidade);
    const TPAFInfoUnidadeModalidade unidade = GetPAFInfoUnidadeModalidade(GetUnidadeID(), codigo);
    const TPAFInfoComputadorModalidade computador =
        GetPAFInfoComputadorModalidade(SessionInfo().ComputerID, codigo);
    // Built in a local record and copied to the slot last. If one of the reads above throws, the
    // slot is still marked as not loaded and the next call starts over.
    TPAFInfoModalidade i;
    i.Carregado = true;
    i.AtivoNaUnidade = unidade.Ativo;
    // A NULL on this computer's row (-1) leaves the modality on.
    i.Ativo = unidade.Ativo && computador.ComputadorID > 0 ? computador.Ativo != 0 : unidade.Ativo;
    // Price list and environment are chosen separately: with PrecoID 0 and AmbienteID 4 on the
    // computer and 2 and 1 on the unit, the result is price list 2 and environment 4.
    i.PrecoID = computador.PrecoID > 0 ? computador.PrecoID : unidade.PrecoID;
    i.AmbienteID = computador.AmbienteID > 0 ? computador.AmbienteID : unidade.AmbienteID;
    // Four modalities ask for the customer whatever the unit's setting is; for the others the
    // setting decides. The attendant below works the same way, with its own two modalities.
    i.InformaCliente = modalidade == atApartamento || modalidade == atServico ||
                       modalidade == atDelivery || modalidade == atEncomenda ||
                       unidade.InformaCliente;
    i.InformaAtendente =
        modalidade == atMesa || modalidade == atServico || unidade.InformaAtendente;
    i.ViasAdicionais = unidade.ViasAdicionais;
    i.UmAtendente = unidade.UmAtendente;
    i.InformaMemorando = unidade.InformaMemorando;
    i.InformaCorretor = unidade.InformaCorretor;
    i.CobraTaxaDeServico = unidade.CobraTaxaDeServico;
    i.SenhaDoDigitador = unidade.SenhaDoDigitador;
    i.EmiteFichaDePagamento = unidade.EmiteFichaDePagamento;
    info = i;
    return info;
}

qint32 GetAmbienteID(TFormaDeAtendimento modalidade, qint32 atendimento) {
    const TPAFInfoAtendimento a = GetPAFInfoAtendimento(atendimento);
    // The environment stored with the attendance wins over the modality's. An unknown attendance
    // yields the blank record, so the modality decides, with atBalcao standing in when it is
    // atInvalido. A negative attendance number also empties the attendance cache on the way.
    if (a.AmbienteID > 0) return a.AmbienteID;
    return GetModalidadeInfo(modalidade == atInvalido ? atBalcao : modalidade).AmbienteID;
}

QString GetHistoricoID(int tipo, bool requerido) {
    std::vector<std::pair<int, QString>>& historicos = state().historicos;
    // Emptied whole at 256 pairs, so the linear search below stays short.
    if (historicos.size() >= kLarge) historicos.clear();
    for (const auto& [t, codigo] : historicos)
        if (t == tipo) return codigo;
    const QString codigo =
        LookupValue(QStringLiteral("vwHistoricos"), QStringLiteral("HistoricoID"),
                    "(Tipo = " + number(tipo) + ") AND (Analitico = " + BoolLiteral(true) + ")")
            .toString();
    // A missing history is asked again next time: it may be required then.
    if (codigo.isEmpty()) {
        // Only a caller that cannot go on without the history gets the error; others receive the
        // empty code and must handle it.
        if (requerido)
            RaiseSorry("informe um histórico analítico do tipo '" + NomeDoTipoDeHistorico(tipo) +
                       "' na tabela de históricos.");
        return codigo;
    }
    historicos.emplace_back(tipo, codigo);
    return codigo;
}

// ---- General settings -----------------------------------------------------------------------

namespace {

// Section name shared by several settings below. The accents here and in the key names are part of
// what is looked up, so another spelling would address a different entry.
const QString kConfiguracoes = QStringLiteral("CONFIGURAÇÕES");

bool generalSwitch(std::optional<bool>& kept, const QString& section, const QString& key,
                   int defaultValue) {
    // Just the stored value 1 counts as on; 0, 2 or -1 are off. The first argument of the read is
    // computer 0, not this computer's ID, so each workstation asks for the same entry. The caller
    // passes the optional by reference, and that is where the answer is remembered.
    if (!kept) kept = ReadComputerConfig(0, section, key, defaultValue) == 1;
    return *kept;
}

} // namespace

bool FechamentoDeCaixaDiario() {
    // On by default, like BaixaComposicoes; Arredondar and TaxaDeEntregaEServico pass 0 and are
    // off by default.
    return generalSwitch(state().fechamentoDeCaixaDiario, kConfiguracoes,
                         QStringLiteral("FechamentoDeCaixaDiário"), 1);
}

bool BaixaComposicoes() {
    return generalSwitch(state().baixaComposicoes, kConfiguracoes,
                         QStringLiteral("BaixaComposições"), 1);
}

bool Arredondar() {
    return generalSwitch(state().arredondar, kConfiguracoes, QStringLiteral("Arredondar"), 0);
}

bool TaxaDeEntregaEServico() {
    return generalSwitch(state().taxaDeEntregaEServico, QStringLiteral("RESTAURANTE"),
                         QStringLiteral("TaxaDeEntregaÉServiço"), 0);
}

TDateTime HoraInicial() {
    std::optional<TDateTime>& kept = state().horaInicial;
    if (!kept) {
        const double stored =
            ReadComputerConfig(0, kConfiguracoes, QStringLiteral("HoraInicial"), 7.0 / 24.0);
        // The store keeps numbers in single precision: back to whole seconds.
        const double seconds = std::round(TDateTime(stored).timePart() * 86400.0);
        kept = TDateTime(seconds / 86400.0);
    }
    return *kept;
}

QString FormatoDeHistorico() {
    std::optional<QString>& kept = state().formatoDeHistorico;
    if (!kept) {
        const QString stored =
            ReadComputerConfig(0, kConfiguracoes, QStringLiteral("Históricos\\Formato"), "0.00.00");
        // Covers a setting that exists but is blank, which the default passed to the read would
        // not replace. The mask built from this format thus has a pattern to work with.
        kept = stored.isEmpty() ? QStringLiteral("0.00.00") : stored;
    }
    return *kept;
}

TQtInputMask HistoricoInputMask() {
    // Two steps: the format becomes a history mask, which is then converted to the form Qt input
    // fields take. It is rebuilt at each call, so it follows the format after
    // ForgetReferenceCaches.
    return QtInputMask(MascaraDeHistorico(FormatoDeHistorico()));
}

// ---- Lifecycle --------------------------------------------------------------------------------

void ForgetReferenceCaches() {
    ReferenceState& s = state();
    // Release comes before the reset because the slot numbers live in this object; resetting first
    // would lose them and leave the statements in the pool. A database error in one release is
    // swallowed there, so the remaining ones and the reset still run.
    for (TKeptStatement* kept : {&s.ambienteDoProduto, &s.setorDoProduto, &s.precoDeVenda})
        kept->release();
    // Drops records, settings, unit and sector together, so nothing worked out from old data
    // remains beside new data. Records already handed out are copies and stay usable, but they
    // keep their old values.
    s = ReferenceState{};
    ForgetLegacyReferenceCaches();
}

namespace {
// Read again when the database says the reference data or settings changed.
const bool esquecidoQuandoMuda = (DadosGuardados::AoEsquecer(&ForgetReferenceCaches), true);
} // namespace
