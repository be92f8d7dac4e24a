// The register windows driven by the keyboard over the demo station: adding with the next
// number, editing, deleting what nothing refers to, a filter whose value has a quote, the
// columns chosen, the index switched, the listing previewed, the spreadsheet analysis and
// the row rules that hide an account from a role.
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Forms/DBControls.h"
#include "Lib/Forms/DataForms.h"
#include "Lib/Forms/fmDB_Regras.h"
#include "Lib/Forms/fmDLAuditoria.h"
#include "Lib/Forms/fmDLPropriedades.h"
#include "Lib/Forms/fmPreview.h"
#include "Lib/Listagem.h"
#include "tests/support/Documentos.h"
#include "tests/support/Teclado.h"
#include "tests/ui/WindowFixture.h"
#include "tools/GaleriaExemplos.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <deque>

using namespace Teclado;

namespace {

// Real register windows are driven by key presses, and the checks are made both on what they show
// and on what the tables hold. SetUp asks for the demo station and adds the rows that the
// deletion, filter and index tests need. Replies to questions are queued in answers before the key
// that raises them, the texts shown gather in boxes, and files handed over for opening gather in
// opened. Modal windows block the call that opens them, so their steps run through drive or
// withDialog while that call is still waiting.
class RegisterWindowTest : public WindowFixture {
protected:
    void SetUp() override {
        // The demo station has to be asked for before the base SetUp runs, as that is what
        // prepares the station.
        withDemo = true;
        WindowFixture::SetUp();
        // Takes the place of opening the file in another program: the path is noted and the
        // opening is reported as done.
        UserInterface::SetOpenHandler([this](const QString& path) {
            opened << path;
            return true;
        });
        // A product nothing refers to, one whose name has a quote.
        ExecuteSQL(QStringLiteral(
            "INSERT INTO vwProdutos (ProdutoID, ProdutoNome, ProdutoBusca, UN, "
            "Aliquota, Venda, SetorID) VALUES (140, 'COPO D''AGUA', 5, 'UN', 0, 1, 2)"));
        // Product 100 gets search code 7 and the new product 140 has 5; the index test relies on
        // this order.
        ExecuteSQL(QStringLiteral("UPDATE vwProdutos SET ProdutoBusca = 7 WHERE ProdutoID = 100"));
    }
    void TearDown() override {
        // The handler holds a pointer to this test, so it is taken away before the test object
        // goes.
        UserInterface::SetOpenHandler({});
        for (const QString& path : opened)
            QFile::remove(path);
        WindowFixture::TearDown();
    }
    // The window shown, active, its lists open.
    void open(T_fmDB& w) {
        w.show();
        QApplication::setActiveWindow(&w);
        w.activateWindow();
        // Showing and activating a window can queue further events, so the queue is worked through
        // several times before any key is sent.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Reads the table itself and not the window's dataset, so it tells what was really saved. A
    // product that is gone gives a null value.
    QVariant stored(const QString& field, int id) {
        return LookupValue(QStringLiteral("vwProdutos"), field,
                           QStringLiteral("ProdutoID = ") + QString::number(id));
    }
    // The dialog a key opens, driven by the steps, which close it.
    template <class Dialog>
    static void withDialog(const std::function<void()>& opening,
                           const std::function<void(Dialog*)>& steps) {
        drive(
            [&] {
                // The opening call has no result of its own, so drive is simply given true.
                opening();
                return true;
            },
            [&] {
                // A modal window of another type gives null here, and the assertion then stops the
                // steps before they touch it.
                auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
                ASSERT_NE(d, nullptr);
                steps(d);
            });
    }
    // Key and modifiers are captured by value because the function returned is run after this call
    // has ended.
    static std::function<void()> pressing(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        return [k, modifiers] { key(k, modifiers); };
    }
    // Goes by the model's columns, so the titles come in the order of the fields shown, wherever
    // the user may have dragged them.
    QStringList gridTitles(const TDBGrid* grid) {
        QStringList titles;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            titles << grid->model()->headerData(c, Qt::Horizontal).toString();
        return titles;
    }

    QStringList opened;
};

} // namespace

TEST_F(RegisterWindowTest, OpensOnTheLastRowWithItsCounterIndexesAndTools) {
    T_fmDBProdutos w;
    open(w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Produtos"));
    EXPECT_EQ(w.lbRegistro->text(), QStringLiteral("Registro: 12/12"));
    // Twelve products ordered by code, so the last row is the one with the highest number, 901.
    EXPECT_EQ(w.tbDados.dataFieldByName(QStringLiteral("ProdutoID")).asInteger(), 901);
    EXPECT_EQ(w.cbIndice->currentText(), QStringLiteral("Código"));
    EXPECT_EQ(w.cbIndice->count(), 2); // the key, and the search code's index
    EXPECT_EQ(w.cbIndice->itemText(1), QStringLiteral("Busca"));
    EXPECT_EQ(w.buCancelar->text(), QStringLiteral("Fechar"));
    for (QAction* a : {w.acAdicionar, w.acEditar, w.acExcluir, w.acLocalizar, w.acImprimir})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    // No rules column in the products: no "Segurança".
    EXPECT_FALSE(w.acSeguranca->isVisible());
    focus(w.grDados);
    // PageUp and PageDown move by one record and, with Ctrl, go to the ends: 12, 11, 1, then 12
    // again.
    key(Qt::Key_PageUp);
    EXPECT_EQ(w.lbRegistro->text(), QStringLiteral("Registro: 11/12"));
    key(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(w.lbRegistro->text(), QStringLiteral("Registro: 1/12"));
    key(Qt::Key_PageDown, Qt::ControlModifier);
    key(Qt::Key_PageDown); // past the last row it stays on the last
    EXPECT_EQ(w.lbRegistro->text(), QStringLiteral("Registro: 12/12"));
    key(Qt::Key_Escape); // browsing, Esc closes
    EXPECT_FALSE(w.isVisible());
}

// A user's tools are the flags of the window's menu entry: a cashier who may add products
// and preview them neither edits, deletes, prints nor analyses them, and Ctrl+X does nothing.
TEST_F(RegisterWindowTest, TheToolsAreThoseTheMenuEntrysRightsAllow) {
    ExecuteSQL(QStringLiteral(
        "INSERT INTO vwUsuarios (UsuarioID, UsuarioNome, UsuarioApelido, Ativo) VALUES "
        "(77, 'JOAO', 'joao', 1)"));
    ExecuteSQL(QStringLiteral("INSERT INTO vwRegras (RegraID, RegraNome) VALUES (5, 'CAIXAS')"));
    ExecuteSQL(QStringLiteral(
        "INSERT INTO vwUsuariosRegras (UsuarioID, RegraID, Status) VALUES (77, 5, 0)"));
    // The two flags set here come out below as the rights to add and to preview. The insert names
    // no other flag, so the other tools must be off.
    ExecuteSQL(QStringLiteral(
        "INSERT INTO vwRegrasDireitos (RegraID, AplicativoID, Direito, Status, Direito1, "
        "Direito4) VALUES (5, 1, 'meCadProdutos', 0, 1, 1)"));
    // Ties the window's class to the menu entry meCadProdutos; the rights of the window are those
    // granted under that name.
    RegisterDataForm({{QStringLiteral("T_fmDBProdutos"),
                       [](QWidget* owner) -> T_ds* { return new T_fmDBProdutos(owner); }},
                      QStringLiteral("meCadProdutos"),
                      nullptr,
                      nullptr});
    // The whole user record is kept, since both the name and the SA mark are changed and must come
    // back together.
    const TUser admin = SessionInfo().CurrentUser;
    SessionInfo().CurrentUser.Name = QStringLiteral("JOAO");
    SessionInfo().CurrentUser.SA = false;
    {
        T_fmDBProdutos w;
        open(w);
        EXPECT_EQ(w.Rights(), RightAdd | RightPreview);
        // Adding a copy comes with the right to add, and locating stays available although neither
        // of the two flags names it.
        for (QAction* a : {w.acAdicionar, w.acAdicionarCopia, w.acVisualizar, w.acLocalizar})
            EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
        for (QAction* a : {w.acPropriedades, w.acEditar, w.acExcluir, w.acImprimir, w.acExcel})
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        focus(w.grDados);
        // The key is tried as well as the action: no question may appear, and the counter must
        // still say 12.
        key(Qt::Key_X, Qt::ControlModifier);
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(w.lbRegistro->text(), QStringLiteral("Registro: 12/12"));
        w.close();
    }
    // The same window is opened again for ADMIN, to show that the tools were off because of the
    // rights and not because of the window.
    SessionInfo().CurrentUser = admin;
    {
        T_fmDBProdutos w; // full rights: every tool
        open(w);
        for (QAction* a : {w.acPropriedades, w.acEditar, w.acExcluir, w.acImprimir, w.acExcel})
            EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
        w.close();
    }
    // The registration is shared by the whole program, so it is taken back before other tests run.
    ClearDataForms();
}

// A register window maintains its own table: over a query, or with its source showing
// another dataset, it says so and closes.
TEST_F(RegisterWindowTest, AWindowWithoutItsTableClosesSayingWhy) {
    {
        // The plain register window is used here, because the products' window would bring its own
        // table.
        T_fmDB w(nullptr, QStringLiteral("_fmDBConsulta"));
        w.tbDados.setSQL(QStringLiteral("SELECT ProdutoID, ProdutoNome FROM vwProdutos"));
        open(w);
        EXPECT_EQ(boxes, QStringList{QStringLiteral("Informe uma tabela para este formulário.")});
        EXPECT_FALSE(w.isVisible());
    }
    boxes.clear();
    {
        T_fmDBProdutos w;
        TTable other(w.tbDados.connection());
        other.setTableName(QStringLiteral("vwSetores"));
        // The window's own table is in order this time; only the source that feeds its controls
        // points elsewhere, and that is enough to refuse.
        w.dsDados->setDataSet(&other);
        open(w);
        EXPECT_EQ(boxes, QStringList{QStringLiteral("DataSet inválido")});
        EXPECT_FALSE(w.isVisible());
    }
}

// Opened for one record, as the lookup dialog and the other windows open it: a new one
// with the next number and the values given, an edit, a deletion; each closes when done.
TEST_F(RegisterWindowTest, OpenedForARecordTheWindowDoesItsModeAndCloses) {
    bool ok = false;
    {
        T_fmDBProdutos w;
        // The call returns only when the window closes, so the typing is done in the second
        // function. Its result passes through drive into ok.
        ok = drive(
            [&] {
                return w.Registro_Novo(QStringLiteral("ProdutoNome"),
                                       QStringLiteral("SUCO DE UVA"));
            },
            [&] {
                EXPECT_EQ(w.windowTitle(), QStringLiteral("Produtos (incluindo)"));
                // The demo's products leave number 1 free, so the new record takes it.
                EXPECT_EQ(w.edCodigo->text(), QStringLiteral("1"));
                EXPECT_EQ(w.edNome->text(), QStringLiteral("SUCO DE UVA"));
                focus(w.edNome);
                key(Qt::Key_F12);
            });
    }
    EXPECT_TRUE(ok);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(stored(QStringLiteral("ProdutoNome"), 1).toString(), QStringLiteral("SUCO DE UVA"));
    EXPECT_EQ(LookupValue(QStringLiteral("vwProdutos"), QStringLiteral("COUNT(*)"),
                          QStringLiteral("ProdutoNome = 'SUCO DE UVA'"))
                  .toInt(),
              1); // saved once, when OK was pressed
    {
        T_fmDBProdutos w;
        ok = drive([&] { return w.Registro_Editar(QStringLiteral("ProdutoID"), 120); },
                   [&] {
                       EXPECT_EQ(w.tbDados.state(), TDataSetState::Edit);
                       // Without End the typed text could replace or precede the name. " media"
                       // goes after "BATATA FRITA" and is stored in upper case.
                       focus(w.edNome);
                       key(Qt::Key_End);
                       type(QStringLiteral(" media"));
                       key(Qt::Key_F12);
                   });
    }
    EXPECT_TRUE(ok);
    EXPECT_EQ(stored(QStringLiteral("ProdutoNome"), 120).toString(),
              QStringLiteral("BATATA FRITA MEDIA"));
    {
        T_fmDBProdutos w;
        // The reply is queued before the call, because the question is raised while the call is
        // still running.
        answers.push_back(UserInterface::Answer::Yes);
        ok = drive([&] { return w.Registro_Excluir(QStringLiteral("ProdutoID"), 140); },
                   [&] {
                       // The deletion is asked once the window is up, and it closes.
                       EXPECT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 5000));
                   });
    }
    EXPECT_TRUE(ok);
    EXPECT_TRUE(stored(QStringLiteral("ProdutoID"), 140).isNull());
    // One box only, the question itself: nothing refers to product 140, so no refusal follows.
    EXPECT_EQ(boxes.size(), 1) << boxes.join(QLatin1Char('|')).toStdString();
}

TEST_F(RegisterWindowTest, AddingTakesTheNextNumberSavesWithF12AndStartsAnother) {
    T_fmDBProdutos w;
    open(w);
    key(Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(w.tbDados.state(), TDataSetState::Insert);
    EXPECT_EQ(w.edCodigo->text(), QStringLiteral("1")); // the first free number of the table
    EXPECT_EQ(w.buCancelar->text(), QStringLiteral("Cancelar"));
    // While a record is being added the other tools are off, so the new row cannot be left by
    // starting an edit.
    EXPECT_FALSE(w.acEditar->isEnabled());
    focus(w.edNome);
    type(QStringLiteral("pão de queijo"));
    key(Qt::Key_F12);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
    // Typed as the station types, in upper case; the defaults of a new product.
    EXPECT_EQ(stored(QStringLiteral("ProdutoNome"), 1).toString(), QStringLiteral("PÃO DE QUEIJO"));
    EXPECT_EQ(stored(QStringLiteral("UN"), 1).toString(), QStringLiteral("UN"));
    EXPECT_EQ(stored(QStringLiteral("Venda"), 1).toInt(), 1);
    // The next product is begun at once with the next number; cancelling gives it back.
    ASSERT_EQ(w.tbDados.state(), TDataSetState::Insert);
    EXPECT_EQ(w.edCodigo->text(), QStringLiteral("2"));
    // While adding, Esc only cancels the new record and the window stays; it takes an Esc while
    // browsing to close it.
    key(Qt::Key_Escape);
    EXPECT_EQ(w.tbDados.state(), TDataSetState::Browse);
    EXPECT_TRUE(w.isVisible());
    // There are 12 products plus the one saved, and it is first because its number, 1, is the
    // lowest.
    EXPECT_EQ(w.lbRegistro->text(), QStringLiteral("Registro: 1/13")); // the product saved
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w.edCodigo->text(), QStringLiteral("2"));
    key(Qt::Key_Escape);
}

TEST_F(RegisterWindowTest, AddingACopyRepeatsWhatTheNewRecordLeavesEmpty) {
    T_fmDBProdutos w;
    open(w);
    ASSERT_TRUE(w.tbDados.locate(QStringLiteral("ProdutoID"), 201));
    key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(w.tbDados.state(), TDataSetState::Insert);
    // The key is not copied: the new record already has its own number, and only the fields it
    // leaves empty are filled from product 201.
    EXPECT_EQ(w.edCodigo->text(), QStringLiteral("1"));
    EXPECT_EQ(w.edNome->text(), QStringLiteral("CERVEJA LONG NECK"));
    EXPECT_EQ(w.tbDados.dataFieldByName(QStringLiteral("Aliquota")).asFloat(), 25);
    // The sector is copied as its number, 2, and the list shows it by name.
    EXPECT_EQ(w.cbSetor->currentText(), QStringLiteral("BAR"));
    focus(w.edNome);
    key(Qt::Key_End);
    type(QStringLiteral(" 2"));
    key(Qt::Key_F12);
    EXPECT_EQ(stored(QStringLiteral("ProdutoNome"), 1).toString(),
              QStringLiteral("CERVEJA LONG NECK 2"));
    EXPECT_EQ(stored(QStringLiteral("SetorID"), 1).toInt(), 2);
    EXPECT_EQ(w.FFerramenta, feAdicionarCopia); // the copy tool goes on
    // Saving has already begun another copy, so it is cancelled before the window goes.
    key(Qt::Key_Escape);
}

TEST_F(RegisterWindowTest, EditingSavesAndDeletingIsRefusedWhileOtherTablesReferToTheProduct) {
    T_fmDBProdutos w;
    open(w);
    ASSERT_TRUE(w.tbDados.locate(QStringLiteral("ProdutoID"), 120));
    key(Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(w.tbDados.state(), TDataSetState::Edit);
    focus(w.edNome);
    key(Qt::Key_End);
    type(QStringLiteral(" grande"));
    key(Qt::Key_F12);
    EXPECT_EQ(stored(QStringLiteral("ProdutoNome"), 120).toString(),
              QStringLiteral("BATATA FRITA GRANDE"));
    // An edit ends in browsing, whereas adding goes straight on to the next record.
    EXPECT_EQ(w.tbDados.state(), TDataSetState::Browse);
    // (in a text box Ctrl+X cuts text: the record's tools take it from elsewhere)
    focus(w.grDados);

    // The sandwich is made of three products and has a price.
    ASSERT_TRUE(w.tbDados.locate(QStringLiteral("ProdutoID"), 100));
    // One reply is enough for two boxes: the first asks for confirmation, the second only tells
    // why the deletion was refused.
    answers.push_back(UserInterface::Answer::Yes);
    key(Qt::Key_X, Qt::ControlModifier);
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("A exclusão deste registro irá removê-lo")));
    // The message has a line for each table that refers to the product, with the number of rows
    // and the wording in singular or plural: 3 components, 1 price.
    EXPECT_EQ(
        boxes[1],
        QStringLiteral("Desculpe, não é possível a exclusão do registro solicitado pois violaria "
                       "as seguintes regras de relacionamento:\n\n"
                       "  *3 registros relacionados na tabela \"vwProdutosComposicoes\".\n"
                       "  *1 registro relacionado na tabela \"vwProdutosPrecosDeVenda\"."));
    EXPECT_EQ(stored(QStringLiteral("ProdutoID"), 100).toInt(), 100);

