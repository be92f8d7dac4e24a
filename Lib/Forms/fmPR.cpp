/*
 * Runs the application's main window: its menu, status bar, child windows and closing. The menu is
 * a tree of TMenuItem whose actions are found by lower-case name in m_actions; a click on a
 * command entry goes through openMenuCommand to the function that SetMenuCommand stored in
 * m_commands. FormCreate adds the add-ons' entries, copies the tree to m_designMenu and calls
 * ApplyUser, which rebuilds the bar from that copy under the current user's rules. A one-second
 * timer then refreshes the status bar and drives m_messages, and closeEvent waits for the database
 * before FormClose takes the other windows down.
 */
#include "Lib/Forms/fmPR.h"

#include "Lib/ApplicationErrors.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Forms/fm.h"
#include "Lib/Forms/fmAguarde.h"
#include "Lib/Forms/fmConexoesAtivas.h"
#include "Lib/Forms/fmDBComputadores.h"
#include "Lib/Forms/fmDLAuditoria.h"
#include "Lib/Forms/fmDLBackup.h"
#include "Lib/Forms/fmDLConfiguracoes.h"
#include "Lib/Forms/fmDLMensagemNET.h"
#include "Lib/Forms/fmDLMensagens.h"
#include "Lib/Forms/fmDLNovaSenha.h"
#include "Lib/Forms/fmDLSQL.h"
#include "Lib/Forms/fmDLSeguranca.h"
#include "Lib/Forms/fmDLSyncSchema.h"
#include "Lib/Forms/fmSobre.h"
#include "Lib/Forms/fmSplash.h"
#include "Lib/MenuPrincipal.h"
#include "Lib/dm.h"
#include "platform/Clock.h"
#include "platform/UserInterface.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QThread>

#include <cmath>

