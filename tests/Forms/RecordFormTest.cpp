// The record-editing window in each mode, driven by the keyboard: what F12 and Esc store,
// and what the window refuses (a required field, a duplicate, a referenced record).
#include "Lib/Db/Funcoes.h"
#include "Lib/Forms/dt.h"
#include "tests/Forms/ComputerForm.h"
#include "tests/Forms/FormsFixture.h"

#include <QPushButton>

namespace {

// Googletest builds a new fixture for each test, so the form starts fresh each time. It is
// constructed before SetUp() adds the rows.
class RecordFormTest : public FormsFixture {
protected:
    // Computers 5 and 6 belong to the same unit and differ in name, so that one can be given the
    // name of the other. The second row leaves Caixa out.
    void SetUp() override {
        FormsFixture::SetUp();
        ExecuteSQL(QStringLiteral("INSERT INTO vwComputadores (ComputadorID, ComputadorNome, "
                                  "UnidadeID, Caixa) VALUES (5, 'CAIXA01', 1, 1)"));
        ExecuteSQL(QStringLiteral("INSERT INTO vwComputadores (ComputadorID, ComputadorNome, "
                                  "UnidadeID) VALUES (6, 'CAIXA02', 1)"));
    }
    // Reads the table and not the form's dataset, so it tells what was really saved. The condition
    // is plain SQL text. With no matching row the result is null, which the tests use to show that
    // a record is absent.
    QVariant stored(const QString& field, const QString& condition) {
        return LookupValue(QStringLiteral("vwComputadores"), field, condition);
    }
    // Taken before and after a refused or cancelled entry to show that no row was added.
    int computers() {
        return LookupValue(QStringLiteral("vwComputadores"), QStringLiteral("COUNT(*)")).toInt();
    }
    // Chooses a row of a lookup combo box with the keyboard.
    static void chooseInList(TDBLookupComboBox* combo, int row) {
        // The combo box needs the focus first, or Down would go to another control.
        focus(combo);
        key(Qt::Key_Down); // opens the list
        QAbstractItemView* list = combo->view();
        list->setCurrentIndex(list->model()->index(row, 0));
        // The key is sent to the list itself, because the choice is confirmed there and not in the
        // window.
        QTest::keyClick(list, Qt::Key_Return);
        settle(); // the window has its focus back from the list
    }

    T_dsComputadores form;
};

} // namespace

TEST_F(RecordFormTest, NewRecordTypedAndSavedWithF12) {
    // Registro_Novo() blocks until the window closes and tells whether the record was saved; the
    // second lambda types meanwhile.
    const bool ok =
        drive([&] { return form.Registro_Novo(); },
              [&] {
                  EXPECT_EQ(form.windowTitle(), QStringLiteral("Computador (incluindo)"));
                  EXPECT_EQ(form.buOK->text(), QStringLiteral("OK <F12>"));
                  // The code is the database's to give.
                  EXPECT_FALSE(form.edCodigo->isEnabled());
                  // With the code disabled, the name is where typing starts, so the next line
                  // needs no focus() call.
                  EXPECT_EQ(focused(), form.edNome);
                  // Stored as BALCAO: the text is turned into upper case and loses its accent.
                  type(QStringLiteral("balcão"));
                  // Row 0 of the list is unit 1, as the stored UnidadeID shows below.
                  chooseInList(form.cbUnidade, 0);
                  focus(form.ckCaixa);
                  key(Qt::Key_Space);
                  key(Qt::Key_F12);
              });
    EXPECT_TRUE(ok);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
    // The record is looked up by name because its code was given by the database and is not known
    // here.
    const QString where = QStringLiteral("ComputadorNome = 'BALCAO'");
    EXPECT_EQ(stored(QStringLiteral("UnidadeID"), where).toInt(), 1);
    EXPECT_EQ(stored(QStringLiteral("Caixa"), where).toInt(), 1);
    EXPECT_EQ(stored(QStringLiteral("Ativo"), where).toInt(), 1); // the table's default
    // The saved values can still be asked of the form after its window has closed.
    EXPECT_EQ(form.ConfirmedValue(QStringLiteral("ComputadorNome")).toString(),
              QStringLiteral("BALCAO"));
}

