// The cached reference lookups on the demo database: what each cache asks the database
// (counted through the connection's statement trace), the records filled from the rows,
// and the derived lookups and setting readers.
#include "reference/Referencias.h"

#include "Lib/Configuracao.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "platform/Errors.h"
#include "tests/support/TestDatabase.h"

#include <functional>
#include <memory>
#include <utility>

namespace {

// The SQL texts of the tests spell this number out as 5, so both have to change together.
constexpr int kComputador = 5;

// Gives each test a database of its own with this station registered in it. The caches and
// SessionInfo() outlive a single test, so both are reset around it; otherwise one test would be
// answered with the records of another.
class ReferenciaTest : public ::testing::Test {
protected:
    // The base caches are emptied before the new database opens, and the station's row is inserted
    // before the session takes its number. Tests that expect the computer's own sector rely on the
    // 2 written here.
    void SetUp() override {
        ForgetReferenceCaches();
        savedComputer = SessionInfo().ComputerID;
        db = std::make_unique<TestDatabase>(true);
        // This station: unit 1, the bar as its default sector.
        sql("INSERT INTO vwComputadores (ComputadorID, ComputadorNome, UnidadeID, SetorID) "
            "VALUES (5, 'CAIXA', 1, 2)");
        SessionInfo().ComputerID = kComputador;
    }
    // The caches go before the database, because a kept product record carries a pointer to the
    // connection it was read from.
    void TearDown() override {
        ForgetReferenceCaches();
        SessionInfo().ComputerID = savedComputer;
        db.reset();
    }

    // fromUtf8 is needed for the accented names in the literals.
    static void sql(const char* statement) { ExecuteSQL(QString::fromUtf8(statement)); }

    // The statements the call runs on the session connection.
    static int statements(const std::function<void()>& call) {
        // Counts through the connection's willExecute hook, so a lookup answered from a cache
        // yields 0. Statements run on another connection are not seen.
        int n = 0;
        Session().willExecute = [&](const QString&) { ++n; };
        // The hook refers to the local n, so it has to be removed even when the call throws; the
        // destructor sees to that. It clears the hook instead of restoring an earlier one, so
        // calls of statements() must not be nested.
        struct Reset {
            ~Reset() { Session().willExecute = nullptr; }
        } reset;
        call();
        return n;
    }

    // Returns an empty text when nothing is thrown, so comparing with the expected message also
    // fails if the error does not come. Exceptions of other types pass through.
    static QString message(const std::function<void()>& call) {
        try {
            call();
        } catch (const EError& e) {
            return e.message();
        }
        return QString();
    }

    std::unique_ptr<TestDatabase> db;
    int savedComputer = 0;
};

// Lets one loop run the same cache checks on lookups with different key and record types.
struct Lookup {
    const char* name;
    std::function<void(qint64 key)> call;
    qint64 key; // a key the demo data (and the fixture) has
};

// Every cached lookup, called with a key of its own.
std::vector<Lookup> everyLookup() {
    // The second key is fixed inside each call, as 17 for the modality, 2 for the environment or 1
    // for the price list, so that only the main key varies. The flush key -1 survives the
    // narrowing casts, and the customer lookup, whose key is text, gets it as "-1". A new cached
    // lookup needs a row here to be covered by the cache tests.
    return {
        {"UnidadeModalidade", [](qint64 k) { GetPAFInfoUnidadeModalidade(qint16(k), 17); }, 1},
        {"ComputadorModalidade", [](qint64 k) { GetPAFInfoComputadorModalidade(qint32(k), 17); },
         kComputador},
        {"Impressora", [](qint64 k) { GetPAFInfoImpressora(qint16(k)); }, 1},
        {"Setor", [](qint64 k) { GetPAFInfoSetor(qint16(k)); }, 1},
        {"Computador", [](qint64 k) { GetPAFInfoComputador(qint32(k)); }, 6},
        {"Pacote", [](qint64 k) { GetPAFInfoPacote(qint16(k)); }, 3},
        {"Produto", [](qint64 k) { GetPAFInfoProduto(k); }, 100},
        {"ProdutoAmbiente", [](qint64 k) { GetPAFInfoProdutoAmbiente(2, k); }, 202},
        {"Atendimento", [](qint64 k) { GetPAFInfoAtendimento(qint32(k)); }, 5},
        {"Pessoa", [](qint64 k) { GetPAFInfoPessoa(k); }, 1},
        {"Cliente",
         [](qint64 k) { GetPAFInfoCliente(k < 0 ? QStringLiteral("-1") : QString::number(k)); },
         77},
        {"PrecoDeVenda", [](qint64 k) { GetPAFProdutoPrecoDeVenda(k, 1); }, 100},
        {"InfoProduto", [](qint64 k) { GetInfoProduto(k); }, 100},
        {"InfoImpressora", [](qint64 k) { GetInfoImpressora(qint32(k)); }, 1},
        {"InfoProdutoAmbiente", [](qint64 k) { GetInfoProdutoAmbiente(2, k); }, 202},
        {"InfoAtendimento", [](qint64 k) { GetInfoAtendimento(qint32(k), false); }, 5},
    };
}

// Adds the rows that everyLookup() needs beyond the demo data. Without them those keys would be
// missing from the database, and a lookup that does not keep its misses would ask again and fail
// the test of the second lookup.
class ReferenciaCache : public ReferenciaTest {
protected:
    void SetUp() override {
        // Has to come first, since it opens the database the inserts below write to.
        ReferenciaTest::SetUp();
        sql("INSERT INTO vwComputadoresModalidades (ComputadorID, ModalidadeID, Ativo) "
            "VALUES (5, 17, 1)");
        sql("INSERT INTO vwComputadores (ComputadorID, ComputadorNome) VALUES (6, 'BAR')");
        sql("INSERT INTO vwPacotes (PacoteID, PacoteNome, Preco) VALUES (3, 'RODÍZIO', 59.9)");
        sql("INSERT INTO vwClientes (ClienteID, ClienteNome) VALUES ('77', 'CLIENTE 77')");
        // The unit and the default sector are kept on their own: read them first.
        GetUnidadeID();
        // From here on a counted statement belongs to the lookup under test, not to finding out
        // where this station stands.
        GetSetorID();
    }
};

} // namespace