    // Saying No keeps it; Yes on a product nothing refers to deletes it.
    boxes.clear();
    ASSERT_TRUE(w.tbDados.locate(QStringLiteral("ProdutoID"), 140));
    // No reply is queued this time and the question counts as answered No, so the product must
    // still be there.
    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(stored(QStringLiteral("ProdutoID"), 140).toInt(), 140);
    answers.push_back(UserInterface::Answer::Yes);
    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(stored(QStringLiteral("ProdutoID"), 140).isNull());
    // Only the total after the slash is checked, 12 less 1; the row on which the window lands
    // after a deletion is left open.
    EXPECT_EQ(w.lbRegistro->text().section(QLatin1Char('/'), 1), QStringLiteral("11"));
}

// The value typed in the filter's box is only a value: its quote finds the product, and
// text made to break out of it finds nothing, in the window and in the spreadsheet.
TEST_F(RegisterWindowTest, AFilterByANameWithAQuoteIsBoundInTheWindowAndInTheSpreadsheet) {
    T_fmDBProdutos w;
    open(w);
    withDialog<T_fmDLPropriedades>(pressing(Qt::Key_G, Qt::ControlModifier),
                                   [&](T_fmDLPropriedades* d) {
                                       d->pcCampos->setCurrentWidget(d->tsFiltro);
                                       EXPECT_EQ(d->pcFiltro->currentWidget(), d->tsFiltroCampos);
                                       // The edit boxes are looked up by the field's name in lower
                                       // case.
                                       focus(d->FEdits.value(QStringLiteral("produtonome")));
                                       type(QStringLiteral("copo d'agua"));
                                       key(Qt::Key_F12);
                                   });
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Produtos [Filtrado]"));
    EXPECT_EQ(w.lbRegistro->text(), QStringLiteral("Registro: 1/1"));
    EXPECT_EQ(w.edNome->text(), QStringLiteral("COPO D'AGUA"));

    QVariantList params;
    const QString statement = w.AnalysisStatement(params);
    // The statement must not hold any of the text typed: the value travels apart in params, and
    // the statement has only its placeholder :F1. UPPER on both sides makes the comparison ignore
    // case.
    EXPECT_FALSE(statement.contains(QLatin1String("AGUA")));
    EXPECT_TRUE(statement.contains(QLatin1String("(UPPER(vwProdutos.ProdutoNome) = UPPER(:F1))")));
    EXPECT_EQ(params, QVariantList{QStringLiteral("COPO D'AGUA")});
    const QString sheet = w.Excel();
    // The path returned and the one handed to the open handler must be the same, and the file was
    // opened once.
    EXPECT_EQ(opened, QStringList{sheet});
    const QByteArray cells = ZipMember(sheet, QStringLiteral("xl/sharedStrings.xml"));
    // An apostrophe may stand in XML either as it is or as an entity, so both spellings are
    // accepted.
    EXPECT_TRUE(cells.contains("COPO D&apos;AGUA") || cells.contains("COPO D'AGUA"));
    // The sheet carries what the user sees: the field's caption and the sector's name rather than
    // its number. X-BÚRGUER must be missing because the filter applies to the sheet too.
    EXPECT_TRUE(cells.contains("Descrição"));
    EXPECT_TRUE(cells.contains("BAR")) << "the sector's name, from its list";
    EXPECT_FALSE(cells.contains("X-BÚRGUER"));

    // A quote made to close the value and add a condition.
    w.tbDados.setRecordFilter(
        TDataSetFilter::Parse(QStringLiteral("[ProdutoNome] = 'x'' OR ''1''=''1'")));
    EXPECT_EQ(w.tbDados.recordCount(), 0);
    // With no rows the counter is left blank instead of showing 0/0.
    EXPECT_EQ(w.lbRegistro->text(), QString());
    // Cleared so that the list holds only the values of the second statement.
    params.clear();
    w.AnalysisStatement(params);
    EXPECT_EQ(params, QVariantList{QStringLiteral("x' OR '1'='1")});
}

