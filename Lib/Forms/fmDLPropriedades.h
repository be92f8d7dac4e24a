#pragma once

#include "Lib/Db/Table.h"
#include "Lib/Forms/dl.h"

#include <QMap>

class QCheckBox;
class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QTabWidget;
class TDBEdit;

// The properties of a dataset ("Propriedades"): which of its fields are visible (page
// "Campos") and how its records are filtered (page "Filtro": a value per field on the
// sub-page "Campos", or an expression on the sub-page "Expressão", with the options of
// case and whole words). "&Aplicar" applies without closing; OK applies what is pending.
// The filter is kept as conditions: a value typed with quotes is only a value.
class T_fmDLPropriedades : public T_dn {
    Q_OBJECT
public:
    explicit T_fmDLPropriedades(TTable& dataSet, QWidget* parent = nullptr);
    ~T_fmDLPropriedades() override;

    QWidget* tsCampos;
    QWidget* tsFiltro;
    QListWidget* lbDisponiveis;
    QListWidget* lbVisiveis;
    QPushButton* buAdicionar;
    QPushButton* buAdicionarTodos;
    QPushButton* buRemover;
    QPushButton* buRemoverTodos;
    QCheckBox* ckMaiusculas;
    QCheckBox* ckPalavraInteira;
    QPushButton* buApagar;
    QTabWidget* pcFiltro;
    QWidget* tsFiltroCampos;
    QWidget* tsExpressao;
    QListWidget* lbCampos;
    QListWidget* lbOperadores;
    QComboBox* cbLista;
    QPlainTextEdit* meExpressao;
    QPushButton* buAplicar;
    // The values of the sub-page "Campos", one field per filterable field of the dataset.
    TMemoryTable tbFiltro;
    TDataSource* dsFiltro;
    QMap<QString, TDBEdit*> FEdits;

    // Visibility and filter to the dataset; raises what the filter refuses.
    void Aplicar();
    // Clears the values of the sub-page "Campos", or keeps the expression in the list and
    // clears it.
    void Apagar();
    void buOKClick() override;

private:
    void buildFields();
    void buildFilter();
    void loadFilter();
    void move(QListWidget* from, QListWidget* to, bool all);
    void changed();
    static QListWidgetItem* itemOf(const TDataField& field);

    TTable& m_dataSet;
    bool m_loading = false;
};
