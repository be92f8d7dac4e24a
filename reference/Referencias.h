#pragma once

#include "Lib/FormRules.h"
#include "platform/Currency.h"
#include "platform/DateTime.h"

#include <QList>
#include <QString>
#include <array>
#include <vector>

class TConnection;

// The restaurant's reference data as the order intake and the ledger read it: service
// modalities, units, computers, sectors, printers, products, prices, people, histories and
// a handful of general settings. Every lookup runs on the session connection (unless one
// is given) and keeps what it read in a small process-wide cache that lives until the
// program ends; a restart picks up changed reference data. Main thread only.
//
// Cached record lookups share one rule: entry 0 of each cache is the blank answer (all
// zero, empty texts) and answers key 0 without a query; a key that is not found in the
// database answers the blank record and is asked again next time; a negative key (or an
// overfull cache) empties the cache first.

// ---- Service modalities -------------------------------------------------------------------

// The kind of service an attendance is. Its code is the ModalidadeID of the modality
// tables and, for sales, the ledger Tipo.
enum TFormaDeAtendimento : quint8 {
    atInvalido = 0, // number 0, code 0,  "LC" "lançamento"
    atBalcao,       // number 0, code 16, "BA" "balcão"
    atMesa,         // number 1, code 17, "MS" "mesa"
    atApartamento,  // number 2, code 18, "AP" "apartamento"
    atCartao,       // number 5, code 21, "CR" "cartão"
    atServico,      // number 4, code 20, "SR" "serviço"
    atDelivery,     // number 6, code 22, "DE" "delivery"
    atEncomenda,    // number 7, code 23, "EN" "encomenda"
    atPedido,       // number 0, code 0,  "PE" "pedido"
};
constexpr int FormasDeAtendimento = 9;

quint8 NumeroDaModalidade(TFormaDeAtendimento modalidade);
quint8 CodigoDaModalidade(TFormaDeAtendimento modalidade);
QString SiglaDaModalidade(TFormaDeAtendimento modalidade);     // "MS"
QString DescricaoDaModalidade(TFormaDeAtendimento modalidade); // "mesa"
// The modality of a number or a code: the first whose code is the value OR 16 (0 and 16
// give atBalcao, 18 and 2 give atApartamento; an unknown value gives atInvalido).
TFormaDeAtendimento ModalidadeDoCodigo(int numeroOuCodigo);
// The Tipo of a new sale of the modality: 16 OR its number.
quint8 TipoDaVenda(TFormaDeAtendimento modalidade);

// ---- History types and history codes ----------------------------------------------------

// The name of a history (ledger entry) type: 16 "Venda", 110 "Saque", 0 "(Nenhum)", ...;
// the number itself for a type outside the list.
QString NomeDoTipoDeHistorico(int tipo);

// The edit mask (in the form library's syntax) of a history code layout: "0.00.00" gives
// "c\.99\.99;0;_" (at most 30 characters).
QString MascaraDeHistorico(const QString& formato);
// The length of a history code at each level of the layout: "0.00.00" gives 1, 3, 5.
QList<int> NiveisDeHistorico(const QString& formato);
// The code cut to a level (1 = the first) of the layout; the code itself past the last.
QString HistoricoNoNivel(const QString& codigo, const QString& formato, int nivel);

// ---- Records ------------------------------------------------------------------------------

struct TPAFInfoUnidadeModalidade {
    qint16 UnidadeID = 0;
    quint8 ModalidadeID = 0; // the modality code
    bool Ativo = false;
    quint8 PrecoID = 0;
    quint8 AmbienteID = 0;
    quint8 ViasAdicionais = 0;
    bool UmAtendente = false;
    bool InformaMemorando = false;
    bool InformaCliente = false;
    bool InformaAtendente = false;
    bool InformaCorretor = false;
    bool CobraTaxaDeServico = false;
    bool Comissiona = false; // not read
    bool SenhaDoDigitador = false;
    bool EmiteFichaDePagamento = false;
};

