-- Quirel database, embedded (SQLite) edition.
--
-- The vw... objects are the tables the program writes (their identity keys are row ids,
-- read back with last_insert_rowid()). The older accented names of the suite are views
-- over them whose INSTEAD OF triggers write through to the same rows, so a row written
-- under either name is seen under the other. Date-times are texts 'yyyy-MM-dd HH:mm:ss.zzz'
-- in local time, money is stored as numbers, flags as 0/1.
--
-- Only built-in SQLite functions are used here, so any SQLite client can write the tables.
-- The twin for SQL Server is ../sqlserver/schema.sql: keep both in step.

-- ---------------------------------------------------------------- tables

-- Units (stores) of the establishment.
CREATE TABLE vwUnidades (
  UnidadeID INTEGER PRIMARY KEY,
  UnidadeNome VARCHAR(60)
);

-- Environments (dining areas) of a unit.
CREATE TABLE vwUnidadesAmbientes (
  UnidadeID INTEGER NOT NULL,
  AmbienteID INTEGER NOT NULL,
  AmbienteNome VARCHAR(60),
  CONSTRAINT PK_vwUnidadesAmbientes PRIMARY KEY (UnidadeID, AmbienteID),
  CONSTRAINT FK_vwUnidadesAmbientes_vwUnidades FOREIGN KEY (UnidadeID) REFERENCES vwUnidades (UnidadeID)
);

-- Payment forms accepted by a unit.
CREATE TABLE vwUnidadesFormasDePagamento (
  UnidadeID INTEGER NOT NULL,
  FormaDePagamentoID INTEGER NOT NULL,
  Ativo INTEGER DEFAULT 1,
  CONSTRAINT PK_vwUnidadesFormasDePagamento PRIMARY KEY (UnidadeID, FormaDePagamentoID)
);

-- Settings of each service modality (codes 16 to 23) in a unit; no row = inactive.
CREATE TABLE vwUnidadesModalidades (
  UnidadeID INTEGER NOT NULL,
  ModalidadeID INTEGER NOT NULL,
  Ativo INTEGER DEFAULT 0,
  PrecoID INTEGER DEFAULT 1,
  AmbienteID INTEGER DEFAULT 0,
  ViasAdicionais INTEGER DEFAULT 0,
  UmAtendente INTEGER DEFAULT 0,
  InformaMemorando INTEGER DEFAULT 0,
  InformaCliente INTEGER DEFAULT 0,
  InformaAtendente INTEGER DEFAULT 0,
  InformaCorretor INTEGER DEFAULT 0,
  CobraTaxaDeServico INTEGER DEFAULT 0,
  Comissiona INTEGER DEFAULT 0,
  SenhaDoDigitador INTEGER DEFAULT 0,
  EmiteFichaDePagamento INTEGER DEFAULT 0,
  CONSTRAINT PK_vwUnidadesModalidades PRIMARY KEY (UnidadeID, ModalidadeID),
  CONSTRAINT FK_vwUnidadesModalidades_vwUnidades FOREIGN KEY (UnidadeID) REFERENCES vwUnidades (UnidadeID)
);

-- Attendances: tables, tabs, counters and rooms of a unit, by number.
CREATE TABLE vwAtendimentos (
  AtendimentoID2 INTEGER PRIMARY KEY AUTOINCREMENT,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Status INTEGER DEFAULT 0,
  UnidadeID INTEGER,
  Atendimento INTEGER,
  Ativo INTEGER DEFAULT 1,
  ModalidadeID INTEGER DEFAULT 17,
  AmbienteID INTEGER DEFAULT 0,
  PrecoID INTEGER DEFAULT 0,
  ProdutoID INTEGER,
  Credito NUMERIC DEFAULT 0,
  CheckIn INTEGER,
  SetorID INTEGER,
  VendedorID INTEGER,
  CorretorID INTEGER,
  PacoteID INTEGER,
  Reservado INTEGER DEFAULT 0,
  Observacoes VARCHAR(255),
  CONSTRAINT FK_vwAtendimentos_vwUnidades FOREIGN KEY (UnidadeID) REFERENCES vwUnidades (UnidadeID)
);
CREATE UNIQUE INDEX IX_vwAtendimentos_UnidadeID_Atendimento ON vwAtendimentos (UnidadeID, Atendimento);

-- Computer profiles; row 0 holds the general settings.
CREATE TABLE vwComputadores (
  ComputadorID INTEGER PRIMARY KEY AUTOINCREMENT,
  ComputadorNome VARCHAR(60) COLLATE NOCASE,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Ativo INTEGER DEFAULT 1,
  Status INTEGER DEFAULT 0,
  ComputadorNomeSO VARCHAR(60) COLLATE NOCASE,
  ComputadorGUID VARCHAR(38),
  UnidadeID INTEGER,
  SetorID INTEGER,
  ContaCorrenteID INTEGER,
  Tipo INTEGER DEFAULT 1,
  Impressora VARCHAR(255),
  ECFFabricante INTEGER,
  ECFPorta VARCHAR(10),
  Turnos INTEGER,
  CaixaGrupo INTEGER,
  Balanca INTEGER DEFAULT 0,
  BalancaModelo INTEGER DEFAULT 0,
  BalancaPorta VARCHAR(10),
  BalancaVelocidade INTEGER,
  ImprimeConferencia INTEGER DEFAULT 0,
  TouchScreen INTEGER DEFAULT 0,
  TEF INTEGER DEFAULT 0,
  Caixa INTEGER DEFAULT 0,
  ConferenciaComputadorID INTEGER
);
CREATE UNIQUE INDEX IX_vwComputadores_ComputadorNome ON vwComputadores (ComputadorNome);
CREATE INDEX IX_vwComputadores_ComputadorNomeSO ON vwComputadores (ComputadorNomeSO);

-- Settings store: one value per computer and key ("\section\key"); computer 0 = general.
CREATE TABLE vwComputadoresConfigs (
  ComputadorID INTEGER NOT NULL,
  Chave VARCHAR(120) NOT NULL COLLATE NOCASE,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Status INTEGER DEFAULT 0,
  ValorString VARCHAR(4000) DEFAULT '',
  ValorMemo TEXT,
  ValorReal REAL DEFAULT 0,
  CONSTRAINT PK_vwComputadoresConfigs PRIMARY KEY (ComputadorID, Chave),
  CONSTRAINT FK_vwComputadoresConfigs_vwComputadores FOREIGN KEY (ComputadorID) REFERENCES vwComputadores (ComputadorID) ON DELETE CASCADE
);

-- Per-computer overrides of the modality settings; NULL = the unit's setting.
CREATE TABLE vwComputadoresModalidades (
  ComputadorID INTEGER NOT NULL,
  ModalidadeID INTEGER NOT NULL,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Status INTEGER DEFAULT 0,
  Ativo INTEGER,
  PrecoID INTEGER,
  UnidadeID INTEGER,
  AmbienteID INTEGER,
  CONSTRAINT PK_vwComputadoresModalidades PRIMARY KEY (ComputadorID, ModalidadeID),
  CONSTRAINT FK_vwComputadoresModalidades_vwComputadores FOREIGN KEY (ComputadorID) REFERENCES vwComputadores (ComputadorID) ON DELETE CASCADE
);

-- Sessions: one row per program run; Conclusao NULL while open.
CREATE TABLE vwConexoes (
  ConexaoID INTEGER PRIMARY KEY AUTOINCREMENT,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Status INTEGER DEFAULT 0,
  Aplicativo INTEGER DEFAULT 0,
  UsuarioID INTEGER,
  ComputadorID INTEGER,
  Inicio DATETIME,
  Conclusao DATETIME,
  SessaoID INTEGER,
  SOComputador VARCHAR(128),
  SOPrograma VARCHAR(128),
  SOProgramaVersao VARCHAR(60),
  SOUsuario VARCHAR(128),
  SPID INTEGER DEFAULT 0,
  DBID INTEGER DEFAULT 0
);
CREATE INDEX IX_vwConexoes_SPID ON vwConexoes (SPID);
CREATE INDEX IX_vwConexoes_UsuarioID ON vwConexoes (UsuarioID);

-- Replication publication of this database; no row = not replicated.
CREATE TABLE vwPublicacoes (
  PublicacaoID INTEGER PRIMARY KEY,
  ReplicacaoID VARCHAR(38),
  ComputadorID INTEGER,
  Temporizador DATETIME,
  CONSTRAINT FK_vwPublicacoes_vwReplicacoes FOREIGN KEY (ReplicacaoID) REFERENCES vwReplicacoes (ReplicacaoID)
);

-- Replications and their numbering ranges.
CREATE TABLE vwReplicacoes (
  ReplicacaoID VARCHAR(38) NOT NULL PRIMARY KEY,
  UnidadeID INTEGER,
  Publicacao INTEGER,
  Parametros VARCHAR(255)
);

-- Numbers reserved for tables without identity.
CREATE TABLE vwSequencias (
  Tabela VARCHAR(128) NOT NULL COLLATE NOCASE,
  Tipo VARCHAR(1) NOT NULL DEFAULT 'S' COLLATE NOCASE,
  ID INTEGER NOT NULL,
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  CONSTRAINT PK_vwSequencias PRIMARY KEY (Tabela, Tipo, ID)
);

-- People: waiters, brokers, delivery staff, suppliers, and the users (kept in step with vwUsuarios).
CREATE TABLE vwPessoas (
  PessoaID INTEGER PRIMARY KEY,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Status INTEGER DEFAULT 0,
  PessoaNome VARCHAR(60) COLLATE NOCASE,
  PessoaApelido VARCHAR(60),
  Ativo INTEGER DEFAULT 1,
  Senha VARCHAR(255),
  UnidadeID INTEGER,
  Funcionario INTEGER DEFAULT 0,
  Usuario INTEGER DEFAULT 0,
  Vendedor INTEGER DEFAULT 0,
  Entregador INTEGER DEFAULT 0,
  Garcon INTEGER DEFAULT 0,
  Corretor INTEGER DEFAULT 0,
  Comissao REAL DEFAULT 0,
  Comissao1 REAL DEFAULT 0,
  Comissao2 REAL DEFAULT 0,
  Comissao3 REAL DEFAULT 0,
  Comissao4 REAL DEFAULT 0,
  Comissao5 REAL DEFAULT 0,
  Desconto REAL DEFAULT 0,
  Endereco VARCHAR(100),
  EnderecoNumero INTEGER,
  EnderecoComplemento VARCHAR(60),
  EnderecoBairro VARCHAR(60),
  EnderecoCidade VARCHAR(60),
  EnderecoUF VARCHAR(2),
  EnderecoCEP VARCHAR(9),
  EnderecoReferencia VARCHAR(100),
  Telefones VARCHAR(60),
  FAX VARCHAR(20),
  eMail VARCHAR(100),
  Credito NUMERIC DEFAULT 0,
  CPF REAL,
  CNPJ REAL,
  RazaoSocial VARCHAR(100)
);
CREATE INDEX IX_vwPessoas_PessoaNome ON vwPessoas (PessoaNome);

-- Users; each user is also the person of the same id in vwPessoas.
CREATE TABLE vwUsuarios (
  UsuarioID INTEGER PRIMARY KEY AUTOINCREMENT,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Status INTEGER DEFAULT 0,
  UsuarioNome VARCHAR(60) NOT NULL COLLATE NOCASE,
  UsuarioApelido VARCHAR(60),
  Ativo INTEGER DEFAULT 1,
  Usuario INTEGER DEFAULT 1,
  Senha VARCHAR(255),
  Conexoes INTEGER
);
CREATE UNIQUE INDEX IX_vwUsuarios_UsuarioNome ON vwUsuarios (UsuarioNome);

-- Roles (groups of users); 1 = administrators. Keys are given by the writer.
CREATE TABLE vwRegras (
  RegraID INT NOT NULL PRIMARY KEY,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Status INTEGER DEFAULT 0,
  RegraNome VARCHAR(40) NOT NULL COLLATE NOCASE,
  ConexaoID INTEGER
);
CREATE UNIQUE INDEX IX_vwRegras_RegraNome ON vwRegras (RegraNome);

-- Membership of users in roles; Status bit 1 = removed.
CREATE TABLE vwUsuariosRegras (
  UsuarioID INTEGER NOT NULL,
  RegraID INTEGER NOT NULL,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Status INTEGER DEFAULT 0,
  ConexaoID INTEGER,
  CONSTRAINT PK_vwUsuariosRegras PRIMARY KEY (UsuarioID, RegraID),
  CONSTRAINT FK_vwUsuariosRegras_vwUsuarios FOREIGN KEY (UsuarioID) REFERENCES vwUsuarios (UsuarioID) ON DELETE CASCADE,
  CONSTRAINT FK_vwUsuariosRegras_vwRegras FOREIGN KEY (RegraID) REFERENCES vwRegras (RegraID) ON DELETE CASCADE
);

-- Rights granted to roles: a right code and its flags (1, 2, 4, ... 128).
CREATE TABLE vwRegrasDireitos (
  RegraID INTEGER NOT NULL,
  AplicativoID INTEGER NOT NULL DEFAULT 1,
  Direito VARCHAR(64) NOT NULL COLLATE NOCASE,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Status INTEGER DEFAULT 0,
  ConexaoID INTEGER,
  Direito0 INTEGER DEFAULT 0,
  Direito1 INTEGER DEFAULT 0,
  Direito2 INTEGER DEFAULT 0,
  Direito3 INTEGER DEFAULT 0,
  Direito4 INTEGER DEFAULT 0,
  Direito5 INTEGER DEFAULT 0,
  Direito6 INTEGER DEFAULT 0,
  Direito7 INTEGER DEFAULT 0,
  CONSTRAINT PK_vwRegrasDireitos PRIMARY KEY (RegraID, AplicativoID, Direito),
  CONSTRAINT FK_vwRegrasDireitos_vwRegras FOREIGN KEY (RegraID) REFERENCES vwRegras (RegraID) ON DELETE CASCADE
);

