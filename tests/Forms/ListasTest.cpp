// The shared lookup lists: the statements they open with, the pictures the lookups draw
// in front of their rows, and the path of the history accounts.
#include "Lib/Db/Funcoes.h"
#include "Lib/Forms/DBControls.h"
#include "Lib/Forms/dmPAF.h"
#include "tests/Forms/FormsFixture.h"

#include <QPainter>

namespace {

// The fixture owns one module, paf, and the lookup boxes a test makes over its lists. Tests that
// need extra rows insert them before opening a list, because an open list keeps the rows it has
// read until something makes it read them again.
class ListasTest : public FormsFixture {
protected:
    // What the module asks of the program around it: the unit, which ends up as the 3 in the WHERE
    // clauses, and the code lengths of the history levels. With 1, 3 and 5, account 10102 is on
    // the third level, below 101 and 1.
    static TPAFContexto contexto() {
        TPAFContexto c;
        c.unidade = [] { return 3; };
        c.niveisDeHistorico = [] { return QList<int>{1, 3, 5}; };
        // The pairs stay in a plain sequence because the number is no key: 0 occurs three times,
        // so a map by number would lose two rows, and the order as well. The accents make fromUtf8
        // necessary.
        for (const auto& [n, d] : std::vector<std::pair<int, const char*>>{{0, "lançamento"},
                                                                           {0, "balcão"},
                                                                           {1, "mesa"},
                                                                           {2, "apartamento"},
                                                                           {5, "cartão"},
                                                                           {4, "serviço"},
                                                                           {6, "delivery"},
                                                                           {7, "encomenda"},
                                                                           {0, "pedido"}})
            c.modalidades.append({n, QString::fromUtf8(d)});
        return c;
    }
    // A lookup over a list of the module, opened.
    TDBLookupComboBox* lookupOf(const QString& list, const QString& key, const QString& shown,
                                const QString& empty = QString()) {
        auto* c = new TDBLookupComboBox;
        // The box has no parent, so this vector is what deletes it.
        combos.emplace_back(c);
        c->keyField = key;
        c->listField = shown;
        c->emptyText = empty;
        c->setListSource(paf.ds(list));
        // OpenDataSet counts the opening in the list's tag, and TearDown counts it down again.
        // Several boxes may therefore share one list.
        OpenDataSet(&paf.qe(list));
        return c;
    }
    // The boxes go first, while the lists they point at still exist. One CloseDataSet takes back
    // one opening, hence the inner loop: the pictures test opens Produtos five times, four in its
    // loop and once after it.
    void TearDown() override {
        combos.clear();
        for (const QString& name : paf.ListNames())
            while (paf.qe(name).tag > 0)
                CloseDataSet(&paf.qe(name));
    }
    // Pixmaps have no comparison of their own, so the pixels are compared as images. Two null
    // pixmaps also count as the same.
    static bool sameImage(const QPixmap& a, const QPixmap& b) { return a.toImage() == b.toImage(); }

    // Declared before the boxes, so that it is destroyed after them: members go in reverse order.
    T_dmPAF paf{contexto()};
    std::vector<std::unique_ptr<TDBLookupComboBox>> combos;
};

} // namespace

TEST_F(ListasTest, EachListWritesItsStatementForTheUnitTheRolesAndTheDialect) {
    // 1 | 4 is 5, the mask expected in the Historicos statement below. An account is listed when
    // its Regras shares at least one bit with the user's.
    SessionInfo().CurrentUser.Regras2 = 1 | 4;
    struct Case {
        const char* list;
        const char* statement;
    };
    // The texts are compared whole, down to line breaks and double spaces. In AtendentesAtivos,
    // ISNULL(UnidadeID, 3) = 3 lets people without a unit through along with those of unit 3.
    for (const Case& c : std::vector<Case>{
             {"Caixas", "SELECT ComputadorID, ComputadorNome, Ativo\nFROM vwComputadores\nWHERE\n"
                        "  (UnidadeID = 3)\nORDER BY ComputadorNome"},
             {"Produtos", "SELECT ProdutoID, ProdutoNome, Ativo\nFROM vwProdutos\nWHERE Venda = 1\n"
                          "ORDER BY Ativo DESC, ProdutoNome"},
             {"AtendentesAtivos", "SELECT PessoaID, PessoaNome, Ativo\nFROM vwPessoas\nWHERE\n"
                                  "  (Vendedor = 1) AND\n  (Ativo = 1) AND\n"
                                  "  (ISNULL(UnidadeID, 3) = 3)\nORDER BY PessoaNome;"},
             {"Historicos", "SELECT HistoricoID, HistoricoNome, Nivel, Analitico, Tipo, Natureza\n"
                            "FROM vwHistoricos\nWHERE ((Regras  &  5) > 0)\nORDER BY Nivel"},
             {"Municipios", "SELECT M.MunicipioID as Código, ISNULL(M.MunicipioNome, '') || ' - ' "
                            "|| ISNULL(U.UFSigla, '') CidadeUF\nFROM\n  vwMunicipios M JOIN\n"
                            "  vwUFs U ON M.UFID = U.UFID\nORDER BY 2"},
         })
        EXPECT_EQ(paf.Statement(QString::fromLatin1(c.list)), QString::fromUtf8(c.statement))
            << c.list;

    // Every list opens on the database's schema.
    for (const QString& name : paf.ListNames()) {
        TTable& list = paf.qe(name);
        // An expectation, not an assertion: a list that fails is reported by its name and the loop
        // goes on to the others.
        EXPECT_NO_THROW(list.open()) << name.toStdString();
        list.close();
    }
    // A statement a caller gave stays where the list allows it.
    TTable& clients = paf.qe(QStringLiteral("TiposDeCliente"));
    const QString own =
        QStringLiteral("SELECT Código, Descrição FROM TiposDeCliente WHERE Código = 1");
    clients.setSQL(own);
    clients.open();
    EXPECT_EQ(clients.sql(), own);
    clients.close();
    // Unidades does not allow it: once open, it no longer holds the text it was given.
    TTable& units = paf.qe(QStringLiteral("Unidades"));
    units.setSQL(own);
    units.open();
    EXPECT_NE(units.sql(), own);
}

