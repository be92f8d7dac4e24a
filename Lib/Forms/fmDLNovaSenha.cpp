/*
 * Lets a user's password be changed and limits how often that may fail. buOKClick runs
 * changePassword, which checks the boxes, confirms the current password and stores the new one,
 * reporting a failure by exception. buOKClick counts those exceptions in FErros and passes them on
 * until the limit is reached, when it shows the message itself and closes the dialog.
 */
#include "Lib/Forms/fmDLNovaSenha.h"

#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Forms/fm.h"
#include "Lib/Seguranca.h"
#include "platform/Errors.h"
#include "platform/Messages.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>

namespace {

constexpr int kAttempts = 3;

// Passwords show one "*" per character.
class TAsterisks : public QProxyStyle {
public:
    // Changes just the character drawn in a password box; every other hint goes to the proxied
    // style, and text() still returns what was typed.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

QLineEdit* edit(QWidget* parent, const char* name, bool password) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(password ? 64 : 60);
    if (password) {
        e->setEchoMode(QLineEdit::Password);
        e->setProperty(TypedAsIs, true);
        auto* style = new TAsterisks;
        // setStyle does not take ownership, so the style is made a child of its box and is deleted
        // with it.
        style->setParent(e);
        e->setStyle(style);
    }
    e->setMinimumWidth(220);
    return e;
}

} // namespace

T_fmDLNovaSenha::T_fmDLNovaSenha(QWidget* parent) : T_dl(parent, QStringLiteral("_fmDLNovaSenha")) {
    setWindowTitle(QStringLiteral("Nova Senha"));
    auto* form = new QFormLayout(pnCampos);
    edUsuario = edit(pnCampos, "edUsuario", false);
    edSenhaAtual = edit(pnCampos, "edSenhaAtual", true);
    edNovaSenha = edit(pnCampos, "edNovaSenha", true);
    edConfirmacao = edit(pnCampos, "edConfirmacao", true);
    const auto row = [&](const char* caption, QLineEdit* e) {
        auto* label = new QLabel(QString::fromUtf8(caption), pnCampos);
        label->setBuddy(e);
        form->addRow(label, e);
    };
    row("&Usuário:", edUsuario);
    row("&Senha Atual:", edSenhaAtual);
    row("&Nova Senha:", edNovaSenha);
    row("&Confirma Nova Senha:", edConfirmacao);
    edUsuario->setText(SessionInfo().CurrentUser.Name);
    connect(edUsuario, &QLineEdit::editingFinished, this,
            [this] { RunShown([this] { edUsuarioExit(); }); });
    // The user is usually the one logged on: the current password is what is typed first.
    fm()->OnFormSetup = [this] {
        if (!edUsuario->text().isEmpty()) edSenhaAtual->setFocus();
    };
}

// A user's number becomes the user's name.
void T_fmDLNovaSenha::edUsuarioExit() {
    const QString name = UserNameOfNumber(edUsuario->text());
    // Replaced only when different, since setText moves the cursor to the end and drops the undo
    // history.
    if (name != edUsuario->text()) edUsuario->setText(name);
}

void T_fmDLNovaSenha::buOKClick() {
    // EAbort passes through without being counted; an EError from any step of changePassword
    // counts as one failure.
    try {
        changePassword();
    } catch (const EAbort&) {
        throw;
    } catch (const EError& e) {
        // With a limit of 3, the first and second failures leave FErros at 1 and 2 and are thrown
        // on, keeping the dialog open. The third is shown here, as the dialog closes as rejected
        // and nothing is thrown. Nothing in these methods sets the counter back.
        if (++FErros >= kAttempts) {
            ShowError(e.message());
            closeWith(QDialog::Rejected);
            return;
        }
        throw;
    }
    ShowInformation(QStringLiteral("A senha de ") + edUsuario->text().trimmed() +
                    QStringLiteral(" foi alterada."));
    T_dl::buOKClick();
}

void T_fmDLNovaSenha::changePassword() {
    // Repeated here so that the checks do not depend on the user box having lost the focus.
    edUsuarioExit();
    const QString user = edUsuario->text().trimmed();
    if (user.isEmpty())
        ShowControlError(edUsuario, QStringLiteral("Por favor, informe o usuário."));
    // The new password is not trimmed, unlike the user name: spaces are part of it.
    if (edNovaSenha->text().isEmpty())
        ShowControlError(edNovaSenha, QStringLiteral("Por favor, especifique uma nova senha."));
    try {
        ConfirmUser(QString(), user, edSenhaAtual->text());
    } catch (const EError&) {
        // Selects the rejected password so that typing replaces it, then lets the exception go on
        // to be counted.
        edSenhaAtual->setFocus();
        edSenhaAtual->selectAll();
        throw;
    }
    // A password is told by its case: the confirmation must be the same text.
    if (edConfirmacao->text() != edNovaSenha->text())
        ShowControlError(edConfirmacao,
                         QStringLiteral("A nova senha não confere com a senha digitada."));
    ChangePassword(user, edNovaSenha->text());
    // A reference, so the assignment below changes the session itself. When the user logged on
    // changed the password, the session's copy is read back in the form it was stored; another
    // user's change leaves the session alone. Names are compared without regard to case.
    TUser& current = SessionInfo().CurrentUser;
    if (user.compare(current.Name, Qt::CaseInsensitive) == 0)
        current.Password = LookupValue(QStringLiteral("vwUsuarios"), QStringLiteral("Senha"),
                                       QStringLiteral("UsuarioNome = ") + QuoteText(user))
                               .toString();
}
