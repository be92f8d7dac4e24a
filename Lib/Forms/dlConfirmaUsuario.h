#pragma once

#include "Lib/Forms/dl.h"

class QLabel;
class QLineEdit;

// Asks for a user's password before a guarded operation: the current user by default, or
// another one (a supervisor) typed in; with a right code, that user must also hold the right.
// A refusal is shown and the dialog stays for another try.
class T_dlConfirmaUsuario : public T_dl {
    Q_OBJECT
public:
    // operation: what is about to be done, shown above the fields.
    T_dlConfirmaUsuario(const QString& code, const QString& operation, QWidget* parent = nullptr);

    // Shows the dialog: true once a user confirmed (their name in userName).
    static bool Confirm(const QString& code, const QString& operation, QString* userName = nullptr,
                        QWidget* parent = nullptr);

    QLabel* lbOperacao;
    QLineEdit* edUsuario;
    QLineEdit* edSenha;

    void buOKClick() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_code;
};
