// The base window's rules for controls bound to fields: separators and dates typed, Esc,
// the checks when a control is left, free-text combo boxes, stored values and grids.
#include "Lib/Db/Funcoes.h"
#include "Lib/FieldRules.h"
#include "Lib/Forms/DBControls.h"
#include "Lib/Forms/fm.h"
#include "Lib/Preferencias.h"
#include "platform/Clock.h"
#include "tests/Forms/FormsFixture.h"

#include <QFile>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>

namespace {

// A window over a record of parameters of its own: a price, a date, a time, a unit code
// with the unit list beside it (and its twin edit), a waiter's name typed freely.
class DataControlsTest : public FormsFixture {
protected:
    // The fields are added before the controls are bound to them by name. The insert comes last,
    // so each test starts on a blank new record, with the window already shown and active, and
    // what it types goes into that record.
    void SetUp() override {
        FormsFixture::SetUp();
        params.addField(QStringLiteral("Preco"), TFieldType::Currency).currency = true;
        params.addField(QStringLiteral("Data"), TFieldType::Date);
        params.addField(QStringLiteral("Hora"), TFieldType::Time);
        TDataField& unit = params.addField(QStringLiteral("UnidadeID"), TFieldType::Integer);
        unit.required = true;
        unit.setDisplayLabel(QStringLiteral("Unidade"));
        params.addField(QStringLiteral("Garcom"), TFieldType::String, 40);
        params.addField(QStringLiteral("Ativo"), TFieldType::Boolean);
        units.setSQL(QStringLiteral("SELECT UnidadeID, UnidadeNome FROM vwUnidades"));
        units.readOnly = true;
        source.setDataSet(&params);
        unitList.setDataSet(&units);

        auto* layout = new QVBoxLayout(&window);
        edPreco->setObjectName(QStringLiteral("edPreco"));
        edPreco->bind(&source, QStringLiteral("Preco"));
        edData->setObjectName(QStringLiteral("edData"));
        edData->bind(&source, QStringLiteral("Data"));
        edHora->setObjectName(QStringLiteral("edHora"));
        edHora->bind(&source, QStringLiteral("Hora"));
        edUnidade->setObjectName(QStringLiteral("edUnidade"));
        edUnidade->bind(&source, QStringLiteral("UnidadeID"));
        cbUnidade->setObjectName(QStringLiteral("cbUnidade"));
        cbUnidade->keyField = QStringLiteral("UnidadeID");
        cbUnidade->listField = QStringLiteral("UnidadeNome");
        cbUnidade->setListSource(&unitList);
        cbUnidade->bind(&source, QStringLiteral("UnidadeID"));
        edGarcom->setObjectName(QStringLiteral("edGarcom"));
        edGarcom->bind(&source, QStringLiteral("Garcom"));
        edFim->setObjectName(QStringLiteral("edFim"));
        cbGarcom->setObjectName(QStringLiteral("cbGarcom"));
        cbGarcom->bind(&source, QStringLiteral("Garcom"));
        // The order counts: the widgets join the window's tab chain as they are added, and the
        // Enter tests rely on cbUnidade following edUnidade, and cbGarcom following edGarcom.
        for (QWidget* w : QList<QWidget*>{edPreco, edData, edHora, edUnidade, cbUnidade, edGarcom,
                                          cbGarcom, edFim})
            layout->addWidget(w);
        fm.BindDataSets({&params, &units});
        params.owner = &window;
        // Today is fixed at 1 March 2012, a leap year, so the day before it is 29 February and the
        // expected dates do not depend on the day of the run.
        Clock::SetSource([] { return TDateTime::fromDate(2012, 3, 1); });
        window.show();
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();
        params.insert();
    }
    void TearDown() override {
        // The clock's source outlives the fixture, so the fixed day is taken away before other
        // tests run.
        Clock::SetSource({});
        FormsFixture::TearDown();
    }
    TDataField& field(const char* name) { return params.dataFieldByName(QString::fromUtf8(name)); }
    // The window is the active one again once a list has closed.
    void backToWindow() {
        // setFocus gives a widget the application's focus only while its window is the active one,
        // so a test calls this after closing a list and before its next focus.
        QApplication::setActiveWindow(&window);
        window.activateWindow();
        QCoreApplication::processEvents();
    }