-- Fingerprint templates of people (users log on with them).
CREATE TABLE vwDigitais (
  DigitalID INTEGER PRIMARY KEY AUTOINCREMENT,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Status INTEGER DEFAULT 0,
  PessoaID INTEGER,
  Datilograma BLOB,
  CONSTRAINT FK_vwDigitais_vwPessoas FOREIGN KEY (PessoaID) REFERENCES vwPessoas (PessoaID) ON DELETE CASCADE
);

-- Audit trail.
CREATE TABLE vwAuditorias (
  AuditoriaID INTEGER PRIMARY KEY AUTOINCREMENT,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Status INTEGER DEFAULT 0,
  UsuarioID INTEGER,
  ConexaoID INTEGER,
  Local2 VARCHAR(60),
  Procedimento2 VARCHAR(60),
  Mensagem VARCHAR(1000),
  Motivo VARCHAR(255)
);
CREATE INDEX IX_vwAuditorias_Inclusao ON vwAuditorias (Inclusao);

-- Banks.
CREATE TABLE vwBancos (
  BancoID INTEGER PRIMARY KEY,
  BancoNome VARCHAR(60)
);

-- Result centres.
CREATE TABLE vwCentrosDeResultado (
  CentroDeResultadoID INTEGER PRIMARY KEY,
  CentroDeResultadoNome VARCHAR(60),
  Ativo INTEGER DEFAULT 1
);

-- Bank and cash accounts.
CREATE TABLE vwContasCorrentes (
  ContaCorrenteID INTEGER PRIMARY KEY,
  ContaCorrenteNome VARCHAR(60),
  Ativo INTEGER DEFAULT 1
);

-- Payment forms.
CREATE TABLE vwFormasDePagamento (
  FormaDePagamentoID INTEGER PRIMARY KEY,
  FormaDePagamentoNome VARCHAR(60),
  Ativo INTEGER DEFAULT 1
);

-- Accounting histories; the key is the history code (digits of its level layout).
CREATE TABLE vwHistoricos (
  HistoricoID VARCHAR(20) NOT NULL PRIMARY KEY,
  HistoricoNome VARCHAR(60),
  Nivel VARCHAR(20),
  Analitico INTEGER DEFAULT 1,
  Tipo INTEGER DEFAULT 0,
  Natureza INTEGER DEFAULT 1,
  Regras INTEGER
);
CREATE INDEX IX_vwHistoricos_Tipo_Analitico ON vwHistoricos (Tipo, Analitico);
CREATE INDEX IX_vwHistoricos_Nivel ON vwHistoricos (Nivel);

-- Price lists; 1 is the default list.
CREATE TABLE vwPrecos (
  PrecoID INTEGER PRIMARY KEY,
  PrecoNome VARCHAR(60)
);

-- Production sectors (kitchen, bar, ...).
CREATE TABLE vwSetores (
  SetorID INTEGER PRIMARY KEY,
  SetorNome VARCHAR(60),
  Ativo INTEGER DEFAULT 1,
  Regras INTEGER
);

-- Printers and their configuration strings.
CREATE TABLE vwImpressoras (
  ImpressoraID INTEGER PRIMARY KEY,
  ImpressoraNome VARCHAR(60),
  Configuracao VARCHAR(255),
  UnidadeID INTEGER,
  SetorID INTEGER
);

-- Packages (prepaid consumption).
CREATE TABLE vwPacotes (
  PacoteID INTEGER PRIMARY KEY,
  PacoteNome VARCHAR(60),
  Preco NUMERIC DEFAULT 0,
  ProdutoID INTEGER,
  Horario INTEGER DEFAULT 0,
  HorarioInicio DATETIME,
  HorarioConclusao DATETIME,
  HorarioQde INTEGER DEFAULT 0,
  Ativo INTEGER DEFAULT 1
);

-- General parameters; row 1 gives the first sale id.
CREATE TABLE vwParametros (
  ParametroID INTEGER PRIMARY KEY,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  LancamentoInicial INTEGER DEFAULT 10000
);

-- Card (TEF) transactions.
CREATE TABLE vwTEFs (
  TEFID INTEGER PRIMARY KEY AUTOINCREMENT,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Status INTEGER DEFAULT 0
);

-- Room types.
CREATE TABLE vwTiposDeApartamento (
  TipoDeApartamentoID INTEGER PRIMARY KEY,
  TipoDeApartamentoNome VARCHAR(60)
);

-- Shifts.
CREATE TABLE vwTurnos (
  TurnoID INTEGER PRIMARY KEY,
  TurnoNome VARCHAR(60),
  Inicio DATETIME,
  Conclusao DATETIME
);

-- States.
CREATE TABLE vwUFs (
  UFID INTEGER PRIMARY KEY,
  UFNome VARCHAR(60),
  UFSigla VARCHAR(2)
);

-- Municipalities.
CREATE TABLE vwMunicipios (
  MunicipioID INTEGER PRIMARY KEY,
  MunicipioNome VARCHAR(60),
  UFID INTEGER,
  CONSTRAINT FK_vwMunicipios_vwUFs FOREIGN KEY (UFID) REFERENCES vwUFs (UFID)
);

-- Customers; the key is the customer code ("0" = no customer).
CREATE TABLE vwClientes (
  ClienteID VARCHAR(20) NOT NULL PRIMARY KEY,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Status INTEGER DEFAULT 0,
  ClienteNome VARCHAR(60),
  ClienteApelido VARCHAR(60),
  Ativo INTEGER DEFAULT 1,
  Senha VARCHAR(10),
  UnidadeID INTEGER,
  PrecoID INTEGER DEFAULT 0,
  Desconto REAL DEFAULT 0,
  Endereco VARCHAR(100),
  EnderecoNumero INTEGER,
  EnderecoComplemento VARCHAR(60),
  EnderecoBairro VARCHAR(60),
  EnderecoCidade VARCHAR(60),
  EnderecoUF VARCHAR(2),
  EnderecoCEP VARCHAR(9),
  EnderecoReferencia VARCHAR(100),
  Telefones VARCHAR(60),
  FAX VARCHAR(20),
  eMail VARCHAR(100),
  Credito NUMERIC DEFAULT 0,
  CPF REAL,
  CNPJ REAL,
  RazaoSocial VARCHAR(100)
);

-- Products. Tipo2 classifies them by its first letter: C/P composed, Q group, G freight, S service.
CREATE TABLE vwProdutos (
  ProdutoID INTEGER PRIMARY KEY,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Status INTEGER DEFAULT 0,
  ProdutoNome VARCHAR(120),
  ProdutoApelido VARCHAR(60),
  ProdutoGTIN INTEGER,
  ProdutoBusca INTEGER,
  Foto BLOB,
  Ativo INTEGER DEFAULT 1,
  Disponivel INTEGER DEFAULT 1,
  Tipo2 VARCHAR(10) DEFAULT 'R',
  CategoriaID INTEGER,
  UA VARCHAR(6) DEFAULT 'UN',
  UAFator REAL DEFAULT 1,
  UN VARCHAR(6) DEFAULT 'UN',
  Tributacao2 VARCHAR(10),
  Aliquota REAL DEFAULT 0,
  IPI REAL DEFAULT 0,
  Fracionado INTEGER DEFAULT 0,
  Peso REAL DEFAULT 0,
  Venda INTEGER DEFAULT 1,
  Comissionado INTEGER DEFAULT 0,
  Consignado INTEGER DEFAULT 0,
  VendaObservacoes INTEGER DEFAULT 0,
  VendaCSTA INTEGER,
  VendaCSTB INTEGER,
  VendaCFOP INTEGER,
  VendaCSOSN INTEGER,
  VendaPISCST INTEGER,
  VendaCOFINSCST INTEGER,
  CompraCFOP INTEGER,
  CompraCSTA INTEGER,
  CompraCSTB INTEGER,
  CompraPISCST INTEGER,
  CompraCOFINSCST INTEGER,
  TributacaoID INTEGER,
  ProdutoNCM INTEGER,
  Observacao1 INTEGER,
  Observacao2 INTEGER,
  Observacao3 INTEGER,
  Observacao4 INTEGER,
  Observacao5 INTEGER,
  Observacao6 INTEGER,
  Observacao7 INTEGER,
  Observacao8 INTEGER,
  ProdutoObservacoes VARCHAR(255),
  ImprimirFbVlLt INTEGER DEFAULT 0,
  FabricacaoData DATETIME,
  Validade INTEGER DEFAULT 0,
  Lote VARCHAR(20),
  Desconto REAL DEFAULT 0,
  DescontoPercentualMaximo REAL DEFAULT 0,
  PercentualDeCusto REAL DEFAULT 0,
  PercentualDeLucro REAL DEFAULT 0,
  Perda REAL DEFAULT 0,
  ReajusteTolerancia REAL DEFAULT 0,
  SetorID INTEGER,
  ImpressoraID INTEGER,
  ImprimirSeparado INTEGER DEFAULT 0,
  ImprimirProducao INTEGER DEFAULT 1,
  Permanencia INTEGER DEFAULT 0,
  PermanenciaTipo INTEGER DEFAULT 0,
  PermanenciaIntervalo INTEGER DEFAULT 0,
  PermanenciaTolerancia DATETIME,
  PermanenciaReferencia DATETIME
);
CREATE INDEX IX_vwProdutos_ProdutoBusca ON vwProdutos (ProdutoBusca);

-- Sector and printer of a product per unit and environment.
CREATE TABLE vwProdutosAmbientes (
  ProdutoID INTEGER NOT NULL,
  UnidadeID INTEGER NOT NULL,
  AmbienteID INTEGER NOT NULL,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Status INTEGER DEFAULT 0,
  SetorID INTEGER,
  ImpressoraID INTEGER,
  CONSTRAINT PK_vwProdutosAmbientes PRIMARY KEY (ProdutoID, UnidadeID, AmbienteID),
  CONSTRAINT FK_vwProdutosAmbientes_vwProdutos FOREIGN KEY (ProdutoID) REFERENCES vwProdutos (ProdutoID) ON DELETE CASCADE
);

-- Components of composed and group products, and optional items.
CREATE TABLE vwProdutosComposicoes (
  ProdutoID INTEGER NOT NULL,
  Produto2ID INTEGER NOT NULL,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Status INTEGER DEFAULT 0,
  QDE REAL DEFAULT 1,
  Baixar INTEGER DEFAULT 1,
  PrecoZero INTEGER DEFAULT 0,
  ProdutoRelacionado INTEGER DEFAULT 0,
  AtendimentosRelacionados INTEGER DEFAULT 0,
  GrupoDeOpcionais INTEGER,
  CONSTRAINT PK_vwProdutosComposicoes PRIMARY KEY (ProdutoID, Produto2ID),
  CONSTRAINT FK_vwProdutosComposicoes_vwProdutos FOREIGN KEY (ProdutoID) REFERENCES vwProdutos (ProdutoID) ON DELETE CASCADE
);

-- Sale prices of a product per price list.
CREATE TABLE vwProdutosPrecosDeVenda (
  ProdutoID INTEGER NOT NULL,
  PrecoID INTEGER NOT NULL,
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Preco NUMERIC DEFAULT 0,
  Lucro REAL DEFAULT 0,
  CONSTRAINT PK_vwProdutosPrecosDeVenda PRIMARY KEY (ProdutoID, PrecoID),
  CONSTRAINT FK_vwProdutosPrecosDeVenda_vwProdutos FOREIGN KEY (ProdutoID) REFERENCES vwProdutos (ProdutoID) ON DELETE CASCADE
);

-- Products a package covers and their allowances.
CREATE TABLE PacotesProdutos (
  PacoteID INTEGER NOT NULL,
  ProdutoID INTEGER NOT NULL,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Status INTEGER DEFAULT 0,
  Qde REAL DEFAULT 0,
  CONSTRAINT PK_PacotesProdutos PRIMARY KEY (PacoteID, ProdutoID),
  CONSTRAINT FK_PacotesProdutos_vwPacotes FOREIGN KEY (PacoteID) REFERENCES vwPacotes (PacoteID) ON DELETE CASCADE
);

-- Fiscal documents (coupons, pre-bills).
CREATE TABLE vwDocumentosFiscais (
  DocumentoFiscalID INTEGER PRIMARY KEY AUTOINCREMENT,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Status INTEGER DEFAULT 0,
  ConexaoID INTEGER,
  Documento INTEGER DEFAULT 0,
  ECFID INTEGER,
  CCF INTEGER,
  ECF INTEGER,
  CER INTEGER,
  COO INTEGER
);
CREATE INDEX IX_vwDocumentosFiscais_ECFID_CCF ON vwDocumentosFiscais (ECFID, CCF);

