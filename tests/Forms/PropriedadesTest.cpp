// The properties dialog of a dataset and the row-rules dialog, driven by the keyboard.
#include "Lib/Db/Funcoes.h"
#include "Lib/Forms/DBControls.h"
#include "Lib/Forms/fm.h"
#include "Lib/Forms/fmDB_Regras.h"
#include "Lib/Forms/fmDLPropriedades.h"
#include "tests/Forms/FormsFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// The tables of a restaurant: number, name, state and capacity.
class PropriedadesTest : public FormsFixture {
protected:
    // The base set-up runs first. The fields are added before open(), and each row is posted
    // before the next insert() starts.
    void SetUp() override {
        FormsFixture::SetUp();
        mesas.addField(QStringLiteral("Mesa"), TFieldType::Integer)
            .setDisplayLabel(QStringLiteral("Mesa"));
        mesas.addField(QStringLiteral("Nome"), TFieldType::String, 30)
            .setDisplayLabel(QStringLiteral("Nome"));
        mesas.addField(QStringLiteral("UF"), TFieldType::String, 2)
            .setDisplayLabel(QStringLiteral("UF"));
        mesas.addField(QStringLiteral("Lugares"), TFieldType::Integer)
            .setDisplayLabel(QStringLiteral("Lugares"));
        mesas.open();
        // The rows overlap on purpose: "VARANDA" fits tables 1 and 3, "SP" fits 1 and 2, and only
        // table 1 has both. Table 2 carries an apostrophe, which a filter has to cope with as part
        // of a value.
        for (const auto& [n, name, uf, seats] :
             std::vector<std::tuple<int, const char*, const char*, int>>{
                 {1, "VARANDA", "SP", 4}, {2, "SALAO D'OESTE", "SP", 6}, {3, "VARANDA", "RJ", 2}}) {
            mesas.insert();
            mesas.dataFieldByName(QStringLiteral("Mesa")).setValue(n);
            mesas.dataFieldByName(QStringLiteral("Nome")).setValue(QString::fromUtf8(name));
            mesas.dataFieldByName(QStringLiteral("UF")).setValue(QString::fromLatin1(uf));
            mesas.dataFieldByName(QStringLiteral("Lugares")).setValue(seats);
            mesas.post();
        }
    }
    // A fixture member, so it outlives the dialogs that the tests build on it as locals.
    TMemoryTable mesas;
};

} // namespace

TEST_F(PropriedadesTest, AFilterOfFieldValuesOpensOnTheFieldsOtherwiseOnTheExpression) {
    // Name and state together leave table 1 alone; either one by itself would leave two rows.
    mesas.setRecordFilter(
        TDataSetFilter::Equalities({{QStringLiteral("Nome"), QStringLiteral("VARANDA")},
                                    {QStringLiteral("UF"), QStringLiteral("SP")}}));
    ASSERT_EQ(mesas.recordCount(), 1);
    {
        // The block destroys this dialog before the filter changes, so the second one below starts
        // from the new filter.
        T_fmDLPropriedades d(mesas);
        EXPECT_EQ(d.pcFiltro->currentWidget(), d.tsFiltroCampos);
        // FEdits is keyed by the field name in lower case: the field "Nome" is found under "nome".
        EXPECT_EQ(d.FEdits.value(QStringLiteral("nome"))->text(), QStringLiteral("VARANDA"));
        EXPECT_EQ(d.FEdits.value(QStringLiteral("uf"))->text(), QStringLiteral("SP"));
        EXPECT_TRUE(d.FEdits.value(QStringLiteral("lugares"))->text().isEmpty());
        // Showing the filter already in force counts as no change, so there is nothing to apply
        // yet.
        EXPECT_FALSE(d.buAplicar->isEnabled());
    }
    // A comparison with >= cannot be shown as one value per field, so the dialog has to open on
    // the expression page. Only caseSensitive is set, which is why one check box below is on and
    // the other off.
    TDataSetFilter other = TDataSetFilter::Parse(QStringLiteral("[Lugares] >= 4"));
    other.caseSensitive = true;
    mesas.setRecordFilter(other);
    T_fmDLPropriedades d(mesas);
    EXPECT_EQ(d.pcFiltro->currentWidget(), d.tsExpressao);
    EXPECT_EQ(d.meExpressao->toPlainText(), QStringLiteral("[Lugares] >= 4"));
    EXPECT_TRUE(d.ckMaiusculas->isChecked());
    EXPECT_FALSE(d.ckPalavraInteira->isChecked());
}