namespace {

const QString kDefaultStatus =
    QStringLiteral("Quirel: recebimento dos pedidos dos terminais portáteis.");
// Indexed by panel number, in pixels. The entry for panel 0 is not applied, since that panel
// stretches over the remaining width.
constexpr int kPanelWidths[] = {50, 50, 40, 40, 50, 10};

// Panel 0 of the status bar: an image and the text of the hint.
class TStatusPanel : public QWidget {
public:
    explicit TStatusPanel(QWidget* parent) : QWidget(parent) { setMinimumHeight(18); }
    void set(const QIcon& icon, const QString& text) {
        m_icon = icon;
        m_text = text;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Window));
        // The 16-pixel icon is centred vertically: at the minimum height of 18 it starts at y = 1.
        // The text begins at x = 20, leaving a gap of 4 pixels.
        m_icon.paint(&p, QRect(0, (height() - 16) / 2, 16, 16));
        p.drawText(rect().adjusted(16 + 4, 1, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }

private:
    QIcon m_icon;
    QString m_text;
};

// The state of a keyboard lock from the kernel's keyboard lights; off when unknown.
bool lockOn(const QString& light) {
    const QDir leds(QStringLiteral("/sys/class/leds"));
    // The entries are named device::light, for example input3::capslock, and there can be one for
    // each keyboard. A single lit one is enough; an unreadable file counts as off.
    for (const QString& entry :
         leds.entryList({QStringLiteral("*::") + light}, QDir::Dirs | QDir::System)) {
        QFile f(leds.filePath(entry + QStringLiteral("/brightness")));
        if (f.open(QIODevice::ReadOnly) && f.readAll().trimmed() != "0") return true;
    }
    return false;
}

// Makes one literal shell word of the text. A quote inside closes the word, adds an escaped quote
// and opens it again: it's becomes 'it'\''s'.
QString shellQuote(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Disables the actions of an entry and of its whole subtree. The actions outlive their menu
// entries, so without this one could still be triggered after its entry was removed.
void disableTree(const TMenuItem& item, const QHash<QString, QAction*>& actions) {
    if (QAction* a = actions.value(item.name.toLower())) a->setEnabled(false);
    for (const TMenuItem& child : item.items)
        disableTree(child, actions);
}

// True while the application or the session is shutting down. The timer, showEvent and
// createChildForm give up then, so that they do not use what is being taken apart.
bool terminating() {
    T_dm* module = SessionModule();
    return QCoreApplication::closingDown() || (module && module->finishing());
}

} // namespace

// The actions are created before their commands are registered, which works because
// openMenuCommand looks a command up at the click. The current folder is kept now because Logoff
// must start the next session from it, even if the process has moved elsewhere meanwhile.
T_fmPR::T_fmPR(const QString& formName, bool mdi, QWidget* parent)
    : QMainWindow(parent), m_menu(MainMenuTree()), m_startFolder(QDir::currentPath()) {
    setObjectName(formName);
    m_fm = new T_fm(this, formName);
    tmPrincipal.setInterval(1000);
    connect(&tmPrincipal, &QTimer::timeout, this,
            [this] { RunGuarded([this] { tmPrincipalTimer(); }); });
    if (mdi) {
        m_mdi = new QMdiArea(this);
        m_mdi->setObjectName(QStringLiteral("mdiArea"));
        setCentralWidget(m_mdi);
        connect(m_mdi, &QMdiArea::subWindowActivated, this, [this] { updateWindowMenu(); });
        setWindowState(Qt::WindowMaximized);
    }
    // applicationDirPath needs an application object to work from.
    if (QCoreApplication::instance()) m_addOnFolder = QCoreApplication::applicationDirPath();
    createActions();
    createStatusBar();
    SetMenuCommand(QStringLiteral("meArqProcSincronizar"), [this] {
        if (TConnection* session = SessionConnection()) {
            T_fmDLSyncSchema dialog(*session, this);
            dialog.exec();
        }
    });
    m_messages.OpenMailbox = [this] { OpenMailbox(); };
    SetMenuCommand(MenuNames::Mensagens, [this] { OpenMailbox(); });
    SetMenuCommand(QStringLiteral("meArqConexoes"), [this] {
        QPointer<T_fmConexoesAtivas> sessions;
        CreateChildForm(sessions);
    });
    // Registers a command that shows a dialog modally. create is copied into the stored function,
    // since this helper's arguments are gone by the time of the click.
    const auto modal = [this](const QString& name, std::function<QDialog*(QWidget*)> create) {
        SetMenuCommand(name, [this, create] { ShowFormModal([&] { return create(this); }); });
    };
    for (const char* name : {"meArqSegPermissoes", "meArqProcPermissoes"})
        modal(QString::fromLatin1(name), [](QWidget* owner) { return new T_fmDLSeguranca(owner); });
    modal(MenuNames::ConLocais,
          [](QWidget* owner) { return T_fmDBComputadores::PerfilDesteComputador(owner); });
    modal(MenuNames::ConGerais, [](QWidget* owner) { return new T_fmDLConfiguracoes(owner); });
    modal(MenuNames::SegNovaSenha, [](QWidget* owner) { return new T_fmDLNovaSenha(owner); });
    modal(MenuNames::Backups, [](QWidget* owner) { return new T_fmDLBackup(owner); });
    modal(QStringLiteral("meArqProSQL"), [](QWidget* owner) { return new T_fmDLSQL(owner); });
    modal(QStringLiteral("meArqSegAuditoria"),
          [](QWidget* owner) { return new T_fmDLAuditoria(owner); });
    modal(QStringLiteral("meArqSegConexoes"),
          [](QWidget* owner) { return new T_fmDLConexoes(owner); });
    // A memo another station sent shows in a window of its own.
    m_messages.OnMemo = [](const QString& origin, const QString& time, const QStringList& lines) {
        T_fmMensagemRecebida::Show(origin, time, lines);
    };
}

T_fmPR::~T_fmPR() {
    // Deleting m_mdi destroys the child windows, and their destroyed signal calls
    // updateWindowMenu; m_destroying makes it return at once. Clearing the main form last leaves
    // no pointer to a dead window behind.
    tmPrincipal.stop();
    // The child windows go while the menus they update still exist.
    m_destroying = true;
    delete m_mdi;
    m_mdi = nullptr;
    m_addOns.Close();
    m_fm->FormDestroy();
    if (MainForm() == this) SetMainForm(nullptr);
}

// The hint has the form "short|long": the part before the bar becomes the tool tip and the rest
// the status tip. "|Sai do aplicativo." gives an empty tool tip and the status tip "Sai do
// aplicativo."; a hint without a bar serves as both. The action belongs to the window and is
// registered in lower case, so menuAction finds it whatever the case of the name.
QAction* T_fmPR::createAction(const QString& name, const QString& caption, const QString& hint,
                              const QKeySequence& shortcut, std::function<void()> onClick) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    if (!hint.isEmpty()) {
        action->setToolTip(hint.section(QLatin1Char('|'), 0, 0));
        action->setStatusTip(hint.contains(QLatin1Char('|')) ? hint.section(QLatin1Char('|'), 1)
                                                             : hint);
    }
    action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this,
            [onClick = std::move(onClick)] { RunGuarded(onClick); });
    m_actions.insert(name.toLower(), action);
    return action;
}