-- Sales (ledger entries). Open while Emissao is NULL. Ids start at vwParametros.LancamentoInicial.
CREATE TABLE vwLancamentos (
  LancamentoID INTEGER PRIMARY KEY AUTOINCREMENT,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  ConexaoID INTEGER,
  LancamentoOrigemID INTEGER,
  Status INTEGER DEFAULT 0,
  Tipo INTEGER DEFAULT 0,
  Atendimento INTEGER DEFAULT 0,
  AtendimentoID INTEGER,
  UnidadeID INTEGER,
  HistoricoID VARCHAR(20),
  CentroDeResultadoID INTEGER,
  ClienteID VARCHAR(20),
  FornecedorID VARCHAR(20),
  Memorando VARCHAR(250),
  Requisicao DATETIME,
  Emissao DATETIME,
  EmissaoConexaoID INTEGER,
  Movimento DATETIME,
  NF INTEGER,
  NFSerie VARCHAR(10),
  NFSubSerie VARCHAR(10),
  Valor NUMERIC DEFAULT 0,
  Abatimento NUMERIC DEFAULT 0,
  AbatimentoPercentual REAL DEFAULT 0,
  Bonificacao NUMERIC DEFAULT 0,
  Encargos NUMERIC DEFAULT 0,
  ContraVale NUMERIC DEFAULT 0,
  Consumacao NUMERIC DEFAULT 0,
  Frete NUMERIC DEFAULT 0,
  ValorTotal NUMERIC DEFAULT 0,
  Troco NUMERIC DEFAULT 0,
  DocumentoFiscalID INTEGER,
  Modelo VARCHAR(8),
  Operacao INTEGER,
  NFENaturezaDaOperacao VARCHAR(50),
  NFE CHAR(1),
  NFERecibo VARCHAR(20),
  NFEChave VARCHAR(44),
  NFEAutorizacao VARCHAR(20),
  NFEStatus CHAR(1),
  NFEMotivo VARCHAR(255),
  NFEDadosComplementares VARCHAR(2000),
  NFESaidaEntrada INTEGER,
  NFEFormaDePagamento INTEGER,
  Envio DATETIME,
  Transportador INTEGER
);
CREATE INDEX IX_vwLancamentos_UnidadeID_Atendimento_Tipo ON vwLancamentos (UnidadeID, Atendimento, Tipo) WHERE Emissao IS NULL;
CREATE INDEX IX_vwLancamentos_LancamentoOrigemID ON vwLancamentos (LancamentoOrigemID);
CREATE INDEX IX_vwLancamentos_DocumentoFiscalID ON vwLancamentos (DocumentoFiscalID);
CREATE INDEX IX_vwLancamentos_ClienteID ON vwLancamentos (ClienteID);

-- Companion row of a sale proper (Tipo 16 to 64, and 210).
CREATE TABLE vwLancamentosVendas (
  LancamentoID INTEGER PRIMARY KEY,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Status INTEGER DEFAULT 0,
  Bloqueado INTEGER DEFAULT 0,
  VendedorID INTEGER,
  CorretorID INTEGER,
  CorretorBonus NUMERIC,
  EntregadorID INTEGER,
  FreteID INTEGER,
  TaxaDeServicoID INTEGER,
  Envio DATETIME,
  SequencialDiario INTEGER,
  PacoteID INTEGER,
  Credito NUMERIC,
  CheckInID INTEGER,
  CheckInConsumacao NUMERIC,
  EntregaNome VARCHAR(60),
  EnderecoID INTEGER,
  Homens INTEGER,
  Mulheres INTEGER,
  Criancas INTEGER,
  Dinheiro NUMERIC,
  Cheque NUMERIC,
  CartaoID INTEGER,
  CartaoNumero VARCHAR(30),
  CartaoValidade INTEGER,
  CartaoCS INTEGER,
  ReservaDeCartaoID INTEGER,
  ReservaDeCartaoResponsavel INTEGER,
  Protocolo VARCHAR(30),
  CONSTRAINT FK_vwLancamentosVendas_vwLancamentos FOREIGN KEY (LancamentoID) REFERENCES vwLancamentos (LancamentoID) ON DELETE CASCADE
);

-- Companion row of a hotel-room sale (Tipo 18).
CREATE TABLE vwLancamentosApartamentos (
  LancamentoID INTEGER PRIMARY KEY,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Status INTEGER DEFAULT 0,
  Entrada DATETIME,
  Saida DATETIME,
  ReservaApartamentoID INTEGER,
  QtdAdultos INTEGER,
  QtdAdultosFree INTEGER,
  QtdCriancas INTEGER,
  QtdCriancasFree INTEGER,
  QtdCamaExtra INTEGER,
  OcasiaoEspecial INTEGER,
  TipoDeAlimentacaoID INTEGER,
  ValorDiaria NUMERIC DEFAULT 0,
  ValorCamaExtra NUMERIC,
  TotalDiaria NUMERIC,
  MotivoViagem INTEGER,
  MeioTransporte INTEGER,
  Observacao VARCHAR(255),
  CONSTRAINT FK_vwLancamentosApartamentos_vwLancamentos FOREIGN KEY (LancamentoID) REFERENCES vwLancamentos (LancamentoID) ON DELETE CASCADE
);

-- Printed bill checks of a sale.
CREATE TABLE vwLancamentosConferencias (
  LancamentoConferenciaID INTEGER PRIMARY KEY AUTOINCREMENT,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Status INTEGER DEFAULT 0,
  ConexaoID INTEGER,
  LancamentoID INTEGER,
  DocumentoFiscalID INTEGER,
  PessoaID INTEGER,
  CONSTRAINT FK_vwLancamentosConferencias_vwLancamentos FOREIGN KEY (LancamentoID) REFERENCES vwLancamentos (LancamentoID) ON DELETE CASCADE
);
CREATE INDEX IX_vwLancamentosConferencias_LancamentoID ON vwLancamentosConferencias (LancamentoID);

-- Payments of a sale. Lançamento is the older name of LancamentoID (always equal).
CREATE TABLE vwLancamentosFormasDePagamento (
  LancamentoFormaDePagamentoID INTEGER PRIMARY KEY AUTOINCREMENT,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Status INTEGER DEFAULT 0,
  ConexaoID INTEGER,
  LancamentoID INTEGER,
  "Lançamento" INTEGER GENERATED ALWAYS AS (LancamentoID) VIRTUAL,
  SP INTEGER DEFAULT 0,
  FormaDePagamentoID INTEGER,
  Parcelas INTEGER DEFAULT 1,
  Valor NUMERIC DEFAULT 0,
  TEFID INTEGER,
  LancamentoDevolucao INTEGER,
  CONSTRAINT FK_vwLancamentosFormasDePagamento_vwLancamentos FOREIGN KEY (LancamentoID) REFERENCES vwLancamentos (LancamentoID) ON DELETE CASCADE
);
CREATE INDEX IX_vwLancamentosFormasDePagamento_LancamentoID_SP ON vwLancamentosFormasDePagamento (LancamentoID, SP);

-- Receivable and payable instalments of a sale.
CREATE TABLE vwContas (
  ContaID INTEGER PRIMARY KEY AUTOINCREMENT,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Status INTEGER DEFAULT 0,
  ConexaoID INTEGER,
  LancamentoID INTEGER,
  Natureza INTEGER DEFAULT 1,
  Vencimento DATETIME,
  Valor NUMERIC DEFAULT 0,
  Acrescimos NUMERIC DEFAULT 0,
  Descontos NUMERIC DEFAULT 0,
  ValorTotal NUMERIC DEFAULT 0,
  FormaDePagamentoID INTEGER,
  Recebimento DATETIME,
  RecebimentoConexaoID INTEGER,
  Pagamento DATETIME,
  PagamentoConexaoID INTEGER,
  INSS NUMERIC DEFAULT 0,
  IR NUMERIC DEFAULT 0,
  ISS NUMERIC DEFAULT 0,
  COFINS NUMERIC DEFAULT 0,
  ContaCorrenteID INTEGER,
  TEFID INTEGER,
  SP INTEGER,
  Parcela INTEGER DEFAULT 1,
  Parcelas INTEGER DEFAULT 1,
  Documento VARCHAR(30),
  DocumentoBanco INTEGER,
  CONSTRAINT FK_vwContas_vwLancamentos FOREIGN KEY (LancamentoID) REFERENCES vwLancamentos (LancamentoID) ON DELETE CASCADE
);
CREATE INDEX IX_vwContas_LancamentoID ON vwContas (LancamentoID);

-- Orders of a sale; Natureza -1 counts, 0 voided.
CREATE TABLE vwPedidos (
  PedidoID INTEGER PRIMARY KEY AUTOINCREMENT,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Status INTEGER DEFAULT 0,
  ConexaoID INTEGER,
  LancamentoID INTEGER,
  LancamentoOrigemID INTEGER,
  Natureza INTEGER DEFAULT -1,
  UnidadeID INTEGER,
  AmbienteID INTEGER DEFAULT 0,
  SetorID INTEGER,
  Requisicao DATETIME,
  Entrega DATETIME,
  VendedorID INTEGER,
  VendedorComissao NUMERIC DEFAULT 0,
  VendedorComissaoValor NUMERIC DEFAULT 0,
  CorretorID INTEGER,
  CorretorComissao NUMERIC DEFAULT 0,
  CONSTRAINT FK_vwPedidos_vwLancamentos FOREIGN KEY (LancamentoID) REFERENCES vwLancamentos (LancamentoID) ON DELETE CASCADE
);
CREATE INDEX IX_vwPedidos_LancamentoID ON vwPedidos (LancamentoID);

-- Order lines; SubItem 0 = main line, Fator 0 = cancelled.
CREATE TABLE vwPedidosProdutos (
  PedidoProdutoID INTEGER PRIMARY KEY AUTOINCREMENT,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Status INTEGER DEFAULT 0,
  PedidoID INTEGER,
  Item INTEGER DEFAULT 1,
  SubItem INTEGER DEFAULT 0,
  ProdutoID INTEGER,
  QDE REAL DEFAULT 1,
  Fator REAL DEFAULT 1,
  SetorID INTEGER,
  Preco NUMERIC DEFAULT 0,
  Desconto NUMERIC DEFAULT 0,
  PrecoTotal NUMERIC DEFAULT 0,
  Taxa INTEGER,
  ECFItem INTEGER,
  Tributacao2 VARCHAR(10),
  ICMS REAL DEFAULT 0,
  ISS REAL DEFAULT 0,
  CSTA INTEGER,
  CSTB INTEGER,
  CFOP INTEGER,
  CSOSN INTEGER,
  CSTPIS INTEGER,
  CSTCOFINS INTEGER,
  Bonificacao NUMERIC,
  BonificacaoConclusao DATETIME,
  Observacoes VARCHAR(255),
  ProdutoOrigemID INTEGER,
  LancamentoOrigemID INTEGER,
  CONSTRAINT FK_vwPedidosProdutos_vwPedidos FOREIGN KEY (PedidoID) REFERENCES vwPedidos (PedidoID) ON DELETE CASCADE
);
CREATE INDEX IX_vwPedidosProdutos_PedidoID_Item_SubItem ON vwPedidosProdutos (PedidoID, Item, SubItem);
CREATE INDEX IX_vwPedidosProdutos_ProdutoID ON vwPedidosProdutos (ProdutoID);

-- Production tickets that did not reach their printer: the finished document (printer bytes)
-- of one ticket of an order, kept until it is delivered; one attempt per printer is due at
-- ProximaTentativa. Copias is the number of copies still owed.
CREATE TABLE vwImpressoesPendentes (
  ImpressaoPendenteID INTEGER PRIMARY KEY AUTOINCREMENT,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  PedidoID INTEGER,
  ImpressoraID INTEGER,
  ImpressoraNome VARCHAR(60),
  Configuracao VARCHAR(255),
  Titulo VARCHAR(255),
  Copias INTEGER DEFAULT 1,
  Documento BLOB,
  Tentativas INTEGER DEFAULT 0,
  ProximaTentativa DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  UltimoErro VARCHAR(255),
  TicketID INTEGER,
  Sondar INTEGER DEFAULT 0,
  CONSTRAINT FK_vwImpressoesPendentes_vwPedidos FOREIGN KEY (PedidoID) REFERENCES vwPedidos (PedidoID) ON DELETE CASCADE
);
CREATE INDEX IX_vwImpressoesPendentes_ImpressoraID ON vwImpressoesPendentes (ImpressoraID);
CREATE INDEX IX_vwImpressoesPendentes_PedidoID ON vwImpressoesPendentes (PedidoID);
CREATE INDEX IX_vwImpressoesPendentes_TicketID ON vwImpressoesPendentes (TicketID);

-- The production tickets an order posted by the import owes, written with the order: one row
-- per ticket (its printer, its sector and, for a product printed unit by unit, the unit's
-- position from 1; 0 otherwise). Entregue is when its printer took it; NULL while owed.
CREATE TABLE vwTickets (
  TicketID INTEGER PRIMARY KEY AUTOINCREMENT,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  PedidoID INTEGER,
  ImpressoraID INTEGER,
  SetorID INTEGER,
  Posicao INTEGER DEFAULT 0,
  Entregue DATETIME,
  CONSTRAINT FK_vwTickets_vwPedidos FOREIGN KEY (PedidoID) REFERENCES vwPedidos (PedidoID) ON DELETE CASCADE
);
CREATE INDEX IX_vwTickets_PedidoID ON vwTickets (PedidoID);
CREATE INDEX IX_vwTickets_Entregue ON vwTickets (Entregue);

-- Bill-check queue read by the cashier program.
CREATE TABLE Conferencias (
  ConferenciaID INTEGER PRIMARY KEY AUTOINCREMENT,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Status INTEGER DEFAULT 0,
  LancamentoID INTEGER,
  PessoaID INTEGER,
  ComputadorID INTEGER,
  Texto TEXT
);
CREATE INDEX IX_Conferencias_ComputadorID ON Conferencias (ComputadorID);