struct TPAFInfoComputadorModalidade {
    qint32 ComputadorID = 0;
    quint8 ModalidadeID = 0;
    qint16 Ativo = 0; // -1 when the column is NULL, else 0 or 1
    quint8 PrecoID = 0;
    qint16 UnidadeID = 0;
    quint8 AmbienteID = 0;
};

struct TPAFInfoImpressora {
    qint16 ImpressoraID = 0;
    QString ImpressoraNome;
    QString Configuracao; // the printer's configuration string
};

struct TPAFInfoSetor {
    qint16 SetorID = 0;
    QString SetorNome;
    QString SetorSigla; // the first 5 characters of SetorNome
    qint64 Regras = 0;  // 0 when the stored value is not a number
    bool Ativo = false;
};

struct TPAFInfoComputador {
    qint32 ComputadorID = 0;
    QString ComputadorNome;
    bool Ativo = false;
    qint16 UnidadeID = 0;
    qint16 SetorID = 0;
    qint16 ContaCorrenteID = 0;
    QString ComputadorNomeSO;
    quint8 Tipo = 0;
    quint8 ECFFabricante = 0; // not read
    QString ECFPorta;         // not read
    QString Impressora;
    quint8 Balanca = 0;
    quint8 BalancaModelo = 0;
    QString BalancaPorta;
    qint16 BalancaVelocidade = 0;
    bool ImprimeConferencia = false;
    bool TouchScreen = false;
    bool TEF = false;
    bool Caixa = false;
    qint32 ConferenciaComputadorID = 0; // the computer that prints this one's bill checks
};

struct TPAFInfoPacote {
    qint16 PacoteID = 0;
    QString PacoteNome;
    Currency Preco;
    qint64 ProdutoID = 0;
    quint16 Horario = 0;
    TDateTime HorarioInicio;
    TDateTime HorarioConclusao;
    quint16 HorarioQde = 0;
};

struct TPAFInfoProduto {
    TConnection* Connection = nullptr; // the connection it was read on
    qint64 ProdutoID = 0;
    QString ProdutoNome;
    QString ProdutoApelido; // ProdutoNome when the stored one is empty
    qint64 ProdutoGTIN = 0; // ProdutoID when the stored one is 0
    qint32 ProdutoBusca2 = 0;
    qint16 Status = 0;
    bool Ativo = false;
    QString Tipo2; // first character "C" or "P": a composed product
    qint16 CategoriaID = 0;
    QString UA;
    double UAFator = 0;
    QString UN; // the sale unit
    bool Fracionado = false;
    double Peso = 0;
    bool ImprimirValidadeCupom = false;
    TDateTime FabricacaoData;
    qint32 Validade = 0;  // days
    TDateTime Vencimento; // FabricacaoData + Validade
    QString Lote;
    double Desconto = 0;
    bool Venda = false;
    bool Comissionado = false;
    QString Tributacao2; // first character "C" = ICMS, "S" = ISS
    double Aliquota = 0;
    // Tax codes; -1 when the stored value is not a number.
    qint32 VendaCSTA = 0;
    qint32 VendaCSTB = 0;
    qint32 VendaCFOP = 0;
    qint32 VendaCSOSN = 0; // not read
    qint32 VendaCSTPIS = 0;
    qint32 VendaCSTCOFINS = 0;
    bool VendaObservacoes = false;
    qint16 Observacao1 = 0;
    qint16 Observacao2 = 0;
    qint16 Observacao3 = 0;
    qint16 Observacao4 = 0;
    qint16 Observacao5 = 0;
    qint16 Observacao6 = 0;
    qint16 Observacao7 = 0;
    qint16 Observacao8 = 0;
    bool ImprimirSeparado = false; // each unit on a production ticket of its own
    bool ImprimirProducao = false; // printed on the production ticket also as a component
};

