-- Quirel database, SQL Server edition (for a site with several stations).
--
-- The same objects as the embedded edition (../sqlite/schema.sql): the vw... objects are
-- tables, with IDENTITY keys where the database numbers the rows; the older accented names
-- are views over them with INSTEAD OF triggers. Constraint names follow the patterns of the
-- schema synchronisation: PK_<table>, DF_<table>_<column>, IX_<table>_<fields>,
-- FK_<table>_<pktable>.
--
-- Run it on an empty database, as UTF-8 (sqlcmd -f 65001 -i schema.sql), then seed.sql.
SET ANSI_NULLS ON;
SET QUOTED_IDENTIFIER ON;
GO

-- ---------------------------------------------------------------- tables

-- Units (stores) of the establishment.
CREATE TABLE [vwUnidades] (
  [UnidadeID] SMALLINT NOT NULL,
  [UnidadeNome] VARCHAR(60) NULL,
  CONSTRAINT [PK_vwUnidades] PRIMARY KEY ([UnidadeID])
);
GO

-- Environments (dining areas) of a unit.
CREATE TABLE [vwUnidadesAmbientes] (
  [UnidadeID] SMALLINT NOT NULL,
  [AmbienteID] TINYINT NOT NULL,
  [AmbienteNome] VARCHAR(60) NULL,
  CONSTRAINT [PK_vwUnidadesAmbientes] PRIMARY KEY ([UnidadeID], [AmbienteID])
);
GO

-- Payment forms accepted by a unit.
CREATE TABLE [vwUnidadesFormasDePagamento] (
  [UnidadeID] SMALLINT NOT NULL,
  [FormaDePagamentoID] INT NOT NULL,
  [Ativo] BIT NULL CONSTRAINT [DF_vwUnidadesFormasDePagamento_Ativo] DEFAULT (1),
  CONSTRAINT [PK_vwUnidadesFormasDePagamento] PRIMARY KEY ([UnidadeID], [FormaDePagamentoID])
);
GO

-- Settings of each service modality (codes 16 to 23) in a unit; no row = inactive.
CREATE TABLE [vwUnidadesModalidades] (
  [UnidadeID] SMALLINT NOT NULL,
  [ModalidadeID] TINYINT NOT NULL,
  [Ativo] BIT NULL CONSTRAINT [DF_vwUnidadesModalidades_Ativo] DEFAULT (0),
  [PrecoID] TINYINT NULL CONSTRAINT [DF_vwUnidadesModalidades_PrecoID] DEFAULT (1),
  [AmbienteID] TINYINT NULL CONSTRAINT [DF_vwUnidadesModalidades_AmbienteID] DEFAULT (0),
  [ViasAdicionais] TINYINT NULL CONSTRAINT [DF_vwUnidadesModalidades_ViasAdicionais] DEFAULT (0),
  [UmAtendente] BIT NULL CONSTRAINT [DF_vwUnidadesModalidades_UmAtendente] DEFAULT (0),
  [InformaMemorando] BIT NULL CONSTRAINT [DF_vwUnidadesModalidades_InformaMemorando] DEFAULT (0),
  [InformaCliente] BIT NULL CONSTRAINT [DF_vwUnidadesModalidades_InformaCliente] DEFAULT (0),
  [InformaAtendente] BIT NULL CONSTRAINT [DF_vwUnidadesModalidades_InformaAtendente] DEFAULT (0),
  [InformaCorretor] BIT NULL CONSTRAINT [DF_vwUnidadesModalidades_InformaCorretor] DEFAULT (0),
  [CobraTaxaDeServico] BIT NULL CONSTRAINT [DF_vwUnidadesModalidades_CobraTaxaDeServico] DEFAULT (0),
  [Comissiona] BIT NULL CONSTRAINT [DF_vwUnidadesModalidades_Comissiona] DEFAULT (0),
  [SenhaDoDigitador] BIT NULL CONSTRAINT [DF_vwUnidadesModalidades_SenhaDoDigitador] DEFAULT (0),
  [EmiteFichaDePagamento] BIT NULL CONSTRAINT [DF_vwUnidadesModalidades_EmiteFichaDePagamento] DEFAULT (0),
  CONSTRAINT [PK_vwUnidadesModalidades] PRIMARY KEY ([UnidadeID], [ModalidadeID])
);
GO

-- Attendances: tables, tabs, counters and rooms of a unit, by number.
CREATE TABLE [vwAtendimentos] (
  [AtendimentoID2] BIGINT IDENTITY(1,1) NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_vwAtendimentos_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwAtendimentos_Edicao] DEFAULT (GETDATE()),
  [Status] SMALLINT NULL CONSTRAINT [DF_vwAtendimentos_Status] DEFAULT (0),
  [UnidadeID] SMALLINT NULL,
  [Atendimento] INT NULL,
  [Ativo] BIT NULL CONSTRAINT [DF_vwAtendimentos_Ativo] DEFAULT (1),
  [ModalidadeID] TINYINT NULL CONSTRAINT [DF_vwAtendimentos_ModalidadeID] DEFAULT (17),
  [AmbienteID] TINYINT NULL CONSTRAINT [DF_vwAtendimentos_AmbienteID] DEFAULT (0),
  [PrecoID] TINYINT NULL CONSTRAINT [DF_vwAtendimentos_PrecoID] DEFAULT (0),
  [ProdutoID] BIGINT NULL,
  [Credito] MONEY NULL CONSTRAINT [DF_vwAtendimentos_Credito] DEFAULT (0),
  [CheckIn] SMALLINT NULL,
  [SetorID] SMALLINT NULL,
  [VendedorID] BIGINT NULL,
  [CorretorID] BIGINT NULL,
  [PacoteID] SMALLINT NULL,
  [Reservado] BIT NULL CONSTRAINT [DF_vwAtendimentos_Reservado] DEFAULT (0),
  [Observacoes] VARCHAR(255) NULL,
  CONSTRAINT [PK_vwAtendimentos] PRIMARY KEY ([AtendimentoID2])
);
CREATE UNIQUE INDEX [IX_vwAtendimentos_UnidadeID_Atendimento] ON [vwAtendimentos] ([UnidadeID], [Atendimento]);
GO

-- Computer profiles; row 0 holds the general settings.
CREATE TABLE [vwComputadores] (
  [ComputadorID] INT IDENTITY(1,1) NOT NULL,
  [ComputadorNome] VARCHAR(60) NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_vwComputadores_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwComputadores_Edicao] DEFAULT (GETDATE()),
  [Ativo] BIT NULL CONSTRAINT [DF_vwComputadores_Ativo] DEFAULT (1),
  [Status] SMALLINT NULL CONSTRAINT [DF_vwComputadores_Status] DEFAULT (0),
  [ComputadorNomeSO] VARCHAR(60) NULL,
  [ComputadorGUID] UNIQUEIDENTIFIER NULL,
  [UnidadeID] SMALLINT NULL,
  [SetorID] SMALLINT NULL,
  [ContaCorrenteID] SMALLINT NULL,
  [Tipo] TINYINT NULL CONSTRAINT [DF_vwComputadores_Tipo] DEFAULT (1),
  [Impressora] VARCHAR(255) NULL,
  [ECFFabricante] TINYINT NULL,
  [ECFPorta] VARCHAR(10) NULL,
  [Turnos] SMALLINT NULL,
  [CaixaGrupo] SMALLINT NULL,
  [Balanca] TINYINT NULL CONSTRAINT [DF_vwComputadores_Balanca] DEFAULT (0),
  [BalancaModelo] TINYINT NULL CONSTRAINT [DF_vwComputadores_BalancaModelo] DEFAULT (0),
  [BalancaPorta] VARCHAR(10) NULL,
  [BalancaVelocidade] SMALLINT NULL,
  [ImprimeConferencia] BIT NULL CONSTRAINT [DF_vwComputadores_ImprimeConferencia] DEFAULT (0),
  [TouchScreen] BIT NULL CONSTRAINT [DF_vwComputadores_TouchScreen] DEFAULT (0),
  [TEF] BIT NULL CONSTRAINT [DF_vwComputadores_TEF] DEFAULT (0),
  [Caixa] BIT NULL CONSTRAINT [DF_vwComputadores_Caixa] DEFAULT (0),
  [ConferenciaComputadorID] INT NULL,
  CONSTRAINT [PK_vwComputadores] PRIMARY KEY ([ComputadorID])
);
CREATE UNIQUE INDEX [IX_vwComputadores_ComputadorNome] ON [vwComputadores] ([ComputadorNome]);
CREATE INDEX [IX_vwComputadores_ComputadorNomeSO] ON [vwComputadores] ([ComputadorNomeSO]);
GO

-- Settings store: one value per computer and key ("\section\key"); computer 0 = general.
CREATE TABLE [vwComputadoresConfigs] (
  [ComputadorID] INT NOT NULL,
  [Chave] VARCHAR(120) NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_vwComputadoresConfigs_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwComputadoresConfigs_Edicao] DEFAULT (GETDATE()),
  [Status] INT NULL CONSTRAINT [DF_vwComputadoresConfigs_Status] DEFAULT (0),
  [ValorString] VARCHAR(4000) NULL CONSTRAINT [DF_vwComputadoresConfigs_ValorString] DEFAULT (''),
  [ValorMemo] VARCHAR(MAX) NULL,
  [ValorReal] REAL NULL CONSTRAINT [DF_vwComputadoresConfigs_ValorReal] DEFAULT (0),
  CONSTRAINT [PK_vwComputadoresConfigs] PRIMARY KEY ([ComputadorID], [Chave])
);
GO

-- Per-computer overrides of the modality settings; NULL = the unit's setting.
CREATE TABLE [vwComputadoresModalidades] (
  [ComputadorID] INT NOT NULL,
  [ModalidadeID] TINYINT NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_vwComputadoresModalidades_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwComputadoresModalidades_Edicao] DEFAULT (GETDATE()),
  [Status] SMALLINT NULL CONSTRAINT [DF_vwComputadoresModalidades_Status] DEFAULT (0),
  [Ativo] BIT NULL,
  [PrecoID] TINYINT NULL,
  [UnidadeID] SMALLINT NULL,
  [AmbienteID] TINYINT NULL,
  CONSTRAINT [PK_vwComputadoresModalidades] PRIMARY KEY ([ComputadorID], [ModalidadeID])
);
GO

-- Sessions: one row per program run; Conclusao NULL while open.
CREATE TABLE [vwConexoes] (
  [ConexaoID] BIGINT IDENTITY(1,1) NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_vwConexoes_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwConexoes_Edicao] DEFAULT (GETDATE()),
  [Status] SMALLINT NULL CONSTRAINT [DF_vwConexoes_Status] DEFAULT (0),
  [Aplicativo] INT NULL CONSTRAINT [DF_vwConexoes_Aplicativo] DEFAULT (0),
  [UsuarioID] BIGINT NULL,
  [ComputadorID] INT NULL,
  [Inicio] DATETIME NULL,
  [Conclusao] DATETIME NULL,
  [SessaoID] BIGINT NULL,
  [SOComputador] VARCHAR(128) NULL,
  [SOPrograma] VARCHAR(128) NULL,
  [SOProgramaVersao] VARCHAR(60) NULL,
  [SOUsuario] VARCHAR(128) NULL,
  [SPID] INT NULL CONSTRAINT [DF_vwConexoes_SPID] DEFAULT (0),
  [DBID] SMALLINT NULL CONSTRAINT [DF_vwConexoes_DBID] DEFAULT (0),
  CONSTRAINT [PK_vwConexoes] PRIMARY KEY ([ConexaoID])
);
CREATE INDEX [IX_vwConexoes_SPID] ON [vwConexoes] ([SPID]);
CREATE INDEX [IX_vwConexoes_UsuarioID] ON [vwConexoes] ([UsuarioID]);
GO

-- Replication publication of this database; no row = not replicated.
CREATE TABLE [vwPublicacoes] (
  [PublicacaoID] INT NOT NULL,
  [ReplicacaoID] UNIQUEIDENTIFIER NULL,
  [ComputadorID] INT NULL,
  [Temporizador] DATETIME NULL,
  CONSTRAINT [PK_vwPublicacoes] PRIMARY KEY ([PublicacaoID])
);
GO

-- Replications and their numbering ranges.
CREATE TABLE [vwReplicacoes] (
  [ReplicacaoID] UNIQUEIDENTIFIER NOT NULL,
  [UnidadeID] SMALLINT NULL,
  [Publicacao] SMALLINT NULL,
  [Parametros] VARCHAR(255) NULL,
  CONSTRAINT [PK_vwReplicacoes] PRIMARY KEY ([ReplicacaoID])
);
GO

-- Numbers reserved for tables without identity.
CREATE TABLE [vwSequencias] (
  [Tabela] VARCHAR(128) NOT NULL,
  [Tipo] VARCHAR(1) NOT NULL CONSTRAINT [DF_vwSequencias_Tipo] DEFAULT ('S'),
  [ID] INT NOT NULL,
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwSequencias_Edicao] DEFAULT (GETDATE()),
  CONSTRAINT [PK_vwSequencias] PRIMARY KEY ([Tabela], [Tipo], [ID])
);
GO

-- People: waiters, brokers, delivery staff, suppliers, and the users (kept in step with vwUsuarios).
CREATE TABLE [vwPessoas] (
  [PessoaID] BIGINT NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_vwPessoas_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwPessoas_Edicao] DEFAULT (GETDATE()),
  [Status] SMALLINT NULL CONSTRAINT [DF_vwPessoas_Status] DEFAULT (0),
  [PessoaNome] VARCHAR(60) NULL,
  [PessoaApelido] VARCHAR(60) NULL,
  [Ativo] BIT NULL CONSTRAINT [DF_vwPessoas_Ativo] DEFAULT (1),
  [Senha] VARCHAR(255) NULL,
  [UnidadeID] SMALLINT NULL,
  [Funcionario] BIT NULL CONSTRAINT [DF_vwPessoas_Funcionario] DEFAULT (0),
  [Usuario] BIT NULL CONSTRAINT [DF_vwPessoas_Usuario] DEFAULT (0),
  [Vendedor] BIT NULL CONSTRAINT [DF_vwPessoas_Vendedor] DEFAULT (0),
  [Entregador] BIT NULL CONSTRAINT [DF_vwPessoas_Entregador] DEFAULT (0),
  [Garcon] BIT NULL CONSTRAINT [DF_vwPessoas_Garcon] DEFAULT (0),
  [Corretor] BIT NULL CONSTRAINT [DF_vwPessoas_Corretor] DEFAULT (0),
  [Comissao] FLOAT NULL CONSTRAINT [DF_vwPessoas_Comissao] DEFAULT (0),
  [Comissao1] FLOAT NULL CONSTRAINT [DF_vwPessoas_Comissao1] DEFAULT (0),
  [Comissao2] FLOAT NULL CONSTRAINT [DF_vwPessoas_Comissao2] DEFAULT (0),
  [Comissao3] FLOAT NULL CONSTRAINT [DF_vwPessoas_Comissao3] DEFAULT (0),
  [Comissao4] FLOAT NULL CONSTRAINT [DF_vwPessoas_Comissao4] DEFAULT (0),
  [Comissao5] FLOAT NULL CONSTRAINT [DF_vwPessoas_Comissao5] DEFAULT (0),
  [Desconto] FLOAT NULL CONSTRAINT [DF_vwPessoas_Desconto] DEFAULT (0),
  [Endereco] VARCHAR(100) NULL,
  [EnderecoNumero] SMALLINT NULL,
  [EnderecoComplemento] VARCHAR(60) NULL,
  [EnderecoBairro] VARCHAR(60) NULL,
  [EnderecoCidade] VARCHAR(60) NULL,
  [EnderecoUF] VARCHAR(2) NULL,
  [EnderecoCEP] VARCHAR(9) NULL,
  [EnderecoReferencia] VARCHAR(100) NULL,
  [Telefones] VARCHAR(60) NULL,
  [FAX] VARCHAR(20) NULL,
  [eMail] VARCHAR(100) NULL,
  [Credito] MONEY NULL CONSTRAINT [DF_vwPessoas_Credito] DEFAULT (0),
  [CPF] FLOAT NULL,
  [CNPJ] FLOAT NULL,
  [RazaoSocial] VARCHAR(100) NULL,
  CONSTRAINT [PK_vwPessoas] PRIMARY KEY ([PessoaID])
);
CREATE INDEX [IX_vwPessoas_PessoaNome] ON [vwPessoas] ([PessoaNome]);
GO

-- Users; each user is also the person of the same id in vwPessoas.
CREATE TABLE [vwUsuarios] (
  [UsuarioID] BIGINT IDENTITY(1,1) NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_vwUsuarios_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwUsuarios_Edicao] DEFAULT (GETDATE()),
  [Status] SMALLINT NULL CONSTRAINT [DF_vwUsuarios_Status] DEFAULT (0),
  [UsuarioNome] VARCHAR(60) NOT NULL,
  [UsuarioApelido] VARCHAR(60) NULL,
  [Ativo] BIT NULL CONSTRAINT [DF_vwUsuarios_Ativo] DEFAULT (1),
  [Usuario] BIT NULL CONSTRAINT [DF_vwUsuarios_Usuario] DEFAULT (1),
  [Senha] VARCHAR(255) NULL,
  [Conexoes] SMALLINT NULL,
  CONSTRAINT [PK_vwUsuarios] PRIMARY KEY ([UsuarioID])
);
CREATE UNIQUE INDEX [IX_vwUsuarios_UsuarioNome] ON [vwUsuarios] ([UsuarioNome]);
GO

-- Roles (groups of users); 1 = administrators. Keys are given by the writer.
CREATE TABLE [vwRegras] (
  [RegraID] INT NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_vwRegras_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwRegras_Edicao] DEFAULT (GETDATE()),
  [Status] SMALLINT NULL CONSTRAINT [DF_vwRegras_Status] DEFAULT (0),
  [RegraNome] VARCHAR(40) NOT NULL,
  [ConexaoID] BIGINT NULL,
  CONSTRAINT [PK_vwRegras] PRIMARY KEY ([RegraID])
);
CREATE UNIQUE INDEX [IX_vwRegras_RegraNome] ON [vwRegras] ([RegraNome]);
GO

-- Membership of users in roles; Status bit 1 = removed.
CREATE TABLE [vwUsuariosRegras] (
  [UsuarioID] BIGINT NOT NULL,
  [RegraID] INT NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_vwUsuariosRegras_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwUsuariosRegras_Edicao] DEFAULT (GETDATE()),
  [Status] SMALLINT NULL CONSTRAINT [DF_vwUsuariosRegras_Status] DEFAULT (0),
  [ConexaoID] BIGINT NULL,
  CONSTRAINT [PK_vwUsuariosRegras] PRIMARY KEY ([UsuarioID], [RegraID])
);
GO

-- Rights granted to roles: a right code and its flags (1, 2, 4, ... 128).
CREATE TABLE [vwRegrasDireitos] (
  [RegraID] INT NOT NULL,
  [AplicativoID] SMALLINT NOT NULL CONSTRAINT [DF_vwRegrasDireitos_AplicativoID] DEFAULT (1),
  [Direito] VARCHAR(64) NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_vwRegrasDireitos_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwRegrasDireitos_Edicao] DEFAULT (GETDATE()),
  [Status] SMALLINT NULL CONSTRAINT [DF_vwRegrasDireitos_Status] DEFAULT (0),
  [ConexaoID] BIGINT NULL,
  [Direito0] BIT NULL CONSTRAINT [DF_vwRegrasDireitos_Direito0] DEFAULT (0),
  [Direito1] BIT NULL CONSTRAINT [DF_vwRegrasDireitos_Direito1] DEFAULT (0),
  [Direito2] BIT NULL CONSTRAINT [DF_vwRegrasDireitos_Direito2] DEFAULT (0),
  [Direito3] BIT NULL CONSTRAINT [DF_vwRegrasDireitos_Direito3] DEFAULT (0),
  [Direito4] BIT NULL CONSTRAINT [DF_vwRegrasDireitos_Direito4] DEFAULT (0),
  [Direito5] BIT NULL CONSTRAINT [DF_vwRegrasDireitos_Direito5] DEFAULT (0),
  [Direito6] BIT NULL CONSTRAINT [DF_vwRegrasDireitos_Direito6] DEFAULT (0),
  [Direito7] BIT NULL CONSTRAINT [DF_vwRegrasDireitos_Direito7] DEFAULT (0),
  CONSTRAINT [PK_vwRegrasDireitos] PRIMARY KEY ([RegraID], [AplicativoID], [Direito])
);
GO