-- Pre-sales. VendedorComissão is the older name of VendedorComissaoValor (always equal).
CREATE TABLE PreVendas (
  PreVendaID INTEGER PRIMARY KEY AUTOINCREMENT,
  "DataDaInclusão" DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Status INTEGER DEFAULT 0,
  PreVendaDestino INTEGER,
  "Lançamento" INTEGER,
  Natureza INTEGER DEFAULT 0,
  Setor INTEGER,
  Cliente INTEGER,
  Fornecedor INTEGER,
  Vendedor INTEGER,
  "Comissão" REAL DEFAULT 0,
  VendedorComissaoValor REAL DEFAULT 0,
  "VendedorComissão" REAL GENERATED ALWAYS AS (VendedorComissaoValor) VIRTUAL,
  Desconto NUMERIC DEFAULT 0,
  PercentualDesconto REAL DEFAULT 0,
  ValorTotal NUMERIC DEFAULT 0
);

-- Card reservations.
CREATE TABLE ReservasDeCartoes (
  ReservaDeCartaoID INTEGER PRIMARY KEY AUTOINCREMENT,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Status INTEGER DEFAULT 0,
  GuiaPacotePaga INTEGER DEFAULT 0
);

-- Sales of a card reservation.
CREATE TABLE ReservasDeCartoesLancamentos (
  ReservaDeCartaoID INTEGER NOT NULL,
  LancamentoID INTEGER NOT NULL,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Status INTEGER DEFAULT 0,
  CONSTRAINT PK_ReservasDeCartoesLancamentos PRIMARY KEY (ReservaDeCartaoID, LancamentoID),
  CONSTRAINT FK_ReservasDeCartoesLancamentos_ReservasDeCartoes FOREIGN KEY (ReservaDeCartaoID) REFERENCES ReservasDeCartoes (ReservaDeCartaoID) ON DELETE CASCADE
);

-- Inbox of the handheld terminals: one row per ordered item (Tipo < 9) or bill check (Tipo 9).
CREATE TABLE Remoto_Pedidos (
  "Código" INTEGER PRIMARY KEY AUTOINCREMENT,
  "DataDaInclusão" DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Status INTEGER DEFAULT 0,
  Atendimento INTEGER DEFAULT 0,
  "Localização" VARCHAR(20) DEFAULT '',
  Tipo INTEGER DEFAULT 0,
  Produto INTEGER DEFAULT 0,
  Qde REAL DEFAULT 1,
  Vendedor INTEGER DEFAULT 0,
  Cliente VARCHAR(20) DEFAULT '',
  Observacoes VARCHAR(1000),
  Opcionais VARCHAR(255),
  QdeHomens INTEGER DEFAULT 0,
  QdeMulheres INTEGER DEFAULT 0,
  QdeCriancas INTEGER DEFAULT 0
);
CREATE INDEX "IX_Remoto_Pedidos_Tipo_Atendimento_Localização_Vendedor_Cliente_Código" ON Remoto_Pedidos (Tipo, Atendimento, "Localização", Vendedor, Cliente, "Código");

-- Inbox rows the import refused, set aside with the reason (Motivo), the product as the order's
-- lines name it (Descricao) and the order that took the other rows of their group (PedidoID).
-- The inbox columns keep the values exactly as they were written (no declared type, so no
-- conversion). Situacao 0: waiting for the operator; 1: discarded; 2: sent back to the inbox.
-- The operator who discarded it or sent it back (UsuarioID), when (Edicao) and why
-- (Justificativa).
CREATE TABLE vwLinhasRecusadas (
  LinhaRecusadaID INTEGER PRIMARY KEY AUTOINCREMENT,
  Inclusao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Edicao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Situacao INTEGER DEFAULT 0,
  UsuarioID INTEGER,
  Justificativa VARCHAR(255),
  ConexaoID INTEGER,
  PedidoID INTEGER,
  Descricao VARCHAR(255),
  Motivo VARCHAR(255),
  "Código",
  "DataDaInclusão",
  Status,
  Atendimento,
  "Localização",
  Tipo,
  Produto,
  Qde,
  Vendedor,
  Cliente,
  Observacoes,
  Opcionais,
  QdeHomens,
  QdeMulheres,
  QdeCriancas
);
CREATE INDEX IX_vwLinhasRecusadas_PedidoID ON vwLinhasRecusadas (PedidoID);
CREATE INDEX IX_vwLinhasRecusadas_Situacao ON vwLinhasRecusadas (Situacao);

-- Collection agents.
CREATE TABLE AgentesCobradores (
  "Código" INTEGER PRIMARY KEY,
  "Descrição" VARCHAR(60),
  Ativo INTEGER DEFAULT 1,
  Favorito INTEGER DEFAULT 0
);

-- Turnstiles.
CREATE TABLE Catraca (
  CatracaID INTEGER PRIMARY KEY,
  Numero INTEGER,
  Ativo INTEGER DEFAULT 1
);

-- Product categories.
CREATE TABLE Categorias (
  "Código" INTEGER PRIMARY KEY,
  "Descrição" VARCHAR(60)
);

-- Product groups.
CREATE TABLE Grupos (
  "Código" INTEGER PRIMARY KEY,
  "Descrição" VARCHAR(60),
  Favorito INTEGER DEFAULT 0
);

-- Nationalities.
CREATE TABLE Paises (
  paisID INTEGER PRIMARY KEY,
  Gentilico VARCHAR(60)
);

-- Payment plans.
CREATE TABLE PlanosDePagamento (
  "Código" INTEGER PRIMARY KEY,
  "Descrição" VARCHAR(60)
);

-- Meal plans.
CREATE TABLE TiposDeAlimentacoes (
  TipoDeAlimentacaoID INTEGER PRIMARY KEY,
  Nome VARCHAR(60)
);

-- Customer types.
CREATE TABLE TiposDeCliente (
  "Código" INTEGER PRIMARY KEY,
  "Descrição" VARCHAR(60),
  Favorito INTEGER DEFAULT 0,
  Desconto REAL DEFAULT 0,
  "Preço" INTEGER
);

-- Users' mailbox.
CREATE TABLE Mensagens (
  "Código" INTEGER PRIMARY KEY AUTOINCREMENT,
  "DataDaInclusão" DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  "DataDeEdição" DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Status INTEGER DEFAULT 0,
  Remetente VARCHAR(20),
  "Destinatário" VARCHAR(20),
  Assunto VARCHAR(100),
  Mensagem TEXT,
  Lida INTEGER DEFAULT 0
);
CREATE INDEX "IX_Mensagens_Destinatário_Lida" ON Mensagens ("Destinatário", Lida);

-- Scripts a structure synchronisation ran in full: the modification date of each script as
-- last run (days since 1899-12-30), when and by which administrator.
CREATE TABLE vwEstruturasScripts (
  ScriptID INTEGER NOT NULL,
  ScriptNome VARCHAR(128) NOT NULL,
  Modificado REAL NOT NULL,
  Execucao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  Usuario VARCHAR(60),
  CONSTRAINT PK_vwEstruturasScripts PRIMARY KEY (ScriptID, ScriptNome)
);

-- ---------------------------------------------------------------- older names

CREATE VIEW "Lançamentos" AS
SELECT
  LancamentoID AS "Código",
  Inclusao AS "DataDaInclusão",
  Edicao AS "DataDeEdição",
  Status,
  Tipo,
  Atendimento,
  UnidadeID AS Unidade,
  ConexaoID AS "Conexão",
  Emissao AS "DataDeEmissão",
  EmissaoConexaoID AS "ConexãoDaEmissão",
  LancamentoOrigemID AS "LançamentoOrigem"
FROM vwLancamentos;
CREATE TRIGGER "TR_Lançamentos_I" INSTEAD OF INSERT ON "Lançamentos"
BEGIN
  INSERT INTO vwLancamentos (LancamentoID, Inclusao, Edicao, Status, Tipo, Atendimento, UnidadeID, ConexaoID, Emissao, EmissaoConexaoID, LancamentoOrigemID)
  VALUES (NEW."Código", COALESCE(NEW."DataDaInclusão", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW."DataDeEdição", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW.Status, 0), COALESCE(NEW.Tipo, 0), COALESCE(NEW.Atendimento, 0), NEW.Unidade, NEW."Conexão", NEW."DataDeEmissão", NEW."ConexãoDaEmissão", NEW."LançamentoOrigem");
END;
CREATE TRIGGER "TR_Lançamentos_U" INSTEAD OF UPDATE ON "Lançamentos"
BEGIN
  UPDATE vwLancamentos SET
    LancamentoID = NEW."Código",
    Inclusao = NEW."DataDaInclusão",
    Edicao = NEW."DataDeEdição",
    Status = NEW.Status,
    Tipo = NEW.Tipo,
    Atendimento = NEW.Atendimento,
    UnidadeID = NEW.Unidade,
    ConexaoID = NEW."Conexão",
    Emissao = NEW."DataDeEmissão",
    EmissaoConexaoID = NEW."ConexãoDaEmissão",
    LancamentoOrigemID = NEW."LançamentoOrigem"
  WHERE LancamentoID = OLD."Código";
END;
CREATE TRIGGER "TR_Lançamentos_D" INSTEAD OF DELETE ON "Lançamentos"
BEGIN
  DELETE FROM vwLancamentos WHERE LancamentoID = OLD."Código";
END;

-- Atendimento is shown as 0 and not kept (the order's attendance is its sale's).
CREATE VIEW Pedidos AS
SELECT
  PedidoID AS "Código",
  LancamentoID AS "Lançamento",
  0 AS Atendimento,
  Natureza,
  Status,
  UnidadeID AS Unidade,
  SetorID AS Setor,
  AmbienteID AS Ambiente,
  Requisicao AS "DataDaRequisição",
  Entrega AS DataDaEntrega,
  VendedorID AS Vendedor,
  VendedorComissao AS "Comissão",
  CorretorID AS Corretor,
  CorretorComissao AS "Corretor_Comissão",
  Inclusao AS "DataDaInclusão",
  Edicao AS "DataDeEdição",
  ConexaoID AS "Conexão"
FROM vwPedidos;
CREATE TRIGGER TR_Pedidos_I INSTEAD OF INSERT ON Pedidos
BEGIN
  INSERT INTO vwPedidos (PedidoID, LancamentoID, Natureza, Status, UnidadeID, SetorID, AmbienteID, Requisicao, Entrega, VendedorID, VendedorComissao, CorretorID, CorretorComissao, Inclusao, Edicao, ConexaoID)
  VALUES (NEW."Código", NEW."Lançamento", COALESCE(NEW.Natureza, -1), COALESCE(NEW.Status, 0), NEW.Unidade, NEW.Setor, COALESCE(NEW.Ambiente, 0), NEW."DataDaRequisição", NEW.DataDaEntrega, NEW.Vendedor, COALESCE(NEW."Comissão", 0), NEW.Corretor, COALESCE(NEW."Corretor_Comissão", 0), COALESCE(NEW."DataDaInclusão", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW."DataDeEdição", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), NEW."Conexão");
END;
CREATE TRIGGER TR_Pedidos_U INSTEAD OF UPDATE ON Pedidos
BEGIN
  UPDATE vwPedidos SET
    PedidoID = NEW."Código",
    LancamentoID = NEW."Lançamento",
    Natureza = NEW.Natureza,
    Status = NEW.Status,
    UnidadeID = NEW.Unidade,
    SetorID = NEW.Setor,
    AmbienteID = NEW.Ambiente,
    Requisicao = NEW."DataDaRequisição",
    Entrega = NEW.DataDaEntrega,
    VendedorID = NEW.Vendedor,
    VendedorComissao = NEW."Comissão",
    CorretorID = NEW.Corretor,
    CorretorComissao = NEW."Corretor_Comissão",
    Inclusao = NEW."DataDaInclusão",
    Edicao = NEW."DataDeEdição",
    ConexaoID = NEW."Conexão"
  WHERE PedidoID = OLD."Código";
END;
CREATE TRIGGER TR_Pedidos_D INSTEAD OF DELETE ON Pedidos
BEGIN
  DELETE FROM vwPedidos WHERE PedidoID = OLD."Código";
END;

-- The detailed tax columns of the older writer are accepted and not kept (shown NULL).
CREATE VIEW Pedidos_Produtos AS
SELECT
  PedidoProdutoID,
  PedidoID AS Pedido,
  Item,
  ECFItem,
  SubItem,
  Status,
  ProdutoID AS Produto,
  QDE,
  Fator,
  SetorID AS Setor,
  Preco AS "Preço",
  PrecoTotal AS "PreçoTotal",
  Desconto,
  Tributacao2 AS "Tributação",
  ICMS,
  ISS,
  CFOP,
  CSTA,
  CSTB,
  CSTPIS,
  CSTCOFINS,
  NULL AS IPI,
  NULL AS CSTIPI,
  NULL AS Perc_Icms,
  NULL AS Valor_Icms,
  NULL AS base_calc_icms,
  NULL AS BASE_CALC_IPI,
  NULL AS PERC_IPI,
  NULL AS VALOR_IPI,
  NULL AS BASE_CALC_ICMS_SUBST,
  NULL AS Perc_ICMS_SUBST,
  NULL AS VALOR_ICMS_SUBST,
  NULL AS BASE_CALC_ISS,
  NULL AS PERC_ISS,
  NULL AS VALOR_ISS,
  NULL AS BASE_CALC_OUTROS,
  NULL AS VALOR_OUTROS,
  NULL AS Perc_PIS,
  NULL AS BASE_CALC_PIS,
  NULL AS VALOR_PIS,
  NULL AS Perc_COFINS,
  NULL AS BASE_CALC_COFINS,
  NULL AS VALOR_COFINS,
  NULL AS Frete,
  NULL AS Seguro,
  NULL AS Encargos,
  NULL AS Perc_DifICMS,
  NULL AS Valor_DifICMS,
  ProdutoOrigemID AS ProdutoOrigem,
  Observacoes AS "Observações",
  Inclusao AS "DataDaInclusão",
  Edicao AS "DataDeEdição"
