// Service modalities, history types and history code layouts: the pure rules, no database.
#include "reference/Referencias.h"

#include <gtest/gtest.h>

// A modality with a code has 16 plus its number, such as 5 and 21 for atCartao. The number alone
// is ambiguous, being 0 for atBalcao, atPedido and atInvalido; the last two have code 0 as well,
// and their sale type falls back to 16.
TEST(ModalidadeTable, NumbersCodesTagsAndNames) {
    struct Case {
        TFormaDeAtendimento modalidade;
        int numero, codigo, tipoDaVenda;
        const char* sigla;
        const char* descricao;
    };
    const Case cases[] = {
        {atInvalido, 0, 0, 16, "LC", "lançamento"}, {atBalcao, 0, 16, 16, "BA", "balcão"},
        {atMesa, 1, 17, 17, "MS", "mesa"},          {atApartamento, 2, 18, 18, "AP", "apartamento"},
        {atCartao, 5, 21, 21, "CR", "cartão"},      {atServico, 4, 20, 20, "SR", "serviço"},
        {atDelivery, 6, 22, 22, "DE", "delivery"},  {atEncomenda, 7, 23, 23, "EN", "encomenda"},
        {atPedido, 0, 0, 16, "PE", "pedido"},
    };
    // A modality added to the enumeration without a row here stops the test at once.
    ASSERT_EQ(std::size(cases), size_t(FormasDeAtendimento));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sigla);
        EXPECT_EQ(NumeroDaModalidade(c.modalidade), c.numero);
        EXPECT_EQ(CodigoDaModalidade(c.modalidade), c.codigo);
        EXPECT_EQ(TipoDaVenda(c.modalidade), c.tipoDaVenda);
        EXPECT_EQ(SiglaDaModalidade(c.modalidade), QString::fromUtf8(c.sigla));
        EXPECT_EQ(DescricaoDaModalidade(c.modalidade), QString::fromUtf8(c.descricao));
    }
}

// A number or a code is OR-ed with 16 and matched against the codes.
TEST(ModalidadeTable, FoundFromNumberOrCode) {
    // Worked through: 5 | 16 and 21 | 16 both give 21, atCartao, while 3 | 16 gives 19, which no
    // modality has. atPedido cannot be found this way, since its code 0 becomes 16 and so means
    // atBalcao; the round trip at the end must therefore not reach it.
    const std::pair<int, TFormaDeAtendimento> cases[] = {
        {0, atBalcao},      {16, atBalcao},      {1, atMesa},      {17, atMesa},
        {2, atApartamento}, {18, atApartamento}, {4, atServico},   {20, atServico},
        {5, atCartao},      {21, atCartao},      {6, atDelivery},  {22, atDelivery},
        {7, atEncomenda},   {23, atEncomenda},   {3, atInvalido},  {19, atInvalido},
        {8, atInvalido},    {24, atInvalido},    {32, atInvalido}, {255, atInvalido},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(ModalidadeDoCodigo(value), expected);
    }
    // Every modality with a code of its own is found again from it.
    for (int m = atBalcao; m <= atEncomenda; ++m)
        EXPECT_EQ(ModalidadeDoCodigo(CodigoDaModalidade(TFormaDeAtendimento(m))), m);
}

// A type without a name is shown as its number, as with 42.
TEST(ModalidadeHistorico, TypeNames) {
    EXPECT_EQ(NomeDoTipoDeHistorico(16), QStringLiteral("Venda"));
    EXPECT_EQ(NomeDoTipoDeHistorico(0), QStringLiteral("(Nenhum)"));
    EXPECT_EQ(NomeDoTipoDeHistorico(186), QStringLiteral("Taxa de serviço (pagamento)"));
    EXPECT_EQ(NomeDoTipoDeHistorico(209), QStringLiteral("Bônus/Doação"));
    EXPECT_EQ(NomeDoTipoDeHistorico(200), QStringLiteral("Cotação"));
    EXPECT_EQ(NomeDoTipoDeHistorico(42), QStringLiteral("42"));
}

// Each group between dots is one level, and a level's value is the number of digits up to its end:
// "0.00.00" gives 1, 1 + 2 = 3 and 3 + 2 = 5. In the mask the first digit becomes "c", the other
// digits "9", and each dot is escaped.
TEST(ModalidadeHistorico, LayoutGivesMaskAndLevels) {
    struct Case {
        const char* formato;
        const char* mascara;
        QList<int> niveis;
    };
    const Case cases[] = {
        {"0.00.00", "c\\.99\\.99;0;_", {1, 3, 5}},
        {"00.000", "c9\\.999;0;_", {2, 5}},
        {"0", "c;0;_", {1}},
        {"0.0.0.0", "c\\.9\\.9\\.9;0;_", {1, 2, 3, 4}},
        // The mask is cut at 30 characters.
        {"0.00.00.00.00.00.00.00",
         "c\\.99\\.99\\.99\\.99\\.99\\.99\\.99;",
         {1, 3, 5, 7, 9, 11, 13, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formato);
        const QString formato = QString::fromLatin1(c.formato);
        EXPECT_EQ(MascaraDeHistorico(formato), QString::fromLatin1(c.mascara));
        // In the longest layout "c" and seven groups of four characters make 29, so only the first
        // ";" of the ending still fits. The levels are not cut with it and go on to 15.
        EXPECT_LE(MascaraDeHistorico(formato).size(), 30);
        EXPECT_EQ(NiveisDeHistorico(formato), c.niveis);
    }
    // The code is stored without dots, so a level is a prefix: level 2 of "0.00.00" ends at 3
    // digits and gives "101".
    const QString codigo = QStringLiteral("10101");
    EXPECT_EQ(HistoricoNoNivel(codigo, QStringLiteral("0.00.00"), 1), QStringLiteral("1"));
    EXPECT_EQ(HistoricoNoNivel(codigo, QStringLiteral("0.00.00"), 2), QStringLiteral("101"));
    EXPECT_EQ(HistoricoNoNivel(codigo, QStringLiteral("0.00.00"), 3), codigo);
    // A level beyond the last one gives the whole code, whereas level 0 gives an empty text.
    EXPECT_EQ(HistoricoNoNivel(codigo, QStringLiteral("0.00.00"), 4), codigo);
    EXPECT_EQ(HistoricoNoNivel(codigo, QStringLiteral("0.00.00"), 0), QString());
}