TEST_F(RegisterWindowTest, TheColumnsChosenAreTheGridsAndTheListingsAndOneMustStay) {
    T_fmDBProdutos w;
    open(w);
    EXPECT_TRUE(gridTitles(w.grDados).contains(QStringLiteral("Ativo")));
    EXPECT_FALSE(gridTitles(w.grDados).contains(QStringLiteral("Busca")));
    withDialog<T_fmDLPropriedades>(
        pressing(Qt::Key_G, Qt::ControlModifier), [&](T_fmDLPropriedades* d) {
            // The label must match exactly one item. The selection is cleared first, because the
            // buttons act on what is selected and an item left over would move along with it.
            const auto pick = [](QListWidget* list, const QString& label) {
                const QList<QListWidgetItem*> found = list->findItems(label, Qt::MatchExactly);
                ASSERT_EQ(found.size(), 1) << label.toStdString();
                list->clearSelection();
                list->setCurrentItem(found.first());
                found.first()->setSelected(true);
            };
            pick(d->lbVisiveis, QStringLiteral("Ativo"));
            d->buRemover->click();
            pick(d->lbDisponiveis, QStringLiteral("Busca"));
            d->buAdicionar->click();
            EXPECT_TRUE(d->buAplicar->isEnabled());
            // Every field taken away: the dialog refuses and stays.
            d->buRemoverTodos->click();
            // Applying an empty list shows the message, keeps the dialog open and puts the focus
            // on the available fields, where the user has to choose.
            d->buAplicar->click();
            EXPECT_EQ(boxes,
                      QStringList{QStringLiteral("A lista de campos visíveis deve conter pelo "
                                                 "menos um campo")});
            EXPECT_EQ(QApplication::focusWidget(), d->lbDisponiveis);
            // The fields are put back as Descrição, Busca, Código, yet the grid shows Código,
            // Descrição, Busca: the order of picking is not the order of the columns.
            pick(d->lbDisponiveis, QStringLiteral("Descrição"));
            d->buAdicionar->click();
            pick(d->lbDisponiveis, QStringLiteral("Busca"));
            d->buAdicionar->click();
            pick(d->lbDisponiveis, QStringLiteral("Código"));
            d->buAdicionar->click();
            key(Qt::Key_F12);
        });
    const QStringList titles = gridTitles(w.grDados);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Código"), QStringLiteral("Descrição"),
                                   QStringLiteral("Busca")}));
    // The listing is built over the same table, so it must list just the columns chosen for the
    // grid, in the same order.
    TListTabela listing(w.tbDados, QStringLiteral("Produtos"));
    QStringList listed;
    for (const TListField& f : listing.FListFields())
        listed << f.FField->displayLabel();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Código"), QStringLiteral("Descrição"),
                                   QStringLiteral("Busca")}));
}