void T_fmPR::createActions() {
    const auto command = [this](const QString& name) {
        return [this, name] { openMenuCommand(name); };
    };
    // Wraps a QMdiArea slot as a click handler that does nothing in a window built without an MDI
    // area.
    const auto mdi = [this](void (QMdiArea::*f)()) {
        return [this, f] {
            if (m_mdi) (m_mdi->*f)();
        };
    };
    // These get no caption here: buildMenuBar and addMenuItems copy it from the menu tree whenever
    // the bar is built.
    for (const char* name : {"meArqSegPermissoes", "meArqSegNovaSenha", "meArqSegAuditoria",
                             "meArqSegAudConfiguracoes", "meArqSegConexoes", "meArqConexoes",
                             "meArqMensagens", "meArqBackups", "meArqParametros", "meArqProcFichas",
                             "meArqProSQL", "meArqProcSincronizar", "meArqProcPermissoes"})
        createAction(QString::fromLatin1(name), QString(), QString(), {},
                     command(QString::fromLatin1(name)));
    createAction(
        MenuNames::ConGerais, QString(),
        QStringLiteral("|Configurações aplicadas a todos os computadores que usam o sistema."), {},
        command(MenuNames::ConGerais));
    createAction(MenuNames::ConLocais, QString(),
                 QStringLiteral("|Configurações aplicadas a este computador."), {},
                 command(MenuNames::ConLocais));
    createAction(MenuNames::EfetuarLogoff, QString(), QString(), {}, [this] { Logoff(); });
    createAction(MenuNames::Sair, QString(), QStringLiteral("|Sai do aplicativo."), {},
                 [this] { close(); });
    createAction(QStringLiteral("meJanCascata"), QString(), QString(), {},
                 mdi(&QMdiArea::cascadeSubWindows));
    createAction(QStringLiteral("meJanLadoALadoV"), QString(), QString(), {},
                 mdi(&QMdiArea::tileSubWindows));
    createAction(QStringLiteral("meJanLadoALadoH"), QString(), QString(), {},
                 mdi(&QMdiArea::tileSubWindows));
    createAction(QStringLiteral("meJanOrganizar"), QString(), QString(), {},
                 mdi(&QMdiArea::cascadeSubWindows));
    createAction(QStringLiteral("meJanProxima"), QString(), QString(),
                 QKeySequence(QStringLiteral("Ctrl+F6")), mdi(&QMdiArea::activateNextSubWindow));
    createAction(QStringLiteral("meJanMinimizar"), QString(), QString(), {}, [this] {
        if (!m_mdi) return;
        const QList<QMdiSubWindow*> children = m_mdi->subWindowList();
        // subWindowList returns the windows in creation order, so the newest is minimised first.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            (*it)->showMinimized();
    });
    createAction(QStringLiteral("meJanFechar"), QString(), QString(), {},
                 mdi(&QMdiArea::closeAllSubWindows));
    createAction(MenuNames::AjuAjuda, QString(), QString(), QKeySequence(Qt::Key_F1), [] {
        UserInterface::OpenDocument(
            QDir(QCoreApplication::applicationDirPath())
                .filePath(QCoreApplication::applicationName() + QStringLiteral(".hlp")));
    });
    createAction(MenuNames::AjuSobre, QString(), QStringLiteral("|Informações sobre o sistema."),
                 {}, [this] { ShowFormModal([this] { return new T_fmSobre(this); }); });
    createAction(MenuNames::Usuario, QString(), QString(), {}, [this] { Logoff(); });
}