TEST_F(ListasTest, TheServiceTypesAreNineRowsInTheirOrderThreeOfThemZero) {
    TTable& types = paf.qe(QStringLiteral("TiposDeAtendimento"));
    types.open();
    ASSERT_EQ(types.recordCount(), 9);
    QStringList rows;
    // The rows are walked by position, since looking them up by number could not tell the three
    // zeros apart. The context gives the names in lower case and the list shows them with a
    // capital.
    for (types.first(); !types.eof(); types.next())
        rows << types.fields()[0]->asString() + QLatin1Char(' ') + types.fields()[1]->asString();
    EXPECT_EQ(rows, (QStringList{"0 Lançamento", "0 Balcão", "1 Mesa", "2 Apartamento", "5 Cartão",
                                 "4 Serviço", "6 Delivery", "7 Encomenda", "0 Pedido"}));
}

// No date format or decimal separator of the process changes: the lists' values are shown
// by the fields' Brazilian rules.
TEST_F(ListasTest, NothingOfTheProcesssLocaleChanges) {
    // A QLocale made without arguments copies the process default of that moment, so this is a
    // snapshot. The ones made below read the default again, after another module has come and
    // gone.
    const QLocale before;
    { T_dmPAF another(contexto()); }
    EXPECT_EQ(QLocale().name(), before.name());
    EXPECT_EQ(QLocale().decimalPoint(), before.decimalPoint());
    EXPECT_EQ(QLocale().dateFormat(QLocale::ShortFormat), before.dateFormat(QLocale::ShortFormat));
}

