#pragma once

#include "Lib/Db/Table.h"
#include "Lib/Db/TableInfo.h"
#include "Lib/Forms/dl.h"

#include <QVariant>
#include <functional>
#include <vector>

// The mode a record-editing window was opened in.
enum TProcedimento { prNone, prNovo, prEditar, prExcluir, prVisualizar, prAutorizar };

// The colours of the modes.
inline const QColor AddingColor(0, 128, 0);
inline const QColor EditingColor(230, 139, 40);
inline const QColor DeletingColor(128, 0, 0);
inline const QColor ViewingColor(0, 0, 128);

// The base of every window that shows or edits one record of a table (its dataset is
// dsDados's): opened for a record and a mode by one call that tells whether the user
// confirmed; the fields enabled by the mode and the record's state; required fields
// checked and unique values kept unique before a save (a duplicate is told by the field's
// label); no deletion of a record other tables still refer to.
class T_ds : public T_dl {
    Q_OBJECT
public:
    T_ds(QWidget* parent, const QString& formName);
    ~T_ds() override;

    TDataSource* dsDados;
    QObject* LinkForm = nullptr;

    QString KeyFieldNames;
    QVariant KeyFieldValues;
    QString DefaultFieldNames;
    QVariant DefaultFieldValues;
    bool FormControlsEnabled = false;
    // The table the form's dataset reads, its unique indexes (the primary key first) and
    // keys; found at the first show.
    QString FormTableName;
    std::vector<TIndexDef> FormIndexDefs;
    QList<TDataField*> FormPrimaryKey;
    QString FormPrimaryKeyFields;
    QString FormFindKeyFields;
    bool AutoInsert = true;
    bool FormReadOnly = false;
    TProcedimento Procedimento = prNone;
    // How a found key is positioned (default: located in the form's dataset).
    std::function<void(const QString& keyFields, const QVariant& values, bool& found)> LocateEvent;

    TTable* FormDataSet() const { return dsDados->dataSet(); }
    // A field's value in the record as it stood when OK was pressed (the datasets are
    // closed once the window is done).
    QVariant ConfirmedValue(const QString& fieldName) const;
    // The form's dataset, or "Desculpe, nenhum dataset vinculado a este formulário.".
    TTable& ValidFormDataSet() const;
    bool SearchMode() const { return m_searchMode; }
    // Starts finding by key: a search record holding the current key value.
    void setSearchMode(bool value);

    // The window entry points: each returns whether OK was pressed.
    bool Registro_Novo(const QString& fieldNames = QString(), const QVariant& fieldValues = {},
                       bool closeAfterOK = true, bool loadPosition = true);
    bool Registro_Editar(const QString& keyFieldNames, const QVariant& keyFieldValues);
    bool Registro_Excluir(const QString& keyFieldNames, const QVariant& keyFieldValues);
    bool Registro_Visualizar(const QString& keyFieldNames, const QVariant& keyFieldValues,
                             const QString& caption = QString(), const QColor& color = QColor());
    // Positions the form's dataset on the record with that key (no window).
    void Registro_Localizar(const QString& keyFieldNames, const QVariant& keyFieldValues);

    void EnableFormControls();
    void DisableFormControls();
    // The work of the first show: the table's analysis, the control rule switched on, the
    // record put in the mode's state and the caption. The entry points run it before the
    // window shows, so that its errors reach their caller.
    void FormShowData();

    void buOKClick() override;
    void buCancelarClick() override;

    // The enabling rule of the form's controls, and its handlers of the dataset.
    void CtrlEnabled(QWidget* control, TDataField* field, bool& handled);
    void DataSetPostError(TTable& dataSet, const EDatabaseError& error, TDataAction& action);
    void DataSetBeforeDelete(TTable& dataSet);

protected:
    // Called by the entry points before the record is put in their mode (nothing in the
    // base): a descendant makes its table ready for it there.
    virtual void Registro_BeforeMode() {}
    // The analysis of the form's dataset (its table, indexes and keys), once.
    void AnalyseFormDataSet(TTable& dataSet);
    // Called before a key is located (nothing in the base).
    virtual void Registro_BeforeLocate(const QString& keyFieldNames, const QVariant& values);
    void FormDataSetLocate(const QString& keyFields, const QVariant& values, bool& found);
    void showEvent(QShowEvent* event) override;
    void FormCloseQuery() override;
    void focusFirstControl();

private:
    bool runModal(const std::function<void()>& prepare);
    // The placement is not restored: the window opens in the middle of the screen.
    void centre();
    void analyseTable(TTable& dataSet);
    void applyRules();
    void updateButtons();
    void setDefaults(TTable& dataSet);
    bool isPrimaryKey(const TDataField* field) const;
    void search();
    void leaveSearchMode();

    bool m_searchMode = false;
    bool m_shownData = false;
    bool m_analysed = false;
    bool m_attachedPostError = false;
    bool m_attachedBeforeDelete = false;
    QString m_caption;
    QVariantMap m_confirmed;
    QList<TDataField*> m_unlocked; // key fields the database numbers, typed while searching
};