void T_fmPR::createStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("sbStatus"));
    bar->setSizeGripEnabled(false);
    m_panel0 = new TStatusPanel(bar);
    bar->addWidget(m_panel0, 1);
    // Panels 1 to 5 are kept in m_panels under their number: 1 shows the database title, 3 and 4
    // the keyboard locks. Panel 5 has no frame.
    for (int i = 1; i < 6; ++i) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("sbStatusPanel%1").arg(i));
        panel->setFixedWidth(kPanelWidths[i]);
        panel->setFrameShape(i == 5 ? QFrame::NoFrame : QFrame::StyledPanel);
        bar->addWidget(panel);
        m_panels.insert(i, panel);
    }
    refreshStatus();
}

QStatusBar* T_fmPR::sbStatus() const {
    // statusBar() is not const because it creates the bar on first use; createStatusBar has
    // already done that in the constructor.
    return const_cast<T_fmPR*>(this)->statusBar();
}

// parentName is empty for the top level or must name an entry already in m_menu. With three
// siblings, position 0 goes first, while 3, 4 or -1 go to the end. Call it before FormCreate: that
// copies m_menu to m_designMenu, and an entry added later is lost when ApplyUser restores the
// copy.
QAction* T_fmPR::AddMenuEntry(const QString& parentName, int position, const QString& name,
                              const QString& caption, const QString& hint,
                              const QKeySequence& shortcut) {
    TMenuItem item;
    item.name = name;
    item.caption = caption;
    item.hasAction = true;
    std::vector<TMenuItem>& siblings =
        parentName.isEmpty() ? m_menu : FindMenuItem(m_menu, parentName)->items;
    const auto at = position < 0 || position > int(siblings.size()) ? siblings.end()
                                                                    : siblings.begin() + position;
    siblings.insert(at, item);
    return createAction(name, caption, hint, shortcut, [this, name] { openMenuCommand(name); });
}

// A second command for the same name replaces the first. Names are compared without regard to
// case.
void T_fmPR::SetMenuCommand(const QString& name, std::function<void()> command) {
    m_commands.insert(name.toLower(), std::move(command));
}

void T_fmPR::openMenuCommand(const QString& name) {
    // An unregistered name yields an empty function, which tests false and falls through to the
    // apology. The command is a copy, so it may replace its own registration while it runs.
    if (const auto command = m_commands.value(name.toLower())) return command();
    const QAction* action = menuAction(name);
    QString caption = action ? action->text() : name;
    // Takes out the mnemonic marks, so that "A&brir" is shown as "Abrir".
    caption.remove(QLatin1Char('&'));
    ShowInformation(QStringLiteral("Desculpe, \"") + caption +
                    QStringLiteral("\" ainda não está disponível."));
}