struct TPAFInfoProdutoAmbiente {
    qint64 ProdutoID = 0;
    qint16 UnidadeID = 0;
    quint8 AmbienteID = 0;
    TDateTime Edicao;
    qint16 Status = 0;
    qint16 ImpressoraID = 0;
    qint16 SetorID = 0;
    qint16 SetorRequeridoID = 0; // SetorID, else this computer's default sector
    // Where the product's production tickets go: the environment's printer when it names one
    // (0 too), else the product's own; 0 or less: nowhere.
    qint16 ImpressoraDaProducao = 0;
};

struct TPAFInfoAtendimento {
    qint64 AtendimentoID2 = 0;
    qint16 UnidadeID = 0;
    qint32 Atendimento = 0;
    qint16 Status = 0;
    bool Ativo = false;
    bool Excluido = false; // bit 1 of Status
    bool Valido = false;   // = Ativo
    quint8 ModalidadeID = 0;
    quint8 AmbienteID = 0;
    quint8 PrecoID = 0;
    qint64 ProdutoID = 0;
    Currency Credito;
    qint16 CheckIn = 0;
    qint16 SetorID = 0;
    qint64 VendedorID = 0;
    qint64 CorretorID = 0;
    qint16 PacoteID = 0;
    bool Reservado = false;
    QString Observacoes;
    qint32 TipoApartamento = 0; // not read
};

// People (GetPAFInfoPessoa) and customers (GetPAFInfoCliente: ClienteID into PessoaID,
// ClienteNome into PessoaNome and so on).
struct TPAFInfoPessoa {
    TConnection* Connection = nullptr;
    QString PessoaID;
    QString PessoaNome;
    QString PessoaApelido;
    TDateTime Inclusao;
    bool Ativo = false;
    qint16 UnidadeID = 0;
    quint8 PrecoID = 0;
    QString Senha;
    bool Usuario = false;
    bool Vendedor = false;
    bool Garcon = false;
    bool Corretor = false;
    double Comissao = 0;
    double Desconto = 0;
    qint16 Dependentes = 0;
    Currency ISS;
    Currency OutrasReceitas;
    Currency Credito;
    QString Endereco;
    qint16 EnderecoNumero = 0;
    QString EnderecoComplemento;
    QString EnderecoBairro;
    QString EnderecoCidade;
    QString EnderecoUF;
    qint32 EnderecoCEP = 0; // 0 when the stored text is not a number
    QString EnderecoReferencia;
    QString Telefones;
    QString FAX;
    QString EMail;
    double CPF = 0;
    double CNPJ = 0;
    QString RazaoSocial;
    qint16 PlanoDePagamentoID = 0;
    qint16 DiasParaMulta = 0;
    double PercentualDeJuros = 0;
    double PercentualDeDesconto = 0;
    qint16 DiasParaDesconto = 0;
    double PercentualDeMulta = 0;
    QString Contato;
};

struct TPAFProdutoPrecoDeVenda {
    qint64 ProdutoID = 0;
    qint16 PrecoID = 0;
    Currency Preco;
    double Lucro = 0;
};

// The effective settings of a modality in this unit on this computer.
struct TPAFInfoModalidade {
    bool Carregado = false;
    bool AtivoNaUnidade = false; // the unit's own Ativo
    bool Ativo = false;          // the unit's, narrowed by this computer's row
    quint8 PrecoID = 0;
    quint8 ViasAdicionais = 0;
    bool UmAtendente = false;
    bool InformaMemorando = false;
    bool InformaCliente = false;
    bool InformaAtendente = false;
    bool InformaCorretor = false;
    bool CobraTaxaDeServico = false;
    bool SenhaDoDigitador = false;
    bool EmiteFichaDePagamento = false;
    qint32 AmbienteID = 0;
};

// Records of the older tables (accented column names).

struct TInfoAtendimento { // Atendimentos
    bool Valido = false;  // a row was found
    qint16 Unidade = 0;
    qint32 Atendimento = 0;
    quint8 Status = 0; // bit 1: inactive
    quint8 Tipo = 0;   // the modality code
    quint8 Ambiente = 0;
    quint8 Preco = 0;
    qint32 Produto = 0;
    qint16 CheckIn = 0;
    qint16 Setor = 0;
    qint64 Vendedor = 0;
    qint64 Corretor = 0;
};