    // Members are destroyed in reverse order, and this order relies on it: the sources go before
    // the window that is their parent, which would otherwise delete them as its children, and the
    // window goes before the tables its controls show.
    TMemoryTable params;
    TTable units{SessionConnection()};
    QWidget window;
    TDataSource source{&window};
    TDataSource unitList{&window};
    T_fm fm{&window, QStringLiteral("_fmParametros")};
    TDBEdit* edPreco = new TDBEdit;
    TDBDateEdit* edData = new TDBDateEdit;
    TDBEdit* edHora = new TDBEdit;
    TDBEdit* edUnidade = new TDBEdit;
    TDBLookupComboBox* cbUnidade = new TDBLookupComboBox;
    TDBEdit* edGarcom = new TDBEdit;
    TDBComboBox* cbGarcom = new TDBComboBox(nullptr, true);
    QLineEdit* edFim = new QLineEdit;
};

} // namespace

TEST_F(DataControlsTest, ADotTypesTheSeparatorOfTheFieldsKind) {
    focus(edPreco);
    // The dot becomes a comma as it is typed; the sum is worked out when the edit is left. The
    // percentage is taken of the number before it: 12.5 + 1.25 = 13.75.
    type(QStringLiteral("12.5+10%"));
    EXPECT_EQ(edPreco->text(), QStringLiteral("12,5+10%"));
    focus(edFim);
    EXPECT_DOUBLE_EQ(field("Preco").asFloat(), 13.75);
    EXPECT_EQ(edPreco->text(), QStringLiteral("13,75")); // shown by its format
    focus(edHora);
    // In a time field the same key gives a colon, so 10.30 is read as 10:30.
    type(QStringLiteral("10.30"));
    focus(edFim);
    EXPECT_EQ(field("Hora").displayText(), QStringLiteral("10:30"));
    // Letters go nowhere in a number.
    focus(edPreco);
    type(QStringLiteral("x"));
    EXPECT_EQ(edPreco->text(), QStringLiteral("13,75"));
}

TEST_F(DataControlsTest, SpaceStepsTheDateAndTypingIsCompletedFromToday) {
    focus(edData);
    // On an empty date the first Space gives today instead of stepping; Shift+Space then goes one
    // day back, from 1 March to 29 February.
    key(Qt::Key_Space);
    EXPECT_EQ(field("Data").asDateTime(), TDateTime::fromDate(2012, 3, 1)); // today
    key(Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(field("Data").asDateTime(), TDateTime::fromDate(2012, 2, 29));
    EXPECT_EQ(edData->text(), QStringLiteral("29/02/2012"));
    // Typing completes the date from today when the edit is left.
    edData->selectAll();
    // A lone number is the day. Month and year come from the clock and not from the value being
    // replaced, so over 29/02/2012 a 5 gives 5 March, not 5 February.
    type(QStringLiteral("5"));
    focus(edFim);
    EXPECT_EQ(field("Data").asDateTime(), TDateTime::fromDate(2012, 3, 5));
}

TEST_F(DataControlsTest, ADateOutOfRangeIsRefusedAndTheFocusStays) {
    focus(edData);
    // The digits are typed without separators, yet the message shows them as 01/01/1850.
    type(QStringLiteral("01011850"));
    focus(edFim);
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes, QStringList{QStringLiteral(
                         "Perdão, '01/01/1850' não está no intervalo de datas válidas para o "
                         "sistema, de 01/Jan/1900 a 06/Jun/2079.")});
    EXPECT_EQ(QApplication::focusWidget(), edData);
    // The refused date never reaches the field, which stays null as the insert left it.
    EXPECT_TRUE(field("Data").isNull());
}

TEST_F(DataControlsTest, ACodeNotInTheLookupListIsClearedAndTheListTakesTheFocus) {
    // SetUp only ties the list to its source. It is opened here so that a code can be looked up in
    // it: 9 is missing, 1 is found.
    units.open();
    focus(edUnidade);
    type(QStringLiteral("9"));
    key(Qt::Key_Return);
    EXPECT_TRUE(field("UnidadeID").isNull());
    // The window is asked, not the application, because an open list is a popup and can hold the
    // application's focus while the window still remembers cbUnidade.
    EXPECT_EQ(window.focusWidget(), cbUnidade);
    EXPECT_TRUE(cbUnidade->view()->isVisible());
    cbUnidade->hidePopup();
    backToWindow();

    focus(edUnidade);
    type(QStringLiteral("1"));
    key(Qt::Key_Return);
    EXPECT_EQ(field("UnidadeID").asInteger(), 1);
    EXPECT_EQ(cbUnidade->currentText(), QStringLiteral("RESTAURANTE DEMONSTRAÇÃO"));
    // Bound to the same field, the list is skipped: the focus goes past it.
    EXPECT_EQ(window.focusWidget(), edGarcom);
    // This covers both halves: the unknown code 9 was answered by the open list alone, without a
    // message box.
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(DataControlsTest, AnEmptyRequiredFieldAsksOnlyWhenNoTwinControlFollows) {
    // Garcom is bound to two neighbouring controls, edGarcom and cbGarcom. Leaving the first one
    // empty must ask nothing, since the second can still fill the field; leaving the second one
    // must ask.
    field("Garcom").required = true;
    focus(edGarcom);
    key(Qt::Key_Return); // the combo box after it takes the field
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(window.focusWidget(), cbGarcom);
    cbGarcom->hidePopup();
    backToWindow();
    focus(cbGarcom);
    key(Qt::Key_Return);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Perdão, o campo 'Garcom' deve ser preenchido.\n\n"
                                                "Você deseja prosseguir?")});
    // After the question the focus has not moved on to edFim.
    EXPECT_EQ(window.focusWidget(), cbGarcom);
}