TEST_F(RecordFormTest, ARequiredFieldLeftEmptyIsNamedAndFocused) {
    // The count is compared at the end, since a refused record has no name to look up.
    const int before = computers();
    const bool ok = drive(
        [&] { return form.Registro_Novo(); },
        [&] {
            // Going straight to the printer passes the name by, so the missing value is first
            // noticed at F12.
            focus(form.edImpressora);
            type(QStringLiteral("cozinha"));
            key(Qt::Key_F12);
            // The message names the field by its label, and the focus moves from the printer to
            // the box that needs the value.
            EXPECT_EQ(boxes, QStringList{QStringLiteral("O campo 'Nome' deve ser preenchido")});
            EXPECT_EQ(focused(), form.edNome);
            EXPECT_TRUE(form.isVisible());
            key(Qt::Key_Escape);
        });
    // Leaving with Esc gives false, even though a save was tried before.
    EXPECT_FALSE(ok);
    EXPECT_EQ(computers(), before);
}

TEST_F(RecordFormTest, EnterOnAnEmptyRequiredFieldAsksAndNoKeepsTheFocus) {
    drive([&] { return form.Registro_Novo(); },
          [&] {
              ASSERT_EQ(focused(), form.edNome);
              // Enter asks at once, before any save. No answer has been queued, so the box gets
              // its default, No, and the focus stays.
              key(Qt::Key_Return);
              ASSERT_EQ(boxes.size(), 1);
              EXPECT_EQ(boxes[0], QStringLiteral("Perdão, o campo 'Nome' deve ser preenchido.\n\n"
                                                 "Você deseja prosseguir?"));
              EXPECT_EQ(focused(), form.edNome); // No is the default
              // Queued answers are given to the boxes that follow; this one lets the second Enter
              // move on.
              answers.push_back(UserInterface::Answer::Yes);
              key(Qt::Key_Return);
              // The window is asked for its own focus widget, since by now the list of the combo
              // box is open on top of it.
              EXPECT_EQ(form.focusWidget(), form.cbUnidade);
              EXPECT_TRUE(form.cbUnidade->view()->isVisible()); // its list opens
              // The list is closed and events settle first, so that Esc is meant for the window.
              form.cbUnidade->hidePopup();
              settle();
              key(Qt::Key_Escape);
          });
}

TEST_F(RecordFormTest, ADuplicateNameIsToldByItsLabelAndTheRecordStaysInEdit) {
    const int before = computers();
    drive([&] { return form.Registro_Novo(); },
          [&] {
              // Becomes CAIXA01 in upper case, the name computer 5 already has.
              type(QStringLiteral("caixa01"));
              key(Qt::Key_F12);
              EXPECT_EQ(boxes,
                        QStringList{QStringLiteral("O campo 'Nome' não pode ser repetido.")});
              EXPECT_EQ(focused(), form.edNome);
              // The failed save leaves the new record pending, so the user can correct the name
              // without typing the rest again.
              EXPECT_EQ(form.tbDados.state(), TDataSetState::Insert);
              key(Qt::Key_Escape);
          });
    EXPECT_EQ(computers(), before);

    // The same record saved unchanged is no duplicate; another's name is.
    boxes.clear();
    // Saving computer 5 under its own name must not be taken for a clash with itself. A form of
    // its own keeps this run apart from the one before.
    T_dsComputadores again;
    EXPECT_TRUE(drive([&] { return again.Registro_Editar(QStringLiteral("ComputadorID"), 5); },
                      [&] { key(Qt::Key_F12); }));
    EXPECT_TRUE(boxes.isEmpty());
    T_dsComputadores third;
    drive([&] { return third.Registro_Editar(QStringLiteral("ComputadorID"), 5); },
          [&] {
              // Selecting the old name makes the typing replace it; otherwise the two would be
              // joined into a name nobody has.
              third.edNome->selectAll();
              type(QStringLiteral("CAIXA02"));
              key(Qt::Key_F12);
              EXPECT_EQ(boxes,
                        QStringList{QStringLiteral("O campo 'Nome' não pode ser repetido.")});
              key(Qt::Key_Escape);
          });
    // The refused edit was cancelled, so the table still holds the first name.
    EXPECT_EQ(
        stored(QStringLiteral("ComputadorNome"), QStringLiteral("ComputadorID = 5")).toString(),
        QStringLiteral("CAIXA01"));
}