TEST_F(ReferenciaCache, SecondLookupOfAKeyIssuesNoStatement) {
    for (const Lookup& l : everyLookup()) {
        SCOPED_TRACE(l.name);
        // At least one, not exactly one, because the environment lookup reads two statements. The
        // check also shows that the older lookups have caches of their own: Produto and
        // InfoProduto use the same key 100, and the second still has to ask the database.
        EXPECT_GE(statements([&] { l.call(l.key); }), 1);
        EXPECT_EQ(statements([&] { l.call(l.key); }), 0);
    }
}

TEST_F(ReferenciaCache, NegativeKeyFlushes) {
    for (const Lookup& l : everyLookup()) {
        SCOPED_TRACE(l.name);
        // Fills the cache first; without it the last check would pass even if the negative key did
        // nothing.
        l.call(l.key);
        l.call(-1);
        EXPECT_GE(statements([&] { l.call(l.key); }), 1);
    }
}

TEST_F(ReferenciaCache, KeyZeroAnswersTheBlankRecordWithoutAQuery) {
    // Each record type has its own sign of being blank, so every case brings its own test for it.
    // The customer lookup appears twice, since an empty text must count as no key just like "0".
    const std::pair<const char*, std::function<bool()>> cases[] = {
        {"UnidadeModalidade", [] { return !GetPAFInfoUnidadeModalidade(0, 17).Ativo; }},
        {"ComputadorModalidade",
         [] { return GetPAFInfoComputadorModalidade(0, 17).ComputadorID == 0; }},
        {"Impressora", [] { return GetPAFInfoImpressora(0).ImpressoraNome.isEmpty(); }},
        {"Setor", [] { return GetPAFInfoSetor(0).SetorNome.isEmpty(); }},
        {"Computador", [] { return GetPAFInfoComputador(0).ComputadorNome.isEmpty(); }},
        {"Pacote", [] { return GetPAFInfoPacote(0).PacoteNome.isEmpty(); }},
        {"Produto", [] { return GetPAFInfoProduto(0).ProdutoNome.isEmpty(); }},
        {"ProdutoAmbiente",
         [] {
             // Key 0 leaves even the required sector at 0. That differs from a product number that
             // is merely unknown, for which the computer's sector is filled in.
             const TPAFInfoProdutoAmbiente a = GetPAFInfoProdutoAmbiente(2, 0);
             return a.SetorRequeridoID == 0 && a.ImpressoraID == 0;
         }},
        {"Atendimento", [] { return GetPAFInfoAtendimento(0).AtendimentoID2 == 0; }},
        {"Pessoa", [] { return GetPAFInfoPessoa(0).PessoaNome.isEmpty(); }},
        {"Cliente", [] { return GetPAFInfoCliente(QStringLiteral("0")).PessoaNome.isEmpty(); }},
        {"ClienteVazio", [] { return GetPAFInfoCliente(QString()).PessoaNome.isEmpty(); }},
        {"PrecoDeVenda", [] { return GetPAFProdutoPrecoDeVenda(0, 1).Preco == Currency(); }},
        {"InfoProduto", [] { return GetInfoProduto(0).Descricao.isEmpty(); }},
        {"InfoImpressora", [] { return GetInfoImpressora(0).Descricao.isEmpty(); }},
        {"InfoProdutoAmbiente", [] { return GetInfoProdutoAmbiente(2, 0).SetorRequerido == 0; }},
        {"InfoAtendimento", [] { return !GetInfoAtendimento(0, true).Valido; }},
    };
    for (const auto& [name, blank] : cases) {
        SCOPED_TRACE(name);
        bool isBlank = false;
        // The result goes out through isBlank because statements() returns the count; both are
        // then checked from a single call.
        EXPECT_EQ(statements([&] { isBlank = blank(); }), 0);
        EXPECT_TRUE(isBlank);
    }
}

// A key the database does not have answers the blank record and is not kept.
TEST_F(ReferenciaCache, MissingKeyIsAskedAgain) {
    // The same number is asked three times. The second call must still reach the database, and the
    // third finds the product inserted meanwhile without anyone emptying the cache, so a newly
    // registered product is visible at once.
    EXPECT_TRUE(GetPAFInfoProduto(4242).ProdutoNome.isEmpty());
    EXPECT_EQ(statements([] { GetPAFInfoProduto(4242); }), 1);
    sql("INSERT INTO vwProdutos (ProdutoID, ProdutoNome) VALUES (4242, 'NOVO')");
    EXPECT_EQ(GetPAFInfoProduto(4242).ProdutoNome, QStringLiteral("NOVO"));
}

// A small cache keeps 16 records; the lookup after that empties it whole.
TEST_F(ReferenciaCache, SeventeenthProductEmptiesTheProductCache) {
    // Seventeen products, one more than the cache holds.
    for (int p = 1001; p <= 1017; ++p)
        ExecuteSQL(
            QStringLiteral("INSERT INTO vwProdutos (ProdutoID, ProdutoNome) VALUES (%1, 'P%1')")
                .arg(p));
    for (int p = 1001; p <= 1016; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(statements([&] { GetPAFInfoProduto(p); }), 1);
        // Asking for 1001 again shows that it is still kept while the cache fills. After the
        // sixteenth record this check has to be left out: the cache is full then, and even a
        // lookup of a kept key would empty it and spoil the counts below.
        if (p < 1016) {
            EXPECT_EQ(statements([] { GetPAFInfoProduto(1001); }), 0);
        }
    }
    // With 16 records kept, this lookup empties the cache and stores 1017 alone. That is why 1001
    // costs a statement again, while 1017 is then answered without one.
    EXPECT_EQ(statements([] { GetPAFInfoProduto(1017); }), 1);
    EXPECT_EQ(statements([] { GetPAFInfoProduto(1001); }), 1);
    EXPECT_EQ(statements([] { GetPAFInfoProduto(1017); }), 0);
}