-- Fingerprint templates of people (users log on with them).
CREATE TABLE [vwDigitais] (
  [DigitalID] BIGINT IDENTITY(1,1) NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_vwDigitais_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwDigitais_Edicao] DEFAULT (GETDATE()),
  [Status] SMALLINT NULL CONSTRAINT [DF_vwDigitais_Status] DEFAULT (0),
  [PessoaID] BIGINT NULL,
  [Datilograma] VARBINARY(MAX) NULL,
  CONSTRAINT [PK_vwDigitais] PRIMARY KEY ([DigitalID])
);
GO

-- Audit trail.
CREATE TABLE [vwAuditorias] (
  [AuditoriaID] BIGINT IDENTITY(1,1) NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_vwAuditorias_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwAuditorias_Edicao] DEFAULT (GETDATE()),
  [Status] SMALLINT NULL CONSTRAINT [DF_vwAuditorias_Status] DEFAULT (0),
  [UsuarioID] BIGINT NULL,
  [ConexaoID] BIGINT NULL,
  [Local2] VARCHAR(60) NULL,
  [Procedimento2] VARCHAR(60) NULL,
  [Mensagem] VARCHAR(1000) NULL,
  [Motivo] VARCHAR(255) NULL,
  CONSTRAINT [PK_vwAuditorias] PRIMARY KEY ([AuditoriaID])
);
CREATE INDEX [IX_vwAuditorias_Inclusao] ON [vwAuditorias] ([Inclusao]);
GO

-- Banks.
CREATE TABLE [vwBancos] (
  [BancoID] INT NOT NULL,
  [BancoNome] VARCHAR(60) NULL,
  CONSTRAINT [PK_vwBancos] PRIMARY KEY ([BancoID])
);
GO

-- Result centres.
CREATE TABLE [vwCentrosDeResultado] (
  [CentroDeResultadoID] SMALLINT NOT NULL,
  [CentroDeResultadoNome] VARCHAR(60) NULL,
  [Ativo] BIT NULL CONSTRAINT [DF_vwCentrosDeResultado_Ativo] DEFAULT (1),
  CONSTRAINT [PK_vwCentrosDeResultado] PRIMARY KEY ([CentroDeResultadoID])
);
GO

-- Bank and cash accounts.
CREATE TABLE [vwContasCorrentes] (
  [ContaCorrenteID] SMALLINT NOT NULL,
  [ContaCorrenteNome] VARCHAR(60) NULL,
  [Ativo] BIT NULL CONSTRAINT [DF_vwContasCorrentes_Ativo] DEFAULT (1),
  CONSTRAINT [PK_vwContasCorrentes] PRIMARY KEY ([ContaCorrenteID])
);
GO

-- Payment forms.
CREATE TABLE [vwFormasDePagamento] (
  [FormaDePagamentoID] INT NOT NULL,
  [FormaDePagamentoNome] VARCHAR(60) NULL,
  [Ativo] BIT NULL CONSTRAINT [DF_vwFormasDePagamento_Ativo] DEFAULT (1),
  CONSTRAINT [PK_vwFormasDePagamento] PRIMARY KEY ([FormaDePagamentoID])
);
GO

-- Accounting histories; the key is the history code (digits of its level layout).
CREATE TABLE [vwHistoricos] (
  [HistoricoID] VARCHAR(20) NOT NULL,
  [HistoricoNome] VARCHAR(60) NULL,
  [Nivel] VARCHAR(20) NULL,
  [Analitico] BIT NULL CONSTRAINT [DF_vwHistoricos_Analitico] DEFAULT (1),
  [Tipo] SMALLINT NULL CONSTRAINT [DF_vwHistoricos_Tipo] DEFAULT (0),
  [Natureza] SMALLINT NULL CONSTRAINT [DF_vwHistoricos_Natureza] DEFAULT (1),
  [Regras] BIGINT NULL,
  CONSTRAINT [PK_vwHistoricos] PRIMARY KEY ([HistoricoID])
);
CREATE INDEX [IX_vwHistoricos_Tipo_Analitico] ON [vwHistoricos] ([Tipo], [Analitico]);
CREATE INDEX [IX_vwHistoricos_Nivel] ON [vwHistoricos] ([Nivel]);
GO

-- Price lists; 1 is the default list.
CREATE TABLE [vwPrecos] (
  [PrecoID] SMALLINT NOT NULL,
  [PrecoNome] VARCHAR(60) NULL,
  CONSTRAINT [PK_vwPrecos] PRIMARY KEY ([PrecoID])
);
GO

-- Production sectors (kitchen, bar, ...).
CREATE TABLE [vwSetores] (
  [SetorID] SMALLINT NOT NULL,
  [SetorNome] VARCHAR(60) NULL,
  [Ativo] BIT NULL CONSTRAINT [DF_vwSetores_Ativo] DEFAULT (1),
  [Regras] BIGINT NULL,
  CONSTRAINT [PK_vwSetores] PRIMARY KEY ([SetorID])
);
GO

-- Printers and their configuration strings.
CREATE TABLE [vwImpressoras] (
  [ImpressoraID] SMALLINT NOT NULL,
  [ImpressoraNome] VARCHAR(60) NULL,
  [Configuracao] VARCHAR(255) NULL,
  [UnidadeID] SMALLINT NULL,
  [SetorID] SMALLINT NULL,
  CONSTRAINT [PK_vwImpressoras] PRIMARY KEY ([ImpressoraID])
);
GO

-- Packages (prepaid consumption).
CREATE TABLE [vwPacotes] (
  [PacoteID] SMALLINT NOT NULL,
  [PacoteNome] VARCHAR(60) NULL,
  [Preco] MONEY NULL CONSTRAINT [DF_vwPacotes_Preco] DEFAULT (0),
  [ProdutoID] BIGINT NULL,
  [Horario] SMALLINT NULL CONSTRAINT [DF_vwPacotes_Horario] DEFAULT (0),
  [HorarioInicio] DATETIME NULL,
  [HorarioConclusao] DATETIME NULL,
  [HorarioQde] SMALLINT NULL CONSTRAINT [DF_vwPacotes_HorarioQde] DEFAULT (0),
  [Ativo] BIT NULL CONSTRAINT [DF_vwPacotes_Ativo] DEFAULT (1),
  CONSTRAINT [PK_vwPacotes] PRIMARY KEY ([PacoteID])
);
GO

-- General parameters; row 1 gives the first sale id.
CREATE TABLE [vwParametros] (
  [ParametroID] INT NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_vwParametros_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwParametros_Edicao] DEFAULT (GETDATE()),
  [LancamentoInicial] BIGINT NULL CONSTRAINT [DF_vwParametros_LancamentoInicial] DEFAULT (10000),
  CONSTRAINT [PK_vwParametros] PRIMARY KEY ([ParametroID])
);
GO

-- Card (TEF) transactions.
CREATE TABLE [vwTEFs] (
  [TEFID] BIGINT IDENTITY(1,1) NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_vwTEFs_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwTEFs_Edicao] DEFAULT (GETDATE()),
  [Status] SMALLINT NULL CONSTRAINT [DF_vwTEFs_Status] DEFAULT (0),
  CONSTRAINT [PK_vwTEFs] PRIMARY KEY ([TEFID])
);
GO

-- Room types.
CREATE TABLE [vwTiposDeApartamento] (
  [TipoDeApartamentoID] INT NOT NULL,
  [TipoDeApartamentoNome] VARCHAR(60) NULL,
  CONSTRAINT [PK_vwTiposDeApartamento] PRIMARY KEY ([TipoDeApartamentoID])
);
GO

-- Shifts.
CREATE TABLE [vwTurnos] (
  [TurnoID] INT NOT NULL,
  [TurnoNome] VARCHAR(60) NULL,
  [Inicio] DATETIME NULL,
  [Conclusao] DATETIME NULL,
  CONSTRAINT [PK_vwTurnos] PRIMARY KEY ([TurnoID])
);
GO

-- States.
CREATE TABLE [vwUFs] (
  [UFID] INT NOT NULL,
  [UFNome] VARCHAR(60) NULL,
  [UFSigla] VARCHAR(2) NULL,
  CONSTRAINT [PK_vwUFs] PRIMARY KEY ([UFID])
);
GO

-- Municipalities.
CREATE TABLE [vwMunicipios] (
  [MunicipioID] INT NOT NULL,
  [MunicipioNome] VARCHAR(60) NULL,
  [UFID] INT NULL,
  CONSTRAINT [PK_vwMunicipios] PRIMARY KEY ([MunicipioID])
);
GO

-- Customers; the key is the customer code ("0" = no customer).
CREATE TABLE [vwClientes] (
  [ClienteID] VARCHAR(20) NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_vwClientes_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwClientes_Edicao] DEFAULT (GETDATE()),
  [Status] SMALLINT NULL CONSTRAINT [DF_vwClientes_Status] DEFAULT (0),
  [ClienteNome] VARCHAR(60) NULL,
  [ClienteApelido] VARCHAR(60) NULL,
  [Ativo] BIT NULL CONSTRAINT [DF_vwClientes_Ativo] DEFAULT (1),
  [Senha] VARCHAR(10) NULL,
  [UnidadeID] SMALLINT NULL,
  [PrecoID] TINYINT NULL CONSTRAINT [DF_vwClientes_PrecoID] DEFAULT (0),
  [Desconto] FLOAT NULL CONSTRAINT [DF_vwClientes_Desconto] DEFAULT (0),
  [Endereco] VARCHAR(100) NULL,
  [EnderecoNumero] SMALLINT NULL,
  [EnderecoComplemento] VARCHAR(60) NULL,
  [EnderecoBairro] VARCHAR(60) NULL,
  [EnderecoCidade] VARCHAR(60) NULL,
  [EnderecoUF] VARCHAR(2) NULL,
  [EnderecoCEP] VARCHAR(9) NULL,
  [EnderecoReferencia] VARCHAR(100) NULL,
  [Telefones] VARCHAR(60) NULL,
  [FAX] VARCHAR(20) NULL,
  [eMail] VARCHAR(100) NULL,
  [Credito] MONEY NULL CONSTRAINT [DF_vwClientes_Credito] DEFAULT (0),
  [CPF] FLOAT NULL,
  [CNPJ] FLOAT NULL,
  [RazaoSocial] VARCHAR(100) NULL,
  CONSTRAINT [PK_vwClientes] PRIMARY KEY ([ClienteID])
);
GO

-- Products. Tipo2 classifies them by its first letter: C/P composed, Q group, G freight, S service.
CREATE TABLE [vwProdutos] (
  [ProdutoID] BIGINT NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_vwProdutos_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwProdutos_Edicao] DEFAULT (GETDATE()),
  [Status] SMALLINT NULL CONSTRAINT [DF_vwProdutos_Status] DEFAULT (0),
  [ProdutoNome] VARCHAR(120) NULL,
  [ProdutoApelido] VARCHAR(60) NULL,
  [ProdutoGTIN] BIGINT NULL,
  [ProdutoBusca] INT NULL,
  [Foto] VARBINARY(MAX) NULL,
  [Ativo] BIT NULL CONSTRAINT [DF_vwProdutos_Ativo] DEFAULT (1),
  [Disponivel] BIT NULL CONSTRAINT [DF_vwProdutos_Disponivel] DEFAULT (1),
  [Tipo2] VARCHAR(10) NULL CONSTRAINT [DF_vwProdutos_Tipo2] DEFAULT ('R'),
  [CategoriaID] SMALLINT NULL,
  [UA] VARCHAR(6) NULL CONSTRAINT [DF_vwProdutos_UA] DEFAULT ('UN'),
  [UAFator] FLOAT NULL CONSTRAINT [DF_vwProdutos_UAFator] DEFAULT (1),
  [UN] VARCHAR(6) NULL CONSTRAINT [DF_vwProdutos_UN] DEFAULT ('UN'),
  [Tributacao2] VARCHAR(10) NULL,
  [Aliquota] FLOAT NULL CONSTRAINT [DF_vwProdutos_Aliquota] DEFAULT (0),
  [IPI] FLOAT NULL CONSTRAINT [DF_vwProdutos_IPI] DEFAULT (0),
  [Fracionado] BIT NULL CONSTRAINT [DF_vwProdutos_Fracionado] DEFAULT (0),
  [Peso] FLOAT NULL CONSTRAINT [DF_vwProdutos_Peso] DEFAULT (0),
  [Venda] BIT NULL CONSTRAINT [DF_vwProdutos_Venda] DEFAULT (1),
  [Comissionado] BIT NULL CONSTRAINT [DF_vwProdutos_Comissionado] DEFAULT (0),
  [Consignado] BIT NULL CONSTRAINT [DF_vwProdutos_Consignado] DEFAULT (0),
  [VendaObservacoes] BIT NULL CONSTRAINT [DF_vwProdutos_VendaObservacoes] DEFAULT (0),
  [VendaCSTA] INT NULL,
  [VendaCSTB] INT NULL,
  [VendaCFOP] INT NULL,
  [VendaCSOSN] INT NULL,
  [VendaPISCST] INT NULL,
  [VendaCOFINSCST] INT NULL,
  [CompraCFOP] INT NULL,
  [CompraCSTA] INT NULL,
  [CompraCSTB] INT NULL,
  [CompraPISCST] INT NULL,
  [CompraCOFINSCST] INT NULL,
  [TributacaoID] INT NULL,
  [ProdutoNCM] INT NULL,
  [Observacao1] SMALLINT NULL,
  [Observacao2] SMALLINT NULL,
  [Observacao3] SMALLINT NULL,
  [Observacao4] SMALLINT NULL,
  [Observacao5] SMALLINT NULL,
  [Observacao6] SMALLINT NULL,
  [Observacao7] SMALLINT NULL,
  [Observacao8] SMALLINT NULL,
  [ProdutoObservacoes] VARCHAR(255) NULL,
  [ImprimirFbVlLt] BIT NULL CONSTRAINT [DF_vwProdutos_ImprimirFbVlLt] DEFAULT (0),
  [FabricacaoData] DATETIME NULL,
  [Validade] INT NULL CONSTRAINT [DF_vwProdutos_Validade] DEFAULT (0),
  [Lote] VARCHAR(20) NULL,
  [Desconto] FLOAT NULL CONSTRAINT [DF_vwProdutos_Desconto] DEFAULT (0),
  [DescontoPercentualMaximo] FLOAT NULL CONSTRAINT [DF_vwProdutos_DescontoPercentualMaximo] DEFAULT (0),
  [PercentualDeCusto] FLOAT NULL CONSTRAINT [DF_vwProdutos_PercentualDeCusto] DEFAULT (0),
  [PercentualDeLucro] FLOAT NULL CONSTRAINT [DF_vwProdutos_PercentualDeLucro] DEFAULT (0),
  [Perda] FLOAT NULL CONSTRAINT [DF_vwProdutos_Perda] DEFAULT (0),
  [ReajusteTolerancia] FLOAT NULL CONSTRAINT [DF_vwProdutos_ReajusteTolerancia] DEFAULT (0),
  [SetorID] SMALLINT NULL,
  [ImpressoraID] SMALLINT NULL,
  [ImprimirSeparado] BIT NULL CONSTRAINT [DF_vwProdutos_ImprimirSeparado] DEFAULT (0),
  [ImprimirProducao] BIT NULL CONSTRAINT [DF_vwProdutos_ImprimirProducao] DEFAULT (1),
  [Permanencia] BIT NULL CONSTRAINT [DF_vwProdutos_Permanencia] DEFAULT (0),
  [PermanenciaTipo] SMALLINT NULL CONSTRAINT [DF_vwProdutos_PermanenciaTipo] DEFAULT (0),
  [PermanenciaIntervalo] INT NULL CONSTRAINT [DF_vwProdutos_PermanenciaIntervalo] DEFAULT (0),
  [PermanenciaTolerancia] DATETIME NULL,
  [PermanenciaReferencia] DATETIME NULL,
  CONSTRAINT [PK_vwProdutos] PRIMARY KEY ([ProdutoID])
);
CREATE INDEX [IX_vwProdutos_ProdutoBusca] ON [vwProdutos] ([ProdutoBusca]);
GO

-- Sector and printer of a product per unit and environment.
CREATE TABLE [vwProdutosAmbientes] (
  [ProdutoID] BIGINT NOT NULL,
  [UnidadeID] SMALLINT NOT NULL,
  [AmbienteID] TINYINT NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_vwProdutosAmbientes_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwProdutosAmbientes_Edicao] DEFAULT (GETDATE()),
  [Status] SMALLINT NULL CONSTRAINT [DF_vwProdutosAmbientes_Status] DEFAULT (0),
  [SetorID] SMALLINT NULL,
  [ImpressoraID] SMALLINT NULL,
  CONSTRAINT [PK_vwProdutosAmbientes] PRIMARY KEY ([ProdutoID], [UnidadeID], [AmbienteID])
);
GO

-- Components of composed and group products, and optional items.
CREATE TABLE [vwProdutosComposicoes] (
  [ProdutoID] BIGINT NOT NULL,
  [Produto2ID] BIGINT NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_vwProdutosComposicoes_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwProdutosComposicoes_Edicao] DEFAULT (GETDATE()),
  [Status] SMALLINT NULL CONSTRAINT [DF_vwProdutosComposicoes_Status] DEFAULT (0),
  [QDE] FLOAT NULL CONSTRAINT [DF_vwProdutosComposicoes_QDE] DEFAULT (1),
  [Baixar] BIT NULL CONSTRAINT [DF_vwProdutosComposicoes_Baixar] DEFAULT (1),
  [PrecoZero] BIT NULL CONSTRAINT [DF_vwProdutosComposicoes_PrecoZero] DEFAULT (0),
  [ProdutoRelacionado] BIT NULL CONSTRAINT [DF_vwProdutosComposicoes_ProdutoRelacionado] DEFAULT (0),
  [AtendimentosRelacionados] INT NULL CONSTRAINT [DF_vwProdutosComposicoes_AtendimentosRelacionados] DEFAULT (0),
  [GrupoDeOpcionais] SMALLINT NULL,
  CONSTRAINT [PK_vwProdutosComposicoes] PRIMARY KEY ([ProdutoID], [Produto2ID])
);
GO

-- Sale prices of a product per price list.
CREATE TABLE [vwProdutosPrecosDeVenda] (
  [ProdutoID] BIGINT NOT NULL,
  [PrecoID] SMALLINT NOT NULL,
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwProdutosPrecosDeVenda_Edicao] DEFAULT (GETDATE()),
  [Preco] MONEY NULL CONSTRAINT [DF_vwProdutosPrecosDeVenda_Preco] DEFAULT (0),
  [Lucro] FLOAT NULL CONSTRAINT [DF_vwProdutosPrecosDeVenda_Lucro] DEFAULT (0),
  CONSTRAINT [PK_vwProdutosPrecosDeVenda] PRIMARY KEY ([ProdutoID], [PrecoID])
);
GO

-- Products a package covers and their allowances.
CREATE TABLE [PacotesProdutos] (
  [PacoteID] SMALLINT NOT NULL,
  [ProdutoID] BIGINT NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_PacotesProdutos_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_PacotesProdutos_Edicao] DEFAULT (GETDATE()),
  [Status] SMALLINT NULL CONSTRAINT [DF_PacotesProdutos_Status] DEFAULT (0),
  [Qde] FLOAT NULL CONSTRAINT [DF_PacotesProdutos_Qde] DEFAULT (0),
  CONSTRAINT [PK_PacotesProdutos] PRIMARY KEY ([PacoteID], [ProdutoID])
);
GO