TEST_F(RegisterWindowTest, TheIndexChosenOrdersTheRowsKeepsTheRecordAndNamesTheListing) {
    T_fmDBProdutos w;
    open(w);
    ASSERT_TRUE(w.tbDados.locate(QStringLiteral("ProdutoID"), 140));
    const auto choose = [&](int row) {
        key(Qt::Key_I, Qt::ControlModifier);
        ASSERT_EQ(focused(), w.cbIndice);
        key(Qt::Key_Down); // the list opens
        QAbstractItemView* list = w.cbIndice->view();
        list->setCurrentIndex(list->model()->index(row, 0));
        QTest::keyClick(list, Qt::Key_Return);
    };
    choose(1);
    EXPECT_EQ(w.tbDados.indexFieldNames(), QStringLiteral("ProdutoBusca"));
    // The rows were reordered under the window, but it still stands on product 140.
    EXPECT_EQ(w.tbDados.dataFieldByName(QStringLiteral("ProdutoID")).asInteger(), 140);
    // Without a search code first, then 5 and 7.
    EXPECT_EQ(w.lbRegistro->text(), QStringLiteral("Registro: 11/12"));
    w.tbDados.last();
    EXPECT_EQ(w.tbDados.dataFieldByName(QStringLiteral("ProdutoID")).asInteger(), 100);
    // The title given is completed with "por" and the caption of the index in use.
    EXPECT_EQ(TListTabela(w.tbDados, QStringLiteral("Relatório de Produtos")).title(),
              QStringLiteral("Relatório de Produtos por Busca"));
    choose(0);
    EXPECT_EQ(w.tbDados.indexFieldNames(), QStringLiteral("ProdutoID"));
    // The record kept is 100 and not 140, because last() had moved there before the index was
    // changed back.
    EXPECT_EQ(w.tbDados.dataFieldByName(QStringLiteral("ProdutoID")).asInteger(), 100);
}