// The product-environment cache keeps 256 records (misses included).
TEST_F(ReferenciaCache, ProductEnvironmentCacheEmptiesAt256) {
    // Fills the cache with products 5001 to 5256 in one environment.
    for (int p = 1; p <= 256; ++p)
        GetPAFInfoProdutoAmbiente(1, 5000 + p);
    // Product 5256 was the last one stored, so needing two statements for it can only mean that
    // the whole cache was emptied.
    EXPECT_EQ(statements([] { GetPAFInfoProdutoAmbiente(1, 5256); }), 1 + 1)
        << "the lookup after the 256th empties the cache and reads both statements again";
}

// Products are kept per connection.
TEST_F(ReferenciaCache, ProductsAreKeptPerConnection) {
    // The same product is read through two connections to the same data, so the names are equal
    // and only the Connection field tells the records apart.
    std::unique_ptr<TConnection> other = db->openSecond();
    GetPAFInfoProduto(100);
    const TPAFInfoProduto p = GetPAFInfoProduto(100, false, other.get());
    EXPECT_EQ(p.Connection, other.get());
    EXPECT_EQ(p.ProdutoNome, QStringLiteral("X-BÚRGUER"));
    // A call without a connection uses the session's, and must not be handed the record just read
    // through the other one.
    EXPECT_EQ(GetPAFInfoProduto(100).Connection, &Session());
}

// Three states have to stay distinct: 0 switches the modality off on this computer, 1 leaves it
// on, and -1 says that the computer has no opinion. GetModalidadeInfo() relies on this, treating
// NULL as not switched off.
TEST_F(ReferenciaTest, ComputerModalityActiveIsMinusOneWhenNull) {
    sql("INSERT INTO vwComputadoresModalidades (ComputadorID, ModalidadeID, Ativo, PrecoID, "
        "AmbienteID) VALUES (5, 16, NULL, 2, 3)");
    sql("INSERT INTO vwComputadoresModalidades (ComputadorID, ModalidadeID, Ativo) VALUES (5, 17, "
        "0)");
    sql("INSERT INTO vwComputadoresModalidades (ComputadorID, ModalidadeID, Ativo) VALUES (5, 18, "
        "1)");
    const TPAFInfoComputadorModalidade balcao = GetPAFInfoComputadorModalidade(5, 16);
    EXPECT_EQ(balcao.Ativo, -1);
    EXPECT_EQ(balcao.PrecoID, 2);
    EXPECT_EQ(balcao.AmbienteID, 3);
    EXPECT_EQ(GetPAFInfoComputadorModalidade(5, 17).Ativo, 0);
    EXPECT_EQ(GetPAFInfoComputadorModalidade(5, 18).Ativo, 1);
    // A missing row is told from a row with NULL by the computer number, which stays 0.
    EXPECT_EQ(GetPAFInfoComputadorModalidade(5, 21).ComputadorID, 0) << "no row";
}

TEST_F(ReferenciaTest, SectorAbbreviationAndRules) {
    sql("INSERT INTO vwSetores (SetorID, SetorNome, Regras) VALUES (3, 'CHURRASQUEIRA', 12)");
    // SQLite lets the column hold text, so this makes a rule value that is no number; it reads as
    // 0, the same as NULL.
    sql("UPDATE vwSetores SET Regras = 'xyz' WHERE SetorID = 1");
    const TPAFInfoSetor cozinha = GetPAFInfoSetor(1);
    EXPECT_EQ(cozinha.SetorSigla, QStringLiteral("COZIN"));
    EXPECT_EQ(cozinha.Regras, 0);
    EXPECT_TRUE(cozinha.Ativo);
    EXPECT_EQ(GetPAFInfoSetor(2).SetorSigla, QStringLiteral("BAR"));
    EXPECT_EQ(GetPAFInfoSetor(2).Regras, 0) << "NULL";
    EXPECT_EQ(GetPAFInfoSetor(3).Regras, 12);
}

TEST_F(ReferenciaTest, ProductRecord) {
    sql("UPDATE vwProdutos SET ProdutoApelido = NULL, ProdutoGTIN = NULL, VendaCSTA = 60, "
        "VendaCFOP = 5102, FabricacaoData = '2024-03-01 00:00:00.000', Validade = 10, "
        "Observacao3 = 7, ImprimirFbVlLt = 1, ProdutoBusca = 77 WHERE ProdutoID = 110");
    const TPAFInfoProduto p = GetPAFInfoProduto(110);
    EXPECT_EQ(p.ProdutoID, 110);
    EXPECT_EQ(p.ProdutoApelido, QStringLiteral("PICANHA NA CHAPA")) << "the name stands in";
    EXPECT_EQ(p.ProdutoGTIN, 110) << "the id stands in";
    EXPECT_EQ(p.UN, QStringLiteral("KG"));
    EXPECT_TRUE(p.Fracionado);
    EXPECT_TRUE(p.Comissionado);
    EXPECT_EQ(p.Tributacao2, QStringLiteral("C"));
    EXPECT_DOUBLE_EQ(p.Aliquota, 18);
    EXPECT_EQ(p.VendaCSTA, 60);
    EXPECT_EQ(p.VendaCFOP, 5102);
    // With -1 a missing code stays different from a stored 0.
    EXPECT_EQ(p.VendaCSTB, -1) << "NULL is not a number";
    EXPECT_EQ(p.Observacao3, 7);
    EXPECT_TRUE(p.ImprimirValidadeCupom);
    // The expiry date is worked out from two columns: made on 1 March 2024, good for 10 days,
    // hence 11 March.
    EXPECT_EQ(p.Vencimento, TDateTime(TDateTime::fromDate(2024, 3, 11)));
    EXPECT_EQ(p.ProdutoBusca2, 77);
    // The search code finds it as well; by id alone 77 is no product.
    EXPECT_EQ(GetPAFInfoProduto(77, true).ProdutoID, 110);
    // The order matters: 77 has just been found as a search code, and that answer must not be
    // reused for a lookup by id alone.
    EXPECT_EQ(GetPAFInfoProduto(77).ProdutoID, 0);
}