void T_fmPR::RemoveMenuItem(const QString& name) {
    // Taken from both trees: from the design tree so that the next ApplyUser does not bring it
    // back, and from the current one to learn which actions to disable. The bar itself is not
    // rebuilt here.
    TakeMenuItem(m_designMenu, name);
    if (const auto removed = TakeMenuItem(m_menu, name)) disableTree(*removed, m_actions);
}

// ---- Creation ----------------------------------------------------------------------------------

void T_fmPR::FormCreate() {
    // Must come before m_menu is copied to m_designMenu, or the add-ons' entries would vanish when
    // ApplyUser restores the tree.
    loadAddOns();
    if (T_dm* module = SessionModule())
        m_messages.Activate(module->IniPath(), QString::fromLatin1(metaObject()->className()));
    UserInterface::SplashMessage(QStringLiteral("Iniciando o formulário principal..."));
    SetMainForm(this);
    const QString application = QCoreApplication::applicationName();
    // Needed before ApplyUser, which passes it to the menu rules.
    FHelpExists = QFileInfo::exists(QDir(QCoreApplication::applicationDirPath())
                                        .filePath(application + QStringLiteral(".hlp")));

    const TSessionInfo& info = SessionInfo();
    m_designMenu = m_menu;
    ApplyUser();

    if (info.LoggedOn) {
        setWindowTitle(UserInterface::ApplicationTitle());
        m_panels[1]->setText(info.DatabaseTitle);
        m_panels[1]->setToolTip(info.DatabaseTitle);
        // A control of this window that has a status tip shows it when it gets the focus; focus in
        // other windows is ignored.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now && now->window() == this && !now->statusTip().isEmpty())
                setHint(now->statusTip());
        });
        // Normally showEvent removes the splash; a main window that is not to be shown has to do
        // it here.
        if (!ShowMainForm) KillSplash();
    }
    // Comes after ApplyUser because building the bar sets the entries' enabled state from the tree
    // and registers the submenu that lists the child windows.
    updateWindowMenu();
    tmPrincipal.start();
}

void T_fmPR::ApplyUser() {
    const TSessionInfo& info = SessionInfo();
    TMainMenuContext context;
    context.applicationName = QCoreApplication::applicationName();
    context.helpExists = FHelpExists;
    context.loggedOn = info.LoggedOn;
    context.userID = info.CurrentUser.ID;
    context.userName = info.CurrentUser.Name;
    context.admin = IsAdmin();
    // Starts again from the full design tree, as the rules remove entries from m_menu: a change of
    // user could otherwise only shrink the menu.
    m_menu = m_designMenu;
    const TMainMenuOutcome outcome = ApplyMainMenuRules(m_menu, context);
    for (const TMenuItem& removed : outcome.removed)
        disableTree(removed, m_actions);
    buildMenuBar();
    menuBar()->setVisible(outcome.anyVisible);
}

void T_fmPR::loadAddOns() {
    QuirelAddOnHost host{};
    // Keeps the UTF-8 bytes alive during Load, since host.userName points into them.
    const QByteArray user = SessionInfo().CurrentUser.Name.toUtf8();
    host.application = QCoreApplication::instance();
    host.mainWindow = this;
    host.mainMenu = menuBar();
    host.userName = user.constData();
    if (T_dm* module = SessionModule()) host.connection = &module->cnDefault;
    m_addOns.Load(m_addOnFolder, host);
    // Libraries without a menu path get no entry. The index i is captured by value, so each entry
    // runs its own library, and it goes straight to Execute without passing through m_commands.
    for (int i = 0; i < m_addOns.count(); ++i) {
        const QString path = m_addOns.MenuPath(i);
        if (path.isEmpty()) continue;
        TMenuItem* entry = AddMenuPath(m_menu, path);
        if (!entry) continue;
        // The entry is shown by the right named after it; the library's index is only
        // what its click runs.
        createAction(entry->name, entry->caption, QString(), {}, [this, i] {
            m_addOns.Execute(i);
        })->setData(i);
    }
}