FROM vwPedidosProdutos;
CREATE TRIGGER TR_Pedidos_Produtos_I INSTEAD OF INSERT ON Pedidos_Produtos
BEGIN
  INSERT INTO vwPedidosProdutos (PedidoProdutoID, PedidoID, Item, ECFItem, SubItem, Status, ProdutoID, QDE, Fator, SetorID, Preco, PrecoTotal, Desconto, Tributacao2, ICMS, ISS, CFOP, CSTA, CSTB, CSTPIS, CSTCOFINS, ProdutoOrigemID, Observacoes, Inclusao, Edicao)
  VALUES (NEW.PedidoProdutoID, NEW.Pedido, COALESCE(NEW.Item, 1), NEW.ECFItem, COALESCE(NEW.SubItem, 0), COALESCE(NEW.Status, 0), NEW.Produto, COALESCE(NEW.QDE, 1), COALESCE(NEW.Fator, 1), NEW.Setor, COALESCE(NEW."Preço", 0), COALESCE(NEW."PreçoTotal", 0), COALESCE(NEW.Desconto, 0), NEW."Tributação", COALESCE(NEW.ICMS, 0), COALESCE(NEW.ISS, 0), NEW.CFOP, NEW.CSTA, NEW.CSTB, NEW.CSTPIS, NEW.CSTCOFINS, NEW.ProdutoOrigem, NEW."Observações", COALESCE(NEW."DataDaInclusão", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW."DataDeEdição", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))));
END;
CREATE TRIGGER TR_Pedidos_Produtos_U INSTEAD OF UPDATE ON Pedidos_Produtos
BEGIN
  UPDATE vwPedidosProdutos SET
    PedidoProdutoID = NEW.PedidoProdutoID,
    PedidoID = NEW.Pedido,
    Item = NEW.Item,
    ECFItem = NEW.ECFItem,
    SubItem = NEW.SubItem,
    Status = NEW.Status,
    ProdutoID = NEW.Produto,
    QDE = NEW.QDE,
    Fator = NEW.Fator,
    SetorID = NEW.Setor,
    Preco = NEW."Preço",
    PrecoTotal = NEW."PreçoTotal",
    Desconto = NEW.Desconto,
    Tributacao2 = NEW."Tributação",
    ICMS = NEW.ICMS,
    ISS = NEW.ISS,
    CFOP = NEW.CFOP,
    CSTA = NEW.CSTA,
    CSTB = NEW.CSTB,
    CSTPIS = NEW.CSTPIS,
    CSTCOFINS = NEW.CSTCOFINS,
    ProdutoOrigemID = NEW.ProdutoOrigem,
    Observacoes = NEW."Observações",
    Inclusao = NEW."DataDaInclusão",
    Edicao = NEW."DataDeEdição"
  WHERE PedidoProdutoID = OLD.PedidoProdutoID;
END;
CREATE TRIGGER TR_Pedidos_Produtos_D INSTEAD OF DELETE ON Pedidos_Produtos
BEGIN
  DELETE FROM vwPedidosProdutos WHERE PedidoProdutoID = OLD.PedidoProdutoID;
END;

CREATE VIEW Produtos AS
SELECT
  ProdutoID AS "Código",
  ProdutoNome AS "Descrição",
  ProdutoApelido AS Apelido,
  Inclusao AS "DataDaInclusão",
  Edicao AS "DataDeEdição",
  Ativo,
  Disponivel AS "Disponível",
  Tipo2 AS Tipo,
  Status,
  UA AS UNA,
  UAFator AS UNAFator,
  UN AS UNE,
  Peso,
  CategoriaID AS Categoria,
  Tributacao2 AS "Tributação",
  Aliquota AS "Alíquota",
  IPI,
  PercentualDeCusto,
  PercentualDeLucro,
  Perda AS PercentualDePerda,
  ReajusteTolerancia AS "Reajuste_Tolerância",
  DescontoPercentualMaximo AS Desconto_PercentualMaximo,
  Comissionado,
  Consignado,
  Fracionado,
  ImprimirProducao AS "ImprimirAProdução",
  ProdutoObservacoes AS "Observações",
  CompraCFOP AS Compra_CFOP,
  CompraCSTA AS Compra_CSTA,
  CompraCSTB AS Compra_CSTB,
  CompraPISCST AS Compra_PISCST,
  CompraCOFINSCST AS Compra_COFINSCST,
  TributacaoID,
  ProdutoNCM,
  Observacao1 AS "Observação1",
  Observacao2 AS "Observação2",
  Observacao3 AS "Observação3",
  Observacao4 AS "Observação4",
  Observacao5 AS "Observação5",
  Observacao6 AS "Observação6",
  Observacao7 AS "Observação7",
  Observacao8 AS "Observação8",
  SetorID AS Setor,
  ImpressoraID AS Impressora,
  Permanencia AS "Permanência",
  PermanenciaTipo AS "Permanência_Tipo",
  PermanenciaIntervalo AS "Permanência_Intervalo",
  PermanenciaTolerancia AS "Permanência_Tolerância",
  PermanenciaReferencia AS "Permanência_Referência"
FROM vwProdutos;
CREATE TRIGGER TR_Produtos_I INSTEAD OF INSERT ON Produtos
BEGIN
  INSERT INTO vwProdutos (ProdutoID, ProdutoNome, ProdutoApelido, Inclusao, Edicao, Ativo, Disponivel, Tipo2, Status, UA, UAFator, UN, Peso, CategoriaID, Tributacao2, Aliquota, IPI, PercentualDeCusto, PercentualDeLucro, Perda, ReajusteTolerancia, DescontoPercentualMaximo, Comissionado, Consignado, Fracionado, ImprimirProducao, ProdutoObservacoes, CompraCFOP, CompraCSTA, CompraCSTB, CompraPISCST, CompraCOFINSCST, TributacaoID, ProdutoNCM, Observacao1, Observacao2, Observacao3, Observacao4, Observacao5, Observacao6, Observacao7, Observacao8, SetorID, ImpressoraID, Permanencia, PermanenciaTipo, PermanenciaIntervalo, PermanenciaTolerancia, PermanenciaReferencia)
  VALUES (NEW."Código", NEW."Descrição", NEW.Apelido, COALESCE(NEW."DataDaInclusão", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW."DataDeEdição", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW.Ativo, 1), COALESCE(NEW."Disponível", 1), COALESCE(NEW.Tipo, 'R'), COALESCE(NEW.Status, 0), COALESCE(NEW.UNA, 'UN'), COALESCE(NEW.UNAFator, 1), COALESCE(NEW.UNE, 'UN'), COALESCE(NEW.Peso, 0), NEW.Categoria, NEW."Tributação", COALESCE(NEW."Alíquota", 0), COALESCE(NEW.IPI, 0), COALESCE(NEW.PercentualDeCusto, 0), COALESCE(NEW.PercentualDeLucro, 0), COALESCE(NEW.PercentualDePerda, 0), COALESCE(NEW."Reajuste_Tolerância", 0), COALESCE(NEW.Desconto_PercentualMaximo, 0), COALESCE(NEW.Comissionado, 0), COALESCE(NEW.Consignado, 0), COALESCE(NEW.Fracionado, 0), COALESCE(NEW."ImprimirAProdução", 1), NEW."Observações", NEW.Compra_CFOP, NEW.Compra_CSTA, NEW.Compra_CSTB, NEW.Compra_PISCST, NEW.Compra_COFINSCST, NEW.TributacaoID, NEW.ProdutoNCM, NEW."Observação1", NEW."Observação2", NEW."Observação3", NEW."Observação4", NEW."Observação5", NEW."Observação6", NEW."Observação7", NEW."Observação8", NEW.Setor, NEW.Impressora, COALESCE(NEW."Permanência", 0), COALESCE(NEW."Permanência_Tipo", 0), COALESCE(NEW."Permanência_Intervalo", 0), NEW."Permanência_Tolerância", NEW."Permanência_Referência");
END;
CREATE TRIGGER TR_Produtos_U INSTEAD OF UPDATE ON Produtos
BEGIN
  UPDATE vwProdutos SET
    ProdutoID = NEW."Código",
    ProdutoNome = NEW."Descrição",
    ProdutoApelido = NEW.Apelido,
    Inclusao = NEW."DataDaInclusão",
    Edicao = NEW."DataDeEdição",
    Ativo = NEW.Ativo,
    Disponivel = NEW."Disponível",
    Tipo2 = NEW.Tipo,
    Status = NEW.Status,
    UA = NEW.UNA,
    UAFator = NEW.UNAFator,
    UN = NEW.UNE,
    Peso = NEW.Peso,
    CategoriaID = NEW.Categoria,
    Tributacao2 = NEW."Tributação",
    Aliquota = NEW."Alíquota",
    IPI = NEW.IPI,
    PercentualDeCusto = NEW.PercentualDeCusto,
    PercentualDeLucro = NEW.PercentualDeLucro,
    Perda = NEW.PercentualDePerda,
    ReajusteTolerancia = NEW."Reajuste_Tolerância",
    DescontoPercentualMaximo = NEW.Desconto_PercentualMaximo,
    Comissionado = NEW.Comissionado,
    Consignado = NEW.Consignado,
    Fracionado = NEW.Fracionado,
    ImprimirProducao = NEW."ImprimirAProdução",
    ProdutoObservacoes = NEW."Observações",
    CompraCFOP = NEW.Compra_CFOP,
    CompraCSTA = NEW.Compra_CSTA,
    CompraCSTB = NEW.Compra_CSTB,
    CompraPISCST = NEW.Compra_PISCST,
    CompraCOFINSCST = NEW.Compra_COFINSCST,
    TributacaoID = NEW.TributacaoID,
    ProdutoNCM = NEW.ProdutoNCM,
    Observacao1 = NEW."Observação1",
    Observacao2 = NEW."Observação2",
    Observacao3 = NEW."Observação3",
    Observacao4 = NEW."Observação4",
    Observacao5 = NEW."Observação5",
    Observacao6 = NEW."Observação6",
    Observacao7 = NEW."Observação7",
    Observacao8 = NEW."Observação8",
    SetorID = NEW.Setor,
    ImpressoraID = NEW.Impressora,
    Permanencia = NEW."Permanência",
    PermanenciaTipo = NEW."Permanência_Tipo",
    PermanenciaIntervalo = NEW."Permanência_Intervalo",
    PermanenciaTolerancia = NEW."Permanência_Tolerância",
    PermanenciaReferencia = NEW."Permanência_Referência"
  WHERE ProdutoID = OLD."Código";
END;
CREATE TRIGGER TR_Produtos_D INSTEAD OF DELETE ON Produtos
BEGIN
  DELETE FROM vwProdutos WHERE ProdutoID = OLD."Código";
END;

CREATE VIEW Produtos_Ambientes AS
SELECT
  ProdutoID AS Produto,
  UnidadeID AS Unidade,
  AmbienteID AS Ambiente,
  SetorID AS Setor,
  ImpressoraID AS Impressora,
  Status,
  Inclusao AS "DataDaInclusão",
  Edicao AS "DataDeEdição"
FROM vwProdutosAmbientes;
CREATE TRIGGER TR_Produtos_Ambientes_I INSTEAD OF INSERT ON Produtos_Ambientes
BEGIN
  INSERT INTO vwProdutosAmbientes (ProdutoID, UnidadeID, AmbienteID, SetorID, ImpressoraID, Status, Inclusao, Edicao)
  VALUES (NEW.Produto, NEW.Unidade, NEW.Ambiente, NEW.Setor, NEW.Impressora, COALESCE(NEW.Status, 0), COALESCE(NEW."DataDaInclusão", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW."DataDeEdição", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))));
END;
CREATE TRIGGER TR_Produtos_Ambientes_U INSTEAD OF UPDATE ON Produtos_Ambientes
BEGIN
  UPDATE vwProdutosAmbientes SET
    ProdutoID = NEW.Produto,
    UnidadeID = NEW.Unidade,
    AmbienteID = NEW.Ambiente,
    SetorID = NEW.Setor,
    ImpressoraID = NEW.Impressora,
    Status = NEW.Status,
    Inclusao = NEW."DataDaInclusão",
    Edicao = NEW."DataDeEdição"
  WHERE ProdutoID = OLD.Produto AND UnidadeID = OLD.Unidade AND AmbienteID = OLD.Ambiente;
END;
CREATE TRIGGER TR_Produtos_Ambientes_D INSTEAD OF DELETE ON Produtos_Ambientes
BEGIN
  DELETE FROM vwProdutosAmbientes WHERE ProdutoID = OLD.Produto AND UnidadeID = OLD.Unidade AND AmbienteID = OLD.Ambiente;
END;

-- Ativo is bit 1 of Status inverted.
CREATE VIEW "Produtos_Composições" AS
SELECT
  ProdutoID AS Produto,
  Produto2ID AS Produto2,
  QDE,
  PrecoZero AS "PreçoZero",
  ProdutoRelacionado,
  AtendimentosRelacionados,
  GrupoDeOpcionais,
  Baixar,
  CASE WHEN (Status & 1) = 0 THEN 1 ELSE 0 END AS Ativo,
  Inclusao AS "DataDaInclusão",
  Edicao AS "DataDeEdição"
