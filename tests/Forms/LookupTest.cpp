// The lookup dialog over the demo products and computers: what typing filters or reads
// again, what OK returns, a single row found at once, and new rows through the register
// form the rights allow.
#include "Lib/Db/Funcoes.h"
#include "Lib/Forms/DBControls.h"
#include "Lib/Forms/fmDLLookup.h"
#include "tests/Forms/ComputerForm.h"
#include "tests/Forms/FormsFixture.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// The argument builders describe one lookup each, and every dialog test steers the open window
// through dialog(). The user and the registered forms are process-wide, so SetUp sets them for
// each test.
class LookupTest : public FormsFixture {
protected:
    void SetUp() override {
        FormsFixture::SetUp();
        SessionInfo().CurrentUser.Name = QStringLiteral("ADMIN");
        // This flag gives the rights to add and edit without any rights rows; the test about the
        // missing right drops it by assigning a new TUser.
        SessionInfo().CurrentUser.SA = true;
        // The right named here is the one that decides whether Novo and Editar show, so the rights
        // row inserted further down must use the same text.
        RegisterDataForm(
            {ComputerFormClass(), QStringLiteral("meCadComputadores"), nullptr, nullptr});
        // Two computers are needed: with only one, an empty search could settle on it at once and
        // no dialog would open.
        ExecuteSQL(QStringLiteral("INSERT INTO vwComputadores (ComputadorID, ComputadorNome) "
                                  "VALUES (5, 'CAIXA01')"));
        ExecuteSQL(QStringLiteral("INSERT INTO vwComputadores (ComputadorID, ComputadorNome) "
                                  "VALUES (6, 'CAIXA02')"));
    }
    void TearDown() override {
        // The registration would outlive this test, so it is dropped before the base takes its own
        // state down.
        ClearDataForms();
        FormsFixture::TearDown();
    }
    // The result order and the display order differ on purpose: the result starts with the code,
    // while the grid shows the code in column 1.
    static TLookupArgs products(const QString& keyValue = QString()) {
        TLookupArgs a;
        a.table = QStringLiteral("vwProdutos");
        a.keyField = QStringLiteral("ProdutoNome");
        a.keyValue = keyValue;
        a.resultFields = QStringLiteral("ProdutoID;ProdutoNome");
        a.displayFields = QStringLiteral("ProdutoNome;ProdutoID");
        // The part after the colon is a display format for the grid only: code 120 shows as
        // "0120", while the result keeps the plain number.
        a.displayFieldNames = QStringLiteral("Produto;Código:DF=0000");
        a.condition = QStringLiteral("Venda = 1");
        return a;
    }
    static TLookupArgs computers(const QString& keyValue = QString()) {
        TLookupArgs a;
        a.table = QStringLiteral("vwComputadores");
        a.keyField = QStringLiteral("ComputadorNome");
        a.keyValue = keyValue;
        a.resultFields = QStringLiteral("ComputadorNome;ComputadorID");
        // The form class is what lets the dialog create and edit rows; the products above have
        // none.
        a.formClass = ComputerFormClass();
        return a;
    }
    static T_fmDLLookup* dialog() {
        // The cast gives null when no window is modal or another kind is on top, so callers assert
        // on it before use.
        return qobject_cast<T_fmDLLookup*>(QApplication::activeModalWidget());
    }
};

} // namespace

TEST_F(LookupTest, TypingNarrowsTheRowsReadAndOkReturnsTheChosenOne) {
    // A second name starting with "PI" makes "pi" leave two rows and "piz" only this one. It also
    // raises the products sold from 8 to 9.
    ExecuteSQL(QStringLiteral("INSERT INTO vwProdutos (ProdutoID, ProdutoNome, Venda) "
                              "VALUES (130, 'PIZZA MUSSARELA', 1)"));
    QVariant result;
    // Lookup blocks in its modal dialog, so the second lambda does its work while the first has
    // not yet returned.
    const bool found = drive(
        [&] { return Lookup(products(), result); },
        [&] {
            T_fmDLLookup* d = dialog();
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Localizar"));
            EXPECT_EQ(focused(), d->edLookup);
            EXPECT_EQ(d->qeLookup.recordCount(), 9); // the products sold
            EXPECT_EQ(d->grLookup->dataModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole),
                      QStringLiteral("Código"));
            EXPECT_EQ(d->grLookup->dataModel()->index(0, 1).data(), QStringLiteral("0120"));
            type(QStringLiteral("pi"));
            EXPECT_EQ(d->qeLookup.recordCount(), 2);
            type(QStringLiteral("z"));
            EXPECT_EQ(d->QueryRuns(), 1); // filtered, not read again
            EXPECT_EQ(d->qeLookup.recordCount(), 1);
            // Filtering down to a single row moves the focus to OK, which is why the Return below
            // accepts it without choosing in the grid.
            EXPECT_EQ(focused(), d->buOK);
            key(Qt::Key_Return);
        });
    EXPECT_TRUE(found);
    EXPECT_EQ(result, QVariant(QVariantList{qlonglong(130), QStringLiteral("PIZZA MUSSARELA")}));
}

