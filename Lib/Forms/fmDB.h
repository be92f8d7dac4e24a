#pragma once

#include "Lib/Forms/ds.h"

class QAction;
class QComboBox;
class QLabel;
class QScrollArea;
class QTabWidget;
class QToolBar;
class TDBGrid;

// The tool of a register window in use.
enum TFerramenta {
    feFolear = 0,
    feAdicionar = 1,
    feAdicionarCopia = 2,
    feEditar = 3,
    feExcluir = 4,
    feLocalizar = 5,
};

// The right flags a register window reads from its menu entry, one per tool.
constexpr int RightProperties = 1;
constexpr int RightAdd = 2;
constexpr int RightModify = 4;
constexpr int RightDelete = 8;
constexpr int RightPreview = 16;
constexpr int RightPrint = 32;
constexpr int RightSpreadsheet = 64;

// The base of the register windows, each maintaining one table (tbDados, which the
// descendant names and whose controls it puts on pnCampos): the record on the page
// "Campos", every row on the page "Planilha", a tool bar (properties, add, add a copy,
// edit, delete, row rules, find, print, preview, spreadsheet, navigation), the record
// counter and the index chooser. New records of a numbered key take the next number of the
// table's sequence, given back when the record is cancelled. What the user may do follows
// the rights of the window's menu entry, when it has one.
class T_fmDB : public T_ds {
    Q_OBJECT
public:
    T_fmDB(QWidget* parent, const QString& formName);
    ~T_fmDB() override;

    TTable tbDados;

    QToolBar* tbFerramentas;
    QAction* acPropriedades;
    QAction* acAdicionar;
    QAction* acAdicionarCopia;
    QAction* acEditar;
    QAction* acExcluir;
    QAction* acSeguranca;
    QAction* acLocalizar;
    QAction* acImprimir;
    QAction* acVisualizar;
    QAction* acExcel;
    QAction* acPrimeiro;
    QAction* acAnterior;
    QAction* acProximo;
    QAction* acUltimo;
    QAction* acIndice;
    QComboBox* cbIndice;
    QLabel* lbRegistro;
    QTabWidget* pcDados;
    QWidget* tsCampos;
    QScrollArea* sbCampos;
    QWidget* tsPlanilha;
    TDBGrid* grDados;

    TFerramenta FFerramenta = feFolear;
    int FContaClick = 0;
    bool FGoToLast = true;
    bool FReloadQueryes = false;
    bool FRefreshDataSet = false;

    // The window's class name ("T" + its form name) and its rights: those of its menu entry
    // when it has one, every right otherwise (read when the window is first shown).
    QString ClassName() const;
    int Rights() const;

    // The tools.
    void Adicionar(bool copia = false);
    void Editar();
    void Excluir();
    void Localizar();
    void Imprimir();
    void Visualizar();
    void Propriedades();
    void Seguranca();
    // The visible data fields of the filtered rows, a field chosen from a list by the
    // name shown, in a spreadsheet; returns its file.
    QString Excel();
    // The statement of that analysis, the filter's values in params.
    QString AnalysisStatement(QVariantList& params) const;

    void buOKClick() override;
    void buCancelarClick() override;
    // The window's title without what its state adds.
    const QString& Caption() const { return m_caption; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // A new record: the key's next number and the default values (searching, nothing).
    virtual void NewRecord(TTable& table);
    void Registro_BeforeMode() override;

private:
    void firstShow();
    void prepareTable();
    void performMode();
    void updateRegister();
    // The print tool's tip names the default printer.
    void updatePrintTip();
    void tool(TFerramenta tool);
    void reloadOtherLists();
    void setUpIndexes();
    QAction* action(const QString& caption, const QKeySequence& key, const QString& name,
                    const std::function<void()>& run);

    QString m_caption;
    bool m_firstShown = false;
    bool m_prepared = false;
    qint64 m_reserved = 0; // the number taken for the record being inserted
    int m_rights = 0;      // the user's rights in the window, read at its first show
    TDataSetState m_lastState = TDataSetState::Inactive;
};