FROM vwProdutosComposicoes;
CREATE TRIGGER "TR_Produtos_Composições_I" INSTEAD OF INSERT ON "Produtos_Composições"
BEGIN
  INSERT INTO vwProdutosComposicoes (ProdutoID, Produto2ID, QDE, PrecoZero, ProdutoRelacionado, AtendimentosRelacionados, GrupoDeOpcionais, Baixar, Status, Inclusao, Edicao)
  VALUES (NEW.Produto, NEW.Produto2, COALESCE(NEW.QDE, 1), COALESCE(NEW."PreçoZero", 0), COALESCE(NEW.ProdutoRelacionado, 0), COALESCE(NEW.AtendimentosRelacionados, 0), NEW.GrupoDeOpcionais, COALESCE(NEW.Baixar, 1), CASE WHEN NEW.Ativo = 0 THEN 1 ELSE 0 END, COALESCE(NEW."DataDaInclusão", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW."DataDeEdição", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))));
END;
CREATE TRIGGER "TR_Produtos_Composições_U" INSTEAD OF UPDATE ON "Produtos_Composições"
BEGIN
  UPDATE vwProdutosComposicoes SET
    ProdutoID = NEW.Produto,
    Produto2ID = NEW.Produto2,
    QDE = NEW.QDE,
    PrecoZero = NEW."PreçoZero",
    ProdutoRelacionado = NEW.ProdutoRelacionado,
    AtendimentosRelacionados = NEW.AtendimentosRelacionados,
    GrupoDeOpcionais = NEW.GrupoDeOpcionais,
    Baixar = NEW.Baixar,
    Status = CASE WHEN NEW.Ativo = 0 THEN (Status | 1) ELSE ((Status | 1) - 1) END,
    Inclusao = NEW."DataDaInclusão",
    Edicao = NEW."DataDeEdição"
  WHERE ProdutoID = OLD.Produto AND Produto2ID = OLD.Produto2;
END;
CREATE TRIGGER "TR_Produtos_Composições_D" INSTEAD OF DELETE ON "Produtos_Composições"
BEGIN
  DELETE FROM vwProdutosComposicoes WHERE ProdutoID = OLD.Produto AND Produto2ID = OLD.Produto2;
END;

CREATE VIEW Impressoras AS
SELECT
  ImpressoraID AS "Código",
  ImpressoraNome AS "Descrição",
  UnidadeID AS Unidade,
  SetorID AS Setor,
  Configuracao AS "Configuração"
FROM vwImpressoras;
CREATE TRIGGER TR_Impressoras_I INSTEAD OF INSERT ON Impressoras
BEGIN
  INSERT INTO vwImpressoras (ImpressoraID, ImpressoraNome, UnidadeID, SetorID, Configuracao)
  VALUES (NEW."Código", NEW."Descrição", NEW.Unidade, NEW.Setor, NEW."Configuração");
END;
CREATE TRIGGER TR_Impressoras_U INSTEAD OF UPDATE ON Impressoras
BEGIN
  UPDATE vwImpressoras SET
    ImpressoraID = NEW."Código",
    ImpressoraNome = NEW."Descrição",
    UnidadeID = NEW.Unidade,
    SetorID = NEW.Setor,
    Configuracao = NEW."Configuração"
  WHERE ImpressoraID = OLD."Código";
END;
CREATE TRIGGER TR_Impressoras_D INSTEAD OF DELETE ON Impressoras
BEGIN
  DELETE FROM vwImpressoras WHERE ImpressoraID = OLD."Código";
END;

CREATE VIEW Unidades AS
SELECT
  UnidadeID AS "Código",
  UnidadeNome AS Nome
FROM vwUnidades;
CREATE TRIGGER TR_Unidades_I INSTEAD OF INSERT ON Unidades
BEGIN
  INSERT INTO vwUnidades (UnidadeID, UnidadeNome)
  VALUES (NEW."Código", NEW.Nome);
END;
CREATE TRIGGER TR_Unidades_U INSTEAD OF UPDATE ON Unidades
BEGIN
  UPDATE vwUnidades SET
    UnidadeID = NEW."Código",
    UnidadeNome = NEW.Nome
  WHERE UnidadeID = OLD."Código";
END;
CREATE TRIGGER TR_Unidades_D INSTEAD OF DELETE ON Unidades
BEGIN
  DELETE FROM vwUnidades WHERE UnidadeID = OLD."Código";
END;

-- Status bit 1 = inactive (the attendance is inactive or deleted); Tipo = modality code.
CREATE VIEW Atendimentos AS
SELECT
  AtendimentoID2 AS "Código",
  UnidadeID AS Unidade,
  Atendimento,
  Status | CASE WHEN Ativo = 0 THEN 1 ELSE 0 END AS Status,
  ModalidadeID AS Tipo,
  AmbienteID AS Ambiente,
  PrecoID AS Preco,
  ProdutoID AS Produto,
  CheckIn,
  SetorID AS Setor,
  VendedorID AS Vendedor,
  CorretorID AS Corretor,
  Observacoes AS "Observações",
  Inclusao AS "DataDaInclusão",
  Edicao AS "DataDeEdição"
FROM vwAtendimentos;
CREATE TRIGGER TR_Atendimentos_I INSTEAD OF INSERT ON Atendimentos
BEGIN
  INSERT INTO vwAtendimentos (AtendimentoID2, UnidadeID, Atendimento, Status, Ativo, ModalidadeID, AmbienteID, PrecoID, ProdutoID, CheckIn, SetorID, VendedorID, CorretorID, Observacoes, Inclusao, Edicao)
  VALUES (NEW."Código", NEW.Unidade, NEW.Atendimento, COALESCE(NEW.Status, 0), CASE WHEN (COALESCE(NEW.Status, 0) & 1) = 0 THEN 1 ELSE 0 END, COALESCE(NEW.Tipo, 17), COALESCE(NEW.Ambiente, 0), COALESCE(NEW.Preco, 0), NEW.Produto, NEW.CheckIn, NEW.Setor, NEW.Vendedor, NEW.Corretor, NEW."Observações", COALESCE(NEW."DataDaInclusão", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW."DataDeEdição", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))));
END;
CREATE TRIGGER TR_Atendimentos_U INSTEAD OF UPDATE ON Atendimentos
BEGIN
  UPDATE vwAtendimentos SET
    AtendimentoID2 = NEW."Código",
    UnidadeID = NEW.Unidade,
    Atendimento = NEW.Atendimento,
    Status = COALESCE(NEW.Status, 0),
    Ativo = CASE WHEN (COALESCE(NEW.Status, 0) & 1) = 0 THEN 1 ELSE 0 END,
    ModalidadeID = NEW.Tipo,
    AmbienteID = NEW.Ambiente,
    PrecoID = NEW.Preco,
    ProdutoID = NEW.Produto,
    CheckIn = NEW.CheckIn,
    SetorID = NEW.Setor,
    VendedorID = NEW.Vendedor,
    CorretorID = NEW.Corretor,
    Observacoes = NEW."Observações",
    Inclusao = NEW."DataDaInclusão",
    Edicao = NEW."DataDeEdição"
  WHERE AtendimentoID2 = OLD."Código";
END;
CREATE TRIGGER TR_Atendimentos_D INSTEAD OF DELETE ON Atendimentos
BEGIN
  DELETE FROM vwAtendimentos WHERE AtendimentoID2 = OLD."Código";
END;

CREATE VIEW Computadores AS
SELECT
  ComputadorID AS "Código",
  ComputadorNome AS "Descrição",
  ComputadorNomeSO AS Computador,
  Inclusao AS "DataDaInclusão",
  Edicao AS "DataDeEdição",
  Ativo,
  Status,
  Impressora,
  UnidadeID AS Unidade,
  SetorID AS Setor,
  Caixa,
  ContaCorrenteID AS ContaCorrente,
  Tipo,
  ECFFabricante AS ImpressoraFiscal,
  Turnos,
  CaixaGrupo AS Caixa_Grupo,
  ECFPorta
FROM vwComputadores;
CREATE TRIGGER TR_Computadores_I INSTEAD OF INSERT ON Computadores
BEGIN
  INSERT INTO vwComputadores (ComputadorID, ComputadorNome, ComputadorNomeSO, Inclusao, Edicao, Ativo, Status, Impressora, UnidadeID, SetorID, Caixa, ContaCorrenteID, Tipo, ECFFabricante, Turnos, CaixaGrupo, ECFPorta)
  VALUES (NEW."Código", NEW."Descrição", NEW.Computador, COALESCE(NEW."DataDaInclusão", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW."DataDeEdição", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW.Ativo, 1), COALESCE(NEW.Status, 0), NEW.Impressora, NEW.Unidade, NEW.Setor, COALESCE(NEW.Caixa, 0), NEW.ContaCorrente, COALESCE(NEW.Tipo, 1), NEW.ImpressoraFiscal, NEW.Turnos, NEW.Caixa_Grupo, NEW.ECFPorta);
END;
CREATE TRIGGER TR_Computadores_U INSTEAD OF UPDATE ON Computadores
BEGIN
  UPDATE vwComputadores SET
    ComputadorID = NEW."Código",
    ComputadorNome = NEW."Descrição",
    ComputadorNomeSO = NEW.Computador,
    Inclusao = NEW."DataDaInclusão",
    Edicao = NEW."DataDeEdição",
    Ativo = NEW.Ativo,
    Status = NEW.Status,
    Impressora = NEW.Impressora,
    UnidadeID = NEW.Unidade,
    SetorID = NEW.Setor,
    Caixa = NEW.Caixa,
    ContaCorrenteID = NEW.ContaCorrente,
    Tipo = NEW.Tipo,
    ECFFabricante = NEW.ImpressoraFiscal,
    Turnos = NEW.Turnos,
    CaixaGrupo = NEW.Caixa_Grupo,
    ECFPorta = NEW.ECFPorta
  WHERE ComputadorID = OLD."Código";
END;
CREATE TRIGGER TR_Computadores_D INSTEAD OF DELETE ON Computadores
BEGIN
  DELETE FROM vwComputadores WHERE ComputadorID = OLD."Código";
END;

CREATE VIEW Computadores_Configs AS
SELECT
  ComputadorID AS Computador,
  Chave,
  Inclusao AS "DataDaInclusão",
  Edicao AS "DataDeEdição",
  Status,
  ValorString,
  ValorMemo,
  ValorReal
FROM vwComputadoresConfigs;
CREATE TRIGGER TR_Computadores_Configs_I INSTEAD OF INSERT ON Computadores_Configs
BEGIN
  INSERT INTO vwComputadoresConfigs (ComputadorID, Chave, Inclusao, Edicao, Status, ValorString, ValorMemo, ValorReal)
  VALUES (NEW.Computador, NEW.Chave, COALESCE(NEW."DataDaInclusão", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW."DataDeEdição", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW.Status, 0), COALESCE(NEW.ValorString, ''), NEW.ValorMemo, COALESCE(NEW.ValorReal, 0));
END;
CREATE TRIGGER TR_Computadores_Configs_U INSTEAD OF UPDATE ON Computadores_Configs
BEGIN
  UPDATE vwComputadoresConfigs SET
    ComputadorID = NEW.Computador,
    Chave = NEW.Chave,
    Inclusao = NEW."DataDaInclusão",
    Edicao = NEW."DataDeEdição",
    Status = NEW.Status,
    ValorString = NEW.ValorString,
    ValorMemo = NEW.ValorMemo,
    ValorReal = NEW.ValorReal
  WHERE ComputadorID = OLD.Computador AND Chave = OLD.Chave;
END;
CREATE TRIGGER TR_Computadores_Configs_D INSTEAD OF DELETE ON Computadores_Configs
BEGIN
  DELETE FROM vwComputadoresConfigs WHERE ComputadorID = OLD.Computador AND Chave = OLD.Chave;
END;

CREATE VIEW "Conexões" AS
SELECT
  ConexaoID AS "Código",
  Inclusao AS "DataDaInclusão",
  Edicao AS "DataDeEdição",
  Status,
  UsuarioID AS "Usuário",
  ComputadorID AS Computador,
  Aplicativo,
  Conclusao AS "DataDaSaída"
FROM vwConexoes;
CREATE TRIGGER "TR_Conexões_I" INSTEAD OF INSERT ON "Conexões"
BEGIN
  INSERT INTO vwConexoes (ConexaoID, Inclusao, Edicao, Status, UsuarioID, ComputadorID, Aplicativo, Conclusao)
  VALUES (NEW."Código", COALESCE(NEW."DataDaInclusão", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW."DataDeEdição", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW.Status, 0), NEW."Usuário", NEW.Computador, COALESCE(NEW.Aplicativo, 0), NEW."DataDaSaída");
END;
CREATE TRIGGER "TR_Conexões_U" INSTEAD OF UPDATE ON "Conexões"
BEGIN
  UPDATE vwConexoes SET
    ConexaoID = NEW."Código",
    Inclusao = NEW."DataDaInclusão",
    Edicao = NEW."DataDeEdição",
    Status = NEW.Status,
    UsuarioID = NEW."Usuário",
    ComputadorID = NEW.Computador,
    Aplicativo = NEW.Aplicativo,
    Conclusao = NEW."DataDaSaída"
  WHERE ConexaoID = OLD."Código";
END;
CREATE TRIGGER "TR_Conexões_D" INSTEAD OF DELETE ON "Conexões"
BEGIN
  DELETE FROM vwConexoes WHERE ConexaoID = OLD."Código";