TEST_F(LookupTest, AWildcardReadsTheRowsAgainAndOneRowChoosesItself) {
    QVariant result;
    drive([&] { return Lookup(products(), result); },
          [&] {
              T_fmDLLookup* d = dialog();
              ASSERT_NE(d, nullptr);
              type(QStringLiteral("*"));
              // The opening read counts as the first run. A wildcard cannot be answered by
              // filtering the rows already loaded, so it costs a second one.
              EXPECT_EQ(d->QueryRuns(), 2);
              EXPECT_EQ(d->Criteria(), QStringLiteral("%"));
              EXPECT_EQ(d->qeLookup.recordCount(), 8);
              // No Return is sent here, unlike after plain filtering. The dialog ends on this key,
              // so d must not be used after it.
              type(QStringLiteral("x"));
              // "%X" finds the one product: the dialog closes with it.
          });
    EXPECT_EQ(result, QVariant(QVariantList{qlonglong(100), QString::fromUtf8("X-BÚRGUER")}));
}

TEST_F(LookupTest, OneRowFoundAtOnceOpensNoDialog) {
    QVariant result;
    bool opened = false;
    QTimer watch;
    // The timer only fires inside an event loop. If a dialog did open, its own loop would run this
    // and reject it, so the test would fail instead of hanging.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            opened = true;
            static_cast<QDialog*>(w)->done(QDialog::Rejected);
        }
    });
    watch.start(0);
    // Called without drive, as no window is expected: "cerv" in lower case matches one product
    // sold, and its fields come back directly.
    EXPECT_TRUE(Lookup(products(QStringLiteral("cerv")), result));
    watch.stop();
    EXPECT_FALSE(opened);
    EXPECT_EQ(result, QVariant(QVariantList{qlonglong(201), QStringLiteral("CERVEJA LONG NECK")}));
}

TEST_F(LookupTest, NovoCreatesTheRowWithTheRegisterFormAndTheSearchFindsIt) {
    QVariant result;
    const bool found = drive([&] { return Lookup(computers(), result); },
                             [&] {
                                 T_fmDLLookup* d = dialog();
                                 ASSERT_NE(d, nullptr);
                                 EXPECT_TRUE(d->buNovo->isVisible());
                                 EXPECT_TRUE(d->buEditar->isVisible());
                                 // Nothing matches, but the text stays in the search field and
                                 // becomes the name in the new row.
                                 type(QStringLiteral("cozinha"));
                                 EXPECT_EQ(d->qeLookup.recordCount(), 0);
                                 // This has to be queued before F5 is sent: F5 opens the register
                                 // form modally and the key call returns only after that form
                                 // closes.
                                 QTimer::singleShot(0, [&] {
                                     settle();
                                     auto* form = dynamic_cast<T_dsComputadores*>(
                                         QApplication::activeModalWidget());
                                     ASSERT_NE(form, nullptr);
                                     EXPECT_EQ(form->edNome->text(), QStringLiteral("COZINHA"));
                                     key(Qt::Key_F12);
                                 });
                                 key(Qt::Key_F5);
                                 settle();
                                 // Once the form has saved, the dialog searches again by the new
                                 // name, so exactly that row is there for F12 to accept.
                                 EXPECT_EQ(d->edLookup->text(), QStringLiteral("COZINHA"));
                                 EXPECT_EQ(d->qeLookup.recordCount(), 1);
                                 key(Qt::Key_F12);
                             });
    EXPECT_TRUE(found);
    ASSERT_EQ(result.toList().size(), 2);
    EXPECT_EQ(result.toList()[0], QStringLiteral("COZINHA"));
    // The code is assigned on insert and not known beforehand, so it is read back by name.
    EXPECT_EQ(result.toList()[1].toInt(),
              LookupValue(QStringLiteral("vwComputadores"), QStringLiteral("ComputadorID"),
                          QStringLiteral("ComputadorNome = 'COZINHA'"))
                  .toInt());
}