struct TInfoProduto { // Produtos
    qint64 Codigo = 0;
    QString Descricao;
    bool Ativo = false;
    QString Tipo;
    qint32 Status = 0;
    QString UNA;
    double UNAFator = 0;
    QString UN;
    double Peso = 0;
    QString Apelido;
    qint16 Categoria = 0;
    QString Tributacao;
    double Aliquota = 0;
    double IPI = 0;
    double PercentualDeCusto = 0;
    bool Disponivel = false;
    bool Comissionado = false;
    bool Consignado = false;
    bool Fracionado = false;
    double PercentualDeLucro = 0;
    double Desconto_PercentualMaximo = 0; // not read
    double PercentualDePerda = 0;
    bool ImprimirAProducao = false;
    QString Observacoes;
    double Reajuste_Tolerancia = 0;
    qint32 Compra_CFOP = 0;
    qint32 Compra_CSTA = 0;
    qint32 Compra_CSTB = 0;
    qint32 Compra_PISCST = 0;
    qint32 Compra_COFINSCST = 0;
    std::array<quint8, 8> AObservacoes{}; // "Observação1" to "Observação8"
    qint32 TributacaoID = 0;
    qint32 ProdutoNCM = 0;
};

struct TInfoProduto_Ambiente {
    qint64 Produto = 0;
    qint16 Ambiente = 0;
    qint32 Impressora = 0;
    QString Impressora_Config; // the printer's configuration string
    qint16 SetorN = 0;
    qint16 SetorRequerido = 0; // SetorN, else this computer's default sector
};

struct TInfoImpressora { // Impressoras
    qint32 Codigo = 0;
    QString Descricao;
    qint16 Unidade = 0;
    qint16 Setor = 0;
    QString Configuracao;
};

// ---- Cached record lookups ----------------------------------------------------------------

// Emptied with more than 15 entries, or by a negative unit.
TPAFInfoUnidadeModalidade GetPAFInfoUnidadeModalidade(qint16 unidadeID, quint8 modalidadeID);
// Emptied with more than 15 entries, or by a negative computer.
TPAFInfoComputadorModalidade GetPAFInfoComputadorModalidade(qint32 computadorID,
                                                            quint8 modalidadeID);
TPAFInfoImpressora GetPAFInfoImpressora(qint16 impressoraID);
TPAFInfoSetor GetPAFInfoSetor(qint16 setorID);
TPAFInfoComputador GetPAFInfoComputador(qint32 computadorID);
TPAFInfoPacote GetPAFInfoPacote(qint16 pacoteID);
// Keyed by connection and ProdutoID. With porCodigoDeBusca the value is a search code:
// the product whose ProdutoBusca or ProdutoID it is.
TPAFInfoProduto GetPAFInfoProduto(qint64 produtoID, bool porCodigoDeBusca = false,
                                  TConnection* connection = nullptr);
// The sector and printer of a product in an environment of this unit: the environment's
// row, else the product's own; SetorRequeridoID falls back to GetSetorID. Emptied at 256
// entries or by a negative product.
TPAFInfoProdutoAmbiente GetPAFInfoProdutoAmbiente(int ambienteID, qint64 produtoID);

// A component whose stock a composed product takes (its composition rows with Baixar set).
struct TPAFComponente {
    qint64 ProdutoID = 0;
    double QDE = 0;
    double Perda = 0;
    QString Tipo2; // the component's own type: "C" or "P" first when it is composed too
};
// The product's components, in the database's order; read once and kept like the other
// reference data.
std::vector<TPAFComponente> GetPAFComponentes(qint64 produtoID);
// The attendance of this unit by its number; a negative number empties the cache.
TPAFInfoAtendimento GetPAFInfoAtendimento(qint32 atendimento);
// A key of 0 or below empties the cache.
TPAFInfoPessoa GetPAFInfoPessoa(qint64 pessoaID);
// Keyed by connection and ClienteID; "" and "0" (no customer) answer the blank record,
// "-1" empties the cache.
TPAFInfoPessoa GetPAFInfoCliente(const QString& clienteID, TConnection* connection = nullptr);
// A PrecoID of 0 or below is read as 1. Emptied at 256 entries or by a negative product.
TPAFProdutoPrecoDeVenda GetPAFProdutoPrecoDeVenda(qint64 produtoID, qint16 precoID);

