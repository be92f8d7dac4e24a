/*
 * Builds the main window and tray icon and hands the operator's commands to TServicoPedidos. The
 * constructor's order matters: the list, then the actions and tray menu, then the tray icon that
 * uses that menu, and last the link to the service, which from then on writes its lines here.
 * Actions wired through command() pass loggedOn() first, which shows the logon dialog after
 * Logoff(), while the timer goes on ticking the service without that check. FFlagClose decides
 * whether closing ends the program or only puts the window out of sight.
 */
#include "service/Forms/fmPRQuirel.h"

#include "Lib/ApplicationErrors.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Forms/dlLogin.h"
#include "Lib/Forms/fm.h"
#include "Lib/MenuPrincipal.h"
#include "platform/UserInterface.h"
#include "service/Forms/ImagensTerminal.h"
#include "service/Forms/fmDLFichas.h"
#include "service/Forms/fmDLLinhasRecusadas.h"
#include "service/LinhasRecusadas.h"

#include <QActionGroup>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QTreeWidget>
#include <utility>

namespace {

const QString kEntradaEnviar = QStringLiteral("meArqEnviar");

struct Coluna {
    const char* caption;
    int width;
    bool right;
};
// The order is a contract with AddLine(): the caption fills column 0 and the sub-items fill the
// rest in this order, as ColunasDoItem() returns them: price, quantity, unit, total.
constexpr Coluna kColunas[] = {{"Produto", 190, false},
                               {"Preço", 64, true},
                               {"Qde", 54, true},
                               {"UN", 27, false},
                               {"Preço Total", 72, true}};

// Splits a hint at its bar: "Parar|Parar o serviço." gives the tool tip "Parar" and the status tip
// "Parar o serviço.". Without a bar the whole text becomes the tool tip and the status tip is
// empty.
void setActionHint(QAction* action, const QString& hint) {
    action->setToolTip(hint.section(QLatin1Char('|'), 0, 0));
    action->setStatusTip(hint.section(QLatin1Char('|'), 1));
}

} // namespace

T_fmPRQuirel::T_fmPRQuirel(TServicoPedidos& servico, const QString& addOnFolder, QWidget* parent)
    : T_fmPR(QStringLiteral("_fmPRQuirel"), false, parent), m_servico(servico),
      m_previousList(&servico.lvPedidos()) {
    if (!addOnFolder.isEmpty()) setAddOnFolder(addOnFolder);
    setWindowTitle(QStringLiteral("Quirel"));
    resize(1028, 461);
    createList();
    createActions();
    ShowMainForm = false;
    createTray();
    FFlagClose = false;

    meArqEnviar =
        AddMenuEntry(MenuNames::Arquivo, 0, kEntradaEnviar, QStringLiteral("Enviar"),
                     QStringLiteral("Enviar|Envia os itens do cardápio para o terminal desejado."),
                     QKeySequence(QStringLiteral("Ctrl+F5")));
    meArqLinhasRecusadas = AddMenuEntry(
        MenuNames::Arquivo, 1, QStringLiteral("meArqLinhasRecusadas"),
        QStringLiteral("Linhas recusadas..."),
        QStringLiteral("Linhas recusadas|Os itens dos terminais que a importação recusou: "
                       "reenviar ou descartar."));
    command(meArqLinhasRecusadas, [this] { AbrirLinhasRecusadas(); });
    // Needs meSobre, so createActions() must have run. The entry lands above "Sobre..." with a
    // separator of its own below it.
    pmOpcoes->insertAction(meSobre, meArqLinhasRecusadas);
    pmOpcoes->insertSeparator(meSobre);
    // The visit sheet prints on the character printers of this program's layer.
    SetMenuCommand(QStringLiteral("meArqProcFichas"),
                   [this] { ShowFormModal([this] { return new T_fmDLFichas(this); }); });
    FormCreate();
    // "Enviar" has no job in this program yet.
    meArqEnviar->setEnabled(false);
    statusPanel(1)->setFixedWidth(160);
    // Comes after createList(), which sets the starting widths; the destructor's SaveListView() is
    // its counterpart.
    fm()->LoadListView(lvPedidos);

    // The signals are connected and the list is handed over before Created(), so that whatever the
    // service signals or lists from there on reaches this window.
    followService();
    m_servico.setLista(*this);
    m_servico.Created();
}