TEST_F(DataControlsTest, AFreeTextComboCompletesKeepsNewTextsAndStoresThemAtClose) {
    fm.OpenFormDataSets();
    cbGarcom->addItems({QStringLiteral("MARIA"), QStringLiteral("JOAO")});
    cbGarcom->reset(); // the field's (empty) value, not the first item
    focus(cbGarcom);
    // The completed part is left selected, so the next key replaces it: "ma" shows MARIA with RIA
    // selected, and typing goes on after MA.
    type(QStringLiteral("ma"));
    EXPECT_EQ(cbGarcom->currentText(), QStringLiteral("MARIA"));
    EXPECT_EQ(cbGarcom->lineEdit()->selectedText(), QStringLiteral("RIA"));
    // Setting the text drops the selection and puts the cursor at the end, so "ta" makes MARTA,
    // which is not in the list. Leaving the control stores it in the field and puts it first among
    // the items.
    cbGarcom->lineEdit()->setText(QStringLiteral("MAR"));
    type(QStringLiteral("ta"));
    focus(edFim);
    EXPECT_EQ(field("Garcom").asString(), QStringLiteral("MARTA"));
    EXPECT_EQ(cbGarcom->itemText(0), QStringLiteral("MARTA"));
    fm.FormCloseDataSets();
    // The texts are kept under the field's name, joined by commas between two bars, in the list's
    // current order with the newest first.
    EXPECT_EQ(
        PreferencesFile().ReadString(QStringLiteral("ComboBoxItems"), QStringLiteral("Garcom")),
        QStringLiteral("|MARTA,MARIA,JOAO|"));
    // The next window offers them, in order.
    cbGarcom->clear();
    // The combo box was emptied before this, so its items can only come from the preferences file.
    // They come back sorted, although MARTA was stored first.
    fm.OpenFormDataSets();
    QStringList items;
    for (int i = 0; i < cbGarcom->count(); ++i)
        items << cbGarcom->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("JOAO"), QStringLiteral("MARIA"),
                                  QStringLiteral("MARTA")}));
    fm.FormCloseDataSets();
}

TEST_F(DataControlsTest, StoredValuesComeBackIntoTheFieldsByControlName) {
    field("Preco").setValue(12.5);
    field("Data").setValue(QDateTime(QDate(2024, 3, 5), QTime()));
    field("UnidadeID").setValue(1);
    field("Garcom").setValue(QStringLiteral("MARIA"));
    edFim->setText(QStringLiteral("livre"));
    // edFim is bound to no field; the other four are. Both kinds are kept under the control's
    // name.
    const QList<QWidget*> controls{edPreco, edData, edUnidade, cbGarcom, edFim};
    fm.WriteConfig(controls);
    EXPECT_EQ(fm.ReadConfig(QStringLiteral("edFim"), QString()), QStringLiteral("livre"));
    // Cancelling and inserting again gives a blank record, so the values checked below can only
    // have come from the stored ones.
    params.cancel();
    params.insert();
    fm.ReadConfig(controls);
    EXPECT_DOUBLE_EQ(field("Preco").asFloat(), 12.5);
    EXPECT_EQ(field("Data").asDateTime(), TDateTime::fromDate(2024, 3, 5));
    EXPECT_EQ(field("UnidadeID").asInteger(), 1);
    EXPECT_EQ(field("Garcom").asString(), QStringLiteral("MARIA"));
    // A zero is not kept: its key goes.
    field("Preco").clear();
    fm.WriteConfig(QList<QWidget*>{edPreco});
    // The section is the name given to fm and the key is the control's object name, so renaming
    // either one loses the values already stored.
    EXPECT_FALSE(
        PreferencesFile().HasKey(QStringLiteral("_fmParametros"), QStringLiteral("edPreco")));
}

