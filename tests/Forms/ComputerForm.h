/*
 * Ties a record of vwComputadores to its controls through data sources, dsDados for the record and
 * dsUnidades for the units that the combo box offers. The constructor does all the wiring: tables
 * are described and given to their sources, then the controls are bound and laid out, and fm()
 * gets both tables last. ComputerFormClass pairs the class name with a creating function, so a
 * caller can make the form without knowing its type.
 */
#pragma once

#include "Lib/Forms/DBControls.h"
#include "Lib/Forms/DataForms.h"
#include "Lib/Forms/ds.h"
#include "Lib/Forms/fm.h"

#include <QFormLayout>
#include <QLabel>

// A record form of the demo database's computers: the code (numbered by the database),
// the name (required, unique), the unit from its list, the cashier flag and the printer.
class T_dsComputadores : public T_ds {
public:
    explicit T_dsComputadores(QWidget* parent = nullptr)
        : T_ds(parent, QStringLiteral("_dsComputadores")) {
        setWindowTitle(QStringLiteral("Computador"));
        tbDados.name = QStringLiteral("tbDados");
        tbDados.setTableName(QStringLiteral("vwComputadores"));
        TDataField& nome =
            tbDados.addField(QStringLiteral("ComputadorNome"), TFieldType::String, 60);
        nome.required = true;
        nome.setDisplayLabel(QStringLiteral("Nome"));
        dsDados->setDataSet(&tbDados);
        qeUnidades.name = QStringLiteral("qeUnidades");
        qeUnidades.readOnly = true;
        qeUnidades.setSQL(QStringLiteral("SELECT UnidadeID, UnidadeNome FROM vwUnidades\n"
                                         "ORDER BY UnidadeNome"));
        dsUnidades->setDataSet(&qeUnidades);

        auto* form = new QFormLayout(pnCampos);
        edCodigo->setObjectName(QStringLiteral("edCodigo"));
        edCodigo->bind(dsDados, QStringLiteral("ComputadorID"));
        edNome->setObjectName(QStringLiteral("edNome"));
        edNome->bind(dsDados, QStringLiteral("ComputadorNome"));
        cbUnidade->setObjectName(QStringLiteral("cbUnidade"));
        // UnidadeID is the key in the list and also the field bound in the record: the user sees
        // UnidadeNome, the record keeps the code.
        cbUnidade->keyField = QStringLiteral("UnidadeID");
        cbUnidade->listField = QStringLiteral("UnidadeNome");
        cbUnidade->setListSource(dsUnidades);
        cbUnidade->bind(dsDados, QStringLiteral("UnidadeID"));
        ckCaixa->setObjectName(QStringLiteral("ckCaixa"));
        ckCaixa->bind(dsDados, QStringLiteral("Caixa"));
        edImpressora->setObjectName(QStringLiteral("edImpressora"));
        edImpressora->bind(dsDados, QStringLiteral("Impressora"));
        form->addRow(QStringLiteral("Código:"), edCodigo);
        form->addRow(QStringLiteral("Nome:"), edNome);
        form->addRow(QStringLiteral("Unidade:"), cbUnidade);
        // The row's label is empty because the check box carries its own caption.
        form->addRow(QString(), ckCaixa);
        form->addRow(QStringLiteral("Impressora:"), edImpressora);
        fm()->BindDataSets({&tbDados, &qeUnidades});
        tbDados.owner = this;
    }

    TTable tbDados;
    TTable qeUnidades;
    // These members are created before the constructor's body runs, so it can use them at once.
    // The controls start without a parent and get one when addRow puts them in the layout of
    // pnCampos.
    TDataSource* dsUnidades = new TDataSource(this, QStringLiteral("dsUnidades"));
    TDBEdit* edCodigo = new TDBEdit;
    TDBEdit* edNome = new TDBEdit;
    TDBLookupComboBox* cbUnidade = new TDBLookupComboBox;
    TDBCheckBox* ckCaixa = new TDBCheckBox(QStringLiteral("Caixa"));
    TDBEdit* edImpressora = new TDBEdit;
};

inline T_dsClass ComputerFormClass() {
    // The lambda captures nothing and makes a new form at each call.
    return {QStringLiteral("T_dsComputadores"),
            [](QWidget* owner) -> T_ds* { return new T_dsComputadores(owner); }};
}