// The service is only referenced here and still points to this window as its list, so the earlier
// list is put back before the window goes. That earlier list must therefore still exist at this
// point.
T_fmPRQuirel::~T_fmPRQuirel() {
    fm()->SaveListView(lvPedidos);
    tray->hide();
    m_servico.setLista(*m_previousList);
}

void T_fmPRQuirel::createList() {
    lvPedidos = new QTreeWidget(this);
    lvPedidos->setObjectName(QStringLiteral("lvPedidos"));
    QStringList captions;
    for (const Coluna& c : kColunas)
        captions << QString::fromUtf8(c.caption);
    lvPedidos->setHeaderLabels(captions);
    for (int i = 0; i < int(std::size(kColunas)); ++i) {
        lvPedidos->setColumnWidth(i, kColunas[i].width);
        if (kColunas[i].right)
            lvPedidos->headerItem()->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
    }
    lvPedidos->setRootIsDecorated(false);
    // Lets Qt measure one row for all of them, which holds because AddLine() reduces its texts to
    // a single line.
    lvPedidos->setUniformRowHeights(true);
    lvPedidos->setFrameShape(QFrame::NoFrame);
    lvPedidos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvPedidos->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvPedidos->setSelectionMode(QAbstractItemView::SingleSelection);
    lvPedidos->header()->setSectionsClickable(false);
    // A tree's last column takes the spare width by default; this is turned off so that the
    // product column gets it instead.
    lvPedidos->header()->setStretchLastSection(false);
    // The product takes the free width; the user's widths of the others are kept.
    lvPedidos->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvPedidos->setMinimumWidth(200);
    lvPedidos->setIconSize(QSize(16, 16));
    lvPedidos->setAutoFillBackground(true);
    setCentralWidget(lvPedidos);
}

// The tool bar and the tray menu share the same QAction objects, so a check mark or a disabled
// state set once shows in both.
void T_fmPRQuirel::createActions() {
    const auto action = [this](const char* name, const char* caption, const char* hint, int image) {
        auto* a = new QAction(imTerminal(image), QString::fromUtf8(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        setActionHint(a, QString::fromUtf8(hint));
        return a;
    };
    acConfiguracoes =
        action("acConfiguracoes", "Configurações...", "Configurações|Configura o terminal.", 5);
    acIniciar = action("acIniciar", "Iniciar", "Iniciar|Iniciar o serviço.", 6);
    acParar = action("acParar", "Parar", "Parar|Parar o serviço.", 7);
    // The marks are also set by the started and stopped handlers in followService(), so they
    // follow changes of state that no click asked for.
    acIniciar->setCheckable(true);
    acParar->setCheckable(true);
    // Grouped, and both may be up (before the first start).
    m_startStop = new QActionGroup(this);
    m_startStop->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    m_startStop->addAction(acIniciar);
    m_startStop->addAction(acParar);
    // Triggers the main menu's own entry, so that both ways in run the same command.
    command(acConfiguracoes, [this] { menuAction(MenuNames::ConGerais)->trigger(); });
    command(acIniciar, [this] { m_servico.Iniciar(); });
    command(acParar, [this] { m_servico.Parar(); });

    tbPrincipal = addToolBar(QStringLiteral("Principal"));
    tbPrincipal->setObjectName(QStringLiteral("tbPrincipal"));
    tbPrincipal->setMovable(false);
    tbPrincipal->setIconSize(QSize(16, 16));
    tbPrincipal->addAction(acConfiguracoes);
    tbPrincipal->addAction(acIniciar);
    tbPrincipal->addAction(acParar);

    pmOpcoes = new QMenu(this);
    pmOpcoes->setObjectName(QStringLiteral("pmOpcoes"));
    meAbrirOQuirel =
        pmOpcoes->addAction(QStringLiteral("%1 o Quirel").arg(QStringLiteral("Abrir")));
    meAbrirOQuirel->setObjectName(QStringLiteral("meAbrirOQuirel"));
    // The double click on the tray icon triggers this same action, so the default entry and the
    // double click agree.
    pmOpcoes->setDefaultAction(meAbrirOQuirel);
    pmOpcoes->addAction(acConfiguracoes);
    pmOpcoes->addSeparator();
    pmOpcoes->addAction(acIniciar);
    pmOpcoes->addAction(acParar);
    pmOpcoes->addSeparator();
    meSobre = pmOpcoes->addAction(QStringLiteral("Sobre..."));
    meSobre->setObjectName(QStringLiteral("meSobre"));
    meSair = pmOpcoes->addAction(QStringLiteral("Sair"));
    meSair->setObjectName(QStringLiteral("meSair"));
    command(meAbrirOQuirel, [this] { meAbrirOQuirelClick(); });
    command(meSobre, [this] { menuAction(MenuNames::AjuSobre)->trigger(); });
    command(meSair, [this] { meSairClick(); });
}

// Every command of the window and the tray needs a user logged on to the windows.
void T_fmPRQuirel::command(QAction* action, std::function<void()> run) {
    // When nobody is logged on the command is dropped, not queued: loggedOn() shows the dialog and
    // returns false, and the operator has to choose the command again after the logon.
    connect(action, &QAction::triggered, this, [this, run = std::move(run)] {
        RunGuarded([&] {
            if (loggedOn()) run();
        });
    });
}

// Needs pmOpcoes and meAbrirOQuirel, both made by createActions().
void T_fmPRQuirel::createTray() {
    tray = new QSystemTrayIcon(imTerminal(m_servico.IconIndex()), this);
    tray->setObjectName(QStringLiteral("FNotifyIconData"));
    tray->setToolTip(UserInterface::ApplicationTitle().left(127));
    // The platform pops the menu up on the right button.
    tray->setContextMenu(pmOpcoes);
    // Goes through the action rather than calling meAbrirOQuirelClick(), so that the logon check
    // in command() applies here too.
    connect(tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick)
                    RunGuarded([this] { meAbrirOQuirel->trigger(); });
            });
    if (QSystemTrayIcon::isSystemTrayAvailable()) tray->show();
}