TEST_F(ReferenciaTest, PeopleAndCustomers) {
    // The postal code is kept as a number, so 01310100 loses its leading zero and reads 1310100.
    // With a hyphen it no longer converts and gives 0.
    sql("UPDATE vwPessoas SET EnderecoCEP = '01310100' WHERE PessoaID = 1");
    sql("UPDATE vwPessoas SET EnderecoCEP = '01310-100' WHERE PessoaID = 2");
    const TPAFInfoPessoa joao = GetPAFInfoPessoa(1);
    EXPECT_EQ(joao.PessoaID, QStringLiteral("1"));
    EXPECT_EQ(joao.PessoaNome, QStringLiteral("JOÃO DA SILVA"));
    EXPECT_TRUE(joao.Garcon);
    EXPECT_DOUBLE_EQ(joao.Comissao, 10);
    EXPECT_EQ(joao.EnderecoCEP, 1310100);
    EXPECT_EQ(joao.PrecoID, 0);
    EXPECT_EQ(GetPAFInfoPessoa(2).EnderecoCEP, 0) << "not a number";

    // A text key is quoted, whatever it holds.
    sql("INSERT INTO vwClientes (ClienteID, ClienteNome, PrecoID, Telefones, CPF) "
        "VALUES ('O''B', 'O''BRIEN', 2, '5555-0000', 12345678909)");
    // Customer keys are text and may hold an apostrophe, which would end the SQL literal early if
    // it were not doubled.
    const TPAFInfoPessoa cliente = GetPAFInfoCliente(QStringLiteral("O'B"));
    EXPECT_EQ(cliente.PessoaID, QStringLiteral("O'B"));
    EXPECT_EQ(cliente.PessoaNome, QStringLiteral("O'BRIEN"));
    EXPECT_EQ(cliente.PrecoID, 2);
    EXPECT_EQ(cliente.Telefones, QStringLiteral("5555-0000"));
    // The 11 digits do not fit a 32-bit integer, but a double holds them exactly.
    EXPECT_DOUBLE_EQ(cliente.CPF, 12345678909.0);
}

TEST_F(ReferenciaTest, AttendanceRecord) {
    sql("UPDATE vwAtendimentos SET Status = 1, PrecoID = 2, Credito = 12.5 WHERE Atendimento = 7");
    const TPAFInfoAtendimento mesa = GetPAFInfoAtendimento(7);
    EXPECT_EQ(mesa.UnidadeID, 1);
    EXPECT_EQ(mesa.Atendimento, 7);
    EXPECT_EQ(mesa.ModalidadeID, 17);
    EXPECT_EQ(mesa.AmbienteID, 1);
    EXPECT_EQ(mesa.PrecoID, 2);
    EXPECT_EQ(mesa.Credito, Currency::fromDouble(12.5));
    // Excluido does not exclude the two flags below: all three are true for this one row.
    EXPECT_TRUE(mesa.Excluido);
    EXPECT_TRUE(mesa.Ativo);
    EXPECT_TRUE(mesa.Valido);
    // An apartment's attendance also carries a product.
    EXPECT_EQ(GetPAFInfoAtendimento(101).ProdutoID, 900);
}

TEST_F(ReferenciaTest, SalePriceListZeroIsListOne) {
    sql("INSERT INTO vwPrecos (PrecoID, PrecoNome) VALUES (2, 'HAPPY HOUR')");
    sql("INSERT INTO vwProdutosPrecosDeVenda (ProdutoID, PrecoID, Preco, Lucro) VALUES (200, 2, 5, "
        "30)");
    // Product 200 costs 6.5 in list 1 and 5 in list 2, so the price tells which list was used.
    // Zero and negative numbers both lead to list 1.
    EXPECT_EQ(GetPAFProdutoPrecoDeVenda(200, 0).Preco, Currency::fromDouble(6.5));
    EXPECT_EQ(GetPAFProdutoPrecoDeVenda(200, -3).Preco, Currency::fromDouble(6.5));
    const TPAFProdutoPrecoDeVenda hh = GetPAFProdutoPrecoDeVenda(200, 2);
    EXPECT_EQ(hh.Preco, Currency::fromDouble(5));
    EXPECT_DOUBLE_EQ(hh.Lucro, 30);
    // The blank record has price zero, so a caller cannot tell a missing price from a free product
    // by the amount.
    EXPECT_EQ(GetPAFProdutoPrecoDeVenda(101, 1).Preco, Currency()) << "no price row";
}

// ---- Sector and printer of a product in an environment --------------------------------------

