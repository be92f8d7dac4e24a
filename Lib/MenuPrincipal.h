#pragma once

#include "Lib/Seguranca.h"

#include <QString>
#include <optional>
#include <vector>

// The main menu of the suite's main windows as a tree of entries (component name,
// caption, tag), without windows: the window builds its menu bar from it once the
// creation rules and the user's rights have been applied. A separator is an entry whose
// caption is "-".

// Component names of the top-level menus and of the entries the rules name.
namespace MenuNames {
inline const QString Arquivo = QStringLiteral("meArquivo");
inline const QString Janelas = QStringLiteral("meJanelas");
inline const QString Ajuda = QStringLiteral("meAjuda");
inline const QString Usuario = QStringLiteral("meUsuario");
inline const QString Seguranca = QStringLiteral("meArqSeguranca");
inline const QString Mensagens = QStringLiteral("meArqMensagens");
inline const QString Backups = QStringLiteral("meArqBackups");
inline const QString Parametros = QStringLiteral("meArqParametros");
inline const QString ConGerais = QStringLiteral("meArqConGerais");
inline const QString ConLocais = QStringLiteral("meArqConLocais");
inline const QString Procedimentos = QStringLiteral("meArqProcedimentos");
inline const QString EfetuarLogoff = QStringLiteral("meArqEfetuarLogoff");
inline const QString Sair = QStringLiteral("meArqSair");
inline const QString AjuAjuda = QStringLiteral("meAjuAjuda");
inline const QString AjuSobre = QStringLiteral("meAjuSobre");
inline const QString SegNovaSenha = QStringLiteral("meArqSegNovaSenha");
} // namespace MenuNames

// The entries of the main menu as designed: "Arquivo", "Janelas", "?" and "Usuário".
std::vector<TMenuItem> MainMenuTree();

TMenuItem* FindMenuItem(std::vector<TMenuItem>& menu, const QString& name);
// The entry with that caption directly in items ("&" ignored), or null.
TMenuItem* FindMenuItemByCaption(std::vector<TMenuItem>& items, const QString& caption);
// Takes the entry, with everything below it, out of its parent; the entry taken, if any.
std::optional<TMenuItem> TakeMenuItem(std::vector<TMenuItem>& menu, const QString& name);

// Finds or creates the entries of an add-on's menu path: levels separated by "#", each a
// component name and a caption separated by "$". A new first level stands before the
// last three top-level menus; deeper ones are appended. The leaf entry, or null when the
// path names no caption.
TMenuItem* AddMenuPath(std::vector<TMenuItem>& menu, const QString& path);

// What the creation of a main window knows when it applies its menu rules.
struct TMainMenuContext {
    QString applicationName;
    bool helpExists = false;
    bool loggedOn = false;
    QString userID; // empty: no user identified
    QString userName;
    bool admin = false; // the user is ADMIN
};

// The creation rules of the main window: the entries of security, messages, backups
// and parameters are taken out; the entries shown regardless of rights get tag 1; the
// captions that name the application or the user are set; without a help file the help
// topics go; once a user is identified the user's rights decide what is visible; the
// procedures are for ADMIN only. Returns the entries taken out (their actions are to be
// disabled) and whether any entry is left visible.
struct TMainMenuOutcome {
    std::vector<TMenuItem> removed;
    bool anyVisible = true;
};
TMainMenuOutcome ApplyMainMenuRules(std::vector<TMenuItem>& menu, const TMainMenuContext& context);
