// What a station keeps of the reference data and settings is forgotten when the database
// says they changed, whoever wrote them, and only then.
#include "Lib/DadosGuardados.h"
#include "Lib/Db/Funcoes.h"
#include "tests/support/TestDatabase.h"

using DadosGuardadosTest = DatabaseTest;

TEST_F(DadosGuardadosTest, KeptDataIsForgottenOnlyWhenTheReferenceDataChanged) {
    // Registered for the rest of the program, as every keeper is: the count outlives the test.
    static int esquecidos = 0;
    static const bool registrado = (DadosGuardados::AoEsquecer([] { ++esquecidos; }), true);
    ASSERT_TRUE(registrado);
    esquecidos = 0;
    TConnection& c = db->connection();
    EXPECT_FALSE(DadosGuardados::Verificar(c)); // the first reading only notes the counter
    EXPECT_FALSE(DadosGuardados::Verificar(c));

    // Another station (or a person with the sqlite3 shell) changes a printer.
    auto outra = db->openSecond();
    ExecuteSQL(*outra, QStringLiteral("INSERT INTO vwImpressoras (ImpressoraID, ImpressoraNome, "
                                      "Configuracao) VALUES (9, 'CHURRASQUEIRA', 'MEM:')"));
    EXPECT_TRUE(DadosGuardados::Verificar(c));
    EXPECT_EQ(esquecidos, 1);
    EXPECT_FALSE(DadosGuardados::Verificar(c));

    const struct {
        const char* statement;
        bool changes;
    } cases[] = {
        {"UPDATE vwImpressoras SET Configuracao = 'MEM:;COLUNAS=40' WHERE ImpressoraID = 9", true},
        {"INSERT INTO vwComputadoresConfigs (ComputadorID, Chave, ValorString) VALUES (0, "
         "'\\TERMINAL\\Timer', '5')",
         true},
        {"DELETE FROM vwImpressoras WHERE ImpressoraID = 9", true},
        {"INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, Qde) VALUES (1, 1, 120, 1)",
         false},
    };
    for (const auto& k : cases) {
        ExecuteSQL(*outra, QString::fromUtf8(k.statement));
        EXPECT_EQ(DadosGuardados::Verificar(c), k.changes) << k.statement;
    }
    EXPECT_EQ(esquecidos, 4);

    // A database brought up to this structure without the counter's row gets it.
    ExecuteSQL(c, QStringLiteral("DELETE FROM vwAlteracoesDeCadastro"));
    EXPECT_TRUE(DadosGuardados::Verificar(c)); // from 4 to a new 0
    EXPECT_FALSE(DadosGuardados::Verificar(c));
}