TEST_F(ListasTest, TheEmptyRowAndInactiveRowsHaveTheirOwnPictures) {
    // Inserted before the first lookup opens Produtos, and with Venda = 1, because the list's
    // statement leaves other products out. Ativo = 0 is what the picture must show.
    ExecuteSQL(
        QStringLiteral("INSERT INTO vwProdutos (ProdutoID, ProdutoNome, Venda, Ativo) VALUES "
                       "(150, 'SUCO DE CAJU', 1, 0)"));
    int margin = 0;
    struct Case {
        const char* empty;
        int icon; // -1: none
    };
    for (const Case& c :
         std::vector<Case>{{"(Todos)", 24}, {"(Nenhum)", 23}, {"(Padrão)", -1}, {"", -1}}) {
        TDBLookupComboBox* combo =
            lookupOf(QStringLiteral("Produtos"), QStringLiteral("ProdutoID"),
                     QStringLiteral("ProdutoNome"), QString::fromUtf8(c.empty));
        const QPixmap p =
            paf.DrawRxLookup(QStringLiteral("DrawRxLookupProduto"), *combo, -1, margin);
        if (c.icon < 0)
            EXPECT_TRUE(p.isNull()) << c.empty;
        else
            EXPECT_TRUE(sameImage(p, paf.ilDefault[size_t(c.icon)])) << c.empty;
    }
    TDBLookupComboBox* products = lookupOf(QStringLiteral("Produtos"), QStringLiteral("ProdutoID"),
                                           QStringLiteral("ProdutoNome"));
    TTable& list = paf.qe(QStringLiteral("Produtos"));
    const int active = list.findRecord(QStringLiteral("ProdutoID"), 100);
    const int inactive = list.findRecord(QStringLiteral("ProdutoID"), 150);
    ASSERT_GE(inactive, 0);
    // Reset so that the 18 expected below can only come from the next call: a picture 16 wide plus
    // a gap of 2, the same sum as in the history accounts test.
    margin = 0;
    EXPECT_TRUE(sameImage(
        paf.DrawRxLookup(QStringLiteral("DrawRxLookupProduto"), *products, active, margin),
        paf.ilDefault[39]));
    EXPECT_EQ(margin, 18);
    const QImage grey =
        paf.DrawRxLookup(QStringLiteral("DrawRxLookupProduto"), *products, inactive, margin)
            .toImage();
    // The five points form a small red cross centred at (1, h - 3), near the lower left corner. In
    // a picture 16 high they are (1,12), (0,13), (1,13), (2,13) and (1,14).
    const int h = grey.height();
    for (const QPoint& p :
         {QPoint(1, h - 4), QPoint(0, h - 3), QPoint(1, h - 3), QPoint(2, h - 3), QPoint(1, h - 2)})
        EXPECT_EQ(grey.pixelColor(p), QColor(255, 0, 0)) << p.x() << "," << p.y();
    // Equal red, green and blue mean a pixel without colour: apart from the mark, an inactive
    // row's icon is drawn in grey.
    const QColor middle = grey.pixelColor(8, 8);
    EXPECT_TRUE(middle.red() == middle.green() && middle.green() == middle.blue());
    // The control shows them in front of its rows.
    EXPECT_TRUE(products->itemIcon(inactive).isNull()); // nothing attached yet
    // Attach ties the box to a drawing routine by name, and from then on itemIcon answers with its
    // pictures.
    paf.Attach(products, QStringLiteral("DrawRxLookupProduto"));
    EXPECT_EQ(products->itemIcon(inactive).pixmap(16, 16).toImage().pixelColor(1, h - 3),
              QColor(255, 0, 0));

    // A list without "Ativo" has every row active.
    TDBLookupComboBox* sectors =
        lookupOf(QStringLiteral("Setores"), QStringLiteral("SetorID"), QStringLiteral("SetorNome"));
    EXPECT_TRUE(sameImage(paf.DrawRxLookup(QStringLiteral("lcSetorGetImage"), *sectors, 0, margin),
                          paf.ilDefault[46]));

    // The green fill shows whether the pixmap was written. For 1 it is replaced by the first bank
    // image; for 2 the function returns false and must leave the caller's pixmap as it was.
    QPixmap logo(5, 5);
    logo.fill(Qt::green);
    EXPECT_TRUE(paf.GetImageBanco(1, logo));
    EXPECT_TRUE(sameImage(logo, paf.ilBancos[0]));
    QPixmap untouched(5, 5);
    untouched.fill(Qt::green);
    EXPECT_FALSE(paf.GetImageBanco(2, untouched));
    EXPECT_EQ(untouched.toImage().pixelColor(2, 2), QColor(Qt::green));
}

