#pragma once

#include "platform/DateTime.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class T_fm;

// The window of a long loop ("Progresso"): a main bar with its text, a secondary bar (or
// the count "n/m"), and "Cancelar", which the next refresh reports. It exists once per
// process, from the first ShowProgress to CloseProgress, and the other windows are
// disabled meanwhile.
class T_fmProgresso : public QDialog {
    Q_OBJECT
public:
    T_fmProgresso();
    ~T_fmProgresso() override;

    QLabel* lbProgresso;
    QProgressBar* pbProgresso;
    QLabel* lbProgresso2;
    QProgressBar* pbProgresso2;
    QPushButton* buCancelar;
    TDateTime FUltimaChamada;
    TDateTime FPrimeiraChamada;
    // "Cancelar" was pressed (the window's tag became -1).
    bool cancelled() const;

protected:
    void reject() override;

private:
    T_fm* m_fm;
};

// Shows or refreshes the progress window; false once "Cancelar" was pressed. A refresh
// that changes nothing within half a second of the last only sets the bars.
bool ShowProgress(QWidget* owner, int position, int maximum, const QString& secondaryText,
                  int secondaryMaximum, int secondaryPosition, const QString& text);
// ShowProgress with no owner and no secondary bar: the count is shown instead.
bool StepProgress(int position, int maximum, const QString& text);
// Gives the other windows back and releases the progress window.
void CloseProgress();
// The progress window of the process, or null.
T_fmProgresso* ProgressWindow();