TEST_F(ReferenciaTest, ProductEnvironmentSectorAndPrinter) {
    // The rows fill only one of the two columns each: product 201 gets a sector without a printer,
    // product 200 a printer without a sector. They show that each column falls back to the product
    // on its own, not the row as a whole.
    sql("INSERT INTO vwProdutosAmbientes (ProdutoID, UnidadeID, AmbienteID, SetorID) "
        "VALUES (201, 1, 1, 1)");
    sql("INSERT INTO vwProdutosAmbientes (ProdutoID, UnidadeID, AmbienteID, ImpressoraID) "
        "VALUES (200, 1, 1, 1)");
    sql("INSERT INTO vwProdutos (ProdutoID, ProdutoNome) VALUES (300, 'SEM SETOR')");
    // Another unit's row is not this unit's.
    sql("INSERT INTO vwProdutosAmbientes (ProdutoID, UnidadeID, AmbienteID, SetorID, ImpressoraID) "
        "VALUES (120, 9, 1, 2, 2)");
    // Here setor and impressora are 0 when none was found. requerido is the sector that must be
    // known in any case, so it goes on to this computer's sector 2 where setor stays 0.
    struct Case {
        const char* what;
        int ambiente;
        qint64 produto;
        int setor, impressora, requerido;
    };
    // In the third case, for example, product 201 takes sector 1 from its environment row and, as
    // that row has no printer, printer 2 from the product; the required sector follows the sector
    // found, 1.
    const Case cases[] = {
        {"both from the environment", 2, 202, 1, 1, 1},
        {"no environment row: the product's", 1, 202, 2, 2, 2},
        {"sector from the environment, printer from the product", 1, 201, 1, 2, 1},
        {"printer from the environment, sector from the product", 1, 200, 2, 1, 2},
        {"another unit's row", 1, 120, 1, 1, 1},
        {"no sector anywhere: this computer's", 1, 300, 0, 0, 2},
        {"no product: this computer's sector, no printer", 1, 9999, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TPAFInfoProdutoAmbiente a = GetPAFInfoProdutoAmbiente(c.ambiente, c.produto);
        // The keys come back in the record even when the product does not exist, as with 9999.
        EXPECT_EQ(a.ProdutoID, c.produto);
        EXPECT_EQ(a.AmbienteID, c.ambiente);
        EXPECT_EQ(a.UnidadeID, 1);
        EXPECT_EQ(a.SetorID, c.setor);
        EXPECT_EQ(a.ImpressoraID, c.impressora);
        EXPECT_EQ(a.SetorRequeridoID, c.requerido);
    }
}

TEST_F(ReferenciaTest, RequiredSectorFallsBackToTheFirstSector) {
    // Takes away the last but one fallback, the computer's own sector, so that the search ends at
    // the first sector of the table. The newer and the older lookup have to agree on it.
    sql("UPDATE vwComputadores SET SetorID = NULL WHERE ComputadorID = 5");
    sql("INSERT INTO vwProdutos (ProdutoID, ProdutoNome) VALUES (300, 'SEM SETOR')");
    EXPECT_EQ(GetPAFInfoProdutoAmbiente(1, 300).SetorRequeridoID, 1);
    EXPECT_EQ(GetInfoProdutoAmbiente(1, 300).SetorRequerido, 1);
}

// A failed read must not leave the product without sector and printer for the whole run.
TEST_F(ReferenciaTest, FailedProductEnvironmentReadIsNotKept) {
    // Reads the unit while all tables are in place, leaving the product environment as the read
    // that fails.
    GetUnidadeID();
    const bool loggedOn = std::exchange(SessionInfo().LoggedOn, true); // no diagnostics file
    // Renaming the table makes the next read fail without losing its rows, so the same key can be
    // tried again once the name is back.
    sql("ALTER TABLE vwProdutosAmbientes RENAME TO vwProdutosAmbientesFora");
    EXPECT_THROW(GetPAFInfoProdutoAmbiente(2, 202), EError);
    sql("ALTER TABLE vwProdutosAmbientesFora RENAME TO vwProdutosAmbientes");
    // If the failed attempt had been kept as a blank record, sector and printer would be 0 here.
    const TPAFInfoProdutoAmbiente a = GetPAFInfoProdutoAmbiente(2, 202);
    EXPECT_EQ(a.SetorID, 1);
    EXPECT_EQ(a.ImpressoraID, 1);

    // SQLite stores the text that created a view in sqlite_master. It has to be fetched before the
    // DROP, which removes that entry, and is run again below to restore the view.
    const QString view = LookupValue(QStringLiteral("sqlite_master"), QStringLiteral("sql"),
                                     QStringLiteral("name = 'Produtos_Ambientes'"))
                             .toString();
    sql("DROP VIEW Produtos_Ambientes");
    // The older lookup reads through the view, so dropping the view is enough to make it fail
    // while the table is intact.
    EXPECT_THROW(GetInfoProdutoAmbiente(2, 202), EError);
    ExecuteSQL(view);
    EXPECT_EQ(GetInfoProdutoAmbiente(2, 202).Impressora, 1);
    // Puts back the flag changed at the top, as the fixture restores only the computer number.
    SessionInfo().LoggedOn = loggedOn;
}

// ---- Derived lookups --------------------------------------------------------------------------

TEST_F(ReferenciaTest, UnitAndSectorOfThisComputer) {
    sql("INSERT INTO vwUnidades (UnidadeID, UnidadeNome) VALUES (7, 'FILIAL')");
    // Moves the station to unit 7, so that the answer cannot be confused with the first unit, 1.
    sql("UPDATE vwComputadores SET UnidadeID = 7 WHERE ComputadorID = 5");
    EXPECT_EQ(GetUnidadeID(), 7);
    EXPECT_EQ(GetSetorID(), 2);
    EXPECT_EQ(statements([] { GetUnidadeID(), GetSetorID(); }), 0) << "kept";

    // Unit and sector are kept after the first read, so the change to the row below would go
    // unnoticed without this.
    ForgetReferenceCaches();
    sql("UPDATE vwComputadores SET UnidadeID = NULL, SetorID = NULL WHERE ComputadorID = 5");
    EXPECT_EQ(GetUnidadeID(), 1) << "the first unit";
    EXPECT_EQ(GetSetorID(), 1) << "the first sector";

    ForgetReferenceCaches();
    // Without a computer number there is no row to start from; the answer is -1, and the fallback
    // to the first unit is not used.
    SessionInfo().ComputerID = 0;
    EXPECT_EQ(GetUnidadeID(), -1);
    EXPECT_EQ(GetSetorID(), -1);
    SessionInfo().ComputerID = kComputador;
    // No caches are emptied before this call, which is the point: an answer given before the
    // computer was known must not stick.
    EXPECT_EQ(GetUnidadeID(), 1) << "the unknown answer was not kept";
}

TEST_F(ReferenciaTest, FirstSaleIdIsNeverBelow10000) {
    // The values are pasted into the statement as text, so "NULL" becomes a real SQL NULL. Numbers
    // below 10000 belong to attendances, as the modality lookup shows by treating 10000 as an
    // order, so sale ids must not start lower.
    const std::pair<const char*, qint64> cases[] = {
        {"5000", 10000}, {"10000", 10000}, {"20000", 20000}, {"NULL", 10000}};
    for (const auto& [stored, expected] : cases) {
        SCOPED_TRACE(stored);
        // Each round needs this, or the answer of the round before would be returned.
        ForgetReferenceCaches();
        ExecuteSQL(
            QStringLiteral("UPDATE vwParametros SET LancamentoInicial = %1 WHERE ParametroID = 1")
                .arg(QLatin1String(stored)));
        EXPECT_EQ(GetLancamentoInicial(), expected);
        EXPECT_EQ(statements([] { GetLancamentoInicial(); }), 0);
    }
    ForgetReferenceCaches();
    // A table without its row gives the same lower limit as a NULL.
    sql("DELETE FROM vwParametros");
    EXPECT_EQ(GetLancamentoInicial(), 10000);
}

TEST_F(ReferenciaTest, ModalitySettingsComputerOverUnit) {
    // Unit rows (demo): 16 counter env 2, 17 table env 1 with service fee, 20 service off.
    sql("INSERT INTO vwPrecos (PrecoID, PrecoNome) VALUES (2, 'HAPPY HOUR')");
    // The three computer rows try the three ways of overriding: NULL with a price list and an
    // environment of its own, 0 with zeros in both, and 1 for a modality the unit has switched
    // off.
    sql("INSERT INTO vwComputadoresModalidades (ComputadorID, ModalidadeID, Ativo, PrecoID, "
        "AmbienteID) VALUES (5, 17, NULL, 2, 3)");
    sql("INSERT INTO vwComputadoresModalidades (ComputadorID, ModalidadeID, Ativo, PrecoID, "
        "AmbienteID) VALUES (5, 21, 0, 0, 0)");
    sql("INSERT INTO vwComputadoresModalidades (ComputadorID, ModalidadeID, Ativo) VALUES (5, 20, "
        "1)");
    sql("UPDATE vwUnidadesModalidades SET InformaCliente = 1, ViasAdicionais = 2 WHERE "
        "ModalidadeID = 16");
    // Clears the flag for delivery, so that the check further down can show that the stored value
    // does not count there.
    sql("UPDATE vwUnidadesModalidades SET InformaCliente = 0 WHERE ModalidadeID = 22");

    // Settings are merged field by field. The computer's price list 2 and environment 3 replace
    // the unit's, while the service fee comes from the unit's row.
    const TPAFInfoModalidade mesa = GetModalidadeInfo(atMesa);
    EXPECT_TRUE(mesa.Carregado);
    EXPECT_TRUE(mesa.Ativo) << "a NULL on the computer leaves it on";
    EXPECT_EQ(mesa.PrecoID, 2);
    EXPECT_EQ(mesa.AmbienteID, 3);
    EXPECT_TRUE(mesa.CobraTaxaDeServico);
    EXPECT_TRUE(mesa.InformaAtendente);
    EXPECT_FALSE(mesa.InformaCliente);

    // AtivoNaUnidade keeps the unit's answer next to the merged one, so a caller can see which
    // side switched the modality off. The zeros in the computer's row mean "not set" and change
    // neither list nor environment.
    const TPAFInfoModalidade cartao = GetModalidadeInfo(atCartao);
    EXPECT_TRUE(cartao.AtivoNaUnidade);
    EXPECT_FALSE(cartao.Ativo) << "switched off on this computer";
    EXPECT_EQ(cartao.PrecoID, 1) << "PrecoID 0 leaves the unit's list";
    EXPECT_EQ(cartao.AmbienteID, 1);

    // A modality is active only if the unit has it on and the computer does not say 0; here the
    // computer's 1 meets the unit's off and loses.
    const TPAFInfoModalidade servico = GetModalidadeInfo(atServico);
    EXPECT_FALSE(servico.AtivoNaUnidade);
    EXPECT_FALSE(servico.Ativo) << "a computer cannot switch on what the unit has off";

    const TPAFInfoModalidade balcao = GetModalidadeInfo(atBalcao);
    EXPECT_TRUE(balcao.Ativo) << "no computer row: the unit's";
    EXPECT_EQ(balcao.AmbienteID, 2);
    EXPECT_EQ(balcao.ViasAdicionais, 2);
    EXPECT_TRUE(balcao.InformaCliente) << "the unit's";
    EXPECT_FALSE(balcao.InformaAtendente);

    EXPECT_TRUE(GetModalidadeInfo(atDelivery).InformaCliente) << "always for delivery";
    // Asking for the attendant does not depend on the modality being active, since service is off
    // here; the same goes for the customer of an order below.
    EXPECT_TRUE(GetModalidadeInfo(atServico).InformaAtendente);
    EXPECT_FALSE(GetModalidadeInfo(atEncomenda).Ativo);
    EXPECT_TRUE(GetModalidadeInfo(atEncomenda).InformaCliente);

    // Several other modalities were read since, and atMesa is still kept.
    EXPECT_EQ(statements([] { GetModalidadeInfo(atMesa); }), 0) << "kept per modality";
}

TEST_F(ReferenciaTest, EnvironmentOfAnAttendance) {
    // An environment of 0 counts as none, so attendance 6 has to take that of a modality.
    sql("UPDATE vwAtendimentos SET AmbienteID = 0 WHERE Atendimento = 6");
    EXPECT_EQ(GetAmbienteID(atMesa, 5), 1) << "the attendance's own";
    EXPECT_EQ(GetAmbienteID(atApartamento, 101), 3);
    // The modality passed in decides the fallback: atApartamento leads to environment 3.
    EXPECT_EQ(GetAmbienteID(atApartamento, 6), 3) << "none of its own: the modality's";
    EXPECT_EQ(GetAmbienteID(atInvalido, 0), 2) << "no modality, no attendance: the counter's";
    EXPECT_EQ(GetAmbienteID(atBalcao, 12345), 2) << "a sale id is no attendance";
}

// A test of its own, because the counter's settings are kept once read. The computer's row says 1
// and wins over the unit's 2; its Ativo is left NULL, which does not switch the counter off.
TEST_F(ReferenciaTest, CounterEnvironmentOfThisComputer) {
    sql("INSERT INTO vwComputadoresModalidades (ComputadorID, ModalidadeID, AmbienteID) "
        "VALUES (5, 16, 1)");
    EXPECT_EQ(GetAmbienteID(atInvalido, 0), 1);
}

TEST_F(ReferenciaTest, ModalityOfAnAttendance) {
    // Prepares three awkward rows: an inactive attendance, one with a code no modality has, and
    // one with code 0.
    sql("UPDATE vwAtendimentos SET Ativo = 0 WHERE Atendimento = 3");
    sql("UPDATE vwAtendimentos SET ModalidadeID = 19 WHERE Atendimento = 4");
    sql("UPDATE vwAtendimentos SET ModalidadeID = 0 WHERE Atendimento = 8");
    // Number 0 means no attendance, hence the counter, and this is settled without asking the
    // database.
    EXPECT_EQ(statements([] { EXPECT_EQ(GetModalidadeDoAtendimento(0), atBalcao); }), 0);
    // The first number treated as an order; 9999, tried below, is still looked up as an
    // attendance.
    EXPECT_EQ(GetModalidadeDoAtendimento(10000), atPedido);
    EXPECT_EQ(GetModalidadeDoAtendimento(5), atMesa);
    EXPECT_EQ(GetModalidadeDoAtendimento(90), atBalcao);
    EXPECT_EQ(GetModalidadeDoAtendimento(102), atApartamento);
    // Follows from OR-ing the code with 16: 0 becomes 16, the counter, whereas 19 stays 19 and
    // matches nothing. An unknown code is answered with atInvalido, not with an error.
    EXPECT_EQ(GetModalidadeDoAtendimento(8), atBalcao) << "code 0";
    EXPECT_EQ(GetModalidadeDoAtendimento(4), atInvalido) << "unknown code";
    // The number is padded to three digits in the message, so 55 appears as 055 and 9999 stays as
    // it is.
    EXPECT_EQ(message([] { GetModalidadeDoAtendimento(55); }),
              QStringLiteral("Desculpe, atendimento 055 não cadastrado."));
    EXPECT_EQ(message([] { GetModalidadeDoAtendimento(9999); }),
              QStringLiteral("Desculpe, atendimento 9999 não cadastrado."));
    EXPECT_EQ(message([] { GetModalidadeDoAtendimento(3); }),
              QStringLiteral("Desculpe, atendimento inativo."));
}

TEST_F(ReferenciaTest, HistoryOfAType) {
    EXPECT_EQ(GetHistoricoID(16, true), QStringLiteral("10101"));
    EXPECT_EQ(statements([] { GetHistoricoID(16, true); }), 0);
    // A history of the right type that is not analytic, which must be passed over.
    sql("INSERT INTO vwHistoricos (HistoricoID, HistoricoNome, Analitico, Tipo) "
        "VALUES ('102', 'SAQUES', 0, 110)");
    // The second argument decides what happens when nothing is found: false gives an empty id,
    // true raises an error that names the type instead of giving its number.
    EXPECT_EQ(GetHistoricoID(110, false), QString()) << "only analytic histories count";
    EXPECT_EQ(message([] { GetHistoricoID(110, true); }),
              QStringLiteral("Desculpe, informe um histórico analítico do tipo 'Saque' na tabela "
                             "de históricos."));
    sql("INSERT INTO vwHistoricos (HistoricoID, HistoricoNome, Analitico, Tipo) "
        "VALUES ('10201', 'SAQUE', 1, 110)");
    // Found although the two calls before it failed, so a failed search is not kept and the user
    // can add the history and go on.
    EXPECT_EQ(GetHistoricoID(110, true), QStringLiteral("10201"));
}

// ---- Older tables -----------------------------------------------------------------------------

TEST_F(ReferenciaTest, OlderProductAndPrinter) {
    // The older record is filled from the same product table under other field names, so a change
    // made here has to show up there.
    sql("UPDATE vwProdutos SET Observacao2 = 4, IPI = 5, CompraCFOP = 1102 WHERE ProdutoID = 103");
    const TInfoProduto queijo = GetInfoProduto(103);
    EXPECT_EQ(queijo.Codigo, 103);
    EXPECT_EQ(queijo.Descricao, QStringLiteral("QUEIJO PRATO"));
    EXPECT_EQ(queijo.Apelido, QStringLiteral("QUEIJO"));
    EXPECT_EQ(queijo.UN, QStringLiteral("KG"));
    EXPECT_EQ(queijo.Tipo, QStringLiteral("M"));
    EXPECT_EQ(queijo.Tributacao, QStringLiteral("C"));
    EXPECT_DOUBLE_EQ(queijo.Aliquota, 18);
    EXPECT_DOUBLE_EQ(queijo.IPI, 5);
    EXPECT_EQ(queijo.Compra_CFOP, 1102);
    EXPECT_FALSE(queijo.ImprimirAProducao);
    EXPECT_TRUE(queijo.Disponivel);
    // The index starts at 0, so Observacao2 is element 1.
    EXPECT_EQ(queijo.AObservacoes[1], 4);

    const TInfoImpressora bar = GetInfoImpressora(2);
    EXPECT_EQ(bar.Descricao, QStringLiteral("BAR"));
    EXPECT_EQ(bar.Setor, 2);
    EXPECT_EQ(bar.Configuracao, QStringLiteral("MEM:;DRIVER=EPSON_POS;COLUNAS=42;CODEPAGE=850"));
}

TEST_F(ReferenciaTest, OlderProductEnvironmentCarriesThePrinterConfiguration) {
    const TInfoProduto_Ambiente suco = GetInfoProdutoAmbiente(2, 202);
    EXPECT_EQ(suco.SetorN, 1);
    EXPECT_EQ(suco.SetorRequerido, 1);
    EXPECT_EQ(suco.Impressora, 1);
    // The configuration travels with the product, which spares the caller a second lookup; it must
    // equal what the printer's own record says.
    EXPECT_EQ(suco.Impressora_Config, GetInfoImpressora(1).Configuracao);
    // The same product without a row for environment 1, so both sector and printer are the
    // product's own.
    const TInfoProduto_Ambiente noSalao = GetInfoProdutoAmbiente(1, 202);
    EXPECT_EQ(noSalao.SetorN, 2);
    EXPECT_EQ(noSalao.Impressora, 2);
    sql("INSERT INTO vwProdutos (ProdutoID, ProdutoNome) VALUES (300, 'SEM SETOR')");
    const TInfoProduto_Ambiente semSetor = GetInfoProdutoAmbiente(1, 300);
    EXPECT_EQ(semSetor.SetorN, 0);
    EXPECT_EQ(semSetor.SetorRequerido, 2);
    // No printer was found, so there is no configuration either, even though the required sector
    // was filled from the computer.
    EXPECT_TRUE(semSetor.Impressora_Config.isEmpty());
}

TEST_F(ReferenciaTest, OlderAttendanceEnvironmentAndPrice) {
    sql("INSERT INTO vwPrecos (PrecoID, PrecoNome) VALUES (2, 'HAPPY HOUR')");
    sql("INSERT INTO vwProdutosPrecosDeVenda (ProdutoID, PrecoID, Preco) VALUES (200, 2, 5)");
    // Attendance 90 gets list 2 as well, so that the counter case below can show that it is
    // ignored.
    sql("UPDATE vwAtendimentos SET PrecoID = 2 WHERE Atendimento IN (5, 90)");
    sql("UPDATE vwAtendimentos SET AmbienteID = 0 WHERE Atendimento = 6");

    EXPECT_EQ(GetAmbienteDoAtendimento(atMesa, 5), 1);
    EXPECT_EQ(GetAmbienteDoAtendimento(atMesa, 6), 1) << "the modality's";
    EXPECT_EQ(GetAmbienteDoAtendimento(atInvalido, 0), 2) << "the counter's";
    EXPECT_EQ(message([] { GetAmbienteDoAtendimento(atMesa, 55); }),
              QStringLiteral("Desculpe, atendimento 055 não cadastrado."));

    // Product 200 again tells the lists apart, 6.5 for list 1 and 5 for list 2. A table uses the
    // list of its attendance and, lacking one, that of its modality; the counter uses the list
    // passed as the third argument or, if that is 0, its own.
    EXPECT_EQ(GetPrecoDeVendaDoAtendimento(atMesa, 5, 0, 200), Currency::fromDouble(5))
        << "the table's price list";
    EXPECT_EQ(GetPrecoDeVendaDoAtendimento(atMesa, 6, 0, 200), Currency::fromDouble(6.5))
        << "no list of its own: the modality's";
    EXPECT_EQ(GetPrecoDeVendaDoAtendimento(atBalcao, 90, 0, 200), Currency::fromDouble(6.5))
        << "the counter does not take the attendance's list";
    EXPECT_EQ(GetPrecoDeVendaDoAtendimento(atBalcao, 0, 2, 200), Currency::fromDouble(5))
        << "the list asked for";
}

// ---- Settings ---------------------------------------------------------------------------------

TEST_F(ReferenciaTest, SettingDefaults) {
    // Nothing has been written yet, so these are the values a new installation starts with. Note
    // that the first two settings are on by default.
    EXPECT_TRUE(FechamentoDeCaixaDiario());
    EXPECT_TRUE(BaixaComposicoes());
    EXPECT_FALSE(Arredondar());
    EXPECT_FALSE(TaxaDeEntregaEServico());
    EXPECT_EQ(HoraInicial().totalMs(), 7 * 3600 * 1000);
    EXPECT_EQ(FormatoDeHistorico(), QStringLiteral("0.00.00"));
    // Built from the same layout as the other mask but in another notation: "x" for the first
    // digit, "0" for the rest, and after the semicolon the character shown for blanks. Whether the
    // dots are saved is a separate field.
    EXPECT_EQ(HistoricoInputMask().inputMask, QStringLiteral("x\\.00\\.00;_"));
    EXPECT_FALSE(HistoricoInputMask().saveLiterals);
}

TEST_F(ReferenciaTest, SettingValuesAreReadOnce) {
    // Each value is chosen to differ from its default, so a setting that is written but not read
    // cannot go unnoticed. They are stored for computer 0 and still reach this station, which is
    // number 5.
    const QString geral = QStringLiteral("CONFIGURAÇÕES");
    WriteComputerConfig(0, geral, QStringLiteral("FechamentoDeCaixaDiário"), 0);
    WriteComputerConfig(0, geral, QStringLiteral("BaixaComposições"), 0);
    WriteComputerConfig(0, geral, QStringLiteral("Arredondar"), 1);
    // The hour is stored as a fraction of a day: 6.5 / 24 is half past six, or 23,400,000 ms.
    WriteComputerConfig(0, geral, QStringLiteral("HoraInicial"), 6.5 / 24.0);
    WriteComputerConfig(0, geral, QStringLiteral("Históricos\\Formato"), "00.000");
    WriteComputerConfig(0, QStringLiteral("RESTAURANTE"), QStringLiteral("TaxaDeEntregaÉServiço"),
                        1);
    // Used twice: first to read the values from the database, then under statements(), which
    // checks that the second round gives the same values without a single query.
    const auto readAll = [] {
        EXPECT_FALSE(FechamentoDeCaixaDiario());
        EXPECT_FALSE(BaixaComposicoes());
        EXPECT_TRUE(Arredondar());
        EXPECT_TRUE(TaxaDeEntregaEServico());
        EXPECT_EQ(HoraInicial().totalMs(), (6 * 60 + 30) * 60 * 1000);
        EXPECT_EQ(FormatoDeHistorico(), QStringLiteral("00.000"));
        EXPECT_EQ(HistoricoInputMask().inputMask, QStringLiteral("x0\\.000;_"));
    };
    readAll();
    EXPECT_EQ(statements(readAll), 0);

    // Writing a setting does not empty the caches, so a running program goes on with the old value
    // until ForgetReferenceCaches() is called.
    WriteComputerConfig(0, geral, QStringLiteral("Arredondar"), 2);
    EXPECT_TRUE(Arredondar()) << "kept until the caches are forgotten";
    ForgetReferenceCaches();
    EXPECT_FALSE(Arredondar()) << "2 is not on";
}
