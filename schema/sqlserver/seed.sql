-- Rows every Quirel database needs (SQL Server edition). Run once, after schema.sql.

-- Computer 0 holds the general settings of every computer.
SET IDENTITY_INSERT [vwComputadores] ON;
INSERT INTO [vwComputadores] ([ComputadorID], [ComputadorNome], [Ativo], [Status]) VALUES (0, '(GERAL)', 1, 0);
SET IDENTITY_INSERT [vwComputadores] OFF;

-- The first sale id: smaller numbers are attendance numbers.
INSERT INTO [vwParametros] ([ParametroID], [LancamentoInicial]) VALUES (1, 10000);

-- Every new sale takes the analytic history of type 16 (sale).
INSERT INTO [vwHistoricos] ([HistoricoID], [HistoricoNome], [Nivel], [Analitico], [Tipo], [Natureza]) VALUES ('10101', 'VENDAS', '10101', 1, 16, 1);

-- Sale ids start at the first sale id above (the table has never numbered a row, so its
-- first row takes the reseed value itself).
DBCC CHECKIDENT ('vwLancamentos', RESEED, 10000) WITH NO_INFOMSGS;
GO

-- The counter of the changes of the reference data.
INSERT INTO [vwAlteracoesDeCadastro] ([AlteracaoID], [Contador]) VALUES (1, 0);
GO