END;

-- The same as Conexões, by its unaccented name.
CREATE VIEW Conexoes AS
SELECT
  ConexaoID AS "Código",
  Inclusao AS "DataDaInclusão",
  Edicao AS "DataDeEdição",
  Status,
  UsuarioID AS "Usuário",
  ComputadorID AS Computador,
  Aplicativo,
  Conclusao AS "DataDaSaída"
FROM vwConexoes;
CREATE TRIGGER TR_Conexoes_I INSTEAD OF INSERT ON Conexoes
BEGIN
  INSERT INTO vwConexoes (ConexaoID, Inclusao, Edicao, Status, UsuarioID, ComputadorID, Aplicativo, Conclusao)
  VALUES (NEW."Código", COALESCE(NEW."DataDaInclusão", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW."DataDeEdição", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW.Status, 0), NEW."Usuário", NEW.Computador, COALESCE(NEW.Aplicativo, 0), NEW."DataDaSaída");
END;
CREATE TRIGGER TR_Conexoes_U INSTEAD OF UPDATE ON Conexoes
BEGIN
  UPDATE vwConexoes SET
    ConexaoID = NEW."Código",
    Inclusao = NEW."DataDaInclusão",
    Edicao = NEW."DataDeEdição",
    Status = NEW.Status,
    UsuarioID = NEW."Usuário",
    ComputadorID = NEW.Computador,
    Aplicativo = NEW.Aplicativo,
    Conclusao = NEW."DataDaSaída"
  WHERE ConexaoID = OLD."Código";
END;
CREATE TRIGGER TR_Conexoes_D INSTEAD OF DELETE ON Conexoes
BEGIN
  DELETE FROM vwConexoes WHERE ConexaoID = OLD."Código";
END;

-- Código and AuditoriaID are the same key under both of its names.
CREATE VIEW Auditorias AS
SELECT
  AuditoriaID AS "Código",
  AuditoriaID,
  Inclusao AS "DataDaInclusão",
  Edicao AS "DataDeEdição",
  Status,
  UsuarioID AS "Usuário",
  ConexaoID AS "Conexão",
  Local2,
  Procedimento2,
  Mensagem,
  Motivo
FROM vwAuditorias;
CREATE TRIGGER TR_Auditorias_I INSTEAD OF INSERT ON Auditorias
BEGIN
  INSERT INTO vwAuditorias (AuditoriaID, Inclusao, Edicao, Status, UsuarioID, ConexaoID, Local2, Procedimento2, Mensagem, Motivo)
  VALUES (COALESCE(NEW."Código", NEW.AuditoriaID), COALESCE(NEW."DataDaInclusão", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW."DataDeEdição", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW.Status, 0), NEW."Usuário", NEW."Conexão", NEW.Local2, NEW.Procedimento2, NEW.Mensagem, NEW.Motivo);
END;
CREATE TRIGGER TR_Auditorias_U INSTEAD OF UPDATE ON Auditorias
BEGIN
  UPDATE vwAuditorias SET
    AuditoriaID = CASE WHEN NEW.AuditoriaID IS NOT OLD.AuditoriaID THEN NEW.AuditoriaID ELSE NEW."Código" END,
    Inclusao = NEW."DataDaInclusão",
    Edicao = NEW."DataDeEdição",
    Status = NEW.Status,
    UsuarioID = NEW."Usuário",
    ConexaoID = NEW."Conexão",
    Local2 = NEW.Local2,
    Procedimento2 = NEW.Procedimento2,
    Mensagem = NEW.Mensagem,
    Motivo = NEW.Motivo
  WHERE AuditoriaID = OLD."Código";
END;
CREATE TRIGGER TR_Auditorias_D INSTEAD OF DELETE ON Auditorias
BEGIN
  DELETE FROM vwAuditorias WHERE AuditoriaID = OLD."Código";
END;

CREATE VIEW "Parâmetros" AS
SELECT
  ParametroID AS "Código",
  LancamentoInicial AS "LançamentoInicial",
  Inclusao AS "DataDaInclusão",
  Edicao AS "DataDeEdição"
FROM vwParametros;
CREATE TRIGGER "TR_Parâmetros_I" INSTEAD OF INSERT ON "Parâmetros"
BEGIN
  INSERT INTO vwParametros (ParametroID, LancamentoInicial, Inclusao, Edicao)
  VALUES (NEW."Código", COALESCE(NEW."LançamentoInicial", 10000), COALESCE(NEW."DataDaInclusão", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW."DataDeEdição", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))));
END;
CREATE TRIGGER "TR_Parâmetros_U" INSTEAD OF UPDATE ON "Parâmetros"
BEGIN
  UPDATE vwParametros SET
    ParametroID = NEW."Código",
    LancamentoInicial = NEW."LançamentoInicial",
    Inclusao = NEW."DataDaInclusão",
    Edicao = NEW."DataDeEdição"
  WHERE ParametroID = OLD."Código";
END;
CREATE TRIGGER "TR_Parâmetros_D" INSTEAD OF DELETE ON "Parâmetros"
BEGIN
  DELETE FROM vwParametros WHERE ParametroID = OLD."Código";
END;

CREATE VIEW Regras AS
SELECT
  RegraID AS "Código",
  RegraNome AS "Descrição",
  Inclusao AS "DataDaInclusão",
  Edicao AS "DataDeEdição",
  Status,
  ConexaoID AS "Conexão"
FROM vwRegras;
CREATE TRIGGER TR_Regras_I INSTEAD OF INSERT ON Regras
BEGIN
  INSERT INTO vwRegras (RegraID, RegraNome, Inclusao, Edicao, Status, ConexaoID)
  VALUES (NEW."Código", NEW."Descrição", COALESCE(NEW."DataDaInclusão", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW."DataDeEdição", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW.Status, 0), NEW."Conexão");
END;
CREATE TRIGGER TR_Regras_U INSTEAD OF UPDATE ON Regras
BEGIN
  UPDATE vwRegras SET
    RegraID = NEW."Código",
    RegraNome = NEW."Descrição",
    Inclusao = NEW."DataDaInclusão",
    Edicao = NEW."DataDeEdição",
    Status = NEW.Status,
    ConexaoID = NEW."Conexão"
  WHERE RegraID = OLD."Código";
END;
CREATE TRIGGER TR_Regras_D INSTEAD OF DELETE ON Regras
BEGIN
  DELETE FROM vwRegras WHERE RegraID = OLD."Código";
END;

CREATE VIEW Regras_Direitos AS
SELECT
  RegraID AS Regra,
  AplicativoID AS Aplicativo,
  Direito AS "Opção",
  Inclusao AS "DataDaInclusão",
  Edicao AS "DataDeEdição",
  Status,
  ConexaoID AS "Conexão",
  Direito0 AS Direito_0,
  Direito1 AS Direito_1,
  Direito2 AS Direito_2,
  Direito3 AS Direito_3,
  Direito4 AS Direito_4,
  Direito5 AS Direito_5,
  Direito6 AS Direito_6,
  Direito7 AS Direito_7
FROM vwRegrasDireitos;
CREATE TRIGGER TR_Regras_Direitos_I INSTEAD OF INSERT ON Regras_Direitos
BEGIN
  INSERT INTO vwRegrasDireitos (RegraID, AplicativoID, Direito, Inclusao, Edicao, Status, ConexaoID, Direito0, Direito1, Direito2, Direito3, Direito4, Direito5, Direito6, Direito7)
  VALUES (NEW.Regra, COALESCE(NEW.Aplicativo, 1), NEW."Opção", COALESCE(NEW."DataDaInclusão", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW."DataDeEdição", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW.Status, 0), NEW."Conexão", COALESCE(NEW.Direito_0, 0), COALESCE(NEW.Direito_1, 0), COALESCE(NEW.Direito_2, 0), COALESCE(NEW.Direito_3, 0), COALESCE(NEW.Direito_4, 0), COALESCE(NEW.Direito_5, 0), COALESCE(NEW.Direito_6, 0), COALESCE(NEW.Direito_7, 0));
END;
CREATE TRIGGER TR_Regras_Direitos_U INSTEAD OF UPDATE ON Regras_Direitos
BEGIN
  UPDATE vwRegrasDireitos SET
    RegraID = NEW.Regra,
    AplicativoID = NEW.Aplicativo,
    Direito = NEW."Opção",
    Inclusao = NEW."DataDaInclusão",
    Edicao = NEW."DataDeEdição",
    Status = NEW.Status,
    ConexaoID = NEW."Conexão",
    Direito0 = NEW.Direito_0,
    Direito1 = NEW.Direito_1,
    Direito2 = NEW.Direito_2,
    Direito3 = NEW.Direito_3,
    Direito4 = NEW.Direito_4,
    Direito5 = NEW.Direito_5,
    Direito6 = NEW.Direito_6,
    Direito7 = NEW.Direito_7
  WHERE RegraID = OLD.Regra AND AplicativoID = OLD.Aplicativo AND Direito = OLD."Opção";
END;
CREATE TRIGGER TR_Regras_Direitos_D INSTEAD OF DELETE ON Regras_Direitos
BEGIN
  DELETE FROM vwRegrasDireitos WHERE RegraID = OLD.Regra AND AplicativoID = OLD.Aplicativo AND Direito = OLD."Opção";
END;

CREATE VIEW Fornecedores_Regras AS
SELECT
  UsuarioID AS Fornecedor,
  RegraID AS Regra,
  Inclusao AS "DataDaInclusão",
  Edicao AS "DataDeEdição",
  Status,
  ConexaoID AS "Conexão"
FROM vwUsuariosRegras;
CREATE TRIGGER TR_Fornecedores_Regras_I INSTEAD OF INSERT ON Fornecedores_Regras
BEGIN
  INSERT INTO vwUsuariosRegras (UsuarioID, RegraID, Inclusao, Edicao, Status, ConexaoID)
  VALUES (NEW.Fornecedor, NEW.Regra, COALESCE(NEW."DataDaInclusão", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW."DataDeEdição", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW.Status, 0), NEW."Conexão");
END;
CREATE TRIGGER TR_Fornecedores_Regras_U INSTEAD OF UPDATE ON Fornecedores_Regras
BEGIN
  UPDATE vwUsuariosRegras SET
    UsuarioID = NEW.Fornecedor,
    RegraID = NEW.Regra,
    Inclusao = NEW."DataDaInclusão",
    Edicao = NEW."DataDeEdição",
    Status = NEW.Status,
    ConexaoID = NEW."Conexão"
  WHERE UsuarioID = OLD.Fornecedor AND RegraID = OLD.Regra;
END;
CREATE TRIGGER TR_Fornecedores_Regras_D INSTEAD OF DELETE ON Fornecedores_Regras
BEGIN
  DELETE FROM vwUsuariosRegras WHERE UsuarioID = OLD.Fornecedor AND RegraID = OLD.Regra;
END;

CREATE VIEW "Usuários_Regras" AS
SELECT
  UsuarioID AS "Usuário",
  RegraID AS Regra,
  Inclusao AS "DataDaInclusão",
  Edicao AS "DataDeEdição",
  Status,
  ConexaoID AS "Conexão"
FROM vwUsuariosRegras;
CREATE TRIGGER "TR_Usuários_Regras_I" INSTEAD OF INSERT ON "Usuários_Regras"
BEGIN
  INSERT INTO vwUsuariosRegras (UsuarioID, RegraID, Inclusao, Edicao, Status, ConexaoID)
  VALUES (NEW."Usuário", NEW.Regra, COALESCE(NEW."DataDaInclusão", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW."DataDeEdição", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW.Status, 0), NEW."Conexão");
END;
CREATE TRIGGER "TR_Usuários_Regras_U" INSTEAD OF UPDATE ON "Usuários_Regras"
BEGIN
  UPDATE vwUsuariosRegras SET
    UsuarioID = NEW."Usuário",
    RegraID = NEW.Regra,
    Inclusao = NEW."DataDaInclusão",
    Edicao = NEW."DataDeEdição",
    Status = NEW.Status,
    ConexaoID = NEW."Conexão"
  WHERE UsuarioID = OLD."Usuário" AND RegraID = OLD.Regra;
END;
CREATE TRIGGER "TR_Usuários_Regras_D" INSTEAD OF DELETE ON "Usuários_Regras"
BEGIN
  DELETE FROM vwUsuariosRegras WHERE UsuarioID = OLD."Usuário" AND RegraID = OLD.Regra;
END;

CREATE VIEW "Usuários" AS
SELECT
  UsuarioID AS "Código",
  UsuarioNome AS Nome,
  UsuarioApelido AS Apelido,
  Senha,
  Ativo,
  Usuario AS "Usuário",
  Conexoes AS "ConexõesAutorizadas",
  Inclusao AS "DataDaInclusão",
  Edicao AS "DataDeEdição",
  Status
FROM vwUsuarios;
CREATE TRIGGER "TR_Usuários_I" INSTEAD OF INSERT ON "Usuários"
BEGIN
  INSERT INTO vwUsuarios (UsuarioID, UsuarioNome, UsuarioApelido, Senha, Ativo, Usuario, Conexoes, Inclusao, Edicao, Status)
  VALUES (NEW."Código", NEW.Nome, NEW.Apelido, NEW.Senha, COALESCE(NEW.Ativo, 1), COALESCE(NEW."Usuário", 1), NEW."ConexõesAutorizadas", COALESCE(NEW."DataDaInclusão", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW."DataDeEdição", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW.Status, 0));