void T_fmPRQuirel::followService() {
    connect(&m_servico, &TServicoPedidos::iconIndexChanged, this,
            [this](int index) { tray->setIcon(imTerminal(index)); });
    connect(&m_servico, &TServicoPedidos::listColourChanged, this, &T_fmPRQuirel::setListColour);
    connect(&m_servico, &TServicoPedidos::started, this, [this] {
        // setChecked() does not emit triggered, so marking the actions here cannot call Iniciar()
        // or Parar() again.
        acIniciar->setChecked(true);
        acParar->setChecked(false);
        showState(QStringLiteral("serviço em execução"));
    });
    connect(&m_servico, &TServicoPedidos::stopped, this, [this] {
        acIniciar->setChecked(false);
        acParar->setChecked(true);
        showState(QStringLiteral("serviço parado"));
    });
    connect(&m_servico, &TServicoPedidos::startFailed, this, &T_fmPRQuirel::bringToFront);
    connect(&m_servico, &TServicoPedidos::importerBusy, this, [this] {
        // The notice stays on the icon until showState() writes the tip again, at the next start
        // or stop.
        tray->setToolTip(
            UserInterface::ApplicationTitle().left(127) +
            QStringLiteral("\nOutro Quirel já importa os pedidos deste banco de dados."));
    });
    // The icon was first set in createTray(), before the signal was connected; reading the index
    // again picks up a change made in between.
    tray->setIcon(imTerminal(m_servico.IconIndex()));
}

// The title and the tray's tip say the version and whether the service runs.
void T_fmPRQuirel::showState(const QString& state) {
    const QString title = UserInterface::ApplicationTitle();
    setWindowTitle(title + QStringLiteral(" - ") + state);
    // The state "serviço parado" becomes the tip's second line, "Serviço parado.". The cut comes
    // after joining, so a long title shortens the state, not itself.
    tray->setToolTip(
        (title + QLatin1Char('\n') + state.left(1).toUpper() + state.mid(1) + QLatin1Char('.'))
            .left(127));
}

