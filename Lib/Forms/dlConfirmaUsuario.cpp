/*
 * Lets an operation go on only after ConfirmUser has accepted a name and password for the given
 * code. Confirm builds the dialog on the stack, runs it modally and hands back the trimmed name,
 * while buOKClick makes the check at each OK. The base class's buOKClick is reached only when
 * ConfirmUser has thrown nothing.
 */
#include "Lib/Forms/dlConfirmaUsuario.h"

#include "Lib/Db/SessionInfo.h"
#include "Lib/Forms/fm.h"
#include "Lib/Seguranca.h"
#include "platform/Errors.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

T_dlConfirmaUsuario::T_dlConfirmaUsuario(const QString& code, const QString& operation,
                                         QWidget* parent)
    : T_dl(parent, QStringLiteral("_dlConfirmaUsuario")), m_code(code) {
    setWindowTitle(QStringLiteral("Confirmação do usuário"));
    fm()->setBorderStyle(TBorderStyle::Dialog);
    auto* form = new QFormLayout(pnCampos);
    form->setContentsMargins(12, 12, 12, 12);
    lbOperacao = new QLabel(operation, pnCampos);
    lbOperacao->setObjectName(QStringLiteral("lbOperacao"));
    lbOperacao->setWordWrap(true);
    lbOperacao->setMinimumWidth(320);
    QFont bold = lbOperacao->font();
    bold.setBold(true);
    lbOperacao->setFont(bold);
    edUsuario = new QLineEdit(SessionInfo().CurrentUser.Name, pnCampos);
    edUsuario->setObjectName(QStringLiteral("edUsuario"));
    edUsuario->setMaxLength(60);
    edSenha = new QLineEdit(pnCampos);
    edSenha->setObjectName(QStringLiteral("edSenha"));
    edSenha->setEchoMode(QLineEdit::Password);
    edSenha->setMinimumWidth(200);
    form->addRow(lbOperacao);
    form->addRow(QStringLiteral("&Usuário:"), edUsuario);
    form->addRow(QStringLiteral("&Senha:"), edSenha);
}

// A prefilled name needs no typing, so the focus goes to the password; with an empty name it goes
// to the name first.
void T_dlConfirmaUsuario::showEvent(QShowEvent* event) {
    T_dl::showEvent(event);
    (edUsuario->text().isEmpty() ? edUsuario : edSenha)->setFocus();
}

bool T_dlConfirmaUsuario::Confirm(const QString& code, const QString& operation, QString* userName,
                                  QWidget* parent) {
    T_dlConfirmaUsuario dialog(code, operation, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    // Written only on acceptance: after a cancel the caller's string keeps its old value.
    if (userName) *userName = dialog.edUsuario->text().trimmed();
    return true;
}

void T_dlConfirmaUsuario::buOKClick() {
    try {
        ConfirmUser(m_code, edUsuario->text().trimmed(), edSenha->text());
    } catch (const EError&) {
        // The rejected password is emptied before the error travels on, and the rethrow skips the
        // base handler below.
        edSenha->clear();
        edSenha->setFocus();
        throw;
    }
    T_dl::buOKClick();
}