// Fills the bar anew from m_menu. The actions belong to the window, not to the menus, so they
// survive the clearing and are reused with the caption and visibility of the current tree. A top
// entry without children becomes a plain action, or is skipped when it has none.
void T_fmPR::buildMenuBar() {
    QMenuBar* bar = menuBar();
    bar->clear();
    delete bar->cornerWidget(Qt::TopRightCorner);
    m_menus.clear();
    for (const TMenuItem& top : m_menu) {
        if (top.items.empty()) {
            QAction* action = menuAction(top.name);
            if (!action) continue;
            action->setText(top.caption);
            action->setVisible(top.visible);
            if (top.name.compare(MenuNames::Usuario, Qt::CaseInsensitive) == 0) {
                // "Usuário" stands at the right of the bar.
                auto* corner = new QMenuBar(bar);
                corner->addAction(action);
                bar->setCornerWidget(corner, Qt::TopRightCorner);
            } else {
                bar->addAction(action);
            }
            continue;
        }
        QMenu* menu = bar->addMenu(top.caption);
        menu->setObjectName(top.name);
        menu->menuAction()->setVisible(top.visible);
        m_menus.insert(top.name.toLower(), menu);
        addMenuItems(menu, top.items);
    }
}

// Recurses into entries with children and registers their menus by lower-case name for subMenu. A
// caption of "-" is a separator; a leaf without a registered action is left out.
void T_fmPR::addMenuItems(QMenu* menu, const std::vector<TMenuItem>& items) {
    for (const TMenuItem& item : items) {
        if (item.caption == QLatin1String("-")) {
            menu->addSeparator()->setVisible(item.visible);
        } else if (!item.items.empty()) {
            QMenu* sub = menu->addMenu(item.caption);
            sub->setObjectName(item.name);
            sub->menuAction()->setVisible(item.visible);
            m_menus.insert(item.name.toLower(), sub);
            addMenuItems(sub, item.items);
        } else if (QAction* action = menuAction(item.name)) {
            action->setText(item.caption);
            action->setVisible(item.visible);
            action->setEnabled(item.enabled);
            menu->addAction(action);
        }
    }
}

// The commands of the window menu work only with child windows open; the menu lists them.
void T_fmPR::updateWindowMenu() {
    if (m_destroying) return;
    const QList<QMdiSubWindow*> children = m_mdi ? m_mdi->subWindowList() : QList<QMdiSubWindow*>();
    for (const char* name : {"meJanCascata", "meJanLadoALadoV", "meJanLadoALadoH", "meJanOrganizar",
                             "meJanMinimizar", "meJanFechar"})
        if (QAction* a = menuAction(QString::fromLatin1(name))) a->setEnabled(!children.isEmpty());
    // Moving to the next window needs at least two of them.
    if (QAction* a = menuAction(QStringLiteral("meJanProxima"))) a->setEnabled(children.size() > 1);
    // Deleting an action also takes it out of the menu, so the list is rebuilt from nothing and no
    // closed window stays in it.
    qDeleteAll(m_childEntries);
    m_childEntries.clear();
    QMenu* janelas = subMenu(MenuNames::Janelas);
    if (!janelas || children.isEmpty()) return;
    auto* group = new QActionGroup(janelas);
    m_childEntries << janelas->addSeparator();
    for (QMdiSubWindow* child : children) {
        QAction* entry = janelas->addAction(child->windowTitle());
        entry->setCheckable(true);
        entry->setChecked(child == m_mdi->activeSubWindow());
        group->addAction(entry);
        // The child is the connection's context, so the handler goes away with the window and
        // cannot activate a dead one.
        connect(entry, &QAction::triggered, child,
                [this, child] { m_mdi->setActiveSubWindow(child); });
        m_childEntries << entry;
    }
}

// ---- Running -----------------------------------------------------------------------------------