TEST_F(PropriedadesTest, TheFieldValuesTypedFilterTheDatasetAndApagarClearsThem) {
    // The first lambda opens the dialog and blocks in exec(); the second plays the user while it
    // is open. The result of the first comes back as the result of drive().
    const bool ok = drive(
        [&] {
            T_fmDLPropriedades d(mesas);
            d.pcCampos->setCurrentWidget(d.tsFiltro);
            d.exec();
            return d.fm()->OkPressed;
        },
        [&] {
            // The dialog is a local of the other lambda, so it is reached as the active modal
            // window. The pointer is good only until that dialog closes.
            auto* d = qobject_cast<T_fmDLPropriedades*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            focus(d->FEdits.value(QStringLiteral("uf")));
            // The field UF is two characters long, so "rj" fills the box and the focus moves on
            // without Enter.
            type(QStringLiteral("rj"));
            // A box filled to its length hands over to the next.
            EXPECT_EQ(focused(), d->FEdits.value(QStringLiteral("lugares")));
            EXPECT_TRUE(d->buAplicar->isEnabled());
            d->buAplicar->click();
            // The filter works on the dataset while the dialog is still open: only table 3 is in
            // RJ.
            EXPECT_EQ(mesas.recordCount(), 1) << mesas.recordFilter().text().toStdString();
            EXPECT_FALSE(d->buAplicar->isEnabled());
            // Emptying the state matters for the end of the test: RJ left in force together with
            // the name typed next would match no row.
            d->buApagar->click();
            EXPECT_TRUE(d->FEdits.value(QStringLiteral("uf"))->text().isEmpty());
            focus(d->FEdits.value(QStringLiteral("nome")));
            // The apostrophe belongs to the value and must not end it; only table 2 has this name.
            type(QStringLiteral("salao d'oeste"));
            key(Qt::Key_F12); // OK applies what is pending
        });
    EXPECT_TRUE(ok);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(mesas.recordCount(), 1);
    EXPECT_EQ(mesas.dataFieldByName(QStringLiteral("Mesa")).asInteger(), 2);
    // Values typed in the boxes still make a filter of equalities, the kind that opens on the
    // fields page.
    EXPECT_TRUE(mesas.recordFilter().isEqualities());
}

TEST_F(PropriedadesTest, AnExpressionIsBuiltFromTheListsAndARefusedOneKeepsTheDialogOpen) {
    drive(
        [&] {
            T_fmDLPropriedades d(mesas);
            d.pcCampos->setCurrentWidget(d.tsFiltro);
            d.pcFiltro->setCurrentWidget(d.tsExpressao);
            d.exec();
            return true;
        },
        [&] {
            auto* d = qobject_cast<T_fmDLPropriedades*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            // Sends the signal of a double click by hand. value(0) gives null when no item has the
            // text, so a missing entry fails with its name instead of crashing. The ASSERT leaves
            // only this small lambda.
            const auto doubleClick = [](QListWidget* list, const QString& text) {
                QListWidgetItem* item = list->findItems(text, Qt::MatchExactly).value(0);
                ASSERT_NE(item, nullptr) << text.toStdString();
                Q_EMIT list->itemDoubleClicked(item);
            };
            // The two picks add " [Lugares]" and " >", each with a space in front; the typed " x"
            // completes the text checked below.
            doubleClick(d->lbCampos, QStringLiteral("Lugares"));
            doubleClick(d->lbOperadores, QStringLiteral(">"));
            focus(d->meExpressao);
            // Typing goes in at the cursor, so it is moved behind the text that the lists
            // inserted.
            d->meExpressao->moveCursor(QTextCursor::End);
            type(QStringLiteral(" x")); // typed in upper case, as everything on this station
            EXPECT_EQ(d->meExpressao->toPlainText(), QStringLiteral(" [Lugares] > X"));
            // X is a bare word where a value is needed. The refusal shows one box and leaves the
            // dialog open for a correction.
            d->buAplicar->click();
            EXPECT_EQ(boxes,
                      QStringList{QStringLiteral("Expressão de filtro inválida: um valor era "
                                                 "esperado em \"X\".")});
            EXPECT_TRUE(d->isVisible());
            // Setting the text in code bypasses the upper-casing of typed keys, so 'rj' stays in
            // lower case.
            d->meExpressao->setPlainText(QStringLiteral("[Lugares] > 2 OR [UF] = 'rj'"));
            d->ckMaiusculas->setChecked(true); // "rj" is not "RJ" any more
            d->buApagar->click();              // the expression goes into the list
            EXPECT_TRUE(d->meExpressao->toPlainText().isEmpty());
            ASSERT_GE(d->cbLista->findText(QStringLiteral("[Lugares] > 2 OR [UF] = 'rj'")), 0);
            d->cbLista->setCurrentIndex(
                d->cbLista->findText(QStringLiteral("[Lugares] > 2 OR [UF] = 'rj'")));
            // Qt emits activated() only for a choice made by the user, not for setCurrentIndex(),
            // so the test sends it itself.
            Q_EMIT d->cbLista->activated(d->cbLista->currentIndex());
            key(Qt::Key_F12);
        });
    // Tables 1 and 2 pass by their 4 and 6 seats. If case were ignored, 'rj' would let table 3 in
    // too and the count would be 3.
    EXPECT_EQ(mesas.recordCount(), 2); // tables 1 and 2
    EXPECT_TRUE(mesas.recordFilter().caseSensitive);
}

