#pragma once

#include "Lib/Forms/dlLogin.h"
#include "Lib/Forms/fmPR.h"
#include "service/ServicoPedidos.h"

#include <QPointer>
#include <QSystemTrayIcon>
#include <functional>

class QActionGroup;
class QMenu;
class QToolBar;
class QTreeWidget;

// The service window: hidden at start, an icon in the notification area with its menu,
// the list of the orders taken (lvPedidos) and the tool bar that starts and stops the
// service. The service itself (TServicoPedidos) runs the cycles; the window ticks it,
// shows its states and answers the operator. Closing the window only hides it; the tray
// menu's "Sair" asks and then ends the program.
class T_fmPRQuirel : public T_fmPR, public TListaPedidos {
    Q_OBJECT
public:
    explicit T_fmPRQuirel(TServicoPedidos& servico, const QString& addOnFolder = QString(),
                          QWidget* parent = nullptr);
    ~T_fmPRQuirel() override;

    TServicoPedidos& servico() const { return m_servico; }

    // A line of lvPedidos.
    void AddLine(int imageIndex, const QString& caption, const QStringList& subItems,
                 qint64 data) override;

    // Shows the window when it is hidden, hides it when it shows ("%s o Quirel").
    void meAbrirOQuirelClick();
    // Asks whether to leave; yes closes the window and ends the program.
    void meSairClick();
    // The refused inbox rows, to send back or discard.
    void AbrirLinhasRecusadas();
    // Order intake goes on while the windows wait for the next logon: the window hides, the
    // logon dialog shows, and a new logon gives the window its new user.
    void Logoff() override;
    // The logon dialog a logoff shows while it waits (null otherwise).
    T_dlLogin* logonDialog() const { return m_logon; }
    // No user is logged on to the windows: the tray's commands ask for a logon first.
    bool LoggedOff() const { return m_loggedOff; }
    // A desktop without a notification area: the window shows and stays within reach
    // (closing it minimizes it), and the log says so once.
    void SemAreaDeNotificacao();

    QTreeWidget* lvPedidos;
    QToolBar* tbPrincipal;
    QAction* acConfiguracoes;
    QAction* acIniciar;
    QAction* acParar;
    QMenu* pmOpcoes;
    QAction* meAbrirOQuirel;
    QAction* meSobre;
    QAction* meSair;
    QAction* meArqEnviar;
    QAction* meArqLinhasRecusadas;
    QSystemTrayIcon* tray; // the icon in the notification area
    bool FFlagClose = false;

protected:
    void tmPrincipalTimer() override;
    bool FormCloseQuery() override;
    void FormClose() override;

private:
    void createList();
    void createActions();
    void createTray();
    void followService();
    void setListColour(bool running);
    void showState(const QString& state);

    bool m_semBandeja = false;
    void bringToFront();
    // True while a user is logged on to the windows; otherwise the logon dialog is shown.
    bool loggedOn();
    // Runs what the action asks once a user is logged on to the windows.
    void command(QAction* action, std::function<void()> run);
    void logonFinished(int result);

    bool m_loggedOff = false;
    QPointer<T_dlLogin> m_logon;

    TServicoPedidos& m_servico;
    TListaPedidos* m_previousList; // the service's list before this window's, given back at the end
    QActionGroup* m_startStop;
};

// A few lines as the import lists its orders, for a picture of the window.
void AddSampleLines(TListaPedidos& list);