void T_fmPR::tmPrincipalTimer() {
    if (terminating()) {
        tmPrincipal.stop();
        return;
    }
    // Nothing is refreshed while data is being written.
    if (TConnection* c = SessionConnection(); c && c->connected() && c->inTransaction()) return;
    m_panels[3]->setText(lockOn(QStringLiteral("capslock")) ? QStringLiteral("CAPS") : QString());
    m_panels[4]->setText(lockOn(QStringLiteral("numlock")) ? QStringLiteral("NUM") : QString());
    refreshStatus();
    m_messages.Tick();
}

// Shows the last hint for 30 seconds and then the default text: at 30000 ms the hint still stands,
// at 30001 it is gone. The timer's calls make it expire without user action. The absolute
// difference also ends a hint if the clock is set back by more than that.
void T_fmPR::refreshStatus() {
    const bool recent =
        m_lastHint.value != 0 && std::abs(Clock::Now().totalMs() - m_lastHint.totalMs()) <= 30000;
    QString text = recent ? m_hint : QString();
    int image = 22;
    if (text.isEmpty()) {
        text = kDefaultStatus;
        image = 21;
    }
    // Called every second, so an unchanged text and image must not cause a repaint.
    if (text == m_statusText && image == m_statusImage) return;
    m_statusText = text;
    m_statusImage = image;
    const QIcon icon = style()->standardIcon(image == 22 ? QStyle::SP_MessageBoxInformation
                                                         : QStyle::SP_ComputerIcon);
    static_cast<TStatusPanel*>(m_panel0)->set(icon, text);
}

// An empty hint brings the default text back at once, because refreshStatus treats it as no hint.
void T_fmPR::setHint(const QString& hint) {
    m_hint = hint;
    m_lastHint = Clock::Now();
    refreshStatus();
}

bool T_fmPR::event(QEvent* e) {
    if (e->type() == QEvent::StatusTip) {
        setHint(static_cast<QStatusTipEvent*>(e)->tip());
        // Handled here and not passed on: QMainWindow would show the tip as a temporary message,
        // which hides the panels of the status bar.
        return true;
    }
    return QMainWindow::event(e);
}

void T_fmPR::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (terminating()) return;
    QLabel* panel1 = m_panels[1];
    // While the panel still has its initial width it is fitted to the database title plus 8
    // pixels: a title 120 pixels wide gives 128. Later shows then find another width and leave it
    // alone.
    if (panel1->width() == kPanelWidths[1])
        panel1->setFixedWidth(panel1->fontMetrics().horizontalAdvance(panel1->text()) + 8);
    tmPrincipal.start();
    KillSplash();
}

// Opens a form, or brings forward an open child of the same class unless aNew is set. The result
// is null during shutdown and after a modal dialog, which is already deleted on return; otherwise
// it is the open form.
QWidget* T_fmPR::createChildForm(const std::function<QWidget*(QWidget*)>& create,
                                 const std::function<bool(QWidget*)>& isOfClass, bool aNew,
                                 bool aModal) {
    if (terminating()) return nullptr;
    const QList<QMdiSubWindow*> children = m_mdi ? m_mdi->subWindowList() : QList<QMdiSubWindow*>();
    if (!aNew)
        for (QMdiSubWindow* child : children)
            if (isOfClass(child->widget())) {
                child->show();
                m_mdi->setActiveSubWindow(child);
                return child->widget();
            }
    // A dialog also runs modally when there is no MDI area or when a child window is maximised.
    // Forms that are not a QDialog ignore this and open as a child or as a window of their own.
    bool modal = aModal || !m_mdi;
    for (QMdiSubWindow* child : children)
        modal = modal || child->isMaximized();
    BeginWait();
    setUpdatesEnabled(false);
    QWidget* form = nullptr;
    try {
        form = create(this);
        if (auto* dialog = qobject_cast<QDialog*>(form); dialog && modal) {
            dialog->exec();
            delete dialog;
            form = nullptr;
        } else if (m_mdi) {
            QMdiSubWindow* child = m_mdi->addSubWindow(form);
            // Closing the child deletes it, and the destroyed signal then brings the window menu
            // up to date.
            child->setAttribute(Qt::WA_DeleteOnClose);
            connect(child, &QObject::destroyed, this, [this] { updateWindowMenu(); });
            form->show();
        } else {
            form->setWindowFlag(Qt::Window);
            form->show();
        }
    } catch (...) {
        // Undoes both steps before passing the error on; the window would otherwise stay frozen
        // with the wait state left on.
        setUpdatesEnabled(true);
        EndWait();
        throw;
    }
    setUpdatesEnabled(true);
    EndWait();
    if (T_fm* child = FormOf(form)) child->FormSetup();
    updateWindowMenu();
    return form;
}