TEST_F(LookupTest, PlusGoesStraightToANewRow) {
    QVariant result;
    drive([&] { return Lookup(computers(QStringLiteral("+")), result); },
          [&] {
              // With "+" as the key value the first modal window is the register form itself; the
              // lookup dialog is skipped.
              auto* form = dynamic_cast<T_dsComputadores*>(QApplication::activeModalWidget());
              ASSERT_NE(form, nullptr);
              type(QStringLiteral("bar"));
              key(Qt::Key_F12);
          });
    ASSERT_EQ(result.toList().size(), 2);
    EXPECT_EQ(result.toList()[0], QStringLiteral("BAR"));
}

TEST_F(LookupTest, WithoutTheAddRightThereIsNoNovoAndF5DoesNothing) {
    // A new user object clears the administrator flag set in SetUp; from here the rights come from
    // the rows below.
    SessionInfo().CurrentUser = TUser();
    SessionInfo().CurrentUser.Name = QStringLiteral("ANA");
    ExecuteSQL(
        QStringLiteral("INSERT INTO vwUsuarios (UsuarioID, UsuarioNome) VALUES (40, 'ANA')"));
    ExecuteSQL(QStringLiteral("INSERT INTO vwRegras (RegraID, RegraNome) VALUES (7, 'CAIXAS')"));
    ExecuteSQL(QStringLiteral("INSERT INTO vwUsuariosRegras (UsuarioID, RegraID) VALUES (40, 7)"));
    // User 40 belongs to rule 7, which holds the right of the computer form with Direito0 and
    // Direito2 set. That leaves Editar visible and Novo hidden.
    ExecuteSQL(QStringLiteral("INSERT INTO vwRegrasDireitos (RegraID, Direito, Direito0, Direito2) "
                              "VALUES (7, 'meCadComputadores', 1, 1)"));
    QVariant result;
    drive([&] { return Lookup(computers(), result); },
          [&] {
              T_fmDLLookup* d = dialog();
              ASSERT_NE(d, nullptr);
              EXPECT_FALSE(d->buNovo->isVisible());
              EXPECT_TRUE(d->buEditar->isVisible());
              key(Qt::Key_F5);
              // A register form opened by F5 would now be the active modal window instead of the
              // dialog.
              EXPECT_EQ(QApplication::activeModalWidget(), d);
              key(Qt::Key_Escape);
          });
    EXPECT_TRUE(result.isNull());
}

// A record form finding by a natural key it has no control for the code of: the lookup
// dialog opens over its table by that key.
TEST_F(LookupTest, SearchModeWithoutAKeyAsksTheLookupByTheFindKey) {
    T_dsComputadores form;
    form.fm()->OpenFormDataSets();
    form.show();
    // Focus and typed keys need an active window, and this form is shown directly rather than
    // through exec.
    QApplication::setActiveWindow(&form);
    settle();
    form.setSearchMode(true);
    drive(
        [&] {
            // In search mode OK opens the lookup modally, so the click has to run inside drive;
            // the value returned only satisfies its signature.
            form.buOKClick();
            return true;
        },
        [&] {
            T_fmDLLookup* d = dialog();
            ASSERT_NE(d, nullptr);
            type(QStringLiteral("caixa02"));
            EXPECT_EQ(d->qeLookup.recordCount(), 1);
            key(Qt::Key_Return);
        });
    EXPECT_FALSE(form.SearchMode());
    // The form moved to the row chosen in the dialog: CAIXA02 was inserted with code 6.
    EXPECT_EQ(form.tbDados.dataFieldByName(QStringLiteral("ComputadorID")).asInteger(), 6);
    form.fm()->FormCloseDataSets();
}
