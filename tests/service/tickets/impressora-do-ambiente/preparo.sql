# O ambiente do pedido (o do balcão) escolhe a impressora: a batata vai para o bar; o
# refrigerante, sem impressora no ambiente, fica na do produto (o bar); a cerveja, com
# impressora 0 no ambiente, não vai para a produção.
INSERT INTO vwProdutosAmbientes (ProdutoID, UnidadeID, AmbienteID, SetorID, ImpressoraID) VALUES (120, 1, 2, 1, 2)
INSERT INTO vwProdutosAmbientes (ProdutoID, UnidadeID, AmbienteID, SetorID, ImpressoraID) VALUES (200, 1, 2, 2, NULL)
INSERT INTO vwProdutosAmbientes (ProdutoID, UnidadeID, AmbienteID, SetorID, ImpressoraID) VALUES (201, 1, 2, 2, 0)