END;
CREATE TRIGGER "TR_Usuários_U" INSTEAD OF UPDATE ON "Usuários"
BEGIN
  UPDATE vwUsuarios SET
    UsuarioID = NEW."Código",
    UsuarioNome = NEW.Nome,
    UsuarioApelido = NEW.Apelido,
    Senha = NEW.Senha,
    Ativo = NEW.Ativo,
    Usuario = NEW."Usuário",
    Conexoes = NEW."ConexõesAutorizadas",
    Inclusao = NEW."DataDaInclusão",
    Edicao = NEW."DataDeEdição",
    Status = NEW.Status
  WHERE UsuarioID = OLD."Código";
END;
CREATE TRIGGER "TR_Usuários_D" INSTEAD OF DELETE ON "Usuários"
BEGIN
  DELETE FROM vwUsuarios WHERE UsuarioID = OLD."Código";
END;

-- Salespeople: the people flagged Vendedor.
CREATE VIEW Vendedores AS
SELECT
  PessoaID AS "Código",
  PessoaNome AS Nome,
  Ativo,
  Comissao AS "Comissão",
  Desconto,
  Inclusao AS "DataDaInclusão",
  Edicao AS "DataDeEdição",
  Status
FROM vwPessoas
WHERE Vendedor = 1;
CREATE TRIGGER TR_Vendedores_I INSTEAD OF INSERT ON Vendedores
BEGIN
  INSERT INTO vwPessoas (PessoaID, PessoaNome, Ativo, Comissao, Desconto, Inclusao, Edicao, Status, Vendedor)
  VALUES (NEW."Código", NEW.Nome, COALESCE(NEW.Ativo, 1), COALESCE(NEW."Comissão", 0), COALESCE(NEW.Desconto, 0), COALESCE(NEW."DataDaInclusão", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW."DataDeEdição", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))), COALESCE(NEW.Status, 0), 1);
END;
CREATE TRIGGER TR_Vendedores_U INSTEAD OF UPDATE ON Vendedores
BEGIN
  UPDATE vwPessoas SET
    PessoaID = NEW."Código",
    PessoaNome = NEW.Nome,
    Ativo = NEW.Ativo,
    Comissao = NEW."Comissão",
    Desconto = NEW.Desconto,
    Inclusao = NEW."DataDaInclusão",
    Edicao = NEW."DataDeEdição",
    Status = NEW.Status
  WHERE PessoaID = OLD."Código";
END;
CREATE TRIGGER TR_Vendedores_D INSTEAD OF DELETE ON Vendedores
BEGIN
  DELETE FROM vwPessoas WHERE PessoaID = OLD."Código";
END;

-- People under their older name. Rows with Usuário set are users: they are written to vwUsuarios, which keeps their person row; the others are written to vwPessoas.
CREATE VIEW Fornecedores AS
SELECT
  P.PessoaID AS "Código",
  P.PessoaNome AS Nome,
  P.Inclusao AS "DataDaInclusão",
  P.Edicao AS "DataDeEdição",
  P.Ativo,
  P.Status,
  P.Usuario AS "Usuário",
  P.Senha,
  (SELECT U.Conexoes FROM vwUsuarios U WHERE U.UsuarioID = P.PessoaID) AS "ConexõesAutorizadas"
FROM vwPessoas P;

-- ---------------------------------------------------------------- people and users
-- Every user is also a person: vwUsuarios keeps the user's person row in vwPessoas
-- (same id, name, password and active flag). New user ids never reuse a person's id:
-- each person row raises the numbering of vwUsuarios past its id.

INSERT INTO sqlite_sequence (name, seq)
SELECT 'vwUsuarios', 0 WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'vwUsuarios');

CREATE TRIGGER TR_vwPessoas_I AFTER INSERT ON vwPessoas
BEGIN
  UPDATE sqlite_sequence SET seq = NEW.PessoaID WHERE (name = 'vwUsuarios') AND (seq < NEW.PessoaID);
END;

CREATE TRIGGER TR_vwUsuarios_I AFTER INSERT ON vwUsuarios
BEGIN
  INSERT INTO vwPessoas (PessoaID, Inclusao, Edicao, Status, PessoaNome, PessoaApelido, Ativo, Senha, Usuario)
  SELECT NEW.UsuarioID, NEW.Inclusao, NEW.Edicao, NEW.Status, NEW.UsuarioNome, NEW.UsuarioApelido, NEW.Ativo,
         NEW.Senha, 1
  WHERE NOT EXISTS (SELECT 1 FROM vwPessoas WHERE PessoaID = NEW.UsuarioID);
  UPDATE vwPessoas SET
    PessoaNome = NEW.UsuarioNome,
    PessoaApelido = COALESCE(NEW.UsuarioApelido, PessoaApelido),
    Ativo = NEW.Ativo,
    Senha = NEW.Senha,
    Usuario = 1
  WHERE PessoaID = NEW.UsuarioID;
END;

CREATE TRIGGER TR_vwUsuarios_U AFTER UPDATE ON vwUsuarios
BEGIN
  UPDATE vwPessoas SET
    PessoaID = NEW.UsuarioID,
    Edicao = NEW.Edicao,
    Status = NEW.Status,
    PessoaNome = NEW.UsuarioNome,
    PessoaApelido = NEW.UsuarioApelido,
    Ativo = NEW.Ativo,
    Senha = NEW.Senha,
    Usuario = 1
  WHERE PessoaID = OLD.UsuarioID;
END;

CREATE TRIGGER TR_vwUsuarios_D AFTER DELETE ON vwUsuarios
BEGIN
  UPDATE vwPessoas SET Usuario = 0, Senha = NULL WHERE PessoaID = OLD.UsuarioID;
END;

-- Fornecedores: a row with Usuário set is written as a user, any other as a person.
CREATE TRIGGER "TR_Fornecedores_I" INSTEAD OF INSERT ON Fornecedores
BEGIN
  INSERT INTO vwUsuarios (UsuarioID, Inclusao, Edicao, Status, UsuarioNome, Ativo, Usuario, Senha, Conexoes)
  SELECT NEW."Código",
         COALESCE(NEW."DataDaInclusão", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))),
         COALESCE(NEW."DataDeEdição", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))),
         COALESCE(NEW.Status, 0), NEW.Nome, COALESCE(NEW.Ativo, 1), 1, NEW.Senha, NEW."ConexõesAutorizadas"
  WHERE COALESCE(NEW."Usuário", 0) <> 0;
  INSERT INTO vwPessoas (PessoaID, Inclusao, Edicao, Status, PessoaNome, Ativo, Senha)
  SELECT NEW."Código",
         COALESCE(NEW."DataDaInclusão", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))),
         COALESCE(NEW."DataDeEdição", (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))),
         COALESCE(NEW.Status, 0), NEW.Nome, COALESCE(NEW.Ativo, 1), NEW.Senha
  WHERE COALESCE(NEW."Usuário", 0) = 0;
END;

CREATE TRIGGER "TR_Fornecedores_U" INSTEAD OF UPDATE ON Fornecedores
BEGIN
  UPDATE vwPessoas SET
    PessoaID = NEW."Código",
    Inclusao = NEW."DataDaInclusão",
    Edicao = NEW."DataDeEdição",
    Status = NEW.Status,
    PessoaNome = NEW.Nome,
    Ativo = NEW.Ativo,
    Senha = NEW.Senha,
    Usuario = COALESCE(NEW."Usuário", 0)
  WHERE PessoaID = OLD."Código";
  UPDATE vwUsuarios SET
    UsuarioID = NEW."Código",
    Edicao = NEW."DataDeEdição",
    Status = NEW.Status,
    UsuarioNome = NEW.Nome,
    Ativo = NEW.Ativo,
    Senha = NEW.Senha,
    Conexoes = NEW."ConexõesAutorizadas"
  WHERE (UsuarioID = OLD."Código") AND (COALESCE(NEW."Usuário", 0) <> 0);
  INSERT INTO vwUsuarios (UsuarioID, Inclusao, Edicao, Status, UsuarioNome, Ativo, Usuario, Senha, Conexoes)
  SELECT NEW."Código", NEW."DataDaInclusão", NEW."DataDeEdição", COALESCE(NEW.Status, 0), NEW.Nome,
         COALESCE(NEW.Ativo, 1), 1, NEW.Senha, NEW."ConexõesAutorizadas"
  WHERE (COALESCE(NEW."Usuário", 0) <> 0) AND NOT EXISTS (SELECT 1 FROM vwUsuarios WHERE UsuarioID = NEW."Código");
  DELETE FROM vwUsuarios WHERE (UsuarioID = OLD."Código") AND (COALESCE(NEW."Usuário", 0) = 0);
END;

CREATE TRIGGER "TR_Fornecedores_D" INSTEAD OF DELETE ON Fornecedores
BEGIN
  DELETE FROM vwUsuarios WHERE UsuarioID = OLD."Código";
  DELETE FROM vwPessoas WHERE PessoaID = OLD."Código";
END;


-- ---------------------------------------------------------------- changes of the reference data
-- The reference data and settings a station keeps in memory (products, prices, printers,
-- sectors, people, attendances, units, computers and their settings) are read again when
-- this counter moved: every row written to those tables adds one.
CREATE TABLE vwAlteracoesDeCadastro (
  AlteracaoID INTEGER PRIMARY KEY,
  Contador INTEGER NOT NULL DEFAULT 0
);
CREATE TRIGGER "TR_Alteracao_vwAtendimentos_I" AFTER INSERT ON vwAtendimentos
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwAtendimentos_U" AFTER UPDATE ON vwAtendimentos
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwAtendimentos_D" AFTER DELETE ON vwAtendimentos
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwClientes_I" AFTER INSERT ON vwClientes
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwClientes_U" AFTER UPDATE ON vwClientes
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwClientes_D" AFTER DELETE ON vwClientes
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwComputadores_I" AFTER INSERT ON vwComputadores
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwComputadores_U" AFTER UPDATE ON vwComputadores
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwComputadores_D" AFTER DELETE ON vwComputadores
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwComputadoresConfigs_I" AFTER INSERT ON vwComputadoresConfigs
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwComputadoresConfigs_U" AFTER UPDATE ON vwComputadoresConfigs
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwComputadoresConfigs_D" AFTER DELETE ON vwComputadoresConfigs
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwComputadoresModalidades_I" AFTER INSERT ON vwComputadoresModalidades
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwComputadoresModalidades_U" AFTER UPDATE ON vwComputadoresModalidades
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwComputadoresModalidades_D" AFTER DELETE ON vwComputadoresModalidades
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwHistoricos_I" AFTER INSERT ON vwHistoricos
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwHistoricos_U" AFTER UPDATE ON vwHistoricos
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwHistoricos_D" AFTER DELETE ON vwHistoricos
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwImpressoras_I" AFTER INSERT ON vwImpressoras
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwImpressoras_U" AFTER UPDATE ON vwImpressoras
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwImpressoras_D" AFTER DELETE ON vwImpressoras
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwPacotes_I" AFTER INSERT ON vwPacotes
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwPacotes_U" AFTER UPDATE ON vwPacotes
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwPacotes_D" AFTER DELETE ON vwPacotes
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwParametros_I" AFTER INSERT ON vwParametros
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwParametros_U" AFTER UPDATE ON vwParametros
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwParametros_D" AFTER DELETE ON vwParametros
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwPessoas_I" AFTER INSERT ON vwPessoas
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwPessoas_U" AFTER UPDATE ON vwPessoas
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwPessoas_D" AFTER DELETE ON vwPessoas
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwProdutos_I" AFTER INSERT ON vwProdutos
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwProdutos_U" AFTER UPDATE ON vwProdutos
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwProdutos_D" AFTER DELETE ON vwProdutos
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwProdutosAmbientes_I" AFTER INSERT ON vwProdutosAmbientes
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwProdutosAmbientes_U" AFTER UPDATE ON vwProdutosAmbientes
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwProdutosAmbientes_D" AFTER DELETE ON vwProdutosAmbientes
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwProdutosComposicoes_I" AFTER INSERT ON vwProdutosComposicoes
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwProdutosComposicoes_U" AFTER UPDATE ON vwProdutosComposicoes
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwProdutosComposicoes_D" AFTER DELETE ON vwProdutosComposicoes
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwProdutosPrecosDeVenda_I" AFTER INSERT ON vwProdutosPrecosDeVenda
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwProdutosPrecosDeVenda_U" AFTER UPDATE ON vwProdutosPrecosDeVenda
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwProdutosPrecosDeVenda_D" AFTER DELETE ON vwProdutosPrecosDeVenda
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwSetores_I" AFTER INSERT ON vwSetores
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwSetores_U" AFTER UPDATE ON vwSetores
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwSetores_D" AFTER DELETE ON vwSetores
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwUnidades_I" AFTER INSERT ON vwUnidades
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwUnidades_U" AFTER UPDATE ON vwUnidades
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwUnidades_D" AFTER DELETE ON vwUnidades
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwUnidadesAmbientes_I" AFTER INSERT ON vwUnidadesAmbientes
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwUnidadesAmbientes_U" AFTER UPDATE ON vwUnidadesAmbientes
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwUnidadesAmbientes_D" AFTER DELETE ON vwUnidadesAmbientes
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwUnidadesModalidades_I" AFTER INSERT ON vwUnidadesModalidades
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwUnidadesModalidades_U" AFTER UPDATE ON vwUnidadesModalidades
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
CREATE TRIGGER "TR_Alteracao_vwUnidadesModalidades_D" AFTER DELETE ON vwUnidadesModalidades
BEGIN
  UPDATE vwAlteracoesDeCadastro SET Contador = Contador + 1 WHERE AlteracaoID = 1;
END;