// A refusal that no unique index explains reaches the user as the database said it.
TEST_F(RecordFormTest, AnIntegrityErrorNoIndexExplainsIsShownUnchanged) {
    // The trigger stops the update with a text of its own. It fires on PROIBIDA, which is what
    // "proibida" becomes when typed.
    ExecuteSQL(QStringLiteral("CREATE TRIGGER trImpressora BEFORE UPDATE ON vwComputadores "
                              "WHEN NEW.Impressora = 'PROIBIDA' BEGIN "
                              "SELECT RAISE(ABORT, 'impressora bloqueada pelo gerente'); END"));
    drive([&] { return form.Registro_Editar(QStringLiteral("ComputadorID"), 6); },
          [&] {
              focus(form.edImpressora);
              type(QStringLiteral("proibida"));
              key(Qt::Key_F12);
              ASSERT_EQ(boxes.size(), 1);
              // Only part of the box is compared, so words around the database's text do not
              // matter.
              EXPECT_TRUE(boxes[0].contains(QStringLiteral("impressora bloqueada pelo gerente")))
                  << boxes[0].toStdString();
              // The refusal must not be passed off as a duplicate just because it is an integrity
              // error too.
              EXPECT_FALSE(boxes[0].contains(QStringLiteral("repetido")));
              key(Qt::Key_Escape);
          });
}

TEST_F(RecordFormTest, EditingStoresWhatWasTypedAndEscUndoesTypingFirst) {
    const bool ok =
        drive([&] { return form.Registro_Editar(QStringLiteral("ComputadorID"), 6); },
              [&] {
                  EXPECT_EQ(form.windowTitle(), QStringLiteral("Computador (editando)"));
                  EXPECT_EQ(form.edNome->text(), QStringLiteral("CAIXA02"));
                  EXPECT_FALSE(form.edCodigo->isEnabled());
                  focus(form.edImpressora);
                  type(QStringLiteral("x"));
                  key(Qt::Key_Escape); // undoes the typing, the window stays
                  // Back to the value the record was read with, which is empty because the row was
                  // inserted without a printer.
                  EXPECT_EQ(form.edImpressora->text(), QString());
                  EXPECT_TRUE(form.isVisible());
                  // No new focus() call: undoing leaves the cursor in the same box, so "bar"
                  // starts from empty and no "x" is stored.
                  type(QStringLiteral("bar"));
                  key(Qt::Key_F12);
              });
    EXPECT_TRUE(ok);
    EXPECT_EQ(stored(QStringLiteral("Impressora"), QStringLiteral("ComputadorID = 6")).toString(),
              QStringLiteral("BAR"));
}

TEST_F(RecordFormTest, ViewingLeavesNothingWritableAndOkOnlyCloses) {
    const bool ok =
        drive([&] { return form.Registro_Visualizar(QStringLiteral("ComputadorID"), 5); },
              [&] {
                  EXPECT_EQ(form.windowTitle(), QStringLiteral("Computador (visualizando)"));
                  // One control of each kind is tried: edit boxes, a lookup combo box and a check
                  // box.
                  for (QWidget* c : QList<QWidget*>{form.edNome, form.edImpressora, form.cbUnidade,
                                                    form.ckCaixa})
                      EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
                  EXPECT_TRUE(form.buOK->isEnabled());
                  // There is nothing to cancel while viewing, so the button offers to close
                  // instead.
                  EXPECT_EQ(form.buCancelar->text(), QStringLiteral("Fechar"));
                  // A disabled box does not take the focus, so the typed name must reach neither
                  // the box nor the table.
                  form.edNome->setFocus();
                  type(QStringLiteral("OUTRO"));
                  key(Qt::Key_F12);
              });
    // F12 still counts as OK here, even though nothing is stored.
    EXPECT_TRUE(ok);
    EXPECT_EQ(
        stored(QStringLiteral("ComputadorNome"), QStringLiteral("ComputadorID = 5")).toString(),
        QStringLiteral("CAIXA01"));
}

