-- Demo reference data for a first run (SQL Server edition): one unit with its modalities,
-- tables, a counter and rooms, products with prices and a composition, kitchen and bar
-- with their printers, and waiters. Run after schema.sql and seed.sql.

-- The unit.
INSERT INTO [vwUnidades] ([UnidadeID], [UnidadeNome]) VALUES (1, 'RESTAURANTE DEMONSTRAÇÃO');

-- Its dining areas.
INSERT INTO [vwUnidadesAmbientes] ([UnidadeID], [AmbienteID], [AmbienteNome]) VALUES (1, 1, 'SALÃO');
INSERT INTO [vwUnidadesAmbientes] ([UnidadeID], [AmbienteID], [AmbienteNome]) VALUES (1, 2, 'BALCÃO');
INSERT INTO [vwUnidadesAmbientes] ([UnidadeID], [AmbienteID], [AmbienteNome]) VALUES (1, 3, 'SUÍTES');

-- The default price list.
INSERT INTO [vwPrecos] ([PrecoID], [PrecoNome]) VALUES (1, 'TABELA PADRÃO');

-- Service modalities of the unit: 16 counter, 17 table, 18 room, 20 service, 21 card tab, 22 delivery, 23 pre-order.
INSERT INTO [vwUnidadesModalidades] ([UnidadeID], [ModalidadeID], [Ativo], [PrecoID], [AmbienteID], [InformaCliente], [InformaAtendente], [CobraTaxaDeServico], [Comissiona]) VALUES (1, 16, 1, 1, 2, 0, 0, 0, 0);
INSERT INTO [vwUnidadesModalidades] ([UnidadeID], [ModalidadeID], [Ativo], [PrecoID], [AmbienteID], [InformaCliente], [InformaAtendente], [CobraTaxaDeServico], [Comissiona]) VALUES (1, 17, 1, 1, 1, 0, 1, 1, 1);
INSERT INTO [vwUnidadesModalidades] ([UnidadeID], [ModalidadeID], [Ativo], [PrecoID], [AmbienteID], [InformaCliente], [InformaAtendente], [CobraTaxaDeServico], [Comissiona]) VALUES (1, 18, 1, 1, 3, 1, 0, 0, 0);
INSERT INTO [vwUnidadesModalidades] ([UnidadeID], [ModalidadeID], [Ativo], [PrecoID], [AmbienteID], [InformaCliente], [InformaAtendente], [CobraTaxaDeServico], [Comissiona]) VALUES (1, 20, 0, 1, 1, 1, 1, 0, 0);
INSERT INTO [vwUnidadesModalidades] ([UnidadeID], [ModalidadeID], [Ativo], [PrecoID], [AmbienteID], [InformaCliente], [InformaAtendente], [CobraTaxaDeServico], [Comissiona]) VALUES (1, 21, 1, 1, 1, 0, 0, 1, 1);
INSERT INTO [vwUnidadesModalidades] ([UnidadeID], [ModalidadeID], [Ativo], [PrecoID], [AmbienteID], [InformaCliente], [InformaAtendente], [CobraTaxaDeServico], [Comissiona]) VALUES (1, 22, 1, 1, 2, 1, 0, 0, 0);
INSERT INTO [vwUnidadesModalidades] ([UnidadeID], [ModalidadeID], [Ativo], [PrecoID], [AmbienteID], [InformaCliente], [InformaAtendente], [CobraTaxaDeServico], [Comissiona]) VALUES (1, 23, 0, 1, 2, 1, 0, 0, 0);

-- Production sectors.
INSERT INTO [vwSetores] ([SetorID], [SetorNome], [Ativo]) VALUES (1, 'COZINHA', 1);
INSERT INTO [vwSetores] ([SetorID], [SetorNome], [Ativo]) VALUES (2, 'BAR', 1);