TEST_F(PropriedadesTest, TheRowRulesDialogOffersTheRolesTheColumnHoldsAndSumsTheChecked) {
    // A role's number is its bit in the column: role 2 stands for 1 << 2, which is 4. Roles 30 and
    // 31 lie on either side of what an INT column can take.
    for (const auto& [id, name] : std::vector<std::pair<int, const char*>>{
             {1, "ADMINISTRADORES"}, {2, "GARÇONS"}, {30, "GERENTES"}, {31, "AUDITORES"}})
        ExecuteWithParams(
            QStringLiteral("INSERT INTO vwRegras (RegraID, RegraNome) VALUES (:I, :N)"),
            QVariantList{id, QString::fromUtf8(name)});
    ExecuteSQL(QStringLiteral("CREATE TABLE vwMesas (MesaID INTEGER PRIMARY KEY, Regras INT, "
                              "Pequeno SMALLINT)"));
    // The constructor itself refuses the column, so reaching the line after it is the failure.
    try {
        T_fmDB_Regras refused(QStringLiteral("vwMesas"), QStringLiteral("Pequeno"),
                              QStringLiteral("0"));
        ADD_FAILURE() << "a SMALLINT column holds no roles";
    } catch (const EError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Desculpe, o campo \"vwMesas.Pequeno\" não está em um "
                                 "formato numérico válido."));
    }
    // Starts with role 2 alone. ShowRowRules writes the new sum back into this string when the
    // dialog is accepted.
    QString rules = QString::number(1 << 2);
    const bool ok = drive(
        [&] { return ShowRowRules(QStringLiteral("vwMesas"), QStringLiteral("Regras"), rules); },
        [&] {
            auto* d = qobject_cast<T_fmDB_Regras*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            ASSERT_EQ(d->clRegras->count(), 3); // 31 is beyond an INT
            // One role of three is checked, so both checking all and checking none would still
            // change something.
            EXPECT_TRUE(d->buTodas->isEnabled());
            EXPECT_TRUE(d->buNenhuma->isEnabled());
            d->buTodas->click();
            EXPECT_FALSE(d->buTodas->isEnabled());
            d->buNenhuma->click();
            EXPECT_FALSE(d->buNenhuma->isEnabled());
            focus(d->clRegras);
            // Row 2 is the third role, number 30. Space checks it after the button has cleared the
            // others.
            d->clRegras->setCurrentRow(2);
            key(Qt::Key_Space);
            key(Qt::Key_F12);
        });
    EXPECT_TRUE(ok);
    // Bit 2 from the start is gone and only 1 << 30 is left, the highest bit below the sign of a
    // 32-bit integer.
    EXPECT_EQ(rules, QString::number(1 << 30));
    // Cancel keeps the rules as they were.
    EXPECT_FALSE(drive(
        [&] { return ShowRowRules(QStringLiteral("vwMesas"), QStringLiteral("Regras"), rules); },
        [&] { key(Qt::Key_Escape); }));
    EXPECT_EQ(rules, QString::number(1 << 30));
}