TEST_F(RecordFormTest, DeletingARecordOthersReferToIsRefusedWithTheirCounts) {
    // Three rows in one table and one in another make the refusal use both plural and singular
    // counts. The keys differ only by the number put in for %1.
    for (int i = 1; i <= 3; ++i)
        ExecuteSQL(QStringLiteral("INSERT INTO vwComputadoresConfigs (ComputadorID, Chave, "
                                  "ValorString) VALUES (5, '\\TESTE\\C%1', 'x')")
                       .arg(i));
    ExecuteSQL(QStringLiteral("INSERT INTO vwComputadoresModalidades (ComputadorID, ModalidadeID) "
                              "VALUES (5, 17)"));
    // The Yes is for the question before deleting. The refusal comes after it as a second box.
    answers = {UserInterface::Answer::Yes};
    const bool ok =
        drive([&] { return form.Registro_Excluir(QStringLiteral("ComputadorID"), 5); },
              [&] {
                  EXPECT_EQ(form.windowTitle(), QStringLiteral("Computador (excluindo)"));
                  EXPECT_EQ(form.buOK->text(), QStringLiteral("Excluir"));
                  key(Qt::Key_F12);
                  // A refused deletion keeps the window open; it takes Esc to leave, and so the
                  // result is false.
                  EXPECT_TRUE(form.isVisible());
                  key(Qt::Key_Escape);
              });
    EXPECT_FALSE(ok);
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0], QStringLiteral("O registro atual será permanentemente excluído.\n\n"
                                       "Você deseja continuar?"));
    EXPECT_EQ(boxes[1],
              QStringLiteral("Desculpe, não é possível a exclusão do registro solicitado pois "
                             "violaria as seguintes regras de relacionamento:\n\n"
                             "  *3 registros relacionados na tabela \"vwComputadoresConfigs\".\n"
                             "  *1 registro relacionado na tabela \"vwComputadoresModalidades\"."));
    // The refusal must leave the record in place, whatever the message says.
    EXPECT_FALSE(
        stored(QStringLiteral("ComputadorID"), QStringLiteral("ComputadorID = 5")).isNull());

    // One referring row: the rule in the singular. None: the record goes.
    ExecuteSQL(QStringLiteral("DELETE FROM vwComputadoresConfigs WHERE ComputadorID = 5"));
    // Both lists are set again: boxes still holds the first two messages, and the earlier Yes has
    // been used up.
    boxes.clear();
    answers = {UserInterface::Answer::Yes};
    T_dsComputadores second;
    drive([&] { return second.Registro_Excluir(QStringLiteral("ComputadorID"), 5); },
          [&] {
              key(Qt::Key_F12);
              key(Qt::Key_Escape);
          });
    ASSERT_EQ(boxes.size(), 2);
    // With a single relation left, the sentence itself turns singular, not only the line with the
    // count.
    EXPECT_TRUE(boxes[1].contains(QStringLiteral("violaria a seguinte regra de relacionamento:\n\n"
                                                 "  *1 registro relacionado na tabela")))
        << boxes[1].toStdString();

    // Answers are used in order, one for each F12: No leaves the window and the record alone, Yes
    // deletes. Nothing refers to computer 6, so no refusal follows.
    answers = {UserInterface::Answer::No, UserInterface::Answer::Yes};
    T_dsComputadores third;
    EXPECT_TRUE(drive([&] { return third.Registro_Excluir(QStringLiteral("ComputadorID"), 6); },
                      [&] {
                          key(Qt::Key_F12); // No: nothing happens
                          EXPECT_TRUE(third.isVisible());
                          key(Qt::Key_F12);
                      }));
    EXPECT_TRUE(
        stored(QStringLiteral("ComputadorID"), QStringLiteral("ComputadorID = 6")).isNull());
}

TEST_F(RecordFormTest, NewRecordsOneAfterAnotherWithTheDefaultsAndCancelThatKeepsTheWindow) {
    // Set before the window opens. With it, cancelling a new record goes back to browsing instead
    // of closing.
    form.CloseAfterCancel = false;
    drive(
        [&] {
            // Names are separated by semicolons and matched with the values by position: UnidadeID
            // gets 1 and Impressora gets COZINHA.
            return form.Registro_Novo(QStringLiteral("UnidadeID;Impressora"),
                                      QVariantList{1, QStringLiteral("COZINHA")}, false, false);
        },
        [&] {
            type(QStringLiteral("pista1"));
            // Saves PISTA1, whose unit and printer come from the defaults, since only the name was
            // typed.
            key(Qt::Key_F12);
            // A second blank record, with the defaults, the window still open.
            EXPECT_EQ(form.tbDados.state(), TDataSetState::Insert);
            EXPECT_EQ(form.edNome->text(), QString());
            // The defaults are filled in again for the second record, while the name typed for the
            // first is not carried over.
            EXPECT_EQ(form.edImpressora->text(), QStringLiteral("COZINHA"));
            EXPECT_EQ(focused(), form.edNome);
            type(QStringLiteral("pista2"));
            key(Qt::Key_Escape); // the typing goes
            key(Qt::Key_Escape); // the new record goes, the window stays
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(form.tbDados.state(), TDataSetState::Browse);
            // By now there is neither typing to undo nor a record to cancel.
            key(Qt::Key_Escape);
        });
    EXPECT_EQ(stored(QStringLiteral("Impressora"), QStringLiteral("ComputadorNome = 'PISTA1'"))
                  .toString(),
              QStringLiteral("COZINHA"));
    // PISTA2 was typed but never posted, so the table must not know it.
    EXPECT_TRUE(stored(QStringLiteral("ComputadorID"), QStringLiteral("ComputadorNome = 'PISTA2'"))
                    .isNull());
    EXPECT_FALSE(form.fm()->LoadPosition()); // opened centred, placement left alone
}

