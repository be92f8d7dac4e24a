#pragma once

#include "Lib/Forms/dl.h"

class QLineEdit;

// The password change: the user (a user's number becomes the name), the current password,
// the new one and its confirmation, each masked with "*". OK confirms the user's current
// password first, then stores the new one in the configured (hashed) form on exactly that
// user's row, or says why not. Three failures close the dialog.
class T_fmDLNovaSenha : public T_dl {
    Q_OBJECT
public:
    explicit T_fmDLNovaSenha(QWidget* parent = nullptr);

    QLineEdit* edUsuario;
    QLineEdit* edSenhaAtual;
    QLineEdit* edNovaSenha;
    QLineEdit* edConfirmacao;
    // The failed attempts so far.
    int FErros = 0;

    void buOKClick() override;

private:
    void edUsuarioExit();
    void changePassword();
};