-- Fiscal documents (coupons, pre-bills).
CREATE TABLE [vwDocumentosFiscais] (
  [DocumentoFiscalID] BIGINT IDENTITY(1,1) NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_vwDocumentosFiscais_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwDocumentosFiscais_Edicao] DEFAULT (GETDATE()),
  [Status] SMALLINT NULL CONSTRAINT [DF_vwDocumentosFiscais_Status] DEFAULT (0),
  [ConexaoID] BIGINT NULL,
  [Documento] INT NULL CONSTRAINT [DF_vwDocumentosFiscais_Documento] DEFAULT (0),
  [ECFID] SMALLINT NULL,
  [CCF] INT NULL,
  [ECF] INT NULL,
  [CER] INT NULL,
  [COO] INT NULL,
  CONSTRAINT [PK_vwDocumentosFiscais] PRIMARY KEY ([DocumentoFiscalID])
);
CREATE INDEX [IX_vwDocumentosFiscais_ECFID_CCF] ON [vwDocumentosFiscais] ([ECFID], [CCF]);
GO

-- Sales (ledger entries). Open while Emissao is NULL. Ids start at vwParametros.LancamentoInicial.
CREATE TABLE [vwLancamentos] (
  [LancamentoID] BIGINT IDENTITY(1,1) NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_vwLancamentos_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwLancamentos_Edicao] DEFAULT (GETDATE()),
  [ConexaoID] BIGINT NULL,
  [LancamentoOrigemID] BIGINT NULL,
  [Status] SMALLINT NULL CONSTRAINT [DF_vwLancamentos_Status] DEFAULT (0),
  [Tipo] TINYINT NULL CONSTRAINT [DF_vwLancamentos_Tipo] DEFAULT (0),
  [Atendimento] INT NULL CONSTRAINT [DF_vwLancamentos_Atendimento] DEFAULT (0),
  [AtendimentoID] INT NULL,
  [UnidadeID] SMALLINT NULL,
  [HistoricoID] VARCHAR(20) NULL,
  [CentroDeResultadoID] SMALLINT NULL,
  [ClienteID] VARCHAR(20) NULL,
  [FornecedorID] VARCHAR(20) NULL,
  [Memorando] VARCHAR(250) NULL,
  [Requisicao] DATETIME NULL,
  [Emissao] DATETIME NULL,
  [EmissaoConexaoID] BIGINT NULL,
  [Movimento] DATETIME NULL,
  [NF] INT NULL,
  [NFSerie] VARCHAR(10) NULL,
  [NFSubSerie] VARCHAR(10) NULL,
  [Valor] MONEY NULL CONSTRAINT [DF_vwLancamentos_Valor] DEFAULT (0),
  [Abatimento] MONEY NULL CONSTRAINT [DF_vwLancamentos_Abatimento] DEFAULT (0),
  [AbatimentoPercentual] FLOAT NULL CONSTRAINT [DF_vwLancamentos_AbatimentoPercentual] DEFAULT (0),
  [Bonificacao] MONEY NULL CONSTRAINT [DF_vwLancamentos_Bonificacao] DEFAULT (0),
  [Encargos] MONEY NULL CONSTRAINT [DF_vwLancamentos_Encargos] DEFAULT (0),
  [ContraVale] MONEY NULL CONSTRAINT [DF_vwLancamentos_ContraVale] DEFAULT (0),
  [Consumacao] MONEY NULL CONSTRAINT [DF_vwLancamentos_Consumacao] DEFAULT (0),
  [Frete] MONEY NULL CONSTRAINT [DF_vwLancamentos_Frete] DEFAULT (0),
  [ValorTotal] MONEY NULL CONSTRAINT [DF_vwLancamentos_ValorTotal] DEFAULT (0),
  [Troco] MONEY NULL CONSTRAINT [DF_vwLancamentos_Troco] DEFAULT (0),
  [DocumentoFiscalID] BIGINT NULL,
  [Modelo] VARCHAR(8) NULL,
  [Operacao] SMALLINT NULL,
  [NFENaturezaDaOperacao] VARCHAR(50) NULL,
  [NFE] CHAR(1) NULL,
  [NFERecibo] VARCHAR(20) NULL,
  [NFEChave] VARCHAR(44) NULL,
  [NFEAutorizacao] VARCHAR(20) NULL,
  [NFEStatus] CHAR(1) NULL,
  [NFEMotivo] VARCHAR(255) NULL,
  [NFEDadosComplementares] VARCHAR(2000) NULL,
  [NFESaidaEntrada] SMALLINT NULL,
  [NFEFormaDePagamento] SMALLINT NULL,
  [Envio] DATETIME NULL,
  [Transportador] BIGINT NULL,
  CONSTRAINT [PK_vwLancamentos] PRIMARY KEY ([LancamentoID])
);
CREATE INDEX [IX_vwLancamentos_UnidadeID_Atendimento_Tipo] ON [vwLancamentos] ([UnidadeID], [Atendimento], [Tipo]) WHERE Emissao IS NULL;
CREATE INDEX [IX_vwLancamentos_LancamentoOrigemID] ON [vwLancamentos] ([LancamentoOrigemID]);
CREATE INDEX [IX_vwLancamentos_DocumentoFiscalID] ON [vwLancamentos] ([DocumentoFiscalID]);
CREATE INDEX [IX_vwLancamentos_ClienteID] ON [vwLancamentos] ([ClienteID]);
GO

-- Companion row of a sale proper (Tipo 16 to 64, and 210).
CREATE TABLE [vwLancamentosVendas] (
  [LancamentoID] BIGINT NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_vwLancamentosVendas_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwLancamentosVendas_Edicao] DEFAULT (GETDATE()),
  [Status] SMALLINT NULL CONSTRAINT [DF_vwLancamentosVendas_Status] DEFAULT (0),
  [Bloqueado] BIT NULL CONSTRAINT [DF_vwLancamentosVendas_Bloqueado] DEFAULT (0),
  [VendedorID] BIGINT NULL,
  [CorretorID] BIGINT NULL,
  [CorretorBonus] MONEY NULL,
  [EntregadorID] BIGINT NULL,
  [FreteID] BIGINT NULL,
  [TaxaDeServicoID] BIGINT NULL,
  [Envio] DATETIME NULL,
  [SequencialDiario] SMALLINT NULL,
  [PacoteID] SMALLINT NULL,
  [Credito] MONEY NULL,
  [CheckInID] SMALLINT NULL,
  [CheckInConsumacao] MONEY NULL,
  [EntregaNome] VARCHAR(60) NULL,
  [EnderecoID] BIGINT NULL,
  [Homens] TINYINT NULL,
  [Mulheres] TINYINT NULL,
  [Criancas] TINYINT NULL,
  [Dinheiro] MONEY NULL,
  [Cheque] MONEY NULL,
  [CartaoID] SMALLINT NULL,
  [CartaoNumero] VARCHAR(30) NULL,
  [CartaoValidade] INT NULL,
  [CartaoCS] SMALLINT NULL,
  [ReservaDeCartaoID] BIGINT NULL,
  [ReservaDeCartaoResponsavel] BIT NULL,
  [Protocolo] VARCHAR(30) NULL,
  CONSTRAINT [PK_vwLancamentosVendas] PRIMARY KEY ([LancamentoID])
);
GO

-- Companion row of a hotel-room sale (Tipo 18).
CREATE TABLE [vwLancamentosApartamentos] (
  [LancamentoID] BIGINT NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_vwLancamentosApartamentos_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwLancamentosApartamentos_Edicao] DEFAULT (GETDATE()),
  [Status] SMALLINT NULL CONSTRAINT [DF_vwLancamentosApartamentos_Status] DEFAULT (0),
  [Entrada] DATETIME NULL,
  [Saida] DATETIME NULL,
  [ReservaApartamentoID] BIGINT NULL,
  [QtdAdultos] SMALLINT NULL,
  [QtdAdultosFree] SMALLINT NULL,
  [QtdCriancas] SMALLINT NULL,
  [QtdCriancasFree] SMALLINT NULL,
  [QtdCamaExtra] SMALLINT NULL,
  [OcasiaoEspecial] INT NULL,
  [TipoDeAlimentacaoID] INT NULL,
  [ValorDiaria] MONEY NULL CONSTRAINT [DF_vwLancamentosApartamentos_ValorDiaria] DEFAULT (0),
  [ValorCamaExtra] MONEY NULL,
  [TotalDiaria] MONEY NULL,
  [MotivoViagem] SMALLINT NULL,
  [MeioTransporte] SMALLINT NULL,
  [Observacao] VARCHAR(255) NULL,
  CONSTRAINT [PK_vwLancamentosApartamentos] PRIMARY KEY ([LancamentoID])
);
GO

-- Printed bill checks of a sale.
CREATE TABLE [vwLancamentosConferencias] (
  [LancamentoConferenciaID] BIGINT IDENTITY(1,1) NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_vwLancamentosConferencias_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwLancamentosConferencias_Edicao] DEFAULT (GETDATE()),
  [Status] SMALLINT NULL CONSTRAINT [DF_vwLancamentosConferencias_Status] DEFAULT (0),
  [ConexaoID] BIGINT NULL,
  [LancamentoID] BIGINT NULL,
  [DocumentoFiscalID] BIGINT NULL,
  [PessoaID] BIGINT NULL,
  CONSTRAINT [PK_vwLancamentosConferencias] PRIMARY KEY ([LancamentoConferenciaID])
);
CREATE INDEX [IX_vwLancamentosConferencias_LancamentoID] ON [vwLancamentosConferencias] ([LancamentoID]);
GO

-- Payments of a sale. Lançamento is the older name of LancamentoID (always equal).
CREATE TABLE [vwLancamentosFormasDePagamento] (
  [LancamentoFormaDePagamentoID] BIGINT IDENTITY(1,1) NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_vwLancamentosFormasDePagamento_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwLancamentosFormasDePagamento_Edicao] DEFAULT (GETDATE()),
  [Status] SMALLINT NULL CONSTRAINT [DF_vwLancamentosFormasDePagamento_Status] DEFAULT (0),
  [ConexaoID] BIGINT NULL,
  [LancamentoID] BIGINT NULL,
  [Lançamento] AS ([LancamentoID]),
  [SP] TINYINT NULL CONSTRAINT [DF_vwLancamentosFormasDePagamento_SP] DEFAULT (0),
  [FormaDePagamentoID] INT NULL,
  [Parcelas] SMALLINT NULL CONSTRAINT [DF_vwLancamentosFormasDePagamento_Parcelas] DEFAULT (1),
  [Valor] MONEY NULL CONSTRAINT [DF_vwLancamentosFormasDePagamento_Valor] DEFAULT (0),
  [TEFID] BIGINT NULL,
  [LancamentoDevolucao] BIGINT NULL,
  CONSTRAINT [PK_vwLancamentosFormasDePagamento] PRIMARY KEY ([LancamentoFormaDePagamentoID])
);
CREATE INDEX [IX_vwLancamentosFormasDePagamento_LancamentoID_SP] ON [vwLancamentosFormasDePagamento] ([LancamentoID], [SP]);
GO

-- Receivable and payable instalments of a sale.
CREATE TABLE [vwContas] (
  [ContaID] BIGINT IDENTITY(1,1) NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_vwContas_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwContas_Edicao] DEFAULT (GETDATE()),
  [Status] SMALLINT NULL CONSTRAINT [DF_vwContas_Status] DEFAULT (0),
  [ConexaoID] BIGINT NULL,
  [LancamentoID] BIGINT NULL,
  [Natureza] SMALLINT NULL CONSTRAINT [DF_vwContas_Natureza] DEFAULT (1),
  [Vencimento] DATETIME NULL,
  [Valor] MONEY NULL CONSTRAINT [DF_vwContas_Valor] DEFAULT (0),
  [Acrescimos] MONEY NULL CONSTRAINT [DF_vwContas_Acrescimos] DEFAULT (0),
  [Descontos] MONEY NULL CONSTRAINT [DF_vwContas_Descontos] DEFAULT (0),
  [ValorTotal] MONEY NULL CONSTRAINT [DF_vwContas_ValorTotal] DEFAULT (0),
  [FormaDePagamentoID] INT NULL,
  [Recebimento] DATETIME NULL,
  [RecebimentoConexaoID] BIGINT NULL,
  [Pagamento] DATETIME NULL,
  [PagamentoConexaoID] BIGINT NULL,
  [INSS] MONEY NULL CONSTRAINT [DF_vwContas_INSS] DEFAULT (0),
  [IR] MONEY NULL CONSTRAINT [DF_vwContas_IR] DEFAULT (0),
  [ISS] MONEY NULL CONSTRAINT [DF_vwContas_ISS] DEFAULT (0),
  [COFINS] MONEY NULL CONSTRAINT [DF_vwContas_COFINS] DEFAULT (0),
  [ContaCorrenteID] INT NULL,
  [TEFID] BIGINT NULL,
  [SP] TINYINT NULL,
  [Parcela] INT NULL CONSTRAINT [DF_vwContas_Parcela] DEFAULT (1),
  [Parcelas] INT NULL CONSTRAINT [DF_vwContas_Parcelas] DEFAULT (1),
  [Documento] VARCHAR(30) NULL,
  [DocumentoBanco] SMALLINT NULL,
  CONSTRAINT [PK_vwContas] PRIMARY KEY ([ContaID])
);
CREATE INDEX [IX_vwContas_LancamentoID] ON [vwContas] ([LancamentoID]);
GO

-- Orders of a sale; Natureza -1 counts, 0 voided.
CREATE TABLE [vwPedidos] (
  [PedidoID] BIGINT IDENTITY(1,1) NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_vwPedidos_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwPedidos_Edicao] DEFAULT (GETDATE()),
  [Status] SMALLINT NULL CONSTRAINT [DF_vwPedidos_Status] DEFAULT (0),
  [ConexaoID] BIGINT NULL,
  [LancamentoID] BIGINT NULL,
  [LancamentoOrigemID] BIGINT NULL,
  [Natureza] SMALLINT NULL CONSTRAINT [DF_vwPedidos_Natureza] DEFAULT (-1),
  [UnidadeID] SMALLINT NULL,
  [AmbienteID] TINYINT NULL CONSTRAINT [DF_vwPedidos_AmbienteID] DEFAULT (0),
  [SetorID] SMALLINT NULL,
  [Requisicao] DATETIME NULL,
  [Entrega] DATETIME NULL,
  [VendedorID] BIGINT NULL,
  [VendedorComissao] MONEY NULL CONSTRAINT [DF_vwPedidos_VendedorComissao] DEFAULT (0),
  [VendedorComissaoValor] MONEY NULL CONSTRAINT [DF_vwPedidos_VendedorComissaoValor] DEFAULT (0),
  [CorretorID] BIGINT NULL,
  [CorretorComissao] MONEY NULL CONSTRAINT [DF_vwPedidos_CorretorComissao] DEFAULT (0),
  CONSTRAINT [PK_vwPedidos] PRIMARY KEY ([PedidoID])
);
CREATE INDEX [IX_vwPedidos_LancamentoID] ON [vwPedidos] ([LancamentoID]);
GO

-- Order lines; SubItem 0 = main line, Fator 0 = cancelled.
CREATE TABLE [vwPedidosProdutos] (
  [PedidoProdutoID] BIGINT IDENTITY(1,1) NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_vwPedidosProdutos_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwPedidosProdutos_Edicao] DEFAULT (GETDATE()),
  [Status] SMALLINT NULL CONSTRAINT [DF_vwPedidosProdutos_Status] DEFAULT (0),
  [PedidoID] BIGINT NULL,
  [Item] SMALLINT NULL CONSTRAINT [DF_vwPedidosProdutos_Item] DEFAULT (1),
  [SubItem] TINYINT NULL CONSTRAINT [DF_vwPedidosProdutos_SubItem] DEFAULT (0),
  [ProdutoID] BIGINT NULL,
  [QDE] FLOAT NULL CONSTRAINT [DF_vwPedidosProdutos_QDE] DEFAULT (1),
  [Fator] FLOAT NULL CONSTRAINT [DF_vwPedidosProdutos_Fator] DEFAULT (1),
  [SetorID] SMALLINT NULL,
  [Preco] MONEY NULL CONSTRAINT [DF_vwPedidosProdutos_Preco] DEFAULT (0),
  [Desconto] MONEY NULL CONSTRAINT [DF_vwPedidosProdutos_Desconto] DEFAULT (0),
  [PrecoTotal] MONEY NULL CONSTRAINT [DF_vwPedidosProdutos_PrecoTotal] DEFAULT (0),
  [Taxa] SMALLINT NULL,
  [ECFItem] SMALLINT NULL,
  [Tributacao2] VARCHAR(10) NULL,
  [ICMS] FLOAT NULL CONSTRAINT [DF_vwPedidosProdutos_ICMS] DEFAULT (0),
  [ISS] FLOAT NULL CONSTRAINT [DF_vwPedidosProdutos_ISS] DEFAULT (0),
  [CSTA] INT NULL,
  [CSTB] INT NULL,
  [CFOP] INT NULL,
  [CSOSN] INT NULL,
  [CSTPIS] INT NULL,
  [CSTCOFINS] INT NULL,
  [Bonificacao] MONEY NULL,
  [BonificacaoConclusao] DATETIME NULL,
  [Observacoes] VARCHAR(255) NULL,
  [ProdutoOrigemID] BIGINT NULL,
  [LancamentoOrigemID] BIGINT NULL,
  CONSTRAINT [PK_vwPedidosProdutos] PRIMARY KEY ([PedidoProdutoID])
);
CREATE INDEX [IX_vwPedidosProdutos_PedidoID_Item_SubItem] ON [vwPedidosProdutos] ([PedidoID], [Item], [SubItem]);
CREATE INDEX [IX_vwPedidosProdutos_ProdutoID] ON [vwPedidosProdutos] ([ProdutoID]);
GO

-- Production tickets that did not reach their printer: the finished document (printer bytes)
-- of one ticket of an order, kept until it is delivered; one attempt per printer is due at
-- ProximaTentativa. Copias is the number of copies still owed.
CREATE TABLE [vwImpressoesPendentes] (
  [ImpressaoPendenteID] BIGINT IDENTITY(1,1) NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_vwImpressoesPendentes_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwImpressoesPendentes_Edicao] DEFAULT (GETDATE()),
  [PedidoID] BIGINT NULL,
  [ImpressoraID] SMALLINT NULL,
  [ImpressoraNome] VARCHAR(60) NULL,
  [Configuracao] VARCHAR(255) NULL,
  [Titulo] VARCHAR(255) NULL,
  [Copias] SMALLINT NULL CONSTRAINT [DF_vwImpressoesPendentes_Copias] DEFAULT (1),
  [Documento] VARBINARY(MAX) NULL,
  [Tentativas] INT NULL CONSTRAINT [DF_vwImpressoesPendentes_Tentativas] DEFAULT (0),
  [ProximaTentativa] DATETIME NULL CONSTRAINT [DF_vwImpressoesPendentes_ProximaTentativa] DEFAULT (GETDATE()),
  [UltimoErro] VARCHAR(255) NULL,
  [TicketID] BIGINT NULL,
  [Sondar] SMALLINT NULL CONSTRAINT [DF_vwImpressoesPendentes_Sondar] DEFAULT (0),
  CONSTRAINT [PK_vwImpressoesPendentes] PRIMARY KEY ([ImpressaoPendenteID])
);
CREATE INDEX [IX_vwImpressoesPendentes_ImpressoraID] ON [vwImpressoesPendentes] ([ImpressoraID]);
CREATE INDEX [IX_vwImpressoesPendentes_PedidoID] ON [vwImpressoesPendentes] ([PedidoID]);
CREATE INDEX [IX_vwImpressoesPendentes_TicketID] ON [vwImpressoesPendentes] ([TicketID]);
GO

-- The production tickets an order posted by the import owes, written with the order: one row
-- per ticket (its printer, its sector and, for a product printed unit by unit, the unit's
-- position from 1; 0 otherwise). Entregue is when its printer took it; NULL while owed.
CREATE TABLE [vwTickets] (
  [TicketID] BIGINT IDENTITY(1,1) NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_vwTickets_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwTickets_Edicao] DEFAULT (GETDATE()),
  [PedidoID] BIGINT NULL,
  [ImpressoraID] SMALLINT NULL,
  [SetorID] SMALLINT NULL,
  [Posicao] INT NULL CONSTRAINT [DF_vwTickets_Posicao] DEFAULT (0),
  [Entregue] DATETIME NULL,
  CONSTRAINT [PK_vwTickets] PRIMARY KEY ([TicketID])
);
CREATE INDEX [IX_vwTickets_PedidoID] ON [vwTickets] ([PedidoID]);
CREATE INDEX [IX_vwTickets_Entregue] ON [vwTickets] ([Entregue]);
GO