void T_fmPR::OpenMailbox() {
    // A child window is found again by CreateChildForm; a window of its own here.
    if (m_mailbox && !m_mdi) {
        m_mailbox->LoadList();
        m_mailbox->show();
        m_mailbox->raise();
        m_mailbox->activateWindow();
        return;
    }
    CreateChildForm(m_mailbox);
}

// Closes this session and leaves a shell command for a new one. Only --ini with its value and
// arguments starting with /D are carried over: for "app --ini a.ini x /Dy" the command ends in
// --ini 'a.ini' '/Dy'. An --ini without a value is dropped.
void T_fmPR::Logoff() {
    const QStringList arguments = QCoreApplication::arguments();
    QString command = shellQuote(QCoreApplication::applicationFilePath());
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--ini") && i + 1 < arguments.size())
            command += QStringLiteral(" --ini ") + shellQuote(arguments[++i]);
        else if (arguments[i].startsWith(QLatin1String("/D"), Qt::CaseInsensitive))
            command += QLatin1Char(' ') + shellQuote(arguments[i]);
    }
    T_dm* module = SessionModule();
    // The new logon starts once this session has closed.
    if (module)
        module->FAfterDisconectCommand = QStringLiteral("cd ") + shellQuote(m_startFolder) +
                                         QStringLiteral(" && exec ") + command;
    // If the window refused to close, the command is withdrawn; a later ordinary exit would
    // otherwise start a new logon.
    if (!close() && module) module->FAfterDisconectCommand.clear();
}

// ---- Closing -----------------------------------------------------------------------------------

void T_fmPR::closeEvent(QCloseEvent* e) {
    // Starts as false, so a query that fails before it returns leaves the window open.
    bool canClose = false;
    RunGuarded([&] { canClose = FormCloseQuery(); });
    if (!canClose) {
        e->ignore();
        return;
    }
    RunGuarded([this] { FormClose(); });
    e->accept();
}

// Holds the closing back while the connection is executing, and returns true at once without a
// session or with an idle one. The wait window is ended on both ways out.
bool T_fmPR::FormCloseQuery() {
    TConnection* c = SessionConnection();
    if (!c || !c->executing()) return true;
    BeginWaitWindow();
    try {
        while (c->executing()) {
            UpdateWaitWindow(QString(), QStringLiteral("Aguardando o banco de dados"),
                             QStringLiteral("Por favor, aguarde a conclusão das requisições..."));
            // Keeps the wait window painted and events flowing; the 10 ms pause keeps the loop
            // from using a whole processor core.
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
    } catch (...) {
        EndWaitWindow();
        throw;
    }
    EndWaitWindow();
    return true;
}

// The add-ons close first, while the windows still exist; the destructor calls their Close again.
void T_fmPR::FormClose() {
    m_addOns.Close();
    if (m_mdi) m_mdi->closeAllSubWindows();
    // Takes the forms opened as windows of their own, which are direct children of this one.
    // deleteLater lets event handlers still running in them finish first.
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isWindow() && FormOf(w)) w->deleteLater();
    // Another window may have become the main form; the application ends only with the one
    // registered as such.
    if (MainForm() == this) QCoreApplication::quit();
}