-- One ticket printer per sector, printing accents (code page 850). They keep their tickets in
-- memory until their configuration names the shop's printers.
INSERT INTO [vwImpressoras] ([ImpressoraID], [ImpressoraNome], [Configuracao], [UnidadeID], [SetorID]) VALUES (1, 'COZINHA', 'MEM:;DRIVER=EPSON_POS;COLUNAS=42;CODEPAGE=850', 1, 1);
INSERT INTO [vwImpressoras] ([ImpressoraID], [ImpressoraNome], [Configuracao], [UnidadeID], [SetorID]) VALUES (2, 'BAR', 'MEM:;DRIVER=EPSON_POS;COLUNAS=42;CODEPAGE=850', 1, 2);

-- Tables 1 to 10, the counter 90 and the rooms 101 and 102.
INSERT INTO [vwAtendimentos] ([UnidadeID], [Atendimento], [ModalidadeID], [AmbienteID], [ProdutoID], [Observacoes]) VALUES (1, 1, 17, 1, NULL, 'MESA 01');
INSERT INTO [vwAtendimentos] ([UnidadeID], [Atendimento], [ModalidadeID], [AmbienteID], [ProdutoID], [Observacoes]) VALUES (1, 2, 17, 1, NULL, 'MESA 02');
INSERT INTO [vwAtendimentos] ([UnidadeID], [Atendimento], [ModalidadeID], [AmbienteID], [ProdutoID], [Observacoes]) VALUES (1, 3, 17, 1, NULL, 'MESA 03');
INSERT INTO [vwAtendimentos] ([UnidadeID], [Atendimento], [ModalidadeID], [AmbienteID], [ProdutoID], [Observacoes]) VALUES (1, 4, 17, 1, NULL, 'MESA 04');
INSERT INTO [vwAtendimentos] ([UnidadeID], [Atendimento], [ModalidadeID], [AmbienteID], [ProdutoID], [Observacoes]) VALUES (1, 5, 17, 1, NULL, 'MESA 05');
INSERT INTO [vwAtendimentos] ([UnidadeID], [Atendimento], [ModalidadeID], [AmbienteID], [ProdutoID], [Observacoes]) VALUES (1, 6, 17, 1, NULL, 'MESA 06');
INSERT INTO [vwAtendimentos] ([UnidadeID], [Atendimento], [ModalidadeID], [AmbienteID], [ProdutoID], [Observacoes]) VALUES (1, 7, 17, 1, NULL, 'MESA 07');
INSERT INTO [vwAtendimentos] ([UnidadeID], [Atendimento], [ModalidadeID], [AmbienteID], [ProdutoID], [Observacoes]) VALUES (1, 8, 17, 1, NULL, 'MESA 08');
INSERT INTO [vwAtendimentos] ([UnidadeID], [Atendimento], [ModalidadeID], [AmbienteID], [ProdutoID], [Observacoes]) VALUES (1, 9, 17, 1, NULL, 'MESA 09');
INSERT INTO [vwAtendimentos] ([UnidadeID], [Atendimento], [ModalidadeID], [AmbienteID], [ProdutoID], [Observacoes]) VALUES (1, 10, 17, 1, NULL, 'MESA 10');
INSERT INTO [vwAtendimentos] ([UnidadeID], [Atendimento], [ModalidadeID], [AmbienteID], [ProdutoID], [Observacoes]) VALUES (1, 90, 16, 2, NULL, 'BALCÃO');
INSERT INTO [vwAtendimentos] ([UnidadeID], [Atendimento], [ModalidadeID], [AmbienteID], [ProdutoID], [Observacoes]) VALUES (1, 101, 18, 3, 900, 'SUÍTE 101');
INSERT INTO [vwAtendimentos] ([UnidadeID], [Atendimento], [ModalidadeID], [AmbienteID], [ProdutoID], [Observacoes]) VALUES (1, 102, 18, 3, 900, 'SUÍTE 102');

