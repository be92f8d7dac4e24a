# O refrigerante (setor do bar) impresso na cozinha.
UPDATE vwProdutos SET ImpressoraID = 1 WHERE ProdutoID = 200
