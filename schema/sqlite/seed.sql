-- Rows every Quirel database needs (embedded edition). Run once, after schema.sql.

-- Computer 0 holds the general settings of every computer.
INSERT INTO vwComputadores (ComputadorID, ComputadorNome, Ativo, Status) VALUES (0, '(GERAL)', 1, 0);

-- The first sale id: smaller numbers are attendance numbers.
INSERT INTO vwParametros (ParametroID, LancamentoInicial) VALUES (1, 10000);

-- Every new sale takes the analytic history of type 16 (sale).
INSERT INTO vwHistoricos (HistoricoID, HistoricoNome, Nivel, Analitico, Tipo, Natureza) VALUES ('10101', 'VENDAS', '10101', 1, 16, 1);

-- Sale ids start at the first sale id above.
UPDATE sqlite_sequence SET seq = 9999 WHERE (name = 'vwLancamentos') AND (seq < 9999);
INSERT INTO sqlite_sequence (name, seq)
SELECT 'vwLancamentos', 9999 WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'vwLancamentos');

-- The counter of the changes of the reference data.
INSERT INTO vwAlteracoesDeCadastro (AlteracaoID, Contador) VALUES (1, 0);