TEST_F(RegisterWindowTest, TheListingsPreviewMovesBetweenItsPagesOnlyWhereThereAreSome) {
    // The 12 products of the demo and these 80 make 92 rows, enough for a second page. Both %1
    // take the same number, so product 1000 is named "PRODUTO 1000".
    for (int i = 0; i < 80; ++i)
        ExecuteSQL(QStringLiteral("INSERT INTO vwProdutos (ProdutoID, ProdutoNome, Venda) VALUES "
                                  "(%1, 'PRODUTO %1', 1)")
                       .arg(1000 + i));
    T_fmDBProdutos w;
    open(w);
    withDialog<T_fmPreview>(pressing(Qt::Key_R, Qt::ControlModifier), [&](T_fmPreview* p) {
        EXPECT_EQ(p->windowTitle(), QStringLiteral("Preview - Relatório de Produtos por Código"));
        // An assertion and not an expectation, since every step below counts on there being just
        // two pages.
        ASSERT_EQ(p->PageCount(), 2);
        EXPECT_EQ(p->lbPagina->text(), QStringLiteral("Página 1 de 2"));
        EXPECT_FALSE(p->buAnterior->isEnabled());
        key(Qt::Key_PageUp); // nothing before the first
        EXPECT_EQ(p->PageNumber(), 1);
        key(Qt::Key_PageDown);
        EXPECT_EQ(p->lbPagina->text(), QStringLiteral("Página 2 de 2"));
        // The buttons follow the page: there is no previous one on the first and no next one on
        // the last, and the keys stop at the same ends.
        EXPECT_FALSE(p->buProxima->isEnabled());
        key(Qt::Key_PageDown);
        EXPECT_EQ(p->PageNumber(), 2);
        // With Ctrl the keys go to the first and the last page.
        key(Qt::Key_PageUp, Qt::ControlModifier);
        EXPECT_EQ(p->PageNumber(), 1);
        key(Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_EQ(p->PageNumber(), 2);
        key(Qt::Key_1, Qt::ControlModifier);
        EXPECT_DOUBLE_EQ(p->pvPagina->zoomFactor(), 1.0);
        key(Qt::Key_L, Qt::ControlModifier);
        EXPECT_EQ(p->pvPagina->zoomMode(), QPrintPreviewWidget::FitToWidth);
        key(Qt::Key_I, Qt::ControlModifier);
        EXPECT_EQ(p->pvPagina->zoomMode(), QPrintPreviewWidget::FitInView);
        // The preview has to be closed here, or the key press that opened it would never return.
        p->buFechar->click();
    });
}

// A waiter does not see the account whose rules leave the waiters out; a cashier does.
TEST_F(RegisterWindowTest, RowRulesSetInTheRegisterHideTheAccountFromAnotherRole) {
    // Two roles are added beside the one that is already there, which is why the dialog lists
    // three.
    for (const auto& [id, name] :
         std::vector<std::pair<int, const char*>>{{2, "GARÇONS"}, {3, "CAIXAS"}})
        ExecuteWithParams(
            QStringLiteral("INSERT INTO vwRegras (RegraID, RegraNome) VALUES (:I, :N)"),
            QVariantList{id, QString::fromUtf8(name)});
    // A role's number is the place of its bit in Regras: 12 is 4 + 8, bits 2 and 3, so waiters and
    // cashiers both see the account.
    ExecuteSQL(
        QStringLiteral("INSERT INTO vwHistoricos (HistoricoID, HistoricoNome, Nivel, Analitico, "
                       "Natureza, Regras) VALUES ('20101', 'GORJETAS', '20101', 1, 1, 12)"));
    // The list is closed and opened again because it may hold rows read for the previous roles.
    // The roles stay changed after the call, so the caller has to put them back.
    const auto visibleTo = [this](quint64 roles) {
        SessionInfo().CurrentUser.Regras2 = roles;
        TTable& list = listas->qe(QStringLiteral("Historicos"));
        list.close();
        list.open();
        const bool seen =
            list.findRecord(QStringLiteral("HistoricoID"), QStringLiteral("20101")) >= 0;
        list.close();
        return seen;
    };
    const quint64 admin = SessionInfo().CurrentUser.Regras2;
    // The waiter's roles are 1 + 4 = 5 and the cashier's 1 + 8 = 9. Bit 0 is common to both but
    // not set in the account's 12, so only the role's own bit can make it visible.
    const quint64 waiter = 1 | (1 << 2), cashier = 1 | (1 << 3);
    // Checked before the rules are changed, so that the account missing later can be put down to
    // the change.
    EXPECT_TRUE(visibleTo(waiter));
    EXPECT_TRUE(visibleTo(cashier));
    SessionInfo().CurrentUser.Regras2 = admin;

    T_fmDBHistoricos w;
    open(w);
    ASSERT_TRUE(w.tbDados.locate(QStringLiteral("HistoricoID"), QStringLiteral("20101")));
    EXPECT_TRUE(w.acSeguranca->isVisible()); // ADMIN is of the administrators' role
    withDialog<T_fmDB_Regras>([&] { w.acSeguranca->trigger(); },
                              [&](T_fmDB_Regras* d) {
                                  ASSERT_EQ(d->clRegras->count(), 3);
                                  EXPECT_EQ(d->clRegras->item(1)->text(),
                                            QStringLiteral("2 - GARÇONS"));
                                  // The boxes start from the rules stored: 12 has the bits of
                                  // roles 2 and 3, so both are ticked.
                                  EXPECT_EQ(d->clRegras->item(1)->checkState(), Qt::Checked);
                                  EXPECT_EQ(d->clRegras->item(2)->checkState(), Qt::Checked);
                                  focus(d->clRegras);
                                  d->clRegras->setCurrentRow(1);
                                  key(Qt::Key_Space); // the waiters are left out
                                  EXPECT_EQ(d->clRegras->item(1)->checkState(), Qt::Unchecked);
                                  key(Qt::Key_F12);
                              });
    // Taking bit 2 away from 12 leaves 8, the cashiers' bit alone.
    EXPECT_EQ(LookupValue(QStringLiteral("vwHistoricos"), QStringLiteral("Regras"),
                          QStringLiteral("HistoricoID = '20101'"))
                  .toLongLong(),
              1 << 3);
    // The rules are saved by the dialog's F12, so the register is not left in the middle of an
    // edit.
    EXPECT_EQ(w.tbDados.state(), TDataSetState::Browse);
    // Now 8 has no bit in common with the waiter's 5, but shares bit 3 with the cashier's 9.
    EXPECT_FALSE(visibleTo(waiter));
    EXPECT_TRUE(visibleTo(cashier));

    // Outside the administrators' role there is no "Segurança".
    SessionInfo().CurrentUser.Regras2 = cashier;
    // A new window is opened under the cashier's roles; the first one was opened as ADMIN.
    T_fmDBHistoricos other;
    open(other);
    EXPECT_FALSE(other.acSeguranca->isVisible());
    // The session is shared with the other tests, so the administrator's roles are put back.
    SessionInfo().CurrentUser.Regras2 = admin;
}

// The audit report's layout over the station's audit rows, written as PDF and read back.
TEST_F(RegisterWindowTest, TheAuditReportListsTheAuditedOperationsOnItsPage) {
    WriteAudit(QStringLiteral("Produtos"), QStringLiteral("Alteração"),
               QStringLiteral("Preço do X-BÚRGUER de 22,90 para 24,90"));
    WriteAudit(QStringLiteral("Vendas"), QStringLiteral("Cancelamento"),
               QStringLiteral("Mesa 12: pedido 3 cancelado"));
    TAuditoriaFiltro filtro;
    // Without a period the rows count whatever their date, so only the user narrows the report.
    filtro.periodo = false;
    filtro.usuario = QStringLiteral("ADMIN");
    T_RLAuditoria report(filtro);
    ASSERT_TRUE(report.Prepare());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("auditoria.pdf"));
    report.SaveAsPdf(pdf);
    const QStringList pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 1);
    // The text read from a PDF has spaces and line ends that follow the layout; they are reduced
    // to single spaces so that a row can be compared as one phrase.
    const QString page = pages[0].simplified();
    // The count comes from the report itself, because the station may hold audit rows besides the
    // two written here; the total printed must agree with it.
    const int rows = report.qeRelatorio.recordCount();
    ASSERT_GE(rows, 2);
    // The price message is looked for only up to "22,90", as its end falls outside the column.
    for (const QString& expected :
         {QStringLiteral("Auditoria"), QStringLiteral("Usuário: ADMIN"),
          QStringLiteral("Data e hora Usuário Computador Local Procedimento Mensagem Motivo"),
          // A message longer than its column is cut short.
          QStringLiteral("Produtos Alteração Preço do X-BÚRGUER de 22,90"),
          QStringLiteral("Vendas Cancelamento Mesa 12: pedido 3 cancelado"),
          QStringLiteral("Total: %1 registros").arg(rows), QStringLiteral("Página 1."),
          QStringLiteral(" - ADMIN")})
        EXPECT_TRUE(page.contains(expected)) << expected.toStdString() << "\n"
                                             << page.toStdString();
    // The report also keeps a record of its outcome, which must say that it was exported.
    EXPECT_TRUE(report.Outcome.exported);
}
