#pragma once

#include <QColor>
#include <QDialog>
#include <functional>

class QFrame;
class QPushButton;
class QTabWidget;
class T_fm;

// The base of every dialog: a fields area, the OK/Cancel panel (OK is the default button,
// F12 anywhere presses it, Esc cancels), and the rule that a choice a combo box or lookup
// no longer offers is cleared at OK. Errors of OK and Cancel are shown, and the dialog
// stays open.
class T_fmDL : public QDialog {
    Q_OBJECT
public:
    T_fmDL(QWidget* parent, const QString& formName);
    ~T_fmDL() override;

    T_fm* fm() const { return m_fm; }

    QWidget* pnCampos = nullptr;
    QWidget* pnConfirmacao;
    QWidget* pnBotoes;
    QPushButton* buOK;
    QPushButton* buCancelar;

    bool CloseAfterOK = true;
    bool CloseAfterCancel = true;
    // Enter on the last field presses OK.
    bool OkBtnDefault = true;

    // OK: invalid choices cleared, OkPressed set, and the dialog closes with OK when
    // CloseAfterOK.
    virtual void buOKClick();
    // Cancel: the dialog closes.
    virtual void buCancelarClick();
    // Runs an operation of the dialog, showing its error instead of raising it.
    static void RunShown(const std::function<void()>& operation);

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Closing by the title bar (descendants cancel what is pending).
    virtual void FormCloseQuery() {}
    // Closes the dialog with a result, without running Cancel again.
    void closeWith(int result);
    void clearInvalidSelections();
    void setOkCaption(const QString& caption);

private:
    T_fm* m_fm;
    bool m_closing = false;
};

// The dialog with the mode colour: its fields area in the button face lightened to 75 %,
// the confirmation area in the button shadow lightened to 75 %, a separator, and a gradient
// background from GProcColor (invalid: the form's colour).
class T_dl : public T_fmDL {
    Q_OBJECT
public:
    T_dl(QWidget* parent, const QString& formName);
    QColor GProcColor;
    QFrame* dlshSep;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_gradient = nullptr;
};

// The dialog of pages: its fields on the page tsCampos1 of pcCampos (the tabs show when
// there is more than one page).
class T_dn : public T_fmDL {
    Q_OBJECT
public:
    T_dn(QWidget* parent, const QString& formName);
    QColor GProcColor;
    QTabWidget* pcCampos;
    QWidget* tsCampos1;
};
