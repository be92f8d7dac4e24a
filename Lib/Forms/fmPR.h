#pragma once

#include "Lib/AddOns.h"
#include "Lib/MainMessages.h"
#include "Lib/Seguranca.h"
#include "platform/DateTime.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <vector>

class QLabel;
class QMdiArea;
class QMenu;
class T_fm;
class T_fmDLMensagens;

// The base of the main window of the suite's programs: the main menu with the suite's
// entries (shown by the user's rights), the status bar with its hint and keyboard panels,
// a one-second timer, the station messenger, the add-on libraries that plug entries into
// the menu, the child windows, logoff and the close that waits for the database. A derived window
// adds its entries to menuTree() and calls FormCreate at the point of its own creation.
class T_fmPR : public QMainWindow {
    Q_OBJECT
public:
    // formName: the window's instance name; mdi: the window holds its child windows
    // (otherwise they open as dialogs of their own).
    T_fmPR(const QString& formName, bool mdi, QWidget* parent = nullptr);
    ~T_fmPR() override;

    T_fm* fm() const { return m_fm; }

    // The entries of the main menu by component name; FormCreate builds the bar from it.
    std::vector<TMenuItem>& menuTree() { return m_menu; }
    // The action of an entry without sub-entries, or null.
    QAction* menuAction(const QString& name) const { return m_actions.value(name.toLower()); }
    // The menu of an entry with sub-entries, or null (once the bar is built).
    QMenu* subMenu(const QString& name) const { return m_menus.value(name.toLower()); }
    // Adds an entry without sub-entries under parentName at position (-1: the end); the
    // hint is "Short|Long". Returns its action.
    QAction* AddMenuEntry(const QString& parentName, int position, const QString& name,
                          const QString& caption, const QString& hint = QString(),
                          const QKeySequence& shortcut = QKeySequence());
    // What an entry opens; an entry with nothing to open says that it is not available yet.
    void SetMenuCommand(const QString& name, std::function<void()> command);
    // Takes an entry out of the menu and disables its actions and those below it.
    void RemoveMenuItem(const QString& name);

    // Where the add-on libraries are looked for (the program's folder by default).
    void setAddOnFolder(const QString& folder) { m_addOnFolder = folder; }
    const TAddOnLibraries& addOns() const { return m_addOns; }

    QStatusBar* sbStatus() const;
    QLabel* statusPanel(int index) const { return m_panels.value(index); }
    QString statusText() const { return m_statusText; }
    QTimer tmPrincipal;
    QMdiArea* mdiArea() const { return m_mdi; }
    // The station messages: the messenger, its handlers and the unread-messages check.
    TMainWindowMessages& messages() { return m_messages; }
    TMessenger& msMensagens() { return m_messages.msMensagens; }

    // Opens a child window of the class (an open one unless aNew); modal, or without
    // child windows, as a dialog that is released when it closes.
    template <class Form>
    Form* CreateChildForm(QPointer<Form>& reference, bool aNew = false, bool aModal = false) {
        reference = static_cast<Form*>(createChildForm(
            [](QWidget* owner) -> QWidget* { return new Form(owner); },
            [](QWidget* w) { return qobject_cast<Form*>(w) != nullptr; }, aNew, aModal));
        return reference;
    }

    // The application shows its main window at start (the service window does not).
    bool ShowMainForm = true;
    bool FHelpExists = false;

    // Ends this session and starts the program again for a new logon.
    virtual void Logoff();
    // The user's mailbox: the open one brought to the front, else a new one.
    void OpenMailbox();

protected:
    // The creation of the base: add-on libraries, menu rules and rights, captions.
    void FormCreate();
    // The menu by the rules and the rights of the user logged on now, with the captions
    // that name the user (FormCreate runs it; a new logon in the same session again).
    void ApplyUser();
    // The base's tick: status bar panels and hint, the unread-messages check.
    virtual void tmPrincipalTimer();
    // Waits while the database is still executing a request; false refuses the close.
    virtual bool FormCloseQuery();
    // Finalises and unloads the add-ons, releases the owned windows, ends the program.
    virtual void FormClose();

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    QAction* createAction(const QString& name, const QString& caption, const QString& hint,
                          const QKeySequence& shortcut, std::function<void()> onClick);
    void createActions();
    void createStatusBar();
    void loadAddOns();
    void buildMenuBar();
    void addMenuItems(QMenu* menu, const std::vector<TMenuItem>& items);
    void openMenuCommand(const QString& name);
    void updateWindowMenu();
    void setHint(const QString& hint);
    void refreshStatus();
    QWidget* createChildForm(const std::function<QWidget*(QWidget*)>& create,
                             const std::function<bool(QWidget*)>& isOfClass, bool aNew,
                             bool aModal);

    T_fm* m_fm;
    TMainWindowMessages m_messages{this};
    std::vector<TMenuItem> m_menu;
    std::vector<TMenuItem> m_designMenu; // before the rules and the rights
    QHash<QString, QAction*> m_actions;  // by lower-case component name
    QHash<QString, QMenu*> m_menus;
    QHash<QString, std::function<void()>> m_commands;
    QList<QAction*> m_childEntries;
    TAddOnLibraries m_addOns;
    QString m_addOnFolder;
    QMdiArea* m_mdi = nullptr;
    bool m_destroying = false;
    QWidget* m_panel0 = nullptr;
    QHash<int, QLabel*> m_panels;
    QString m_statusText;
    int m_statusImage = 21;
    QString m_hint;
    TDateTime m_lastHint;
    QString m_startFolder;
    QPointer<T_fmDLMensagens> m_mailbox;
};