// Stopped, the list turns dark red and its text light, so it stays readable.
void T_fmPRQuirel::setListColour(bool running) {
    // Taken from the application, not from the list, whose own palette may still hold the red of
    // an earlier stop.
    const QPalette standard = QApplication::palette(lvPedidos);
    QPalette p = lvPedidos->palette();
    p.setColor(QPalette::Base, running ? standard.color(QPalette::Base) : QColor(128, 0, 0));
    p.setColor(QPalette::Text, running ? standard.color(QPalette::Text) : QColor(255, 235, 235));
    lvPedidos->setPalette(p);
}

void T_fmPRQuirel::bringToFront() {
    // showNormal() brings the window back whether it was hidden or minimized; raising alone would
    // do neither.
    showNormal();
    raise();
    activateWindow();
}

// Appends one line and scrolls to it, so the newest stays in view. The meaning of data depends on
// the caller: the import passes an inbox Código, an order's PedidoID, an item number or 0, so it
// is no unique key.
void T_fmPRQuirel::AddLine(int imageIndex, const QString& caption, const QStringList& subItems,
                           qint64 data) {
    // What others wrote (notes, names) never breaks a line of the list.
    QStringList columns;
    for (const QString& column : subItems)
        columns << UserInterface::OneLine(column);
    const QString line = UserInterface::OneLine(caption);
    // Constructing the item with the list as parent appends it and gives the list its ownership.
    auto* item =
        SetListItem(new QTreeWidgetItem(lvPedidos), line, imTerminal(imageIndex), columns, data);
    item->setToolTip(0, line); // a long text shows whole
    for (int i = 0; i < int(std::size(kColunas)); ++i)
        if (kColunas[i].right) item->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
    // A line without values (an order's header) is read across the whole list.
    item->setFirstColumnSpanned(subItems.isEmpty());
    lvPedidos->scrollToItem(item);
}

// Tick() is not held back by loggedOn(), which is how the import goes on after a logoff.
void T_fmPRQuirel::tmPrincipalTimer() {
    T_fmPR::tmPrincipalTimer();
    m_servico.Tick();
}

// The menu text names what the next click will do, so it reads "Fechar" once the window shows.
// Other places that show or hide the window set the same text themselves.
void T_fmPRQuirel::meAbrirOQuirelClick() {
    QString word;
    if (isVisible()) {
        hide();
        word = QStringLiteral("Abrir");
    } else {
        show();
        raise();
        activateWindow();
        word = QStringLiteral("Fechar");
    }
    meAbrirOQuirel->setText(QStringLiteral("%1 o Quirel").arg(word));
}

void T_fmPRQuirel::AbrirLinhasRecusadas() {
    // Declared before the dialog, which keeps a reference to it, so it is destroyed after the
    // dialog.
    TLinhasRecusadas linhas(Session());
    T_fmDLLinhasRecusadas dialog(linhas, this);
    dialog.exec();
}

void T_fmPRQuirel::meSairClick() {
    UserInterface::Box box;
    box.title = UserInterface::ApplicationTitle();
    box.text = QStringLiteral("Você realmente deseja sair do sistema Quirel?");
    box.icon = UserInterface::Icon::Warning;
    box.buttons = UserInterface::Buttons::YesNo;
    box.defaultAnswer = UserInterface::Answer::Yes;
    // Set before close(), because FormCloseQuery() reads it; answering no puts it back to false,
    // and later closes only hide or minimize.
    FFlagClose = UserInterface::ShowBox(box) == UserInterface::Answer::Yes;
    if (FFlagClose) close();
}

void T_fmPRQuirel::Logoff() {
    // Logged first, since the next steps clear the user whose name it needs.
    UserInterface::Log(QStringLiteral("Logoff de %1: os pedidos continuam a ser importados até o "
                                      "próximo logon.")
                           .arg(SessionInfo().CurrentUser.Name));
    m_loggedOff = true;
    SessionInfo().CurrentUser = TUser();
    hide();
    meAbrirOQuirel->setText(QStringLiteral("%1 o Quirel").arg(QStringLiteral("Abrir")));
    // Called only for its effect: with m_loggedOff already true it opens the logon dialog. Before
    // that flag is set it would return at once without one.
    loggedOn();
}

