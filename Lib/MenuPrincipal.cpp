/*
 * Builds the main menu as a tree of values, lets add-ons insert entries by path and adapts the
 * tree to the session. Entries live in nested vectors, and searches by name walk them depth first
 * through eachItem. FindMenuItem returns a pointer into those vectors, which an insertion or
 * removal at its own level or above can invalidate, so an entry is looked up anew after such a
 * change. ApplyMainMenuRules depends on its order: it takes entries out, sets the tags, and only
 * then applies the rights of an identified user.
 */
#include "Lib/MenuPrincipal.h"

#include <QPair>
#include <functional>

namespace {

TMenuItem entry(const char* name, const char* caption, std::vector<TMenuItem> items = {}) {
    TMenuItem item;
    item.name = QString::fromUtf8(name);
    item.caption = QString::fromUtf8(caption);
    // An entry with children only opens its submenu. The test must come before items is moved
    // from.
    item.hasAction = items.empty();
    item.items = std::move(items);
    return item;
}

TMenuItem separator(const char* name) {
    TMenuItem item = entry(name, "-");
    // entry gives an action to whatever has no children, which a separator must not have.
    item.hasAction = false;
    return item;
}

QString plainCaption(QString caption) {
    return caption.remove(QLatin1Char('&'));
}

// Visits an entry before its children and ends the whole walk once f returns true. An f that
// erases from the vector has to return true, because the index and the references would no longer
// fit.
bool eachItem(std::vector<TMenuItem>& items,
              const std::function<bool(std::vector<TMenuItem>&, size_t)>& f) {
    for (size_t i = 0; i < items.size(); ++i) {
        if (f(items, i)) return true;
        if (eachItem(items[i].items, f)) return true;
    }
    return false;
}

// Only the first "$" splits: "meExtra$Extras" gives the name "meExtra" and the caption "Extras". A
// text without "$" is all caption, with an empty name.
QPair<QString, QString> level(const QString& text) {
    const int cut = text.indexOf(QLatin1Char('$'));
    if (cut < 0) return {QString(), text.trimmed()};
    return {text.left(cut).trimmed(), text.mid(cut + 1).trimmed()};
}

// With the four menus of MainMenuTree a new top-level one goes to index 1, between Arquivo and
// Janelas, and the next to index 2, so they keep their order of arrival. With fewer than three
// menus it goes to the end.
TMenuItem& findOrAppend(std::vector<TMenuItem>& items, const QPair<QString, QString>& lv,
                        bool topLevel) {
    // The caption alone decides: an entry found keeps its own name, and the name in the path is
    // ignored.
    if (TMenuItem* found = FindMenuItemByCaption(items, lv.second)) return *found;
    TMenuItem item;
    item.name = lv.first;
    item.caption = lv.second;
    // Before the last three top-level menus ("Janelas", "?" and "Usuário").
    const auto at = topLevel && items.size() >= 3 ? items.end() - 3 : items.end();
    return *items.insert(at, std::move(item));
}

} // namespace

std::vector<TMenuItem> MainMenuTree() {
    TMenuItem seguranca =
        entry("meArqSeguranca", "Segurança",
              {entry("meArqSegPermissoes", "Permissões"), entry("meArqSegNovaSenha", "Nova Senha"),
               entry("meArqSegAuditoria2", "Auditoria",
                     {entry("meArqSegAuditoria", "Relatório"),
                      entry("meArqSegAudConfiguracoes", "Configurações")}),
               entry("meArqSegConexoes", "Relatório de conexões"),
               entry("meArqConexoes", "Conexões ativas")});
    // Set before the entry is listed under Arquivo, because the initializer list copies it; a
    // later change to this variable would not reach the menu.
    seguranca.visible = false;
    TMenuItem logoff = entry("meArqEfetuarLogoff", "Efetuar logoff");
    logoff.visible = false;
    std::vector<TMenuItem> menu;
    menu.push_back(
        entry("meArquivo", "&Arquivo",
              {seguranca, entry("meArqMensagens", "Mensagens"), entry("meArqBackups", "Backups"),
               separator("N1"), entry("meArqParametros", "Parâmetros"),
               entry("meArqConGerais", "Configurações"),
               entry("meArqConLocais", "Perfil deste computador"), separator("N2"),
               entry("meArqProcedimentos", "Procedimentos",
                     {entry("meArqProcFichas", "> Fichas de visita"), entry("meArqProSQL", "SQL"),
                      entry("meArqProcSincronizar", "Sincronizar estruturas"),
                      // The security menu is not offered here: its permissions are.
                      entry("meArqProcPermissoes", "Permissões")}),
               separator("N3"), logoff, entry("meArqSair", "Sair")}));
    // This menu and the two after it must remain the last three, since findOrAppend counts back
    // from the end.
    menu.push_back(entry(
        "meJanelas", "&Janelas",
        {entry("meJanCascata", "Em cascata"), entry("meJanLadoALadoV", "Lado a lado verticalmente"),
         entry("meJanLadoALadoH", "Lado a lado horizontalmente"),
         entry("meJanOrganizar", "Organizar ícones"), separator("N4"),
         entry("meJanProxima", "Próxima janela"), entry("meJanMinimizar", "Minimizar todas"),
         entry("meJanFechar", "Fechar todas")}));
    menu.push_back(entry("meAjuda", "&?",
                         {entry("meAjuAjuda", "Tópicos da ajuda"), separator("N5"),
                          entry("meAjuSobre", "Sobre...")}));
    menu.push_back(entry("meUsuario", "Usuário"));
    return menu;
}