TEST_F(ListasTest, AHistoryAccountsPictureFollowsItsNatureKindAndLevel) {
    // The rows below carry Regras 2, and 3 & 2 is 2, so the list's filter lets them through.
    SessionInfo().CurrentUser.Regras2 = 3;
    for (const char* row :
         {"('1', 'RECEITAS', '1', 0, 1, 2)", "('2', 'DESPESAS', '2', 0, -1, 2)",
          "('101', 'VENDAS', '101', 0, 1, 2)", "('10102', 'BALCAO', '10102', 1, 1, 2)",
          "('20101', 'GAS', '20101', 1, -1, 2)"})
        ExecuteSQL(QStringLiteral("INSERT INTO vwHistoricos (HistoricoID, HistoricoNome, Nivel, "
                                  "Analitico, Natureza, Regras) VALUES ") +
                   QString::fromLatin1(row));
    TDBLookupComboBox* combo = lookupOf(QStringLiteral("Historicos"), QStringLiteral("HistoricoID"),
                                        QStringLiteral("HistoricoNome"));
    TTable& list = paf.qe(QStringLiteral("Historicos"));
    struct Case {
        const char* code;
        bool dropped;
        int icon, width;
    };
    // In the dropped list the picture widens by 16 for each level: 10102 has five characters, the
    // third length in the context, so 3 x 16 = 48. In the closed box the same account takes 16.
    for (const Case& c : std::vector<Case>{{"1", false, 26, 16},     // income, first level
                                           {"2", false, 29, 16},     // expense, first level
                                           {"101", false, 27, 16},   // synthetic income
                                           {"10102", false, 28, 16}, // analytic income
                                           {"10102", true, 28, 48},  // indented by its level
                                           {"20101", true, 31, 48}}) {
        SCOPED_TRACE(c.code);
        const int row = list.findRecord(QStringLiteral("HistoricoID"), QString::fromLatin1(c.code));
        ASSERT_GE(row, 0);
        int margin = 0;
        const QImage p = paf.DrawRxLookupHistorico(*combo, row, true, c.dropped, margin).toImage();
        EXPECT_EQ(p.width(), c.width);
        EXPECT_EQ(margin, c.width + 2);
        // The expected picture is built by hand: a transparent strip 16 high with the icon at its
        // right end, one pixel down. The icon starts at x = 0 for a width of 16 and at x = 32 for
        // 48.
        QImage icon(c.width, 16, QImage::Format_ARGB32);
        icon.fill(Qt::transparent);
        QPainter g(&icon);
        g.drawPixmap(c.width - 16, 1, paf.ilDefault[size_t(c.icon)]);
        // The painter must finish before the image is read.
        g.end();
        // Image equality also looks at the pixel format, so both sides are brought to the same one
        // first.
        EXPECT_EQ(p.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  icon.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
}

TEST_F(ListasTest, AnAnalyticAccountsPathNamesItsAncestorsWithoutBrackets) {
    SessionInfo().CurrentUser.Regras2 = 3;
    // The names carry round and square brackets on purpose, since the path must drop both kinds.
    // Account 1010 has four characters, a length that none of the levels 1, 3 and 5 has.
    for (const char* row :
         {"('1', 'RECEITAS (OPERACIONAIS)', '1', 0, 2)", "('101', '[VENDAS]', '101', 0, 2)",
          "('10102', 'BALCAO', '10102', 1, 2)", "('1010', 'FORA DO LEIAUTE', '1010', 1, 2)"})
        ExecuteSQL(QStringLiteral("INSERT INTO vwHistoricos (HistoricoID, HistoricoNome, Nivel, "
                                  "Analitico, Regras) VALUES ") +
                   QString::fromLatin1(row));
    TTable& analytic = paf.qe(QStringLiteral("HistoricosAnaliticos"));
    analytic.open();
    // Moves the list to the account and reads the path from that row. A code that is not found is
    // reported, but the field is still read from whatever row is current.
    const auto pathOf = [&](const char* code) {
        EXPECT_TRUE(analytic.locate(QStringLiteral("HistoricoID"), QString::fromLatin1(code)))
            << code;
        return analytic.dataFieldByName(QStringLiteral("Caminho")).asString();
    };
    // The first 1 and 3 characters of 10102 give the ancestors 1 and 101. Each name follows a
    // backslash, and the account's own name is not part of the path.
    EXPECT_EQ(pathOf("10102"), QStringLiteral("\\RECEITAS OPERACIONAIS\\VENDAS"));
    EXPECT_EQ(pathOf("1010"), QString()); // no level of four characters
    // A first-level account has no ancestors, hence an empty path.
    EXPECT_EQ(paf.Caminho(QStringLiteral("1")), QString());
    EXPECT_GT(paf.HistoryNameCacheSize(), 0);
    // The names read are kept, never more than 17; closing the list forgets them.
    for (int i = 0; i < 40; ++i) {
        // The codes run from 90000 to 90039, five characters each, so they count as third-level
        // accounts. The bound is checked after each call, not just at the end.
        paf.Caminho(QStringLiteral("9%1").arg(i, 4, 10, QLatin1Char('0')));
        EXPECT_LE(paf.HistoryNameCacheSize(), 17);
    }
    analytic.close();
    EXPECT_EQ(paf.HistoryNameCacheSize(), 0);
}

TEST_F(ListasTest, ListsOfATableThatChangedAreReadAgain) {
    TTable& sectors = paf.qe(QStringLiteral("Setores"));
    TTable& units = paf.qe(QStringLiteral("Unidades"));
    OpenDataSet(&sectors);
    OpenDataSet(&units);
    const int before = sectors.recordCount();
    // Written behind the back of the open list, which goes on showing the rows it had.
    ExecuteSQL(
        QStringLiteral("INSERT INTO vwSetores (SetorID, SetorNome) VALUES (9, 'CONFEITARIA')"));
    // Naming another table must leave Setores alone, so the new row stays unseen.
    paf.ReopenListsOf(QStringLiteral("vwUnidades"));
    EXPECT_EQ(sectors.recordCount(), before);
    ReopenListsOf(QStringLiteral("VWSETORES")); // the module of the process, any case
    EXPECT_EQ(sectors.recordCount(), before + 1);
    // Reading again closes and opens the list without touching its count. Otherwise the closes in
    // TearDown would no longer match the openings.
    EXPECT_EQ(sectors.tag, 1) << "still counted as opened once";
}