// The dialog is shown without waiting, so a false here means "not yet"; the outcome arrives in
// logonFinished(). While a dialog is open, further commands only raise it, so there is one at a
// time.
bool T_fmPRQuirel::loggedOn() {
    if (!m_loggedOff) return true;
    if (!m_logon) {
        // A window of its own: the service window stays hidden until someone logs on.
        m_logon = new T_dlLogin(this);
        connect(m_logon, &QDialog::finished, this, &T_fmPRQuirel::logonFinished);
        m_logon->show();
    }
    m_logon->raise();
    m_logon->activateWindow();
    return false;
}

// Cancelled or refused, the windows stay without a user and the tray asks again.
void T_fmPRQuirel::logonFinished(int result) {
    // The pointer is cleared at once, so a command arriving before the deferred deletion opens a
    // new dialog instead of raising the finished one. Deletion is deferred because the dialog is
    // still emitting its signal.
    if (m_logon) std::exchange(m_logon, nullptr)->deleteLater();
    if (result != QDialog::Accepted) return;
    m_loggedOff = false;
    ApplyUser();
    UserInterface::Log(QStringLiteral("Logon de %1.").arg(SessionInfo().CurrentUser.Name));
    bringToFront();
    meAbrirOQuirel->setText(QStringLiteral("%1 o Quirel").arg(QStringLiteral("Fechar")));
}

void T_fmPRQuirel::SemAreaDeNotificacao() {
    // Makes FormCloseQuery() minimize instead of hide: without a tray icon, a hidden window could
    // not be called back.
    m_semBandeja = true;
    tray->hide();
    UserInterface::Log(QStringLiteral("Não há área de notificação nesta sessão: a janela do "
                                      "Quirel fica aberta (fechá-la a minimiza)."));
    bringToFront();
    meAbrirOQuirel->setText(QStringLiteral("%1 o Quirel").arg(QStringLiteral("Fechar")));
}

// The base class may refuse first. After that only FFlagClose, set by "Sair", lets the close
// through; any other close is turned into hiding or minimizing and answered with false.
bool T_fmPRQuirel::FormCloseQuery() {
    if (!T_fmPR::FormCloseQuery()) return false;
    if (FFlagClose) return true;
    if (m_semBandeja) {
        showMinimized();
        return false;
    }
    hide();
    meAbrirOQuirel->setText(QStringLiteral("%1 o Quirel").arg(QStringLiteral("Abrir")));
    return false;
}

void T_fmPRQuirel::FormClose() {
    // Reached only for a close that was let through, so hiding the window leaves the service
    // running.
    m_servico.Close();
    T_fmPR::FormClose();
}

// Uses the same image numbers as listOrder(), 8 for an order and 9 for an item. The fixed
// Brazilian locale writes 89.9 as "89,90" on any machine, and the totals agree with their lines:
// 0,350 KG at 79,00 gives 27,65.
void AddSampleLines(TListaPedidos& list) {
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    const auto money = [&](double v) { return br.toString(v, 'f', 2); };
    list.AddLine(8, QStringLiteral("Atendimento 12 - venda 1041 - pedido 5203"), {}, 0);
    list.AddLine(9, QStringLiteral("014 PICANHA NA CHAPA (ao ponto)"),
                 {money(89.9), QStringLiteral("1"), QStringLiteral("UN"), money(89.9)}, 1);
    list.AddLine(9, QStringLiteral("001 REFRIGERANTE LATA"),
                 {money(6), QStringLiteral("3"), QStringLiteral("UN"), money(18)}, 2);
    list.AddLine(9, QStringLiteral("102 CHOPE CLARO 300 ML"),
                 {money(9.5), QStringLiteral("2"), QStringLiteral("UN"), money(19)}, 3);
    list.AddLine(8, QStringLiteral("Atendimento 7 - venda 1042 - pedido 5204"), {}, 0);
    list.AddLine(9, QStringLiteral("033 FILÉ DE TILÁPIA"),
                 {money(79), br.toString(0.35, 'f', 3), QStringLiteral("KG"), money(27.65)}, 4);
    list.AddLine(9, QStringLiteral("051 ARROZ BRANCO (sem sal)"),
                 {money(12), QStringLiteral("1"), QStringLiteral("UN"), money(12)}, 5);
}