TEST_F(DataControlsTest, RequiredFieldsAndFieldErrorsFocusTheirControl) {
    focus(edFim);
    // The call throws and also moves the focus; starting from edFim makes the move visible.
    EXPECT_THROW(RaiseFieldError(field("Hora"), QStringLiteral("Hora inválida.")), EError);
    EXPECT_EQ(QApplication::focusWidget(), edHora);
    focus(edFim);
    try {
        CheckRequiredFields(&window, params);
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        // UnidadeID is the one required field in this test and it is still null. The message uses
        // its display label, not its name.
        EXPECT_EQ(e.message(), QStringLiteral("O campo 'Unidade' deve ser preenchido"));
    }
    EXPECT_EQ(QApplication::focusWidget(), edUnidade);
    EXPECT_EQ(GetControlField(cbUnidade), &field("UnidadeID"));
    // Two controls are bound to UnidadeID. The failed check above focuses edUnidade, the first of
    // them; with true as the last argument the search returns the lookup combo box instead. The
    // field name is matched whatever its case.
    EXPECT_EQ(FindFieldControl(&window, &params, QStringLiteral("unidadeid"), true), cbUnidade);
}

using DataGridTest = FormsFixture;

TEST_F(DataGridTest, ShowsBooleansAsXAndKeepsItsColumns) {
    // The table is declared before the window and the source, so it is destroyed after them.
    TMemoryTable t;
    t.addField(QStringLiteral("Nome"), TFieldType::String, 20)
        .setDisplayLabel(QStringLiteral("Nome"));
    t.addField(QStringLiteral("Ativo"), TFieldType::Boolean);
    InstallFieldRules(t);
    t.open();
    for (const bool active : {true, false}) {
        t.insert();
        t.dataFieldByName(QStringLiteral("Nome"))
            .setValue(active ? QStringLiteral("MESA 1") : QStringLiteral("MESA 2"));
        t.dataFieldByName(QStringLiteral("Ativo")).setValue(active);
        t.post();
    }
    QWidget window;
    TDataSource source(&window);
    source.setDataSet(&t);
    auto* grid = new TDBGrid(&window);
    grid->setObjectName(QStringLiteral("grMesas"));
    grid->setDataSource(&source);
    T_fm fm(&window, QStringLiteral("_fmMesas"));
    const QAbstractItemModel* m = grid->model();
    ASSERT_EQ(m->rowCount(), 2);
    // Column 1 is Ativo, as the default columns follow the order of the fields. True shows as X
    // and false as an empty cell.
    EXPECT_EQ(m->index(0, 1).data().toString(), QStringLiteral("X"));
    EXPECT_EQ(m->index(1, 1).data().toString(), QString());
    // Choosing a row makes it the current record.
    grid->selectRow(0);
    EXPECT_EQ(t.dataFieldByName(QStringLiteral("Nome")).asString(), QStringLiteral("MESA 1"));

    // Odd records on the grid's colour, even ones on the other.
    QStyleOptionViewItem odd, even;
    // The last argument is the record's number counted from 1, so the first row is odd.
    DefaultDrawing(grid, odd, 1);
    DefaultDrawing(grid, even, 2);
    EXPECT_EQ(odd.backgroundBrush.color(), grid->palette().color(QPalette::Base));
    EXPECT_NE(odd.backgroundBrush.color(), even.backgroundBrush.color());

    grid->setColumns({{QStringLiteral("Ativo"), QStringLiteral("Ativa"), 40, true},
                      {QStringLiteral("Nome"), QStringLiteral("Mesa"), 120, true}});
    // The default columns are put back between saving and loading, so the header Ativa seen
    // afterwards must come from the file.
    fm.SaveColumns(grid);
    grid->defaultColumns();
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nome"));
    fm.LoadColumns(grid);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Ativa"));
    EXPECT_EQ(grid->columnWidth(1), 120);
    // A file left with one column gives the default columns back.
    grid->setColumns({{QStringLiteral("Nome"), QStringLiteral("Mesa"), 120, true}});
    fm.SaveColumns(grid);
    // The file now holds only Mesa; loading it gives the table's two fields, not one column.
    fm.LoadColumns(grid);
    EXPECT_EQ(m->columnCount(), 2);
    // The file's name is made from the form's and the grid's names. It would stay in the temporary
    // folder after the test.
    QFile::remove(TempFolder() + QStringLiteral("~qv._fmMesas.grMesas.tmp"));
}