// Searches all levels, ignoring case, and gives the first match in depth-first order, or null.
TMenuItem* FindMenuItem(std::vector<TMenuItem>& menu, const QString& name) {
    TMenuItem* found = nullptr;
    eachItem(menu, [&](std::vector<TMenuItem>& items, size_t i) {
        if (items[i].name.compare(name, Qt::CaseInsensitive) != 0) return false;
        found = &items[i];
        return true;
    });
    return found;
}

TMenuItem* FindMenuItemByCaption(std::vector<TMenuItem>& items, const QString& caption) {
    // Unlike names, captions are compared with regard to case.
    for (TMenuItem& item : items)
        if (plainCaption(item.caption) == plainCaption(caption)) return &item;
    return nullptr;
}

std::optional<TMenuItem> TakeMenuItem(std::vector<TMenuItem>& menu, const QString& name) {
    std::optional<TMenuItem> taken;
    eachItem(menu, [&](std::vector<TMenuItem>& items, size_t i) {
        if (items[i].name.compare(name, Qt::CaseInsensitive) != 0) return false;
        // The children move along with the entry. After the erase, index i is the following entry
        // or past the end, so the walk has to stop here.
        taken = std::move(items[i]);
        items.erase(items.begin() + i);
        return true;
    });
    return taken;
}

TMenuItem* AddMenuPath(std::vector<TMenuItem>& menu, const QString& path) {
    const QStringList levels = path.split(QLatin1Char('#'), Qt::SkipEmptyParts);
    if (levels.isEmpty()) return nullptr;
    // Every level is checked before the first is created, so a path with a missing caption leaves
    // the menu unchanged.
    for (const QString& text : levels)
        if (level(text).second.isEmpty()) return nullptr;
    TMenuItem* at = &findOrAppend(menu, level(levels[0]), true);
    // Inserting into at->items can move the children but not the entry at points to, so the
    // pointer holds from one level to the next.
    for (int i = 1; i < levels.size(); ++i)
        at = &findOrAppend(at->items, level(levels[i]), false);
    // This also applies to an entry that already existed, even one with children.
    at->hasAction = true;
    return at;
}

TMainMenuOutcome ApplyMainMenuRules(std::vector<TMenuItem>& menu, const TMainMenuContext& context) {
    TMainMenuOutcome outcome;
    // A name that is not in the tree is passed over.
    const auto take = [&](const QString& name) {
        if (auto item = TakeMenuItem(menu, name)) outcome.removed.push_back(std::move(*item));
    };
    if (!context.helpExists) {
        take(MenuNames::AjuAjuda);
        // This separator stands between the help topics and "Sobre"; left behind, it would be the
        // first line of the menu.
        take(QStringLiteral("N5"));
    }
    if (TMenuItem* sobre = FindMenuItem(menu, MenuNames::AjuSobre))
        sobre->caption =
            QStringLiteral("Sobre o ") + context.applicationName + QStringLiteral("...");
    // Taking Segurança out takes its whole submenu along, and removed holds it as one entry with
    // its children.
    for (const QString& name :
         {MenuNames::Seguranca, MenuNames::Mensagens, MenuNames::Backups, MenuNames::Parametros})
        take(name);

    // The tags have to be in place before SetupMenuRights goes over the tree; names not found are
    // skipped.
    for (const QString& name : {MenuNames::Mensagens, MenuNames::EfetuarLogoff, MenuNames::Sair,
                                MenuNames::Usuario, MenuNames::AjuSobre, MenuNames::SegNovaSenha})
        if (TMenuItem* item = FindMenuItem(menu, name)) item->tag = 1;
    // Only the direct children are tagged, the separator included; Janelas itself is not.
    if (TMenuItem* janelas = FindMenuItem(menu, MenuNames::Janelas))
        for (TMenuItem& item : janelas->items)
            item.tag = 1;

    // Without a logon no rights are applied: anyVisible keeps its default of true and
    // Procedimentos stays in the tree.
    if (!context.loggedOn) return outcome;
    // A logon without a user id skips the rights and the captions, yet still loses Procedimentos
    // below unless admin is set.
    if (!context.userID.isEmpty()) {
        if (TMenuItem* usuario = FindMenuItem(menu, MenuNames::Usuario))
            usuario->caption = context.userName;
        outcome.anyVisible = SetupMenuRights(menu);
        if (TMenuItem* logoff = FindMenuItem(menu, MenuNames::EfetuarLogoff))
            logoff->caption =
                QStringLiteral("Efetuar &logoff de ") + context.userName + QStringLiteral("...");
    }
    if (!context.admin) take(MenuNames::Procedimentos);
    return outcome;
}