-- Bill-check queue read by the cashier program.
CREATE TABLE [Conferencias] (
  [ConferenciaID] BIGINT IDENTITY(1,1) NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_Conferencias_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_Conferencias_Edicao] DEFAULT (GETDATE()),
  [Status] SMALLINT NULL CONSTRAINT [DF_Conferencias_Status] DEFAULT (0),
  [LancamentoID] BIGINT NULL,
  [PessoaID] BIGINT NULL,
  [ComputadorID] INT NULL,
  [Texto] VARCHAR(MAX) NULL,
  CONSTRAINT [PK_Conferencias] PRIMARY KEY ([ConferenciaID])
);
CREATE INDEX [IX_Conferencias_ComputadorID] ON [Conferencias] ([ComputadorID]);
GO

-- Pre-sales. VendedorComissão is the older name of VendedorComissaoValor (always equal).
CREATE TABLE [PreVendas] (
  [PreVendaID] BIGINT IDENTITY(1,1) NOT NULL,
  [DataDaInclusão] DATETIME NULL CONSTRAINT [DF_PreVendas_DataDaInclusão] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_PreVendas_Edicao] DEFAULT (GETDATE()),
  [Status] INT NULL CONSTRAINT [DF_PreVendas_Status] DEFAULT (0),
  [PreVendaDestino] BIGINT NULL,
  [Lançamento] BIGINT NULL,
  [Natureza] INT NULL CONSTRAINT [DF_PreVendas_Natureza] DEFAULT (0),
  [Setor] INT NULL,
  [Cliente] INT NULL,
  [Fornecedor] INT NULL,
  [Vendedor] INT NULL,
  [Comissão] FLOAT NULL CONSTRAINT [DF_PreVendas_Comissão] DEFAULT (0),
  [VendedorComissaoValor] FLOAT NULL CONSTRAINT [DF_PreVendas_VendedorComissaoValor] DEFAULT (0),
  [VendedorComissão] AS ([VendedorComissaoValor]),
  [Desconto] MONEY NULL CONSTRAINT [DF_PreVendas_Desconto] DEFAULT (0),
  [PercentualDesconto] FLOAT NULL CONSTRAINT [DF_PreVendas_PercentualDesconto] DEFAULT (0),
  [ValorTotal] MONEY NULL CONSTRAINT [DF_PreVendas_ValorTotal] DEFAULT (0),
  CONSTRAINT [PK_PreVendas] PRIMARY KEY ([PreVendaID])
);
GO

-- Card reservations.
CREATE TABLE [ReservasDeCartoes] (
  [ReservaDeCartaoID] BIGINT IDENTITY(1,1) NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_ReservasDeCartoes_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_ReservasDeCartoes_Edicao] DEFAULT (GETDATE()),
  [Status] SMALLINT NULL CONSTRAINT [DF_ReservasDeCartoes_Status] DEFAULT (0),
  [GuiaPacotePaga] BIT NULL CONSTRAINT [DF_ReservasDeCartoes_GuiaPacotePaga] DEFAULT (0),
  CONSTRAINT [PK_ReservasDeCartoes] PRIMARY KEY ([ReservaDeCartaoID])
);
GO

-- Sales of a card reservation.
CREATE TABLE [ReservasDeCartoesLancamentos] (
  [ReservaDeCartaoID] BIGINT NOT NULL,
  [LancamentoID] BIGINT NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_ReservasDeCartoesLancamentos_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_ReservasDeCartoesLancamentos_Edicao] DEFAULT (GETDATE()),
  [Status] SMALLINT NULL CONSTRAINT [DF_ReservasDeCartoesLancamentos_Status] DEFAULT (0),
  CONSTRAINT [PK_ReservasDeCartoesLancamentos] PRIMARY KEY ([ReservaDeCartaoID], [LancamentoID])
);
GO

-- Inbox of the handheld terminals: one row per ordered item (Tipo < 9) or bill check (Tipo 9).
CREATE TABLE [Remoto_Pedidos] (
  [Código] BIGINT IDENTITY(1,1) NOT NULL,
  [DataDaInclusão] DATETIME NULL CONSTRAINT [DF_Remoto_Pedidos_DataDaInclusão] DEFAULT (GETDATE()),
  [Status] INT NULL CONSTRAINT [DF_Remoto_Pedidos_Status] DEFAULT (0),
  [Atendimento] INT NULL CONSTRAINT [DF_Remoto_Pedidos_Atendimento] DEFAULT (0),
  [Localização] VARCHAR(20) NULL CONSTRAINT [DF_Remoto_Pedidos_Localização] DEFAULT (''),
  [Tipo] INT NULL CONSTRAINT [DF_Remoto_Pedidos_Tipo] DEFAULT (0),
  [Produto] BIGINT NULL CONSTRAINT [DF_Remoto_Pedidos_Produto] DEFAULT (0),
  [Qde] FLOAT NULL CONSTRAINT [DF_Remoto_Pedidos_Qde] DEFAULT (1),
  [Vendedor] BIGINT NULL CONSTRAINT [DF_Remoto_Pedidos_Vendedor] DEFAULT (0),
  [Cliente] VARCHAR(20) NULL CONSTRAINT [DF_Remoto_Pedidos_Cliente] DEFAULT (''),
  [Observacoes] VARCHAR(1000) NULL,
  [Opcionais] VARCHAR(255) NULL,
  [QdeHomens] SMALLINT NULL CONSTRAINT [DF_Remoto_Pedidos_QdeHomens] DEFAULT (0),
  [QdeMulheres] SMALLINT NULL CONSTRAINT [DF_Remoto_Pedidos_QdeMulheres] DEFAULT (0),
  [QdeCriancas] SMALLINT NULL CONSTRAINT [DF_Remoto_Pedidos_QdeCriancas] DEFAULT (0),
  CONSTRAINT [PK_Remoto_Pedidos] PRIMARY KEY ([Código])
);
CREATE INDEX [IX_Remoto_Pedidos_Tipo_Atendimento_Localização_Vendedor_Cliente_Código] ON [Remoto_Pedidos] ([Tipo], [Atendimento], [Localização], [Vendedor], [Cliente], [Código]);
GO