-- Waiters and a delivery man.
INSERT INTO [vwPessoas] ([PessoaID], [PessoaNome], [PessoaApelido], [UnidadeID], [Funcionario], [Vendedor], [Garcon], [Entregador], [Comissao]) VALUES (1, 'JOÃO DA SILVA', 'JOÃO', 1, 1, 1, 1, 0, 10);
INSERT INTO [vwPessoas] ([PessoaID], [PessoaNome], [PessoaApelido], [UnidadeID], [Funcionario], [Vendedor], [Garcon], [Entregador], [Comissao]) VALUES (2, 'MARIA SOUZA', 'MARIA', 1, 1, 1, 1, 0, 10);
INSERT INTO [vwPessoas] ([PessoaID], [PessoaNome], [PessoaApelido], [UnidadeID], [Funcionario], [Vendedor], [Garcon], [Entregador], [Comissao]) VALUES (3, 'CARLOS LIMA', 'CARLOS', 1, 1, 0, 0, 1, 0);

-- Products: a composed sandwich and its components, dishes and drinks.
INSERT INTO [vwProdutos] ([ProdutoID], [ProdutoNome], [ProdutoApelido], [Tipo2], [UN], [Fracionado], [Venda], [Comissionado], [Tributacao2], [Aliquota], [SetorID], [ImpressoraID], [ImprimirProducao]) VALUES (100, 'X-BÚRGUER', 'X-BÚRGUER', 'C', 'UN', 0, 1, 1, 'C', 18, 1, 1, 1);
INSERT INTO [vwProdutos] ([ProdutoID], [ProdutoNome], [ProdutoApelido], [Tipo2], [UN], [Fracionado], [Venda], [Comissionado], [Tributacao2], [Aliquota], [SetorID], [ImpressoraID], [ImprimirProducao]) VALUES (101, 'PÃO DE HAMBÚRGUER', 'PÃO', 'M', 'UN', 0, 0, 0, 'C', 18, 1, 1, 0);
INSERT INTO [vwProdutos] ([ProdutoID], [ProdutoNome], [ProdutoApelido], [Tipo2], [UN], [Fracionado], [Venda], [Comissionado], [Tributacao2], [Aliquota], [SetorID], [ImpressoraID], [ImprimirProducao]) VALUES (102, 'HAMBÚRGUER 150 G', 'HAMBÚRGUER', 'M', 'UN', 0, 0, 0, 'C', 18, 1, 1, 1);
INSERT INTO [vwProdutos] ([ProdutoID], [ProdutoNome], [ProdutoApelido], [Tipo2], [UN], [Fracionado], [Venda], [Comissionado], [Tributacao2], [Aliquota], [SetorID], [ImpressoraID], [ImprimirProducao]) VALUES (103, 'QUEIJO PRATO', 'QUEIJO', 'M', 'KG', 1, 0, 0, 'C', 18, 1, 1, 0);
INSERT INTO [vwProdutos] ([ProdutoID], [ProdutoNome], [ProdutoApelido], [Tipo2], [UN], [Fracionado], [Venda], [Comissionado], [Tributacao2], [Aliquota], [SetorID], [ImpressoraID], [ImprimirProducao]) VALUES (110, 'PICANHA NA CHAPA', 'PICANHA', 'R', 'KG', 1, 1, 1, 'C', 18, 1, 1, 1);
INSERT INTO [vwProdutos] ([ProdutoID], [ProdutoNome], [ProdutoApelido], [Tipo2], [UN], [Fracionado], [Venda], [Comissionado], [Tributacao2], [Aliquota], [SetorID], [ImpressoraID], [ImprimirProducao]) VALUES (120, 'BATATA FRITA', 'BATATA', 'R', 'UN', 0, 1, 1, 'C', 18, 1, 1, 1);
INSERT INTO [vwProdutos] ([ProdutoID], [ProdutoNome], [ProdutoApelido], [Tipo2], [UN], [Fracionado], [Venda], [Comissionado], [Tributacao2], [Aliquota], [SetorID], [ImpressoraID], [ImprimirProducao]) VALUES (200, 'REFRIGERANTE LATA', 'REFRIGERANTE', 'R', 'UN', 0, 1, 1, 'C', 18, 2, 2, 1);
INSERT INTO [vwProdutos] ([ProdutoID], [ProdutoNome], [ProdutoApelido], [Tipo2], [UN], [Fracionado], [Venda], [Comissionado], [Tributacao2], [Aliquota], [SetorID], [ImpressoraID], [ImprimirProducao]) VALUES (201, 'CERVEJA LONG NECK', 'CERVEJA', 'R', 'UN', 0, 1, 1, 'C', 25, 2, 2, 1);
INSERT INTO [vwProdutos] ([ProdutoID], [ProdutoNome], [ProdutoApelido], [Tipo2], [UN], [Fracionado], [Venda], [Comissionado], [Tributacao2], [Aliquota], [SetorID], [ImpressoraID], [ImprimirProducao]) VALUES (202, 'SUCO DE LARANJA', 'SUCO', 'R', 'UN', 0, 1, 1, 'C', 18, 2, 2, 1);