// ---- Derived lookups ----------------------------------------------------------------------

// The unit of this computer (else the first unit); -1, not kept, with no computer in the
// session.
qint16 GetUnidadeID();
// The default sector of this computer (else the first sector); -1, not kept, with no
// computer in the session.
qint16 GetSetorID();
// The first sale id: numbers below it are attendance numbers. Never below 10000.
qint64 GetLancamentoInicial();
// Kept per modality once loaded.
TPAFInfoModalidade GetModalidadeInfo(TFormaDeAtendimento modalidade);
// The attendance's own environment, else the modality's; no modality (atInvalido) is the
// counter (atBalcao).
qint32 GetAmbienteID(TFormaDeAtendimento modalidade, qint32 atendimento);
// 0: atBalcao; a sale id: atPedido; else the modality of the attendance table's row.
// Raises "Desculpe, atendimento 005 não cadastrado." or "Desculpe, atendimento inativo.".
TFormaDeAtendimento GetModalidadeDoAtendimento(qint64 atendimento);
// The analytic history of a type; "" when there is none and it is not required, else raises
// "Desculpe, informe um histórico analítico do tipo 'Venda' na tabela de históricos.".
QString GetHistoricoID(int tipo, bool requerido);

// ---- Lookups on the older tables --------------------------------------------------------

// Emptied at 256 entries or by a negative key.
TInfoProduto GetInfoProduto(qint64 codigo);
TInfoImpressora GetInfoImpressora(qint32 codigo);
// Emptied at 256 entries or by a negative product.
TInfoProduto_Ambiente GetInfoProdutoAmbiente(int ambiente, qint64 produto);
// With requerido a missing number raises the "não cadastrado" message. Emptied with more
// than 16 entries or by a negative number.
TInfoAtendimento GetInfoAtendimento(qint32 atendimento, bool requerido);
// The attendance's Ambiente, else the modality's environment (atInvalido is the counter).
qint32 GetAmbienteDoAtendimento(TFormaDeAtendimento modalidade, qint32 atendimento);
// The sale price of a product: the given price list, else the attendance's (tables, rooms,
// tabs, services), else the modality's.
Currency GetPrecoDeVendaDoAtendimento(TFormaDeAtendimento modalidade, qint32 atendimento,
                                      int precoID, qint64 produtoID);

// ---- General settings (computer 0), each read once per process ---------------------------

bool FechamentoDeCaixaDiario(); // "CONFIGURAÇÕES" \ "FechamentoDeCaixaDiário", default on
bool BaixaComposicoes();        // "CONFIGURAÇÕES" \ "BaixaComposições", default on
bool Arredondar();              // "CONFIGURAÇÕES" \ "Arredondar", default off
TDateTime HoraInicial();        // "CONFIGURAÇÕES" \ "HoraInicial", default 07:00 (a time)
QString FormatoDeHistorico();   // "CONFIGURAÇÕES" \ "Históricos\Formato", default "0.00.00"
// The line edit mask of history codes: FormatoDeHistorico through MascaraDeHistorico and
// QtInputMask ("x\.00\.00;_" for the default layout, literals not saved).
TQtInputMask HistoricoInputMask();
bool TaxaDeEntregaEServico(); // "RESTAURANTE" \ "TaxaDeEntregaÉServiço", default off

// Empties every cache and kept value above and releases their prepared statements, so the
// next lookups read the database again (tests, and a reconnection of the program).
void ForgetReferenceCaches();