TEST_F(RecordFormTest, LocatingNeedsAKeyThatExists) {
    // One way for the search to fail: the key's field names, its values and the message expected.
    struct Case {
        QString names;
        QVariant values;
        const char* error;
    };
    // The cases are missing names, a missing value, and a complete key that no row has. Each has
    // its own message, so the user learns which part was wrong.
    for (const Case& c : std::vector<Case>{
             {QString(), 5, "Desculpe, campos da chave de busca não informados."},
             {QStringLiteral("ComputadorID"), QVariant(),
              "Desculpe, valores da chave de busca não "
              "informados."},
             {QStringLiteral("ComputadorID"), 99, "Desculpe, chave de busca não encontrada."},
         }) {
        try {
            form.Registro_Localizar(c.names, c.values);
            // Reached only when no exception came; the message tells which case it was.
            ADD_FAILURE() << c.error;
        } catch (const EError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.error));
        }
    }
    // The key need not be the primary one: searching by name places the dataset on computer 6.
    form.Registro_Localizar(QStringLiteral("ComputadorNome"), QStringLiteral("CAIXA02"));
    EXPECT_EQ(form.tbDados.dataFieldByName(QStringLiteral("ComputadorID")).asInteger(), 6);
}

TEST_F(RecordFormTest, SearchModeFindsTheRecordByTheKeyTyped) {
    // The window is shown without exec(), so the test does by hand what opening it would do:
    // datasets first, then show and activate, so that keys arrive there.
    form.fm()->OpenFormDataSets();
    form.show();
    QApplication::setActiveWindow(&form);
    settle();
    // The code is the primary key and the name is the key to find a record by; the form has both
    // once its datasets are open.
    EXPECT_EQ(form.FormPrimaryKeyFields, QStringLiteral("ComputadorID"));
    EXPECT_EQ(form.FormFindKeyFields, QStringLiteral("ComputadorNome"));
    form.setSearchMode(true);
    // The reverse of editing: the code can be typed and the name cannot.
    EXPECT_TRUE(form.edCodigo->isEnabled());
    EXPECT_FALSE(form.edNome->isEnabled());
    focus(form.edCodigo);
    type(QStringLiteral("6"));
    // In search mode F12 looks the typed key up instead of saving. A hit ends the mode and leaves
    // the form on the record found.
    key(Qt::Key_F12);
    EXPECT_FALSE(form.SearchMode());
    EXPECT_EQ(form.tbDados.dataFieldByName(QStringLiteral("ComputadorNome")).asString(),
              QStringLiteral("CAIXA02"));
    // A key that is not there: the message, and a new search record.
    form.setSearchMode(true);
    focus(form.edCodigo);
    type(QStringLiteral("77"));
    key(Qt::Key_F12);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Valor de procura não encontrado.")});
    EXPECT_TRUE(form.SearchMode());
    // The key is typed into a blank record in Insert state, which is why a new one is there after
    // a miss. It must never be posted.
    EXPECT_EQ(form.tbDados.state(), TDataSetState::Insert);
    // Drops the pending search record before the datasets opened at the start of the test are
    // closed.
    form.buCancelarClick();
    form.fm()->FormCloseDataSets();
}