-- Stay-time products of the rooms: by the hour after 15 minutes of grace, and by the day from noon.
INSERT INTO [vwProdutos] ([ProdutoID], [ProdutoNome], [ProdutoApelido], [Tipo2], [UN], [Venda], [Tributacao2], [Aliquota], [ImprimirProducao], [Permanencia], [PermanenciaTipo], [PermanenciaIntervalo], [PermanenciaTolerancia], [PermanenciaReferencia]) VALUES (900, 'PERMANÊNCIA SUÍTE', 'PERMANÊNCIA', 'S', 'H', 1, 'S', 5, 0, 1, 3, 1, '1899-12-30 00:15:00.000', NULL);
INSERT INTO [vwProdutos] ([ProdutoID], [ProdutoNome], [ProdutoApelido], [Tipo2], [UN], [Venda], [Tributacao2], [Aliquota], [ImprimirProducao], [Permanencia], [PermanenciaTipo], [PermanenciaIntervalo], [PermanenciaTolerancia], [PermanenciaReferencia]) VALUES (901, 'DIÁRIA SUÍTE', 'DIÁRIA', 'S', 'DIA', 1, 'S', 5, 0, 1, 7, 1, '1899-12-30 01:00:00.000', '1899-12-30 12:00:00.000');

-- The sandwich and its components.
INSERT INTO [vwProdutosComposicoes] ([ProdutoID], [Produto2ID], [QDE], [Baixar]) VALUES (100, 101, 1, 1);
INSERT INTO [vwProdutosComposicoes] ([ProdutoID], [Produto2ID], [QDE], [Baixar]) VALUES (100, 102, 1, 1);
INSERT INTO [vwProdutosComposicoes] ([ProdutoID], [Produto2ID], [QDE], [Baixar]) VALUES (100, 103, 0.03, 1);

-- At the counter the orange juice is made in the kitchen.
INSERT INTO [vwProdutosAmbientes] ([ProdutoID], [UnidadeID], [AmbienteID], [SetorID], [ImpressoraID]) VALUES (202, 1, 2, 1, 1);

-- Prices of the default list.
INSERT INTO [vwProdutosPrecosDeVenda] ([ProdutoID], [PrecoID], [Preco]) VALUES (100, 1, 24.9);
INSERT INTO [vwProdutosPrecosDeVenda] ([ProdutoID], [PrecoID], [Preco]) VALUES (110, 1, 89.9);
INSERT INTO [vwProdutosPrecosDeVenda] ([ProdutoID], [PrecoID], [Preco]) VALUES (120, 1, 15);
INSERT INTO [vwProdutosPrecosDeVenda] ([ProdutoID], [PrecoID], [Preco]) VALUES (200, 1, 6.5);
INSERT INTO [vwProdutosPrecosDeVenda] ([ProdutoID], [PrecoID], [Preco]) VALUES (201, 1, 9.9);
INSERT INTO [vwProdutosPrecosDeVenda] ([ProdutoID], [PrecoID], [Preco]) VALUES (202, 1, 8);
INSERT INTO [vwProdutosPrecosDeVenda] ([ProdutoID], [PrecoID], [Preco]) VALUES (900, 1, 40);
INSERT INTO [vwProdutosPrecosDeVenda] ([ProdutoID], [PrecoID], [Preco]) VALUES (901, 1, 180);

GO