-- Inbox rows the import refused, set aside with the reason (Motivo), the product as the order's
-- lines name it (Descricao) and the order that took the other rows of their group (PedidoID).
-- The inbox columns keep the values as they were written (the inbox's own types).
-- Situacao 0: waiting for the operator; 1: discarded; 2: sent back to the inbox.
-- The operator who discarded it or sent it back (UsuarioID), when (Edicao) and why
-- (Justificativa).
CREATE TABLE [vwLinhasRecusadas] (
  [LinhaRecusadaID] BIGINT IDENTITY(1,1) NOT NULL,
  [Inclusao] DATETIME NULL CONSTRAINT [DF_vwLinhasRecusadas_Inclusao] DEFAULT (GETDATE()),
  [Edicao] DATETIME NULL CONSTRAINT [DF_vwLinhasRecusadas_Edicao] DEFAULT (GETDATE()),
  [Situacao] SMALLINT NULL CONSTRAINT [DF_vwLinhasRecusadas_Situacao] DEFAULT (0),
  [UsuarioID] BIGINT NULL,
  [Justificativa] VARCHAR(255) NULL,
  [ConexaoID] BIGINT NULL,
  [PedidoID] BIGINT NULL,
  [Descricao] VARCHAR(255) NULL,
  [Motivo] VARCHAR(255) NULL,
  [Código] BIGINT NULL,
  [DataDaInclusão] DATETIME NULL,
  [Status] INT NULL,
  [Atendimento] INT NULL,
  [Localização] VARCHAR(20) NULL,
  [Tipo] INT NULL,
  [Produto] BIGINT NULL,
  [Qde] FLOAT NULL,
  [Vendedor] BIGINT NULL,
  [Cliente] VARCHAR(20) NULL,
  [Observacoes] VARCHAR(1000) NULL,
  [Opcionais] VARCHAR(255) NULL,
  [QdeHomens] SMALLINT NULL,
  [QdeMulheres] SMALLINT NULL,
  [QdeCriancas] SMALLINT NULL,
  CONSTRAINT [PK_vwLinhasRecusadas] PRIMARY KEY ([LinhaRecusadaID])
);
CREATE INDEX [IX_vwLinhasRecusadas_PedidoID] ON [vwLinhasRecusadas] ([PedidoID]);
CREATE INDEX [IX_vwLinhasRecusadas_Situacao] ON [vwLinhasRecusadas] ([Situacao]);
GO

-- Collection agents.
CREATE TABLE [AgentesCobradores] (
  [Código] INT NOT NULL,
  [Descrição] VARCHAR(60) NULL,
  [Ativo] BIT NULL CONSTRAINT [DF_AgentesCobradores_Ativo] DEFAULT (1),
  [Favorito] BIT NULL CONSTRAINT [DF_AgentesCobradores_Favorito] DEFAULT (0),
  CONSTRAINT [PK_AgentesCobradores] PRIMARY KEY ([Código])
);
GO

-- Turnstiles.
CREATE TABLE [Catraca] (
  [CatracaID] INT NOT NULL,
  [Numero] INT NULL,
  [Ativo] BIT NULL CONSTRAINT [DF_Catraca_Ativo] DEFAULT (1),
  CONSTRAINT [PK_Catraca] PRIMARY KEY ([CatracaID])
);
GO

-- Product categories.
CREATE TABLE [Categorias] (
  [Código] SMALLINT NOT NULL,
  [Descrição] VARCHAR(60) NULL,
  CONSTRAINT [PK_Categorias] PRIMARY KEY ([Código])
);
GO

-- Product groups.
CREATE TABLE [Grupos] (
  [Código] INT NOT NULL,
  [Descrição] VARCHAR(60) NULL,
  [Favorito] BIT NULL CONSTRAINT [DF_Grupos_Favorito] DEFAULT (0),
  CONSTRAINT [PK_Grupos] PRIMARY KEY ([Código])
);
GO

-- Nationalities.
CREATE TABLE [Paises] (
  [paisID] INT NOT NULL,
  [Gentilico] VARCHAR(60) NULL,
  CONSTRAINT [PK_Paises] PRIMARY KEY ([paisID])
);
GO

-- Payment plans.
CREATE TABLE [PlanosDePagamento] (
  [Código] INT NOT NULL,
  [Descrição] VARCHAR(60) NULL,
  CONSTRAINT [PK_PlanosDePagamento] PRIMARY KEY ([Código])
);
GO

-- Meal plans.
CREATE TABLE [TiposDeAlimentacoes] (
  [TipoDeAlimentacaoID] INT NOT NULL,
  [Nome] VARCHAR(60) NULL,
  CONSTRAINT [PK_TiposDeAlimentacoes] PRIMARY KEY ([TipoDeAlimentacaoID])
);
GO

-- Customer types.
CREATE TABLE [TiposDeCliente] (
  [Código] INT NOT NULL,
  [Descrição] VARCHAR(60) NULL,
  [Favorito] BIT NULL CONSTRAINT [DF_TiposDeCliente_Favorito] DEFAULT (0),
  [Desconto] FLOAT NULL CONSTRAINT [DF_TiposDeCliente_Desconto] DEFAULT (0),
  [Preço] SMALLINT NULL,
  CONSTRAINT [PK_TiposDeCliente] PRIMARY KEY ([Código])
);
GO

-- Users' mailbox.
CREATE TABLE [Mensagens] (
  [Código] BIGINT IDENTITY(1,1) NOT NULL,
  [DataDaInclusão] DATETIME NULL CONSTRAINT [DF_Mensagens_DataDaInclusão] DEFAULT (GETDATE()),
  [DataDeEdição] DATETIME NULL CONSTRAINT [DF_Mensagens_DataDeEdição] DEFAULT (GETDATE()),
  [Status] SMALLINT NULL CONSTRAINT [DF_Mensagens_Status] DEFAULT (0),
  [Remetente] VARCHAR(20) NULL,
  [Destinatário] VARCHAR(20) NULL,
  [Assunto] VARCHAR(100) NULL,
  [Mensagem] VARCHAR(MAX) NULL,
  [Lida] BIT NULL CONSTRAINT [DF_Mensagens_Lida] DEFAULT (0),
  CONSTRAINT [PK_Mensagens] PRIMARY KEY ([Código])
);
CREATE INDEX [IX_Mensagens_Destinatário_Lida] ON [Mensagens] ([Destinatário], [Lida]);
GO

-- Scripts a structure synchronisation ran in full: the modification date of each script as
-- last run (days since 1899-12-30), when and by which administrator.
CREATE TABLE [vwEstruturasScripts] (
  [ScriptID] INT NOT NULL,
  [ScriptNome] VARCHAR(128) NOT NULL,
  [Modificado] FLOAT NOT NULL,
  [Execucao] DATETIME NULL CONSTRAINT [DF_vwEstruturasScripts_Execucao] DEFAULT (GETDATE()),
  [Usuario] VARCHAR(60) NULL,
  CONSTRAINT [PK_vwEstruturasScripts] PRIMARY KEY ([ScriptID], [ScriptNome])
);
GO

-- ---------------------------------------------------------------- foreign keys

ALTER TABLE [vwUnidadesAmbientes] ADD CONSTRAINT [FK_vwUnidadesAmbientes_vwUnidades] FOREIGN KEY ([UnidadeID]) REFERENCES [vwUnidades] ([UnidadeID]);
ALTER TABLE [vwUnidadesModalidades] ADD CONSTRAINT [FK_vwUnidadesModalidades_vwUnidades] FOREIGN KEY ([UnidadeID]) REFERENCES [vwUnidades] ([UnidadeID]);
ALTER TABLE [vwAtendimentos] ADD CONSTRAINT [FK_vwAtendimentos_vwUnidades] FOREIGN KEY ([UnidadeID]) REFERENCES [vwUnidades] ([UnidadeID]);
ALTER TABLE [vwComputadoresConfigs] ADD CONSTRAINT [FK_vwComputadoresConfigs_vwComputadores] FOREIGN KEY ([ComputadorID]) REFERENCES [vwComputadores] ([ComputadorID]) ON DELETE CASCADE;
ALTER TABLE [vwComputadoresModalidades] ADD CONSTRAINT [FK_vwComputadoresModalidades_vwComputadores] FOREIGN KEY ([ComputadorID]) REFERENCES [vwComputadores] ([ComputadorID]) ON DELETE CASCADE;
ALTER TABLE [vwPublicacoes] ADD CONSTRAINT [FK_vwPublicacoes_vwReplicacoes] FOREIGN KEY ([ReplicacaoID]) REFERENCES [vwReplicacoes] ([ReplicacaoID]);
ALTER TABLE [vwUsuariosRegras] ADD CONSTRAINT [FK_vwUsuariosRegras_vwUsuarios] FOREIGN KEY ([UsuarioID]) REFERENCES [vwUsuarios] ([UsuarioID]) ON DELETE CASCADE;
ALTER TABLE [vwUsuariosRegras] ADD CONSTRAINT [FK_vwUsuariosRegras_vwRegras] FOREIGN KEY ([RegraID]) REFERENCES [vwRegras] ([RegraID]) ON DELETE CASCADE;
ALTER TABLE [vwRegrasDireitos] ADD CONSTRAINT [FK_vwRegrasDireitos_vwRegras] FOREIGN KEY ([RegraID]) REFERENCES [vwRegras] ([RegraID]) ON DELETE CASCADE;
ALTER TABLE [vwDigitais] ADD CONSTRAINT [FK_vwDigitais_vwPessoas] FOREIGN KEY ([PessoaID]) REFERENCES [vwPessoas] ([PessoaID]) ON DELETE CASCADE;
ALTER TABLE [vwMunicipios] ADD CONSTRAINT [FK_vwMunicipios_vwUFs] FOREIGN KEY ([UFID]) REFERENCES [vwUFs] ([UFID]);
ALTER TABLE [vwProdutosAmbientes] ADD CONSTRAINT [FK_vwProdutosAmbientes_vwProdutos] FOREIGN KEY ([ProdutoID]) REFERENCES [vwProdutos] ([ProdutoID]) ON DELETE CASCADE;
ALTER TABLE [vwProdutosComposicoes] ADD CONSTRAINT [FK_vwProdutosComposicoes_vwProdutos] FOREIGN KEY ([ProdutoID]) REFERENCES [vwProdutos] ([ProdutoID]) ON DELETE CASCADE;
ALTER TABLE [vwProdutosPrecosDeVenda] ADD CONSTRAINT [FK_vwProdutosPrecosDeVenda_vwProdutos] FOREIGN KEY ([ProdutoID]) REFERENCES [vwProdutos] ([ProdutoID]) ON DELETE CASCADE;
ALTER TABLE [PacotesProdutos] ADD CONSTRAINT [FK_PacotesProdutos_vwPacotes] FOREIGN KEY ([PacoteID]) REFERENCES [vwPacotes] ([PacoteID]) ON DELETE CASCADE;
ALTER TABLE [vwLancamentosVendas] ADD CONSTRAINT [FK_vwLancamentosVendas_vwLancamentos] FOREIGN KEY ([LancamentoID]) REFERENCES [vwLancamentos] ([LancamentoID]) ON DELETE CASCADE;
ALTER TABLE [vwLancamentosApartamentos] ADD CONSTRAINT [FK_vwLancamentosApartamentos_vwLancamentos] FOREIGN KEY ([LancamentoID]) REFERENCES [vwLancamentos] ([LancamentoID]) ON DELETE CASCADE;
ALTER TABLE [vwLancamentosConferencias] ADD CONSTRAINT [FK_vwLancamentosConferencias_vwLancamentos] FOREIGN KEY ([LancamentoID]) REFERENCES [vwLancamentos] ([LancamentoID]) ON DELETE CASCADE;
ALTER TABLE [vwLancamentosFormasDePagamento] ADD CONSTRAINT [FK_vwLancamentosFormasDePagamento_vwLancamentos] FOREIGN KEY ([LancamentoID]) REFERENCES [vwLancamentos] ([LancamentoID]) ON DELETE CASCADE;
ALTER TABLE [vwContas] ADD CONSTRAINT [FK_vwContas_vwLancamentos] FOREIGN KEY ([LancamentoID]) REFERENCES [vwLancamentos] ([LancamentoID]) ON DELETE CASCADE;
ALTER TABLE [vwPedidos] ADD CONSTRAINT [FK_vwPedidos_vwLancamentos] FOREIGN KEY ([LancamentoID]) REFERENCES [vwLancamentos] ([LancamentoID]) ON DELETE CASCADE;
ALTER TABLE [vwPedidosProdutos] ADD CONSTRAINT [FK_vwPedidosProdutos_vwPedidos] FOREIGN KEY ([PedidoID]) REFERENCES [vwPedidos] ([PedidoID]) ON DELETE CASCADE;
ALTER TABLE [vwImpressoesPendentes] ADD CONSTRAINT [FK_vwImpressoesPendentes_vwPedidos] FOREIGN KEY ([PedidoID]) REFERENCES [vwPedidos] ([PedidoID]) ON DELETE CASCADE;
ALTER TABLE [vwTickets] ADD CONSTRAINT [FK_vwTickets_vwPedidos] FOREIGN KEY ([PedidoID]) REFERENCES [vwPedidos] ([PedidoID]) ON DELETE CASCADE;
ALTER TABLE [ReservasDeCartoesLancamentos] ADD CONSTRAINT [FK_ReservasDeCartoesLancamentos_ReservasDeCartoes] FOREIGN KEY ([ReservaDeCartaoID]) REFERENCES [ReservasDeCartoes] ([ReservaDeCartaoID]) ON DELETE CASCADE;
GO

-- ---------------------------------------------------------------- older names

CREATE VIEW [Lançamentos] AS
SELECT
  [LancamentoID] AS [Código],
  [Inclusao] AS [DataDaInclusão],
  [Edicao] AS [DataDeEdição],
  [Status],
  [Tipo],
  [Atendimento],
  [UnidadeID] AS [Unidade],
  [ConexaoID] AS [Conexão],
  [Emissao] AS [DataDeEmissão],
  [EmissaoConexaoID] AS [ConexãoDaEmissão],
  [LancamentoOrigemID] AS [LançamentoOrigem]
FROM vwLancamentos;
GO
CREATE TRIGGER [TR_Lançamentos_I] ON [Lançamentos] INSTEAD OF INSERT AS
BEGIN
  SET NOCOUNT ON;
  IF EXISTS (SELECT 1 FROM inserted WHERE [Código] IS NOT NULL)
  BEGIN
  SET IDENTITY_INSERT [vwLancamentos] ON;
  INSERT INTO [vwLancamentos] ([LancamentoID], [Inclusao], [Edicao], [Status], [Tipo], [Atendimento], [UnidadeID], [ConexaoID], [Emissao], [EmissaoConexaoID], [LancamentoOrigemID])
  SELECT [Código], COALESCE([DataDaInclusão], (GETDATE())), COALESCE([DataDeEdição], (GETDATE())), COALESCE([Status], (0)), COALESCE([Tipo], (0)), COALESCE([Atendimento], (0)), [Unidade], [Conexão], [DataDeEmissão], [ConexãoDaEmissão], [LançamentoOrigem]
  FROM inserted
  WHERE [Código] IS NOT NULL;
  SET IDENTITY_INSERT [vwLancamentos] OFF;
  END;
  IF EXISTS (SELECT 1 FROM inserted WHERE [Código] IS NULL)
  INSERT INTO [vwLancamentos] ([Inclusao], [Edicao], [Status], [Tipo], [Atendimento], [UnidadeID], [ConexaoID], [Emissao], [EmissaoConexaoID], [LancamentoOrigemID])
  SELECT COALESCE([DataDaInclusão], (GETDATE())), COALESCE([DataDeEdição], (GETDATE())), COALESCE([Status], (0)), COALESCE([Tipo], (0)), COALESCE([Atendimento], (0)), [Unidade], [Conexão], [DataDeEmissão], [ConexãoDaEmissão], [LançamentoOrigem]
  FROM inserted
  WHERE [Código] IS NULL;
END
GO
CREATE TRIGGER [TR_Lançamentos_U] ON [Lançamentos] INSTEAD OF UPDATE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE B SET
    [Inclusao] = I.[DataDaInclusão],
    [Edicao] = I.[DataDeEdição],
    [Status] = I.[Status],
    [Tipo] = I.[Tipo],
    [Atendimento] = I.[Atendimento],
    [UnidadeID] = I.[Unidade],
    [ConexaoID] = I.[Conexão],
    [Emissao] = I.[DataDeEmissão],
    [EmissaoConexaoID] = I.[ConexãoDaEmissão],
    [LancamentoOrigemID] = I.[LançamentoOrigem]
  FROM [vwLancamentos] B JOIN deleted D ON B.[LancamentoID] = D.[Código] JOIN inserted I ON I.[Código] = D.[Código];
END
GO
CREATE TRIGGER [TR_Lançamentos_D] ON [Lançamentos] INSTEAD OF DELETE AS
BEGIN
  SET NOCOUNT ON;
  DELETE B FROM [vwLancamentos] B JOIN deleted D ON B.[LancamentoID] = D.[Código];
END
GO

-- Atendimento is shown as 0 and not kept (the order's attendance is its sale's).
CREATE VIEW [Pedidos] AS
SELECT
  [PedidoID] AS [Código],
  [LancamentoID] AS [Lançamento],
  CAST(0 AS INT) AS [Atendimento],
  [Natureza],
  [Status],
  [UnidadeID] AS [Unidade],
  [SetorID] AS [Setor],
  [AmbienteID] AS [Ambiente],
  [Requisicao] AS [DataDaRequisição],
  [Entrega] AS [DataDaEntrega],
  [VendedorID] AS [Vendedor],
  [VendedorComissao] AS [Comissão],
  [CorretorID] AS [Corretor],
  [CorretorComissao] AS [Corretor_Comissão],
  [Inclusao] AS [DataDaInclusão],
  [Edicao] AS [DataDeEdição],
  [ConexaoID] AS [Conexão]
FROM vwPedidos;
GO
CREATE TRIGGER [TR_Pedidos_I] ON [Pedidos] INSTEAD OF INSERT AS
BEGIN
  SET NOCOUNT ON;
  IF EXISTS (SELECT 1 FROM inserted WHERE [Código] IS NOT NULL)
  BEGIN
  SET IDENTITY_INSERT [vwPedidos] ON;
  INSERT INTO [vwPedidos] ([PedidoID], [LancamentoID], [Natureza], [Status], [UnidadeID], [SetorID], [AmbienteID], [Requisicao], [Entrega], [VendedorID], [VendedorComissao], [CorretorID], [CorretorComissao], [Inclusao], [Edicao], [ConexaoID])
  SELECT [Código], [Lançamento], COALESCE([Natureza], (-1)), COALESCE([Status], (0)), [Unidade], [Setor], COALESCE([Ambiente], (0)), [DataDaRequisição], [DataDaEntrega], [Vendedor], COALESCE([Comissão], (0)), [Corretor], COALESCE([Corretor_Comissão], (0)), COALESCE([DataDaInclusão], (GETDATE())), COALESCE([DataDeEdição], (GETDATE())), [Conexão]
  FROM inserted
  WHERE [Código] IS NOT NULL;
  SET IDENTITY_INSERT [vwPedidos] OFF;
  END;
  IF EXISTS (SELECT 1 FROM inserted WHERE [Código] IS NULL)
  INSERT INTO [vwPedidos] ([LancamentoID], [Natureza], [Status], [UnidadeID], [SetorID], [AmbienteID], [Requisicao], [Entrega], [VendedorID], [VendedorComissao], [CorretorID], [CorretorComissao], [Inclusao], [Edicao], [ConexaoID])
  SELECT [Lançamento], COALESCE([Natureza], (-1)), COALESCE([Status], (0)), [Unidade], [Setor], COALESCE([Ambiente], (0)), [DataDaRequisição], [DataDaEntrega], [Vendedor], COALESCE([Comissão], (0)), [Corretor], COALESCE([Corretor_Comissão], (0)), COALESCE([DataDaInclusão], (GETDATE())), COALESCE([DataDeEdição], (GETDATE())), [Conexão]
  FROM inserted
  WHERE [Código] IS NULL;
END
GO
CREATE TRIGGER [TR_Pedidos_U] ON [Pedidos] INSTEAD OF UPDATE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE B SET
    [LancamentoID] = I.[Lançamento],
    [Natureza] = I.[Natureza],
    [Status] = I.[Status],
    [UnidadeID] = I.[Unidade],
    [SetorID] = I.[Setor],
    [AmbienteID] = I.[Ambiente],
    [Requisicao] = I.[DataDaRequisição],
    [Entrega] = I.[DataDaEntrega],
    [VendedorID] = I.[Vendedor],
    [VendedorComissao] = I.[Comissão],
    [CorretorID] = I.[Corretor],
    [CorretorComissao] = I.[Corretor_Comissão],
    [Inclusao] = I.[DataDaInclusão],
    [Edicao] = I.[DataDeEdição],
    [ConexaoID] = I.[Conexão]
  FROM [vwPedidos] B JOIN deleted D ON B.[PedidoID] = D.[Código] JOIN inserted I ON I.[Código] = D.[Código];
END
GO
CREATE TRIGGER [TR_Pedidos_D] ON [Pedidos] INSTEAD OF DELETE AS
BEGIN
  SET NOCOUNT ON;
  DELETE B FROM [vwPedidos] B JOIN deleted D ON B.[PedidoID] = D.[Código];
END
GO

-- The detailed tax columns of the older writer are accepted and not kept (shown NULL).
CREATE VIEW [Pedidos_Produtos] AS
SELECT
  [PedidoProdutoID],
  [PedidoID] AS [Pedido],
  [Item],
  [ECFItem],
  [SubItem],
  [Status],
  [ProdutoID] AS [Produto],
  [QDE],
  [Fator],
  [SetorID] AS [Setor],
  [Preco] AS [Preço],
  [PrecoTotal] AS [PreçoTotal],
  [Desconto],
  [Tributacao2] AS [Tributação],
  [ICMS],
  [ISS],
  [CFOP],
  [CSTA],
  [CSTB],
  [CSTPIS],
  [CSTCOFINS],
  CAST(NULL AS FLOAT) AS [IPI],
  CAST(NULL AS FLOAT) AS [CSTIPI],
  CAST(NULL AS FLOAT) AS [Perc_Icms],
  CAST(NULL AS FLOAT) AS [Valor_Icms],
  CAST(NULL AS FLOAT) AS [base_calc_icms],
  CAST(NULL AS FLOAT) AS [BASE_CALC_IPI],
  CAST(NULL AS FLOAT) AS [PERC_IPI],
  CAST(NULL AS FLOAT) AS [VALOR_IPI],
  CAST(NULL AS FLOAT) AS [BASE_CALC_ICMS_SUBST],
  CAST(NULL AS FLOAT) AS [Perc_ICMS_SUBST],
  CAST(NULL AS FLOAT) AS [VALOR_ICMS_SUBST],
  CAST(NULL AS FLOAT) AS [BASE_CALC_ISS],
  CAST(NULL AS FLOAT) AS [PERC_ISS],
  CAST(NULL AS FLOAT) AS [VALOR_ISS],
  CAST(NULL AS FLOAT) AS [BASE_CALC_OUTROS],
  CAST(NULL AS FLOAT) AS [VALOR_OUTROS],
  CAST(NULL AS FLOAT) AS [Perc_PIS],
  CAST(NULL AS FLOAT) AS [BASE_CALC_PIS],
  CAST(NULL AS FLOAT) AS [VALOR_PIS],
  CAST(NULL AS FLOAT) AS [Perc_COFINS],
  CAST(NULL AS FLOAT) AS [BASE_CALC_COFINS],
  CAST(NULL AS FLOAT) AS [VALOR_COFINS],
  CAST(NULL AS FLOAT) AS [Frete],
  CAST(NULL AS FLOAT) AS [Seguro],
  CAST(NULL AS FLOAT) AS [Encargos],
  CAST(NULL AS FLOAT) AS [Perc_DifICMS],
  CAST(NULL AS FLOAT) AS [Valor_DifICMS],
  [ProdutoOrigemID] AS [ProdutoOrigem],
  [Observacoes] AS [Observações],
  [Inclusao] AS [DataDaInclusão],
  [Edicao] AS [DataDeEdição]
FROM vwPedidosProdutos;
GO
CREATE TRIGGER [TR_Pedidos_Produtos_I] ON [Pedidos_Produtos] INSTEAD OF INSERT AS
BEGIN
  SET NOCOUNT ON;
  IF EXISTS (SELECT 1 FROM inserted WHERE [PedidoProdutoID] IS NOT NULL)
  BEGIN
  SET IDENTITY_INSERT [vwPedidosProdutos] ON;
  INSERT INTO [vwPedidosProdutos] ([PedidoProdutoID], [PedidoID], [Item], [ECFItem], [SubItem], [Status], [ProdutoID], [QDE], [Fator], [SetorID], [Preco], [PrecoTotal], [Desconto], [Tributacao2], [ICMS], [ISS], [CFOP], [CSTA], [CSTB], [CSTPIS], [CSTCOFINS], [ProdutoOrigemID], [Observacoes], [Inclusao], [Edicao])
  SELECT [PedidoProdutoID], [Pedido], COALESCE([Item], (1)), [ECFItem], COALESCE([SubItem], (0)), COALESCE([Status], (0)), [Produto], COALESCE([QDE], (1)), COALESCE([Fator], (1)), [Setor], COALESCE([Preço], (0)), COALESCE([PreçoTotal], (0)), COALESCE([Desconto], (0)), [Tributação], COALESCE([ICMS], (0)), COALESCE([ISS], (0)), [CFOP], [CSTA], [CSTB], [CSTPIS], [CSTCOFINS], [ProdutoOrigem], [Observações], COALESCE([DataDaInclusão], (GETDATE())), COALESCE([DataDeEdição], (GETDATE()))
  FROM inserted
  WHERE [PedidoProdutoID] IS NOT NULL;
  SET IDENTITY_INSERT [vwPedidosProdutos] OFF;
  END;
  IF EXISTS (SELECT 1 FROM inserted WHERE [PedidoProdutoID] IS NULL)
  INSERT INTO [vwPedidosProdutos] ([PedidoID], [Item], [ECFItem], [SubItem], [Status], [ProdutoID], [QDE], [Fator], [SetorID], [Preco], [PrecoTotal], [Desconto], [Tributacao2], [ICMS], [ISS], [CFOP], [CSTA], [CSTB], [CSTPIS], [CSTCOFINS], [ProdutoOrigemID], [Observacoes], [Inclusao], [Edicao])
  SELECT [Pedido], COALESCE([Item], (1)), [ECFItem], COALESCE([SubItem], (0)), COALESCE([Status], (0)), [Produto], COALESCE([QDE], (1)), COALESCE([Fator], (1)), [Setor], COALESCE([Preço], (0)), COALESCE([PreçoTotal], (0)), COALESCE([Desconto], (0)), [Tributação], COALESCE([ICMS], (0)), COALESCE([ISS], (0)), [CFOP], [CSTA], [CSTB], [CSTPIS], [CSTCOFINS], [ProdutoOrigem], [Observações], COALESCE([DataDaInclusão], (GETDATE())), COALESCE([DataDeEdição], (GETDATE()))
  FROM inserted
  WHERE [PedidoProdutoID] IS NULL;
END
GO
CREATE TRIGGER [TR_Pedidos_Produtos_U] ON [Pedidos_Produtos] INSTEAD OF UPDATE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE B SET
    [PedidoID] = I.[Pedido],
    [Item] = I.[Item],
    [ECFItem] = I.[ECFItem],
    [SubItem] = I.[SubItem],
    [Status] = I.[Status],
    [ProdutoID] = I.[Produto],
    [QDE] = I.[QDE],
    [Fator] = I.[Fator],
    [SetorID] = I.[Setor],
    [Preco] = I.[Preço],
    [PrecoTotal] = I.[PreçoTotal],
    [Desconto] = I.[Desconto],
    [Tributacao2] = I.[Tributação],
    [ICMS] = I.[ICMS],
    [ISS] = I.[ISS],
    [CFOP] = I.[CFOP],
    [CSTA] = I.[CSTA],
    [CSTB] = I.[CSTB],
    [CSTPIS] = I.[CSTPIS],
    [CSTCOFINS] = I.[CSTCOFINS],
    [ProdutoOrigemID] = I.[ProdutoOrigem],
    [Observacoes] = I.[Observações],
    [Inclusao] = I.[DataDaInclusão],
    [Edicao] = I.[DataDeEdição]
  FROM [vwPedidosProdutos] B JOIN deleted D ON B.[PedidoProdutoID] = D.[PedidoProdutoID] JOIN inserted I ON I.[PedidoProdutoID] = D.[PedidoProdutoID];
END
GO
CREATE TRIGGER [TR_Pedidos_Produtos_D] ON [Pedidos_Produtos] INSTEAD OF DELETE AS
BEGIN
  SET NOCOUNT ON;
  DELETE B FROM [vwPedidosProdutos] B JOIN deleted D ON B.[PedidoProdutoID] = D.[PedidoProdutoID];
END
GO

CREATE VIEW [Produtos] AS
SELECT
  [ProdutoID] AS [Código],
  [ProdutoNome] AS [Descrição],
  [ProdutoApelido] AS [Apelido],
  [Inclusao] AS [DataDaInclusão],
  [Edicao] AS [DataDeEdição],
  [Ativo],
  [Disponivel] AS [Disponível],
  [Tipo2] AS [Tipo],
  [Status],
  [UA] AS [UNA],
  [UAFator] AS [UNAFator],
  [UN] AS [UNE],
  [Peso],
  [CategoriaID] AS [Categoria],
  [Tributacao2] AS [Tributação],
  [Aliquota] AS [Alíquota],
  [IPI],
  [PercentualDeCusto],
  [PercentualDeLucro],
  [Perda] AS [PercentualDePerda],
  [ReajusteTolerancia] AS [Reajuste_Tolerância],
  [DescontoPercentualMaximo] AS [Desconto_PercentualMaximo],
  [Comissionado],
  [Consignado],
  [Fracionado],
  [ImprimirProducao] AS [ImprimirAProdução],
  [ProdutoObservacoes] AS [Observações],
  [CompraCFOP] AS [Compra_CFOP],
  [CompraCSTA] AS [Compra_CSTA],
  [CompraCSTB] AS [Compra_CSTB],
  [CompraPISCST] AS [Compra_PISCST],
  [CompraCOFINSCST] AS [Compra_COFINSCST],
  [TributacaoID],
  [ProdutoNCM],
  [Observacao1] AS [Observação1],
  [Observacao2] AS [Observação2],
  [Observacao3] AS [Observação3],
  [Observacao4] AS [Observação4],
  [Observacao5] AS [Observação5],
  [Observacao6] AS [Observação6],
  [Observacao7] AS [Observação7],
  [Observacao8] AS [Observação8],
  [SetorID] AS [Setor],
  [ImpressoraID] AS [Impressora],
  [Permanencia] AS [Permanência],
  [PermanenciaTipo] AS [Permanência_Tipo],
  [PermanenciaIntervalo] AS [Permanência_Intervalo],
  [PermanenciaTolerancia] AS [Permanência_Tolerância],
  [PermanenciaReferencia] AS [Permanência_Referência]
FROM vwProdutos;
GO
CREATE TRIGGER [TR_Produtos_I] ON [Produtos] INSTEAD OF INSERT AS
BEGIN
  SET NOCOUNT ON;
  INSERT INTO [vwProdutos] ([ProdutoID], [ProdutoNome], [ProdutoApelido], [Inclusao], [Edicao], [Ativo], [Disponivel], [Tipo2], [Status], [UA], [UAFator], [UN], [Peso], [CategoriaID], [Tributacao2], [Aliquota], [IPI], [PercentualDeCusto], [PercentualDeLucro], [Perda], [ReajusteTolerancia], [DescontoPercentualMaximo], [Comissionado], [Consignado], [Fracionado], [ImprimirProducao], [ProdutoObservacoes], [CompraCFOP], [CompraCSTA], [CompraCSTB], [CompraPISCST], [CompraCOFINSCST], [TributacaoID], [ProdutoNCM], [Observacao1], [Observacao2], [Observacao3], [Observacao4], [Observacao5], [Observacao6], [Observacao7], [Observacao8], [SetorID], [ImpressoraID], [Permanencia], [PermanenciaTipo], [PermanenciaIntervalo], [PermanenciaTolerancia], [PermanenciaReferencia])
  SELECT [Código], [Descrição], [Apelido], COALESCE([DataDaInclusão], (GETDATE())), COALESCE([DataDeEdição], (GETDATE())), COALESCE([Ativo], (1)), COALESCE([Disponível], (1)), COALESCE([Tipo], ('R')), COALESCE([Status], (0)), COALESCE([UNA], ('UN')), COALESCE([UNAFator], (1)), COALESCE([UNE], ('UN')), COALESCE([Peso], (0)), [Categoria], [Tributação], COALESCE([Alíquota], (0)), COALESCE([IPI], (0)), COALESCE([PercentualDeCusto], (0)), COALESCE([PercentualDeLucro], (0)), COALESCE([PercentualDePerda], (0)), COALESCE([Reajuste_Tolerância], (0)), COALESCE([Desconto_PercentualMaximo], (0)), COALESCE([Comissionado], (0)), COALESCE([Consignado], (0)), COALESCE([Fracionado], (0)), COALESCE([ImprimirAProdução], (1)), [Observações], [Compra_CFOP], [Compra_CSTA], [Compra_CSTB], [Compra_PISCST], [Compra_COFINSCST], [TributacaoID], [ProdutoNCM], [Observação1], [Observação2], [Observação3], [Observação4], [Observação5], [Observação6], [Observação7], [Observação8], [Setor], [Impressora], COALESCE([Permanência], (0)), COALESCE([Permanência_Tipo], (0)), COALESCE([Permanência_Intervalo], (0)), [Permanência_Tolerância], [Permanência_Referência]
  FROM inserted;
END
GO
CREATE TRIGGER [TR_Produtos_U] ON [Produtos] INSTEAD OF UPDATE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE B SET
    [ProdutoNome] = I.[Descrição],
    [ProdutoApelido] = I.[Apelido],
    [Inclusao] = I.[DataDaInclusão],
    [Edicao] = I.[DataDeEdição],
    [Ativo] = I.[Ativo],
    [Disponivel] = I.[Disponível],
    [Tipo2] = I.[Tipo],
    [Status] = I.[Status],
    [UA] = I.[UNA],
    [UAFator] = I.[UNAFator],
    [UN] = I.[UNE],
    [Peso] = I.[Peso],
    [CategoriaID] = I.[Categoria],
    [Tributacao2] = I.[Tributação],
    [Aliquota] = I.[Alíquota],
    [IPI] = I.[IPI],
    [PercentualDeCusto] = I.[PercentualDeCusto],
    [PercentualDeLucro] = I.[PercentualDeLucro],
    [Perda] = I.[PercentualDePerda],
    [ReajusteTolerancia] = I.[Reajuste_Tolerância],
    [DescontoPercentualMaximo] = I.[Desconto_PercentualMaximo],
    [Comissionado] = I.[Comissionado],
    [Consignado] = I.[Consignado],
    [Fracionado] = I.[Fracionado],
    [ImprimirProducao] = I.[ImprimirAProdução],
    [ProdutoObservacoes] = I.[Observações],
    [CompraCFOP] = I.[Compra_CFOP],
    [CompraCSTA] = I.[Compra_CSTA],
    [CompraCSTB] = I.[Compra_CSTB],
    [CompraPISCST] = I.[Compra_PISCST],
    [CompraCOFINSCST] = I.[Compra_COFINSCST],
    [TributacaoID] = I.[TributacaoID],
    [ProdutoNCM] = I.[ProdutoNCM],
    [Observacao1] = I.[Observação1],
    [Observacao2] = I.[Observação2],
    [Observacao3] = I.[Observação3],
    [Observacao4] = I.[Observação4],
    [Observacao5] = I.[Observação5],
    [Observacao6] = I.[Observação6],
    [Observacao7] = I.[Observação7],
    [Observacao8] = I.[Observação8],
    [SetorID] = I.[Setor],
    [ImpressoraID] = I.[Impressora],
    [Permanencia] = I.[Permanência],
    [PermanenciaTipo] = I.[Permanência_Tipo],
    [PermanenciaIntervalo] = I.[Permanência_Intervalo],
    [PermanenciaTolerancia] = I.[Permanência_Tolerância],
    [PermanenciaReferencia] = I.[Permanência_Referência]
  FROM [vwProdutos] B JOIN deleted D ON B.[ProdutoID] = D.[Código] JOIN inserted I ON I.[Código] = D.[Código];
END
GO
CREATE TRIGGER [TR_Produtos_D] ON [Produtos] INSTEAD OF DELETE AS
BEGIN
  SET NOCOUNT ON;
  DELETE B FROM [vwProdutos] B JOIN deleted D ON B.[ProdutoID] = D.[Código];
END
GO

CREATE VIEW [Produtos_Ambientes] AS
SELECT
  [ProdutoID] AS [Produto],
  [UnidadeID] AS [Unidade],
  [AmbienteID] AS [Ambiente],
  [SetorID] AS [Setor],
  [ImpressoraID] AS [Impressora],
  [Status],
  [Inclusao] AS [DataDaInclusão],
  [Edicao] AS [DataDeEdição]
FROM vwProdutosAmbientes;
GO
CREATE TRIGGER [TR_Produtos_Ambientes_I] ON [Produtos_Ambientes] INSTEAD OF INSERT AS
BEGIN
  SET NOCOUNT ON;
  INSERT INTO [vwProdutosAmbientes] ([ProdutoID], [UnidadeID], [AmbienteID], [SetorID], [ImpressoraID], [Status], [Inclusao], [Edicao])
  SELECT [Produto], [Unidade], [Ambiente], [Setor], [Impressora], COALESCE([Status], (0)), COALESCE([DataDaInclusão], (GETDATE())), COALESCE([DataDeEdição], (GETDATE()))
  FROM inserted;
END
GO
CREATE TRIGGER [TR_Produtos_Ambientes_U] ON [Produtos_Ambientes] INSTEAD OF UPDATE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE B SET
    [SetorID] = I.[Setor],
    [ImpressoraID] = I.[Impressora],
    [Status] = I.[Status],
    [Inclusao] = I.[DataDaInclusão],
    [Edicao] = I.[DataDeEdição]
  FROM [vwProdutosAmbientes] B JOIN deleted D ON B.[ProdutoID] = D.[Produto] AND B.[UnidadeID] = D.[Unidade] AND B.[AmbienteID] = D.[Ambiente] JOIN inserted I ON I.[Produto] = D.[Produto] AND I.[Unidade] = D.[Unidade] AND I.[Ambiente] = D.[Ambiente];
END
GO
CREATE TRIGGER [TR_Produtos_Ambientes_D] ON [Produtos_Ambientes] INSTEAD OF DELETE AS
BEGIN
  SET NOCOUNT ON;
  DELETE B FROM [vwProdutosAmbientes] B JOIN deleted D ON B.[ProdutoID] = D.[Produto] AND B.[UnidadeID] = D.[Unidade] AND B.[AmbienteID] = D.[Ambiente];
END
GO

-- Ativo is bit 1 of Status inverted.
CREATE VIEW [Produtos_Composições] AS
SELECT
  [ProdutoID] AS [Produto],
  [Produto2ID] AS [Produto2],
  [QDE],
  [PrecoZero] AS [PreçoZero],
  [ProdutoRelacionado],
  [AtendimentosRelacionados],
  [GrupoDeOpcionais],
  [Baixar],
  CASE WHEN (Status & 1) = 0 THEN 1 ELSE 0 END AS [Ativo],
  [Inclusao] AS [DataDaInclusão],
  [Edicao] AS [DataDeEdição]
FROM vwProdutosComposicoes;
GO
CREATE TRIGGER [TR_Produtos_Composições_I] ON [Produtos_Composições] INSTEAD OF INSERT AS
BEGIN
  SET NOCOUNT ON;
  INSERT INTO [vwProdutosComposicoes] ([ProdutoID], [Produto2ID], [QDE], [PrecoZero], [ProdutoRelacionado], [AtendimentosRelacionados], [GrupoDeOpcionais], [Baixar], [Status], [Inclusao], [Edicao])
  SELECT [Produto], [Produto2], COALESCE([QDE], (1)), COALESCE([PreçoZero], (0)), COALESCE([ProdutoRelacionado], (0)), COALESCE([AtendimentosRelacionados], (0)), [GrupoDeOpcionais], COALESCE([Baixar], (1)), CASE WHEN [Ativo] = 0 THEN 1 ELSE 0 END, COALESCE([DataDaInclusão], (GETDATE())), COALESCE([DataDeEdição], (GETDATE()))
  FROM inserted;
END
GO
CREATE TRIGGER [TR_Produtos_Composições_U] ON [Produtos_Composições] INSTEAD OF UPDATE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE B SET
    [QDE] = I.[QDE],
    [PrecoZero] = I.[PreçoZero],
    [ProdutoRelacionado] = I.[ProdutoRelacionado],
    [AtendimentosRelacionados] = I.[AtendimentosRelacionados],
    [GrupoDeOpcionais] = I.[GrupoDeOpcionais],
    [Baixar] = I.[Baixar],
    [Status] = CASE WHEN I.[Ativo] = 0 THEN (B.[Status] | 1) ELSE ((B.[Status] | 1) - 1) END,
    [Inclusao] = I.[DataDaInclusão],
    [Edicao] = I.[DataDeEdição]
  FROM [vwProdutosComposicoes] B JOIN deleted D ON B.[ProdutoID] = D.[Produto] AND B.[Produto2ID] = D.[Produto2] JOIN inserted I ON I.[Produto] = D.[Produto] AND I.[Produto2] = D.[Produto2];
END
GO
CREATE TRIGGER [TR_Produtos_Composições_D] ON [Produtos_Composições] INSTEAD OF DELETE AS
BEGIN
  SET NOCOUNT ON;
  DELETE B FROM [vwProdutosComposicoes] B JOIN deleted D ON B.[ProdutoID] = D.[Produto] AND B.[Produto2ID] = D.[Produto2];
END
GO

CREATE VIEW [Impressoras] AS
SELECT
  [ImpressoraID] AS [Código],
  [ImpressoraNome] AS [Descrição],
  [UnidadeID] AS [Unidade],
  [SetorID] AS [Setor],
  [Configuracao] AS [Configuração]
FROM vwImpressoras;
GO
CREATE TRIGGER [TR_Impressoras_I] ON [Impressoras] INSTEAD OF INSERT AS
BEGIN
  SET NOCOUNT ON;
  INSERT INTO [vwImpressoras] ([ImpressoraID], [ImpressoraNome], [UnidadeID], [SetorID], [Configuracao])
  SELECT [Código], [Descrição], [Unidade], [Setor], [Configuração]
  FROM inserted;
END
GO
CREATE TRIGGER [TR_Impressoras_U] ON [Impressoras] INSTEAD OF UPDATE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE B SET
    [ImpressoraNome] = I.[Descrição],
    [UnidadeID] = I.[Unidade],
    [SetorID] = I.[Setor],
    [Configuracao] = I.[Configuração]
  FROM [vwImpressoras] B JOIN deleted D ON B.[ImpressoraID] = D.[Código] JOIN inserted I ON I.[Código] = D.[Código];
END
GO
CREATE TRIGGER [TR_Impressoras_D] ON [Impressoras] INSTEAD OF DELETE AS
BEGIN
  SET NOCOUNT ON;
  DELETE B FROM [vwImpressoras] B JOIN deleted D ON B.[ImpressoraID] = D.[Código];
END
GO

CREATE VIEW [Unidades] AS
SELECT
  [UnidadeID] AS [Código],
  [UnidadeNome] AS [Nome]
FROM vwUnidades;
GO
CREATE TRIGGER [TR_Unidades_I] ON [Unidades] INSTEAD OF INSERT AS
BEGIN
  SET NOCOUNT ON;
  INSERT INTO [vwUnidades] ([UnidadeID], [UnidadeNome])
  SELECT [Código], [Nome]
  FROM inserted;
END
GO
CREATE TRIGGER [TR_Unidades_U] ON [Unidades] INSTEAD OF UPDATE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE B SET
    [UnidadeNome] = I.[Nome]
  FROM [vwUnidades] B JOIN deleted D ON B.[UnidadeID] = D.[Código] JOIN inserted I ON I.[Código] = D.[Código];
END
GO
CREATE TRIGGER [TR_Unidades_D] ON [Unidades] INSTEAD OF DELETE AS
BEGIN
  SET NOCOUNT ON;
  DELETE B FROM [vwUnidades] B JOIN deleted D ON B.[UnidadeID] = D.[Código];
END
GO

-- Status bit 1 = inactive (the attendance is inactive or deleted); Tipo = modality code.
CREATE VIEW [Atendimentos] AS
SELECT
  [AtendimentoID2] AS [Código],
  [UnidadeID] AS [Unidade],
  [Atendimento],
  Status | CASE WHEN Ativo = 0 THEN 1 ELSE 0 END AS [Status],
  [ModalidadeID] AS [Tipo],
  [AmbienteID] AS [Ambiente],
  [PrecoID] AS [Preco],
  [ProdutoID] AS [Produto],
  [CheckIn],
  [SetorID] AS [Setor],
  [VendedorID] AS [Vendedor],
  [CorretorID] AS [Corretor],
  [Observacoes] AS [Observações],
  [Inclusao] AS [DataDaInclusão],
  [Edicao] AS [DataDeEdição]
FROM vwAtendimentos;
GO
CREATE TRIGGER [TR_Atendimentos_I] ON [Atendimentos] INSTEAD OF INSERT AS
BEGIN
  SET NOCOUNT ON;
  IF EXISTS (SELECT 1 FROM inserted WHERE [Código] IS NOT NULL)
  BEGIN
  SET IDENTITY_INSERT [vwAtendimentos] ON;
  INSERT INTO [vwAtendimentos] ([AtendimentoID2], [UnidadeID], [Atendimento], [Status], [Ativo], [ModalidadeID], [AmbienteID], [PrecoID], [ProdutoID], [CheckIn], [SetorID], [VendedorID], [CorretorID], [Observacoes], [Inclusao], [Edicao])
  SELECT [Código], [Unidade], [Atendimento], COALESCE([Status], 0), CASE WHEN (COALESCE([Status], 0) & 1) = 0 THEN 1 ELSE 0 END, COALESCE([Tipo], (17)), COALESCE([Ambiente], (0)), COALESCE([Preco], (0)), [Produto], [CheckIn], [Setor], [Vendedor], [Corretor], [Observações], COALESCE([DataDaInclusão], (GETDATE())), COALESCE([DataDeEdição], (GETDATE()))
  FROM inserted
  WHERE [Código] IS NOT NULL;
  SET IDENTITY_INSERT [vwAtendimentos] OFF;
  END;
  IF EXISTS (SELECT 1 FROM inserted WHERE [Código] IS NULL)
  INSERT INTO [vwAtendimentos] ([UnidadeID], [Atendimento], [Status], [Ativo], [ModalidadeID], [AmbienteID], [PrecoID], [ProdutoID], [CheckIn], [SetorID], [VendedorID], [CorretorID], [Observacoes], [Inclusao], [Edicao])
  SELECT [Unidade], [Atendimento], COALESCE([Status], 0), CASE WHEN (COALESCE([Status], 0) & 1) = 0 THEN 1 ELSE 0 END, COALESCE([Tipo], (17)), COALESCE([Ambiente], (0)), COALESCE([Preco], (0)), [Produto], [CheckIn], [Setor], [Vendedor], [Corretor], [Observações], COALESCE([DataDaInclusão], (GETDATE())), COALESCE([DataDeEdição], (GETDATE()))
  FROM inserted
  WHERE [Código] IS NULL;
END
GO
CREATE TRIGGER [TR_Atendimentos_U] ON [Atendimentos] INSTEAD OF UPDATE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE B SET
    [UnidadeID] = I.[Unidade],
    [Atendimento] = I.[Atendimento],
    [Status] = COALESCE(I.[Status], 0),
    [Ativo] = CASE WHEN (COALESCE(I.[Status], 0) & 1) = 0 THEN 1 ELSE 0 END,
    [ModalidadeID] = I.[Tipo],
    [AmbienteID] = I.[Ambiente],
    [PrecoID] = I.[Preco],
    [ProdutoID] = I.[Produto],
    [CheckIn] = I.[CheckIn],
    [SetorID] = I.[Setor],
    [VendedorID] = I.[Vendedor],
    [CorretorID] = I.[Corretor],
    [Observacoes] = I.[Observações],
    [Inclusao] = I.[DataDaInclusão],
    [Edicao] = I.[DataDeEdição]
  FROM [vwAtendimentos] B JOIN deleted D ON B.[AtendimentoID2] = D.[Código] JOIN inserted I ON I.[Código] = D.[Código];
END
GO
CREATE TRIGGER [TR_Atendimentos_D] ON [Atendimentos] INSTEAD OF DELETE AS
BEGIN
  SET NOCOUNT ON;
  DELETE B FROM [vwAtendimentos] B JOIN deleted D ON B.[AtendimentoID2] = D.[Código];
END
GO

CREATE VIEW [Computadores] AS
SELECT
  [ComputadorID] AS [Código],
  [ComputadorNome] AS [Descrição],
  [ComputadorNomeSO] AS [Computador],
  [Inclusao] AS [DataDaInclusão],
  [Edicao] AS [DataDeEdição],
  [Ativo],
  [Status],
  [Impressora],
  [UnidadeID] AS [Unidade],
  [SetorID] AS [Setor],
  [Caixa],
  [ContaCorrenteID] AS [ContaCorrente],
  [Tipo],
  [ECFFabricante] AS [ImpressoraFiscal],
  [Turnos],
  [CaixaGrupo] AS [Caixa_Grupo],
  [ECFPorta]
FROM vwComputadores;
GO
CREATE TRIGGER [TR_Computadores_I] ON [Computadores] INSTEAD OF INSERT AS
BEGIN
  SET NOCOUNT ON;
  IF EXISTS (SELECT 1 FROM inserted WHERE [Código] IS NOT NULL)
  BEGIN
  SET IDENTITY_INSERT [vwComputadores] ON;
  INSERT INTO [vwComputadores] ([ComputadorID], [ComputadorNome], [ComputadorNomeSO], [Inclusao], [Edicao], [Ativo], [Status], [Impressora], [UnidadeID], [SetorID], [Caixa], [ContaCorrenteID], [Tipo], [ECFFabricante], [Turnos], [CaixaGrupo], [ECFPorta])
  SELECT [Código], [Descrição], [Computador], COALESCE([DataDaInclusão], (GETDATE())), COALESCE([DataDeEdição], (GETDATE())), COALESCE([Ativo], (1)), COALESCE([Status], (0)), [Impressora], [Unidade], [Setor], COALESCE([Caixa], (0)), [ContaCorrente], COALESCE([Tipo], (1)), [ImpressoraFiscal], [Turnos], [Caixa_Grupo], [ECFPorta]
  FROM inserted
  WHERE [Código] IS NOT NULL;
  SET IDENTITY_INSERT [vwComputadores] OFF;
  END;
  IF EXISTS (SELECT 1 FROM inserted WHERE [Código] IS NULL)
  INSERT INTO [vwComputadores] ([ComputadorNome], [ComputadorNomeSO], [Inclusao], [Edicao], [Ativo], [Status], [Impressora], [UnidadeID], [SetorID], [Caixa], [ContaCorrenteID], [Tipo], [ECFFabricante], [Turnos], [CaixaGrupo], [ECFPorta])
  SELECT [Descrição], [Computador], COALESCE([DataDaInclusão], (GETDATE())), COALESCE([DataDeEdição], (GETDATE())), COALESCE([Ativo], (1)), COALESCE([Status], (0)), [Impressora], [Unidade], [Setor], COALESCE([Caixa], (0)), [ContaCorrente], COALESCE([Tipo], (1)), [ImpressoraFiscal], [Turnos], [Caixa_Grupo], [ECFPorta]
  FROM inserted
  WHERE [Código] IS NULL;
END
GO
CREATE TRIGGER [TR_Computadores_U] ON [Computadores] INSTEAD OF UPDATE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE B SET
    [ComputadorNome] = I.[Descrição],
    [ComputadorNomeSO] = I.[Computador],
    [Inclusao] = I.[DataDaInclusão],
    [Edicao] = I.[DataDeEdição],
    [Ativo] = I.[Ativo],
    [Status] = I.[Status],
    [Impressora] = I.[Impressora],
    [UnidadeID] = I.[Unidade],
    [SetorID] = I.[Setor],
    [Caixa] = I.[Caixa],
    [ContaCorrenteID] = I.[ContaCorrente],
    [Tipo] = I.[Tipo],
    [ECFFabricante] = I.[ImpressoraFiscal],
    [Turnos] = I.[Turnos],
    [CaixaGrupo] = I.[Caixa_Grupo],
    [ECFPorta] = I.[ECFPorta]
  FROM [vwComputadores] B JOIN deleted D ON B.[ComputadorID] = D.[Código] JOIN inserted I ON I.[Código] = D.[Código];
END
GO
CREATE TRIGGER [TR_Computadores_D] ON [Computadores] INSTEAD OF DELETE AS
BEGIN
  SET NOCOUNT ON;
  DELETE B FROM [vwComputadores] B JOIN deleted D ON B.[ComputadorID] = D.[Código];
END
GO

CREATE VIEW [Computadores_Configs] AS
SELECT
  [ComputadorID] AS [Computador],
  [Chave],
  [Inclusao] AS [DataDaInclusão],
  [Edicao] AS [DataDeEdição],
  [Status],
  [ValorString],
  [ValorMemo],
  [ValorReal]
FROM vwComputadoresConfigs;
GO
CREATE TRIGGER [TR_Computadores_Configs_I] ON [Computadores_Configs] INSTEAD OF INSERT AS
BEGIN
  SET NOCOUNT ON;
  INSERT INTO [vwComputadoresConfigs] ([ComputadorID], [Chave], [Inclusao], [Edicao], [Status], [ValorString], [ValorMemo], [ValorReal])
  SELECT [Computador], [Chave], COALESCE([DataDaInclusão], (GETDATE())), COALESCE([DataDeEdição], (GETDATE())), COALESCE([Status], (0)), COALESCE([ValorString], ('')), [ValorMemo], COALESCE([ValorReal], (0))
  FROM inserted;
END
GO
CREATE TRIGGER [TR_Computadores_Configs_U] ON [Computadores_Configs] INSTEAD OF UPDATE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE B SET
    [Inclusao] = I.[DataDaInclusão],
    [Edicao] = I.[DataDeEdição],
    [Status] = I.[Status],
    [ValorString] = I.[ValorString],
    [ValorMemo] = I.[ValorMemo],
    [ValorReal] = I.[ValorReal]
  FROM [vwComputadoresConfigs] B JOIN deleted D ON B.[ComputadorID] = D.[Computador] AND B.[Chave] = D.[Chave] JOIN inserted I ON I.[Computador] = D.[Computador] AND I.[Chave] = D.[Chave];
END
GO
CREATE TRIGGER [TR_Computadores_Configs_D] ON [Computadores_Configs] INSTEAD OF DELETE AS
BEGIN
  SET NOCOUNT ON;
  DELETE B FROM [vwComputadoresConfigs] B JOIN deleted D ON B.[ComputadorID] = D.[Computador] AND B.[Chave] = D.[Chave];
END
GO

CREATE VIEW [Conexões] AS
SELECT
  [ConexaoID] AS [Código],
  [Inclusao] AS [DataDaInclusão],
  [Edicao] AS [DataDeEdição],
  [Status],
  [UsuarioID] AS [Usuário],
  [ComputadorID] AS [Computador],
  [Aplicativo],
  [Conclusao] AS [DataDaSaída]
FROM vwConexoes;
GO
CREATE TRIGGER [TR_Conexões_I] ON [Conexões] INSTEAD OF INSERT AS
BEGIN
  SET NOCOUNT ON;
  IF EXISTS (SELECT 1 FROM inserted WHERE [Código] IS NOT NULL)
  BEGIN
  SET IDENTITY_INSERT [vwConexoes] ON;
  INSERT INTO [vwConexoes] ([ConexaoID], [Inclusao], [Edicao], [Status], [UsuarioID], [ComputadorID], [Aplicativo], [Conclusao])
  SELECT [Código], COALESCE([DataDaInclusão], (GETDATE())), COALESCE([DataDeEdição], (GETDATE())), COALESCE([Status], (0)), [Usuário], [Computador], COALESCE([Aplicativo], (0)), [DataDaSaída]
  FROM inserted
  WHERE [Código] IS NOT NULL;
  SET IDENTITY_INSERT [vwConexoes] OFF;
  END;
  IF EXISTS (SELECT 1 FROM inserted WHERE [Código] IS NULL)
  INSERT INTO [vwConexoes] ([Inclusao], [Edicao], [Status], [UsuarioID], [ComputadorID], [Aplicativo], [Conclusao])
  SELECT COALESCE([DataDaInclusão], (GETDATE())), COALESCE([DataDeEdição], (GETDATE())), COALESCE([Status], (0)), [Usuário], [Computador], COALESCE([Aplicativo], (0)), [DataDaSaída]
  FROM inserted
  WHERE [Código] IS NULL;
END
GO
CREATE TRIGGER [TR_Conexões_U] ON [Conexões] INSTEAD OF UPDATE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE B SET
    [Inclusao] = I.[DataDaInclusão],
    [Edicao] = I.[DataDeEdição],
    [Status] = I.[Status],
    [UsuarioID] = I.[Usuário],
    [ComputadorID] = I.[Computador],
    [Aplicativo] = I.[Aplicativo],
    [Conclusao] = I.[DataDaSaída]
  FROM [vwConexoes] B JOIN deleted D ON B.[ConexaoID] = D.[Código] JOIN inserted I ON I.[Código] = D.[Código];
END
GO
CREATE TRIGGER [TR_Conexões_D] ON [Conexões] INSTEAD OF DELETE AS
BEGIN
  SET NOCOUNT ON;
  DELETE B FROM [vwConexoes] B JOIN deleted D ON B.[ConexaoID] = D.[Código];
END
GO

-- The same as Conexões, by its unaccented name.
CREATE VIEW [Conexoes] AS
SELECT
  [ConexaoID] AS [Código],
  [Inclusao] AS [DataDaInclusão],
  [Edicao] AS [DataDeEdição],
  [Status],
  [UsuarioID] AS [Usuário],
  [ComputadorID] AS [Computador],
  [Aplicativo],
  [Conclusao] AS [DataDaSaída]
FROM vwConexoes;
GO
CREATE TRIGGER [TR_Conexoes_I] ON [Conexoes] INSTEAD OF INSERT AS
BEGIN
  SET NOCOUNT ON;
  IF EXISTS (SELECT 1 FROM inserted WHERE [Código] IS NOT NULL)
  BEGIN
  SET IDENTITY_INSERT [vwConexoes] ON;
  INSERT INTO [vwConexoes] ([ConexaoID], [Inclusao], [Edicao], [Status], [UsuarioID], [ComputadorID], [Aplicativo], [Conclusao])
  SELECT [Código], COALESCE([DataDaInclusão], (GETDATE())), COALESCE([DataDeEdição], (GETDATE())), COALESCE([Status], (0)), [Usuário], [Computador], COALESCE([Aplicativo], (0)), [DataDaSaída]
  FROM inserted
  WHERE [Código] IS NOT NULL;
  SET IDENTITY_INSERT [vwConexoes] OFF;
  END;
  IF EXISTS (SELECT 1 FROM inserted WHERE [Código] IS NULL)
  INSERT INTO [vwConexoes] ([Inclusao], [Edicao], [Status], [UsuarioID], [ComputadorID], [Aplicativo], [Conclusao])
  SELECT COALESCE([DataDaInclusão], (GETDATE())), COALESCE([DataDeEdição], (GETDATE())), COALESCE([Status], (0)), [Usuário], [Computador], COALESCE([Aplicativo], (0)), [DataDaSaída]
  FROM inserted
  WHERE [Código] IS NULL;
END
GO
CREATE TRIGGER [TR_Conexoes_U] ON [Conexoes] INSTEAD OF UPDATE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE B SET
    [Inclusao] = I.[DataDaInclusão],
    [Edicao] = I.[DataDeEdição],
    [Status] = I.[Status],
    [UsuarioID] = I.[Usuário],
    [ComputadorID] = I.[Computador],
    [Aplicativo] = I.[Aplicativo],
    [Conclusao] = I.[DataDaSaída]
  FROM [vwConexoes] B JOIN deleted D ON B.[ConexaoID] = D.[Código] JOIN inserted I ON I.[Código] = D.[Código];
END
GO
CREATE TRIGGER [TR_Conexoes_D] ON [Conexoes] INSTEAD OF DELETE AS
BEGIN
  SET NOCOUNT ON;
  DELETE B FROM [vwConexoes] B JOIN deleted D ON B.[ConexaoID] = D.[Código];
END
GO

-- Código and AuditoriaID are the same key under both of its names.
CREATE VIEW [Auditorias] AS
SELECT
  [AuditoriaID] AS [Código],
  [AuditoriaID],
  [Inclusao] AS [DataDaInclusão],
  [Edicao] AS [DataDeEdição],
  [Status],
  [UsuarioID] AS [Usuário],
  [ConexaoID] AS [Conexão],
  [Local2],
  [Procedimento2],
  [Mensagem],
  [Motivo]
FROM vwAuditorias;
GO
CREATE TRIGGER [TR_Auditorias_I] ON [Auditorias] INSTEAD OF INSERT AS
BEGIN
  SET NOCOUNT ON;
  IF EXISTS (SELECT 1 FROM inserted WHERE COALESCE([Código], [AuditoriaID]) IS NOT NULL)
  BEGIN
  SET IDENTITY_INSERT [vwAuditorias] ON;
  INSERT INTO [vwAuditorias] ([AuditoriaID], [Inclusao], [Edicao], [Status], [UsuarioID], [ConexaoID], [Local2], [Procedimento2], [Mensagem], [Motivo])
  SELECT COALESCE([Código], [AuditoriaID]), COALESCE([DataDaInclusão], (GETDATE())), COALESCE([DataDeEdição], (GETDATE())), COALESCE([Status], (0)), [Usuário], [Conexão], [Local2], [Procedimento2], [Mensagem], [Motivo]
  FROM inserted
  WHERE COALESCE([Código], [AuditoriaID]) IS NOT NULL;
  SET IDENTITY_INSERT [vwAuditorias] OFF;
  END;
  IF EXISTS (SELECT 1 FROM inserted WHERE COALESCE([Código], [AuditoriaID]) IS NULL)
  INSERT INTO [vwAuditorias] ([Inclusao], [Edicao], [Status], [UsuarioID], [ConexaoID], [Local2], [Procedimento2], [Mensagem], [Motivo])
  SELECT COALESCE([DataDaInclusão], (GETDATE())), COALESCE([DataDeEdição], (GETDATE())), COALESCE([Status], (0)), [Usuário], [Conexão], [Local2], [Procedimento2], [Mensagem], [Motivo]
  FROM inserted
  WHERE COALESCE([Código], [AuditoriaID]) IS NULL;
END
GO
CREATE TRIGGER [TR_Auditorias_U] ON [Auditorias] INSTEAD OF UPDATE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE B SET
    [Inclusao] = I.[DataDaInclusão],
    [Edicao] = I.[DataDeEdição],
    [Status] = I.[Status],
    [UsuarioID] = I.[Usuário],
    [ConexaoID] = I.[Conexão],
    [Local2] = I.[Local2],
    [Procedimento2] = I.[Procedimento2],
    [Mensagem] = I.[Mensagem],
    [Motivo] = I.[Motivo]
  FROM [vwAuditorias] B JOIN deleted D ON B.[AuditoriaID] = D.[Código] JOIN inserted I ON I.[Código] = D.[Código];
END
GO
CREATE TRIGGER [TR_Auditorias_D] ON [Auditorias] INSTEAD OF DELETE AS
BEGIN
  SET NOCOUNT ON;
  DELETE B FROM [vwAuditorias] B JOIN deleted D ON B.[AuditoriaID] = D.[Código];
END
GO

CREATE VIEW [Parâmetros] AS
SELECT
  [ParametroID] AS [Código],
  [LancamentoInicial] AS [LançamentoInicial],
  [Inclusao] AS [DataDaInclusão],
  [Edicao] AS [DataDeEdição]
FROM vwParametros;
GO
CREATE TRIGGER [TR_Parâmetros_I] ON [Parâmetros] INSTEAD OF INSERT AS
BEGIN
  SET NOCOUNT ON;
  INSERT INTO [vwParametros] ([ParametroID], [LancamentoInicial], [Inclusao], [Edicao])
  SELECT [Código], COALESCE([LançamentoInicial], (10000)), COALESCE([DataDaInclusão], (GETDATE())), COALESCE([DataDeEdição], (GETDATE()))
  FROM inserted;
END
GO
CREATE TRIGGER [TR_Parâmetros_U] ON [Parâmetros] INSTEAD OF UPDATE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE B SET
    [LancamentoInicial] = I.[LançamentoInicial],
    [Inclusao] = I.[DataDaInclusão],
    [Edicao] = I.[DataDeEdição]
  FROM [vwParametros] B JOIN deleted D ON B.[ParametroID] = D.[Código] JOIN inserted I ON I.[Código] = D.[Código];
END
GO
CREATE TRIGGER [TR_Parâmetros_D] ON [Parâmetros] INSTEAD OF DELETE AS
BEGIN
  SET NOCOUNT ON;
  DELETE B FROM [vwParametros] B JOIN deleted D ON B.[ParametroID] = D.[Código];
END
GO

CREATE VIEW [Regras] AS
SELECT
  [RegraID] AS [Código],
  [RegraNome] AS [Descrição],
  [Inclusao] AS [DataDaInclusão],
  [Edicao] AS [DataDeEdição],
  [Status],
  [ConexaoID] AS [Conexão]
FROM vwRegras;
GO
CREATE TRIGGER [TR_Regras_I] ON [Regras] INSTEAD OF INSERT AS
BEGIN
  SET NOCOUNT ON;
  INSERT INTO [vwRegras] ([RegraID], [RegraNome], [Inclusao], [Edicao], [Status], [ConexaoID])
  SELECT [Código], [Descrição], COALESCE([DataDaInclusão], (GETDATE())), COALESCE([DataDeEdição], (GETDATE())), COALESCE([Status], (0)), [Conexão]
  FROM inserted;
END
GO
CREATE TRIGGER [TR_Regras_U] ON [Regras] INSTEAD OF UPDATE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE B SET
    [RegraNome] = I.[Descrição],
    [Inclusao] = I.[DataDaInclusão],
    [Edicao] = I.[DataDeEdição],
    [Status] = I.[Status],
    [ConexaoID] = I.[Conexão]
  FROM [vwRegras] B JOIN deleted D ON B.[RegraID] = D.[Código] JOIN inserted I ON I.[Código] = D.[Código];
END
GO
CREATE TRIGGER [TR_Regras_D] ON [Regras] INSTEAD OF DELETE AS
BEGIN
  SET NOCOUNT ON;
  DELETE B FROM [vwRegras] B JOIN deleted D ON B.[RegraID] = D.[Código];
END
GO

CREATE VIEW [Regras_Direitos] AS
SELECT
  [RegraID] AS [Regra],
  [AplicativoID] AS [Aplicativo],
  [Direito] AS [Opção],
  [Inclusao] AS [DataDaInclusão],
  [Edicao] AS [DataDeEdição],
  [Status],
  [ConexaoID] AS [Conexão],
  [Direito0] AS [Direito_0],
  [Direito1] AS [Direito_1],
  [Direito2] AS [Direito_2],
  [Direito3] AS [Direito_3],
  [Direito4] AS [Direito_4],
  [Direito5] AS [Direito_5],
  [Direito6] AS [Direito_6],
  [Direito7] AS [Direito_7]
FROM vwRegrasDireitos;
GO
CREATE TRIGGER [TR_Regras_Direitos_I] ON [Regras_Direitos] INSTEAD OF INSERT AS
BEGIN
  SET NOCOUNT ON;
  INSERT INTO [vwRegrasDireitos] ([RegraID], [AplicativoID], [Direito], [Inclusao], [Edicao], [Status], [ConexaoID], [Direito0], [Direito1], [Direito2], [Direito3], [Direito4], [Direito5], [Direito6], [Direito7])
  SELECT [Regra], COALESCE([Aplicativo], (1)), [Opção], COALESCE([DataDaInclusão], (GETDATE())), COALESCE([DataDeEdição], (GETDATE())), COALESCE([Status], (0)), [Conexão], COALESCE([Direito_0], (0)), COALESCE([Direito_1], (0)), COALESCE([Direito_2], (0)), COALESCE([Direito_3], (0)), COALESCE([Direito_4], (0)), COALESCE([Direito_5], (0)), COALESCE([Direito_6], (0)), COALESCE([Direito_7], (0))
  FROM inserted;
END
GO
CREATE TRIGGER [TR_Regras_Direitos_U] ON [Regras_Direitos] INSTEAD OF UPDATE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE B SET
    [Inclusao] = I.[DataDaInclusão],
    [Edicao] = I.[DataDeEdição],
    [Status] = I.[Status],
    [ConexaoID] = I.[Conexão],
    [Direito0] = I.[Direito_0],
    [Direito1] = I.[Direito_1],
    [Direito2] = I.[Direito_2],
    [Direito3] = I.[Direito_3],
    [Direito4] = I.[Direito_4],
    [Direito5] = I.[Direito_5],
    [Direito6] = I.[Direito_6],
    [Direito7] = I.[Direito_7]
  FROM [vwRegrasDireitos] B JOIN deleted D ON B.[RegraID] = D.[Regra] AND B.[AplicativoID] = D.[Aplicativo] AND B.[Direito] = D.[Opção] JOIN inserted I ON I.[Regra] = D.[Regra] AND I.[Aplicativo] = D.[Aplicativo] AND I.[Opção] = D.[Opção];
END
GO
CREATE TRIGGER [TR_Regras_Direitos_D] ON [Regras_Direitos] INSTEAD OF DELETE AS
BEGIN
  SET NOCOUNT ON;
  DELETE B FROM [vwRegrasDireitos] B JOIN deleted D ON B.[RegraID] = D.[Regra] AND B.[AplicativoID] = D.[Aplicativo] AND B.[Direito] = D.[Opção];
END
GO

CREATE VIEW [Fornecedores_Regras] AS
SELECT
  [UsuarioID] AS [Fornecedor],
  [RegraID] AS [Regra],
  [Inclusao] AS [DataDaInclusão],
  [Edicao] AS [DataDeEdição],
  [Status],
  [ConexaoID] AS [Conexão]
FROM vwUsuariosRegras;
GO
CREATE TRIGGER [TR_Fornecedores_Regras_I] ON [Fornecedores_Regras] INSTEAD OF INSERT AS
BEGIN
  SET NOCOUNT ON;
  INSERT INTO [vwUsuariosRegras] ([UsuarioID], [RegraID], [Inclusao], [Edicao], [Status], [ConexaoID])
  SELECT [Fornecedor], [Regra], COALESCE([DataDaInclusão], (GETDATE())), COALESCE([DataDeEdição], (GETDATE())), COALESCE([Status], (0)), [Conexão]
  FROM inserted;
END
GO
CREATE TRIGGER [TR_Fornecedores_Regras_U] ON [Fornecedores_Regras] INSTEAD OF UPDATE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE B SET
    [Inclusao] = I.[DataDaInclusão],
    [Edicao] = I.[DataDeEdição],
    [Status] = I.[Status],
    [ConexaoID] = I.[Conexão]
  FROM [vwUsuariosRegras] B JOIN deleted D ON B.[UsuarioID] = D.[Fornecedor] AND B.[RegraID] = D.[Regra] JOIN inserted I ON I.[Fornecedor] = D.[Fornecedor] AND I.[Regra] = D.[Regra];
END
GO
CREATE TRIGGER [TR_Fornecedores_Regras_D] ON [Fornecedores_Regras] INSTEAD OF DELETE AS
BEGIN
  SET NOCOUNT ON;
  DELETE B FROM [vwUsuariosRegras] B JOIN deleted D ON B.[UsuarioID] = D.[Fornecedor] AND B.[RegraID] = D.[Regra];
END
GO

CREATE VIEW [Usuários_Regras] AS
SELECT
  [UsuarioID] AS [Usuário],
  [RegraID] AS [Regra],
  [Inclusao] AS [DataDaInclusão],
  [Edicao] AS [DataDeEdição],
  [Status],
  [ConexaoID] AS [Conexão]
FROM vwUsuariosRegras;
GO
CREATE TRIGGER [TR_Usuários_Regras_I] ON [Usuários_Regras] INSTEAD OF INSERT AS
BEGIN
  SET NOCOUNT ON;
  INSERT INTO [vwUsuariosRegras] ([UsuarioID], [RegraID], [Inclusao], [Edicao], [Status], [ConexaoID])
  SELECT [Usuário], [Regra], COALESCE([DataDaInclusão], (GETDATE())), COALESCE([DataDeEdição], (GETDATE())), COALESCE([Status], (0)), [Conexão]
  FROM inserted;
END
GO
CREATE TRIGGER [TR_Usuários_Regras_U] ON [Usuários_Regras] INSTEAD OF UPDATE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE B SET
    [Inclusao] = I.[DataDaInclusão],
    [Edicao] = I.[DataDeEdição],
    [Status] = I.[Status],
    [ConexaoID] = I.[Conexão]
  FROM [vwUsuariosRegras] B JOIN deleted D ON B.[UsuarioID] = D.[Usuário] AND B.[RegraID] = D.[Regra] JOIN inserted I ON I.[Usuário] = D.[Usuário] AND I.[Regra] = D.[Regra];
END
GO
CREATE TRIGGER [TR_Usuários_Regras_D] ON [Usuários_Regras] INSTEAD OF DELETE AS
BEGIN
  SET NOCOUNT ON;
  DELETE B FROM [vwUsuariosRegras] B JOIN deleted D ON B.[UsuarioID] = D.[Usuário] AND B.[RegraID] = D.[Regra];
END
GO

CREATE VIEW [Usuários] AS
SELECT
  [UsuarioID] AS [Código],
  [UsuarioNome] AS [Nome],
  [UsuarioApelido] AS [Apelido],
  [Senha],
  [Ativo],
  [Usuario] AS [Usuário],
  [Conexoes] AS [ConexõesAutorizadas],
  [Inclusao] AS [DataDaInclusão],
  [Edicao] AS [DataDeEdição],
  [Status]
FROM vwUsuarios;
GO
CREATE TRIGGER [TR_Usuários_I] ON [Usuários] INSTEAD OF INSERT AS
BEGIN
  SET NOCOUNT ON;
  IF EXISTS (SELECT 1 FROM inserted WHERE [Código] IS NOT NULL)
  BEGIN
  SET IDENTITY_INSERT [vwUsuarios] ON;
  INSERT INTO [vwUsuarios] ([UsuarioID], [UsuarioNome], [UsuarioApelido], [Senha], [Ativo], [Usuario], [Conexoes], [Inclusao], [Edicao], [Status])
  SELECT [Código], [Nome], [Apelido], [Senha], COALESCE([Ativo], (1)), COALESCE([Usuário], (1)), [ConexõesAutorizadas], COALESCE([DataDaInclusão], (GETDATE())), COALESCE([DataDeEdição], (GETDATE())), COALESCE([Status], (0))
  FROM inserted
  WHERE [Código] IS NOT NULL;
  SET IDENTITY_INSERT [vwUsuarios] OFF;
  END;
  IF EXISTS (SELECT 1 FROM inserted WHERE [Código] IS NULL)
  INSERT INTO [vwUsuarios] ([UsuarioNome], [UsuarioApelido], [Senha], [Ativo], [Usuario], [Conexoes], [Inclusao], [Edicao], [Status])
  SELECT [Nome], [Apelido], [Senha], COALESCE([Ativo], (1)), COALESCE([Usuário], (1)), [ConexõesAutorizadas], COALESCE([DataDaInclusão], (GETDATE())), COALESCE([DataDeEdição], (GETDATE())), COALESCE([Status], (0))
  FROM inserted
  WHERE [Código] IS NULL;
END
GO
CREATE TRIGGER [TR_Usuários_U] ON [Usuários] INSTEAD OF UPDATE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE B SET
    [UsuarioNome] = I.[Nome],
    [UsuarioApelido] = I.[Apelido],
    [Senha] = I.[Senha],
    [Ativo] = I.[Ativo],
    [Usuario] = I.[Usuário],
    [Conexoes] = I.[ConexõesAutorizadas],
    [Inclusao] = I.[DataDaInclusão],
    [Edicao] = I.[DataDeEdição],
    [Status] = I.[Status]
  FROM [vwUsuarios] B JOIN deleted D ON B.[UsuarioID] = D.[Código] JOIN inserted I ON I.[Código] = D.[Código];
END
GO
CREATE TRIGGER [TR_Usuários_D] ON [Usuários] INSTEAD OF DELETE AS
BEGIN
  SET NOCOUNT ON;
  DELETE B FROM [vwUsuarios] B JOIN deleted D ON B.[UsuarioID] = D.[Código];
END
GO

-- Salespeople: the people flagged Vendedor.
CREATE VIEW [Vendedores] AS
SELECT
  [PessoaID] AS [Código],
  [PessoaNome] AS [Nome],
  [Ativo],
  [Comissao] AS [Comissão],
  [Desconto],
  [Inclusao] AS [DataDaInclusão],
  [Edicao] AS [DataDeEdição],
  [Status]
FROM vwPessoas
WHERE Vendedor = 1;
GO
CREATE TRIGGER [TR_Vendedores_I] ON [Vendedores] INSTEAD OF INSERT AS
BEGIN
  SET NOCOUNT ON;
  INSERT INTO [vwPessoas] ([PessoaID], [PessoaNome], [Ativo], [Comissao], [Desconto], [Inclusao], [Edicao], [Status], [Vendedor])
  SELECT [Código], [Nome], COALESCE([Ativo], (1)), COALESCE([Comissão], (0)), COALESCE([Desconto], (0)), COALESCE([DataDaInclusão], (GETDATE())), COALESCE([DataDeEdição], (GETDATE())), COALESCE([Status], (0)), 1
  FROM inserted;
END
GO
CREATE TRIGGER [TR_Vendedores_U] ON [Vendedores] INSTEAD OF UPDATE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE B SET
    [PessoaNome] = I.[Nome],
    [Ativo] = I.[Ativo],
    [Comissao] = I.[Comissão],
    [Desconto] = I.[Desconto],
    [Inclusao] = I.[DataDaInclusão],
    [Edicao] = I.[DataDeEdição],
    [Status] = I.[Status]
  FROM [vwPessoas] B JOIN deleted D ON B.[PessoaID] = D.[Código] JOIN inserted I ON I.[Código] = D.[Código];
END
GO
CREATE TRIGGER [TR_Vendedores_D] ON [Vendedores] INSTEAD OF DELETE AS
BEGIN
  SET NOCOUNT ON;
  DELETE B FROM [vwPessoas] B JOIN deleted D ON B.[PessoaID] = D.[Código];
END
GO

-- People under their older name. Rows with Usuário set are users: they are written to vwUsuarios, which keeps their person row; the others are written to vwPessoas.
CREATE VIEW [Fornecedores] AS
SELECT
  P.[PessoaID] AS [Código],
  P.[PessoaNome] AS [Nome],
  P.[Inclusao] AS [DataDaInclusão],
  P.[Edicao] AS [DataDeEdição],
  P.[Ativo],
  P.[Status],
  P.[Usuario] AS [Usuário],
  P.[Senha],
  (SELECT U.Conexoes FROM vwUsuarios U WHERE U.UsuarioID = P.PessoaID) AS [ConexõesAutorizadas]
FROM vwPessoas P;
GO

-- ---------------------------------------------------------------- people and users
-- Every user is also a person: vwUsuarios keeps the user's person row in vwPessoas
-- (same id, name, password and active flag). New user ids never reuse a person's id:
-- each person row raises the identity of vwUsuarios past its id.

CREATE TRIGGER [TR_vwPessoas_I] ON [vwPessoas] AFTER INSERT AS
BEGIN
  SET NOCOUNT ON;
  DECLARE @Maior BIGINT, @Atual BIGINT, @Usada BIT;
  SELECT @Maior = MAX([PessoaID]) FROM inserted;
  SELECT @Atual = CONVERT(BIGINT, ISNULL([last_value], 0)),
         @Usada = CASE WHEN [last_value] IS NULL THEN 0 ELSE 1 END
  FROM sys.identity_columns WHERE [object_id] = OBJECT_ID('vwUsuarios');
  IF (@Maior > @Atual)
  BEGIN
    -- a table that never numbered a row gives the reseed value itself to its first row
    IF (@Usada = 0) SET @Maior = @Maior + 1;
    DBCC CHECKIDENT ('vwUsuarios', RESEED, @Maior) WITH NO_INFOMSGS;
  END;
END
GO

CREATE TRIGGER [TR_vwUsuarios_I] ON [vwUsuarios] AFTER INSERT AS
BEGIN
  SET NOCOUNT ON;
  UPDATE P SET
    [PessoaNome] = I.[UsuarioNome],
    [PessoaApelido] = ISNULL(I.[UsuarioApelido], P.[PessoaApelido]),
    [Ativo] = I.[Ativo],
    [Senha] = I.[Senha],
    [Usuario] = 1
  FROM [vwPessoas] P JOIN inserted I ON P.[PessoaID] = I.[UsuarioID];
  INSERT INTO [vwPessoas] ([PessoaID], [Inclusao], [Edicao], [Status], [PessoaNome], [PessoaApelido], [Ativo], [Senha], [Usuario])
  SELECT I.[UsuarioID], I.[Inclusao], I.[Edicao], I.[Status], I.[UsuarioNome], I.[UsuarioApelido], I.[Ativo], I.[Senha], 1
  FROM inserted I
  WHERE NOT EXISTS (SELECT 1 FROM [vwPessoas] P WHERE P.[PessoaID] = I.[UsuarioID]);
END
GO

CREATE TRIGGER [TR_vwUsuarios_U] ON [vwUsuarios] AFTER UPDATE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE P SET
    [Edicao] = I.[Edicao],
    [Status] = I.[Status],
    [PessoaNome] = I.[UsuarioNome],
    [PessoaApelido] = I.[UsuarioApelido],
    [Ativo] = I.[Ativo],
    [Senha] = I.[Senha],
    [Usuario] = 1
  FROM [vwPessoas] P JOIN inserted I ON P.[PessoaID] = I.[UsuarioID];
END
GO

CREATE TRIGGER [TR_vwUsuarios_D] ON [vwUsuarios] AFTER DELETE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE P SET [Usuario] = 0, [Senha] = NULL
  FROM [vwPessoas] P JOIN deleted D ON P.[PessoaID] = D.[UsuarioID];
END
GO

-- Fornecedores: a row with Usuário set is written as a user, any other as a person.
CREATE TRIGGER [TR_Fornecedores_I] ON [Fornecedores] INSTEAD OF INSERT AS
BEGIN
  SET NOCOUNT ON;
  IF EXISTS (SELECT 1 FROM inserted WHERE (ISNULL([Usuário], 0) <> 0) AND ([Código] IS NOT NULL))
  BEGIN
  SET IDENTITY_INSERT [vwUsuarios] ON;
  INSERT INTO [vwUsuarios] ([UsuarioID], [Inclusao], [Edicao], [Status], [UsuarioNome], [Ativo], [Usuario], [Senha], [Conexoes])
  SELECT [Código], ISNULL([DataDaInclusão], GETDATE()), ISNULL([DataDeEdição], GETDATE()), ISNULL([Status], 0),
         [Nome], ISNULL([Ativo], 1), 1, [Senha], [ConexõesAutorizadas]
  FROM inserted
  WHERE (ISNULL([Usuário], 0) <> 0) AND ([Código] IS NOT NULL);
  SET IDENTITY_INSERT [vwUsuarios] OFF;
  END;
  IF EXISTS (SELECT 1 FROM inserted WHERE (ISNULL([Usuário], 0) <> 0) AND ([Código] IS NULL))
  INSERT INTO [vwUsuarios] ([Inclusao], [Edicao], [Status], [UsuarioNome], [Ativo], [Usuario], [Senha], [Conexoes])
  SELECT ISNULL([DataDaInclusão], GETDATE()), ISNULL([DataDeEdição], GETDATE()), ISNULL([Status], 0),
         [Nome], ISNULL([Ativo], 1), 1, [Senha], [ConexõesAutorizadas]
  FROM inserted
  WHERE (ISNULL([Usuário], 0) <> 0) AND ([Código] IS NULL);
  INSERT INTO [vwPessoas] ([PessoaID], [Inclusao], [Edicao], [Status], [PessoaNome], [Ativo], [Senha])
  SELECT [Código], ISNULL([DataDaInclusão], GETDATE()), ISNULL([DataDeEdição], GETDATE()), ISNULL([Status], 0),
         [Nome], ISNULL([Ativo], 1), [Senha]
  FROM inserted
  WHERE ISNULL([Usuário], 0) = 0;
END
GO

CREATE TRIGGER [TR_Fornecedores_U] ON [Fornecedores] INSTEAD OF UPDATE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE P SET
    [Inclusao] = I.[DataDaInclusão],
    [Edicao] = I.[DataDeEdição],
    [Status] = I.[Status],
    [PessoaNome] = I.[Nome],
    [Ativo] = I.[Ativo],
    [Senha] = I.[Senha],
    [Usuario] = ISNULL(I.[Usuário], 0)
  FROM [vwPessoas] P JOIN inserted I ON P.[PessoaID] = I.[Código];
  UPDATE U SET
    [Edicao] = I.[DataDeEdição],
    [Status] = I.[Status],
    [UsuarioNome] = I.[Nome],
    [Ativo] = I.[Ativo],
    [Senha] = I.[Senha],
    [Conexoes] = I.[ConexõesAutorizadas]
  FROM [vwUsuarios] U JOIN inserted I ON U.[UsuarioID] = I.[Código]
  WHERE ISNULL(I.[Usuário], 0) <> 0;
  IF EXISTS (SELECT 1 FROM inserted I WHERE (ISNULL(I.[Usuário], 0) <> 0)
             AND NOT EXISTS (SELECT 1 FROM [vwUsuarios] U WHERE U.[UsuarioID] = I.[Código]))
  BEGIN
  SET IDENTITY_INSERT [vwUsuarios] ON;
  INSERT INTO [vwUsuarios] ([UsuarioID], [Inclusao], [Edicao], [Status], [UsuarioNome], [Ativo], [Usuario], [Senha], [Conexoes])
  SELECT I.[Código], I.[DataDaInclusão], I.[DataDeEdição], ISNULL(I.[Status], 0), I.[Nome], ISNULL(I.[Ativo], 1), 1,
         I.[Senha], I.[ConexõesAutorizadas]
  FROM inserted I
  WHERE (ISNULL(I.[Usuário], 0) <> 0) AND NOT EXISTS (SELECT 1 FROM [vwUsuarios] U WHERE U.[UsuarioID] = I.[Código]);
  SET IDENTITY_INSERT [vwUsuarios] OFF;
  END;
  DELETE U FROM [vwUsuarios] U JOIN inserted I ON U.[UsuarioID] = I.[Código]
  WHERE ISNULL(I.[Usuário], 0) = 0;
END
GO

CREATE TRIGGER [TR_Fornecedores_D] ON [Fornecedores] INSTEAD OF DELETE AS
BEGIN
  SET NOCOUNT ON;
  DELETE U FROM [vwUsuarios] U JOIN deleted D ON U.[UsuarioID] = D.[Código];
  DELETE P FROM [vwPessoas] P JOIN deleted D ON P.[PessoaID] = D.[Código];
END
GO

-- ---------------------------------------------------------------- periodic procedure
-- Run by the session timer at most once a minute; the site adds its own periodic work here.
CREATE PROCEDURE [sp_Temporizador] AS
BEGIN
  SET NOCOUNT ON;
END
GO

-- ---------------------------------------------------------------- changes of the reference data
-- The reference data and settings a station keeps in memory (products, prices, printers,
-- sectors, people, attendances, units, computers and their settings) are read again when
-- this counter moved: every statement that writes to those tables adds one.
CREATE TABLE [vwAlteracoesDeCadastro] (
  [AlteracaoID] INT NOT NULL,
  [Contador] BIGINT NOT NULL CONSTRAINT [DF_vwAlteracoesDeCadastro_Contador] DEFAULT (0),
  CONSTRAINT [PK_vwAlteracoesDeCadastro] PRIMARY KEY ([AlteracaoID])
);
GO
CREATE TRIGGER [TR_Alteracao_vwAtendimentos] ON [vwAtendimentos] AFTER INSERT, UPDATE, DELETE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE [vwAlteracoesDeCadastro] SET [Contador] = [Contador] + 1 WHERE [AlteracaoID] = 1;
END
GO
CREATE TRIGGER [TR_Alteracao_vwClientes] ON [vwClientes] AFTER INSERT, UPDATE, DELETE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE [vwAlteracoesDeCadastro] SET [Contador] = [Contador] + 1 WHERE [AlteracaoID] = 1;
END
GO
CREATE TRIGGER [TR_Alteracao_vwComputadores] ON [vwComputadores] AFTER INSERT, UPDATE, DELETE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE [vwAlteracoesDeCadastro] SET [Contador] = [Contador] + 1 WHERE [AlteracaoID] = 1;
END
GO
CREATE TRIGGER [TR_Alteracao_vwComputadoresConfigs] ON [vwComputadoresConfigs] AFTER INSERT, UPDATE, DELETE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE [vwAlteracoesDeCadastro] SET [Contador] = [Contador] + 1 WHERE [AlteracaoID] = 1;
END
GO
CREATE TRIGGER [TR_Alteracao_vwComputadoresModalidades] ON [vwComputadoresModalidades] AFTER INSERT, UPDATE, DELETE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE [vwAlteracoesDeCadastro] SET [Contador] = [Contador] + 1 WHERE [AlteracaoID] = 1;
END
GO
CREATE TRIGGER [TR_Alteracao_vwHistoricos] ON [vwHistoricos] AFTER INSERT, UPDATE, DELETE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE [vwAlteracoesDeCadastro] SET [Contador] = [Contador] + 1 WHERE [AlteracaoID] = 1;
END
GO
CREATE TRIGGER [TR_Alteracao_vwImpressoras] ON [vwImpressoras] AFTER INSERT, UPDATE, DELETE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE [vwAlteracoesDeCadastro] SET [Contador] = [Contador] + 1 WHERE [AlteracaoID] = 1;
END
GO
CREATE TRIGGER [TR_Alteracao_vwPacotes] ON [vwPacotes] AFTER INSERT, UPDATE, DELETE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE [vwAlteracoesDeCadastro] SET [Contador] = [Contador] + 1 WHERE [AlteracaoID] = 1;
END
GO
CREATE TRIGGER [TR_Alteracao_vwParametros] ON [vwParametros] AFTER INSERT, UPDATE, DELETE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE [vwAlteracoesDeCadastro] SET [Contador] = [Contador] + 1 WHERE [AlteracaoID] = 1;
END
GO
CREATE TRIGGER [TR_Alteracao_vwPessoas] ON [vwPessoas] AFTER INSERT, UPDATE, DELETE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE [vwAlteracoesDeCadastro] SET [Contador] = [Contador] + 1 WHERE [AlteracaoID] = 1;
END
GO
CREATE TRIGGER [TR_Alteracao_vwProdutos] ON [vwProdutos] AFTER INSERT, UPDATE, DELETE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE [vwAlteracoesDeCadastro] SET [Contador] = [Contador] + 1 WHERE [AlteracaoID] = 1;
END
GO
CREATE TRIGGER [TR_Alteracao_vwProdutosAmbientes] ON [vwProdutosAmbientes] AFTER INSERT, UPDATE, DELETE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE [vwAlteracoesDeCadastro] SET [Contador] = [Contador] + 1 WHERE [AlteracaoID] = 1;
END
GO
CREATE TRIGGER [TR_Alteracao_vwProdutosComposicoes] ON [vwProdutosComposicoes] AFTER INSERT, UPDATE, DELETE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE [vwAlteracoesDeCadastro] SET [Contador] = [Contador] + 1 WHERE [AlteracaoID] = 1;
END
GO
CREATE TRIGGER [TR_Alteracao_vwProdutosPrecosDeVenda] ON [vwProdutosPrecosDeVenda] AFTER INSERT, UPDATE, DELETE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE [vwAlteracoesDeCadastro] SET [Contador] = [Contador] + 1 WHERE [AlteracaoID] = 1;
END
GO
CREATE TRIGGER [TR_Alteracao_vwSetores] ON [vwSetores] AFTER INSERT, UPDATE, DELETE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE [vwAlteracoesDeCadastro] SET [Contador] = [Contador] + 1 WHERE [AlteracaoID] = 1;
END
GO
CREATE TRIGGER [TR_Alteracao_vwUnidades] ON [vwUnidades] AFTER INSERT, UPDATE, DELETE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE [vwAlteracoesDeCadastro] SET [Contador] = [Contador] + 1 WHERE [AlteracaoID] = 1;
END
GO
CREATE TRIGGER [TR_Alteracao_vwUnidadesAmbientes] ON [vwUnidadesAmbientes] AFTER INSERT, UPDATE, DELETE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE [vwAlteracoesDeCadastro] SET [Contador] = [Contador] + 1 WHERE [AlteracaoID] = 1;
END
GO
CREATE TRIGGER [TR_Alteracao_vwUnidadesModalidades] ON [vwUnidadesModalidades] AFTER INSERT, UPDATE, DELETE AS
BEGIN
  SET NOCOUNT ON;
  UPDATE [vwAlteracoesDeCadastro] SET [Contador] = [Contador] + 1 WHERE [AlteracaoID] = 1;
END
GO
