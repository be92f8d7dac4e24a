UPDATE vwProdutos SET ImprimirSeparado = 1 WHERE ProdutoID = 120
