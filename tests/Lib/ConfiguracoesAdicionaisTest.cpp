// The additional settings of a computer: its scale and its own choices for the service types
// of its unit, written in one transaction.
#include "Lib/ConfiguracoesAdicionais.h"
#include "Lib/Configuracao.h"
#include "Lib/Db/Funcoes.h"
#include "platform/Errors.h"
#include "tests/support/TestDatabase.h"

namespace {

class ConfiguracoesAdicionaisTest : public ::testing::Test {
protected:
    void SetUp() override {
        ExecuteSQL(QStringLiteral("INSERT INTO vwComputadores (ComputadorID, ComputadorNome, "
                                  "UnidadeID) VALUES (7, 'CAIXA 7', 1)"));
        // The computer once had its own choice for "Encomendas", which the unit no longer offers.
        ExecuteSQL(QStringLiteral("INSERT INTO vwComputadoresModalidades (ComputadorID, "
                                  "ModalidadeID, Ativo, PrecoID) VALUES (7, 23, 1, 1)"));
    }
    static QString row(int modalidade) {
        const QVariant v = LookupValue(QStringLiteral("vwComputadoresModalidades"),
                                       QStringLiteral("Ativo, PrecoID, UnidadeID, AmbienteID"),
                                       QStringLiteral("ComputadorID = 7 AND ModalidadeID = ") +
                                           QString::number(modalidade));
        QStringList parts;
        for (const QVariant& x : v.toList())
            parts << (x.isNull() ? QStringLiteral("null") : x.toString());
        return parts.join(QLatin1Char('|'));
    }
    static int scaleRows() {
        return LookupValue(QStringLiteral("vwComputadoresConfigs"), QStringLiteral("COUNT(*)"),
                           QStringLiteral("ComputadorID = 7 AND Chave LIKE '\\CONFIGURAÇÕES\\%'"))
            .toInt();
    }
    TestDatabase db{true};
};

} // namespace

TEST_F(ConfiguracoesAdicionaisTest, TheScaleAndTheServiceTypesOfTheUnit) {
    {
        TConfiguracoesAdicionais c(db.connection(), 7, 1);
        EXPECT_FALSE(c.balanca.ativa);
        ASSERT_EQ(c.modalidades.size(), 7u);
        EXPECT_EQ(c.modalidades[0].nome, QStringLiteral("Balcão"));
        EXPECT_TRUE(c.modalidades[1].oferecida);  // Mesas
        EXPECT_FALSE(c.modalidades[3].oferecida); // Serviços
        EXPECT_FALSE(c.modalidades[6].oferecida); // Encomendas
        EXPECT_FALSE(c.modalidades[6].ativo.has_value())
            << "what the unit does not offer is not read";
        EXPECT_EQ(c.intervalo, 3);
        c.intervalo = 7;
        c.balanca = {true, 3, 2, 4800, 2};
        c.modalidades[1].ativo = false;
        c.modalidades[1].ambienteID = 1;
        c.modalidades[1].precoID = 1;
        c.modalidades[6].ativo = true; // not offered: stored as the unit's
        c.Gravar();
    }
    EXPECT_EQ(row(17), QStringLiteral("0|1|1|1"));
    EXPECT_EQ(row(16), QStringLiteral("null|null|null|null"));
    EXPECT_EQ(row(23), QStringLiteral("null|null|null|null"));
    {
        TConfiguracoesAdicionais c(db.connection(), 7, 1);
        EXPECT_TRUE(c.balanca.ativa);
        EXPECT_EQ(c.balanca.porta, 3);
        EXPECT_EQ(c.balanca.modelo, 2);
        EXPECT_EQ(c.balanca.baudRate, 4800);
        EXPECT_EQ(c.balanca.decimais, 2);
        EXPECT_EQ(c.intervalo, 7);
        EXPECT_EQ(c.modalidades[1].ativo, std::optional<bool>(false));
        EXPECT_EQ(c.modalidades[1].ambienteID.toInt(), 1);
        // Read for another unit, the environment of unit 1 is not shown.
        TConfiguracoesAdicionais other(db.connection(), 7, 2);
        EXPECT_TRUE(other.modalidades[1].ambienteID.isNull());
        EXPECT_EQ(scaleRows(), 4);
        // The scale switched off: its four settings go.
        c.balanca.ativa = false;
        c.Gravar();
    }
    EXPECT_EQ(scaleRows(), 0);
}

// An error while the service types are written leaves nothing of the save: neither the scale
// nor the service types written before it.
TEST_F(ConfiguracoesAdicionaisTest, AFailureSavesNothing) {
    ExecuteSQL(
        QStringLiteral("CREATE TRIGGER TR_Teste BEFORE INSERT ON vwComputadoresModalidades WHEN "
                       "NEW.ModalidadeID = 22 BEGIN SELECT RAISE(ABORT, 'falha de teste'); END"));
    TConfiguracoesAdicionais c(db.connection(), 7, 1);
    c.balanca.ativa = true;
    c.modalidades[0].ativo = true;
    EXPECT_THROW(c.Gravar(), EError);
    EXPECT_FALSE(db.connection().inTransaction());
    EXPECT_EQ(scaleRows(), 0);
    EXPECT_TRUE(row(16).isEmpty());
    EXPECT_EQ(row(23), QStringLiteral("1|1|null|null"));
}