// A form that edits another window's dataset leaves no handler on it when it goes.
TEST_F(RecordFormTest, HandlersGoWithTheFormFromADatasetThatOutlivesIt) {
    // Declared outside the block below, so the table is still there after the form is destroyed.
    TTable shared(&db.connection());
    shared.setTableName(QStringLiteral("vwComputadores"));
    {
        T_dsComputadores borrowing;
        // Points the form's data source at the other table, so the form hooks its handlers there
        // and not on its own.
        borrowing.dsDados->setDataSet(&shared);
        drive([&] { return borrowing.Registro_Editar(QStringLiteral("ComputadorID"), 5); },
              [&] {
                  EXPECT_TRUE(shared.OnPostError != nullptr);
                  key(Qt::Key_Escape);
              });
    }
    // A handler left behind would call into a form that no longer exists at the next failed post
    // or deletion.
    EXPECT_FALSE(shared.OnPostError);
    EXPECT_FALSE(shared.BeforeDelete);
    shared.open();
    ASSERT_TRUE(shared.locate(QStringLiteral("ComputadorID"), 5));
    shared.edit();
    // CAIXA02 belongs to computer 6, so the post has to fail. With no form's handler in between,
    // the exception reaches the caller.
    shared.dataFieldByName(QStringLiteral("ComputadorNome")).setValue(QStringLiteral("CAIXA02"));
    EXPECT_THROW(shared.post(), EIntegrityViolation);
}

namespace {

// A dialog over parameters of its own, kept in edit: the unit comes from a list narrowed
// to the first units, and the kind is one of a fixed set.
class T_dlUnidade : public T_dl {
public:
    // Fields are added before the controls are bound to them by name. The list dataset only
    // supplies choices and is read-only; the chosen key goes into tbParametros. The controls are
    // created without a parent and get one from the layout on pnCampos.
    T_dlUnidade() : T_dl(nullptr, QStringLiteral("_dlUnidade")) {
        tbParametros.addField(QStringLiteral("UnidadeID"), TFieldType::Integer);
        tbParametros.addField(QStringLiteral("Tipo"), TFieldType::String, 10);
        parameters->setDataSet(&tbParametros);
        qeUnidades.setSQL(QStringLiteral("SELECT UnidadeID, UnidadeNome FROM vwUnidades\n"
                                         "WHERE UnidadeID < 5"));
        qeUnidades.readOnly = true;
        list->setDataSet(&qeUnidades);
        // The key is what gets stored, the name is what the list shows.
        cbUnidade->keyField = QStringLiteral("UnidadeID");
        cbUnidade->listField = QStringLiteral("UnidadeNome");
        cbUnidade->setListSource(list);
        cbUnidade->bind(parameters, QStringLiteral("UnidadeID"));
        cbTipo->addItems({QStringLiteral("MESA"), QStringLiteral("BALCAO")});
        cbTipo->bind(parameters, QStringLiteral("Tipo"));
        auto* form = new QFormLayout(pnCampos);
        form->addRow(QStringLiteral("Unidade:"), cbUnidade);
        form->addRow(QStringLiteral("Tipo:"), cbTipo);
        fm()->BindDataSets({&tbParametros, &qeUnidades});
    }
    TMemoryTable tbParametros;
    TTable qeUnidades{SessionConnection()};
    TDataSource* parameters = new TDataSource(this);
    TDataSource* list = new TDataSource(this);
    TDBLookupComboBox* cbUnidade = new TDBLookupComboBox;
    TDBComboBox* cbTipo = new TDBComboBox;
};

} // namespace

// OK clears a choice the combo box does not offer, but keeps a unit the record was read
// with that the narrowed list leaves out (and shows it).
TEST_F(RecordFormTest, OkKeepsAStoredValueAFilteredListLeavesOut) {
    // Unit 7 exists in the table but falls outside the dialog's list, which stops below 5.
    ExecuteSQL(
        QStringLiteral("INSERT INTO vwUnidades (UnidadeID, UnidadeNome) VALUES (7, 'FILIAL')"));
    T_dlUnidade dialog;
    dialog.tbParametros.open();
    dialog.tbParametros.insert();
    dialog.tbParametros.dataFieldByName(QStringLiteral("UnidadeID")).setValue(7);
    dialog.tbParametros.dataFieldByName(QStringLiteral("Tipo")).setValue(QStringLiteral("QUARTO"));
    // Posting and then editing again makes 7 and QUARTO values the record already had, not ones
    // entered just now.
    dialog.tbParametros.post();
    dialog.tbParametros.edit();
    drive([&] { return dialog.exec() == QDialog::Accepted; },
          [&] {
              // The list has no name for unit 7, so its key is shown in place of one.
              EXPECT_EQ(dialog.cbUnidade->currentText(), QStringLiteral("7"));
              key(Qt::Key_F12);
          });
    EXPECT_TRUE(dialog.fm()->OkPressed);
    EXPECT_EQ(dialog.tbParametros.dataFieldByName(QStringLiteral("UnidadeID")).asInteger(), 7);
    // QUARTO is neither MESA nor BALCAO, the two choices of this box, so OK clears it. Unit 7
    // survives because its box looks values up in a list.
    EXPECT_TRUE(dialog.tbParametros.dataFieldByName(QStringLiteral("Tipo")).isNull());
}

TEST_F(RecordFormTest, EnterOnTheLastFieldPressesOkOnlyWhenOkIsTheDefault) {
    // Enter in the printer box does here what F12 does elsewhere: it stores the typing and closes
    // the window as accepted.
    EXPECT_TRUE(drive([&] { return form.Registro_Editar(QStringLiteral("ComputadorID"), 6); },
                      [&] {
                          focus(form.edImpressora);
                          type(QStringLiteral("caixa"));
                          key(Qt::Key_Return);
                      }));
    EXPECT_EQ(stored(QStringLiteral("Impressora"), QStringLiteral("ComputadorID = 6")).toString(),
              QStringLiteral("CAIXA"));

    T_dsComputadores second;
    // Set before the window opens. Enter then no longer saves, and the window stays until Esc.
    second.OkBtnDefault = false;
    drive([&] { return second.Registro_Editar(QStringLiteral("ComputadorID"), 6); },
          [&] {
              focus(second.edImpressora);
              key(Qt::Key_Return);
              EXPECT_TRUE(second.isVisible());
              key(Qt::Key_Escape);
          });
}

namespace {

// A parameter dialog: the number of days of a listing and whether the voided orders go
// into it, one of them given by the new record.
class T_dtDias : public T_dt {
public:
    // The table and its data source come from the base class; this dialog adds the fields first
    // and then binds its controls to them by name.
    T_dtDias() : T_dt(nullptr, QStringLiteral("_dtDias")) {
        TDataField& days = tbParametros.addField(QStringLiteral("Dias"), TFieldType::Integer);
        days.required = true;
        tbParametros.addField(QStringLiteral("Cancelados"), TFieldType::Boolean);
        edDias->bind(dsDados, QStringLiteral("Dias"));
        ckCancelados->bind(dsDados, QStringLiteral("Cancelados"));
        auto* form = new QFormLayout(pnCampos);
        form->addRow(QStringLiteral("Dias:"), edDias);
        form->addRow(QString(), ckCancelados);
        fm()->BindDataSets({&tbParametros});
    }
    TDBEdit* edDias = new TDBEdit;
    TDBCheckBox* ckCancelados = new TDBCheckBox(QStringLiteral("Incluir os cancelados"));

protected:
    // Fills the new record in before the user sees it, so the check box starts checked. Dias is
    // left for the user.
    void tbParametrosNewRecord() override {
        tbParametros.dataFieldByName(QStringLiteral("Cancelados")).setValue(true);
    }
};

} // namespace

TEST_F(RecordFormTest, AParameterDialogCollectsValuesInItsTableInEdit) {
    T_dtDias dialog;
    const bool ok = drive([&] { return dialog.exec() == QDialog::Accepted; },
                          [&] {
                              // The test neither opens the table nor inserts a record: the dialog
                              // has done both by the time it is on the screen.
                              EXPECT_EQ(dialog.tbParametros.state(), TDataSetState::Insert);
                              EXPECT_TRUE(dialog.ckCancelados->isChecked());
                              EXPECT_EQ(focused(), dialog.edDias);
                              // The box of a number works out a product: 7*2 is stored as 14.
                              type(QStringLiteral("7*2"));
                              key(Qt::Key_F12);
                          });
    EXPECT_TRUE(ok);
    // The values are read from the dialog's own table, so the dialog has to stay alive after
    // exec() returns.
    EXPECT_EQ(dialog.tbParametros.dataFieldByName(QStringLiteral("Dias")).asInteger(), 14);
    EXPECT_TRUE(dialog.tbParametros.dataFieldByName(QStringLiteral("Cancelados")).asBoolean());
}
