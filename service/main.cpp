#include "Lib/ApplicationErrors.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Forms/ModalWatcher.h"
#include "Lib/Forms/WidgetUserInterface.h"
#include "Lib/Forms/dlLogin.h"
#include "Lib/MainMessages.h"
#include "Lib/PausaDoServico.h"
#include "Lib/Preferencias.h"
#include "Lib/Seguranca.h"
#include "ledger/PAFLancamento.h"
#include "platform/Errors.h"
#include "platform/LogFile.h"
#include "platform/StopRequest.h"
#include "printing/ImpressaoDeCancelamento.h"
#include "printing/PaginaDeTeste.h"
#include "service/Forms/Listas.h"
#include "service/Forms/fmPRQuirel.h"
#include "service/ImportarPedidos.h"
#include "service/ImporterLock.h"
#include "service/LinhasRecusadas.h"
#include "service/Permanencias.h"
#include "service/ServicoLog.h"
#include "service/ServicoPedidos.h"
#include "service/UltimosPedidos.h"
#include "service/dmDefault.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    // Long waits and loops see it at once; the event loop ends through the pipe.
    StopRequest::Raise();
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &c, 1);
}

// SIGTERM and SIGINT end the event loop, so the session closes as on "Sair".
void installStopSignals(QCoreApplication& app) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char c;
        [[maybe_unused]] ssize_t n = ::read(signalPipe[0], &c, 1);
        QCoreApplication::quit();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

const char* const kUsage =
    "Uso: quirel [--ini <System.ini>] [--headless] [/U:<usuário>] [/F:<arquivo da senha>]\n"
    "            [/C:<perfil>] [/D]\n"
    "\n"
    "  --ini <arquivo>   o System.ini da estação (padrão: o que está ao lado do programa)\n"
    "  --headless        sem janelas: o serviço registra o que faz na saída de erros\n"
    "  --screenshot <arquivo.png>\n"
    "                    grava uma imagem da janela do serviço e termina\n"
    "  /U:<usuário>      usuário do logon automático (com /C:)\n"
    "  /F:<arquivo>      a senha, na primeira linha de um arquivo legível só pelo dono\n"
    "  /K:<senha>        a senha como digitada (visível a todos os usuários da máquina)\n"
    "  /C:<perfil>       perfil de computador; \".\" é o deste computador\n"
    "  /D                diagnóstico: as instruções que falham são gravadas em arquivo\n"
    "  --help            mostra este texto\n"
    "\n"
    "Linhas de Remoto_Pedidos que a importação recusou (com o logon, e termina):\n"
    "  --recusadas       lista as que aguardam, com o motivo\n"
    "  --descartar <n> [--justificativa <texto>]\n"
    "                    descarta a linha n (fica guardada, com quem, quando e por quê)\n"
    "  --reenviar <n>    devolve a linha n a Remoto_Pedidos, para ser importada de novo\n";

// The program's own options; the arguments that begin with "/" are the session's.
struct ProgramOptions {
    T_dm::Options session;
    bool headless = false;
    bool help = false;
    QString unknown;    // the first argument the program does not know
    QString screenshot; // render the service window to this PNG file and end
    // The refused inbox rows: list them, or discard or send back one, and end.
    bool recusadas = false;
    qint64 descartar = 0;
    qint64 reenviar = 0;
    QString justificativa;
};

ProgramOptions optionsFrom(int argc, char** argv) {
    ProgramOptions options;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h") ||
            arg == QLatin1String("/?"))
            options.help = true;
        else if (arg == QLatin1String("--ini") && i + 1 < argc)
            options.session.iniPath =
                QFileInfo(QString::fromLocal8Bit(argv[++i])).absoluteFilePath();
        else if (arg == QLatin1String("--screenshot") && i + 1 < argc)
            options.screenshot = QFileInfo(QString::fromLocal8Bit(argv[++i])).absoluteFilePath();
        else if (arg == QLatin1String("--headless"))
            options.headless = true;
        else if (arg == QLatin1String("--recusadas"))
            options.recusadas = true;
        else if ((arg == QLatin1String("--descartar") || arg == QLatin1String("--reenviar")) &&
                 i + 1 < argc) {
            bool ok = false;
            const qint64 id = QString::fromLocal8Bit(argv[++i]).toLongLong(&ok);
            if (!ok || id <= 0) options.unknown = arg + QLatin1Char(' ') + argv[i];
            (arg == QLatin1String("--descartar") ? options.descartar : options.reenviar) = id;
        } else if (arg == QLatin1String("--justificativa") && i + 1 < argc)
            options.justificativa = QString::fromLocal8Bit(argv[++i]);
        else if (arg.startsWith(QLatin1Char('/')) && arg.size() > 1)
            options.session.arguments << arg;
        else if (options.unknown.isEmpty())
            options.unknown = arg;
    }
    return options;
}

bool refusedRowsAsked(const ProgramOptions& o) {
    return o.recusadas || o.descartar > 0 || o.reenviar > 0;
}

// The operator's actions on the refused inbox rows, from the command line.
int refusedRows(const ProgramOptions& o) {
    TLinhasRecusadas recusadas(Session());
    try {
        if (o.descartar > 0) {
            recusadas.Descartar(o.descartar, o.justificativa);
            std::printf("Linha recusada %lld descartada.\n", o.descartar);
        } else if (o.reenviar > 0) {
            recusadas.Reenviar(o.reenviar);
            std::printf("Linha recusada %lld devolvida a Remoto_Pedidos.\n", o.reenviar);
        } else {
            const std::vector<TLinhaRecusada> linhas = recusadas.Pendentes();
            if (linhas.empty()) std::printf("Nenhuma linha recusada aguarda.\n");
            for (const TLinhaRecusada& l : linhas)
                std::printf("%lld  %s  atendimento %s  %s  qde %s  %s\n", l.LinhaRecusadaID,
                            qPrintable(l.Inclusao.toQDateTime().toString(
                                QStringLiteral("dd/MM/yyyy hh:mm"))),
                            qPrintable(UserInterface::OneLine(l.Atendimento.toString())),
                            qPrintable(UserInterface::OneLine(l.Descricao)),
                            qPrintable(UserInterface::OneLine(l.Qde.toString())),
                            qPrintable(UserInterface::OneLine(l.Motivo)));
        }
    } catch (const EError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

// A screen someone may look at: the offscreen platform (tests, pictures) is none.
bool hasDisplay() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.startsWith("offscreen") || platform.startsWith("minimal")) return false;
    return !platform.isEmpty() || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Renders the service window, running, with the latest orders of the database it is
// pointed at (example lines when it has none, and it says so), to a PNG file.
int renderScreenshot(TServicoPedidos& servico, const QString& path) {
    QTemporaryDir preferences; // the user's preferences stay as they are
    TPreferencesPlace place;
    place.folder = preferences.path() + QLatin1Char('/');
    place.programFolder = place.folder;
    place.baseName = QStringLiteral("screenshot");
    SetPreferencesPlace(place);
    T_fmPRQuirel window(servico);
    servico.Iniciar();
    if (!ListarUltimosPedidos(window, 3)) {
        UserInterface::Log(QStringLiteral("O banco de dados ainda não tem pedidos: a imagem mostra "
                                          "linhas de exemplo."));
        AddSampleLines(window);
    }
    window.show();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    const bool saved = window.grab().save(path, "PNG");
    UserInterface::Log(saved ? QStringLiteral("Imagem gravada: ") + path
                             : QStringLiteral("Não foi possível gravar a imagem: ") + path);
    servico.Close();
    return saved ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const ProgramOptions options = optionsFrom(argc, argv);
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!options.unknown.isEmpty()) {
        std::fprintf(stderr, "Argumento desconhecido: %s\n\n%s", qPrintable(options.unknown),
                     kUsage);
        return 2;
    }
    // A picture can always be rendered, with or without a display.
    if (!options.screenshot.isEmpty() && !hasDisplay()) qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool widgets = !options.headless && (hasDisplay() || !options.screenshot.isEmpty());

    std::unique_ptr<QCoreApplication> app;
    if (widgets)
        app = std::make_unique<TGuardedApplication<QApplication>>(argc, argv);
    else
        app = std::make_unique<TGuardedApplication<QCoreApplication>>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quirel"));
    installStopSignals(*app);
    // With a display the service has its window: in the notification area, or shown when the
    // desktop has none. Without one, boxes become log lines.
    const bool windows = widgets && options.screenshot.isEmpty();
    if (widgets) InstallQtTranslations();
    if (windows) {
        InstallWidgetUserInterface();
        QApplication::setQuitOnLastWindowClosed(false);
        SetLogonDialog([] { return T_dlLogin::Execute(); });
    }

    // Under systemd the journal keeps standard error; elsewhere the log also goes to a file of
    // the work folder, once the session has found it.
    std::unique_ptr<TLogFile> logFile;
    auto module = std::make_unique<T_dmDefault>(options.session);
    try {
        module->create();
    } catch (const EAbort&) {
        return 1;
    } catch (const EError& e) {
        ShowError(e.message());
        return 1;
    }
    if (refusedRowsAsked(options)) {
        const int result = refusedRows(options);
        module.reset();
        FinalizeQueryLayer();
        return result;
    }
    if (options.screenshot.isEmpty() && qEnvironmentVariableIsEmpty("JOURNAL_STREAM") &&
        QFileInfo(SessionInfo().WorkFolder).isDir()) {
        logFile = std::make_unique<TLogFile>(
            QDir(SessionInfo().WorkFolder).filePath(QStringLiteral("quirel.log")), 1 << 20, 4);
        UserInterface::SetLogSink(
            [file = logFile.get()](const QString& line) { file->write(line); });
    }
    IniFile systemIni(options.session.iniPath.isEmpty()
                          ? QDir(SessionInfo().ProgramFolder).filePath(QStringLiteral("System.ini"))
                          : options.session.iniPath);
    systemIni.load();
    SetPreferencesPlace(SessionPreferencesPlace(systemIni));
    UserInterface::Log(QStringLiteral("Quirel em execução: computador %1, sessão %2, usuário %3.")
                           .arg(SessionInfo().ComputerID)
                           .arg(SessionInfo().ConnectionID)
                           .arg(SessionInfo().CurrentUser.Name));

    // The deletions of the shared sale object print their cancellation tickets.
    GetPAFLancamento().setImpressaoDeCancelamento(ImprimirCancelamentoDoPedido);
    // The printer settings print their test page on the configured device.
    InstalarImpressaoDeTeste();

    // The same service runs with its window or, without a notification area, alone.
    TServicoLog log;
    auto servico = std::make_unique<TServicoPedidos>(ImportarPedidos, log);
    log.watch(*servico);
    // A cycle that left work for the next one has it run as soon as the events are handled.
    TServicoPedidos* running = servico.get();
    // The administration tools that rewrite the database hold the cycles meanwhile.
    TPausaDoServico::Instalar(
        [running](bool pausar) { pausar ? running->Pausar() : running->Retomar(); });
    QObject::connect(running, &TServicoPedidos::continueSoon, running, [running] {
        QTimer::singleShot(0, running, [running] { RunGuarded([running] { running->Tick(); }); });
    });
    TImporterLock lock(module->cnDefault.spec().identity(), SessionInfo().OSComputerName);
    servico->setImporterLock(&lock);
    // The stay-time charges run while the program is idle, never during an import cycle.
    Permanencias().Instalar(*module, [running] { return running->InTimer(); });
    // Nor while a modal window is up: its event loop runs the idle event too.
    std::unique_ptr<TModalWatcher> modals;
    if (windows)
        modals =
            std::make_unique<TModalWatcher>([](bool up) { Permanencias().SetJanelaModal(up); });

    int code = 0;
    if (!options.screenshot.isEmpty()) {
        code = renderScreenshot(*servico, options.screenshot);
    } else {
        std::unique_ptr<T_fmPRQuirel> window;
        std::unique_ptr<T_dmPAF> listas; // the lookup lists of the windows, after the window
        std::unique_ptr<TMainWindowMessages> messages;
        QTimer timer;
        if (windows) {
            window = std::make_unique<T_fmPRQuirel>(*servico);
            listas = std::make_unique<T_dmPAF>(ContextoDasListas());
            if (!QSystemTrayIcon::isSystemTrayAvailable()) window->SemAreaDeNotificacao();
        } else {
            // Without its window the program still takes part in the station messages.
            messages = std::make_unique<TMainWindowMessages>();
            messages->Activate(module->IniPath(), QStringLiteral("T_fmPRQuirel"));
            timer.setInterval(1000);
            QObject::connect(&timer, &QTimer::timeout, [&servico, &messages] {
                RunGuarded([&] {
                    servico->Tick();
                    messages->Tick();
                });
            });
            servico->Created();
            timer.start();
        }
        // A stop that came during the start-up is not left waiting for the loop.
        code = StopRequest::Raised() ? 0 : app->exec();
        // What the program writes as it ends waits for another program a moment only.
        StopRequest::Raise();
        servico->Close();
        listas.reset();
        window.reset();
    }
    module->onIdle = nullptr;
    TPausaDoServico::Instalar({});
    servico.reset();
    ClosePreferences();
    // The shared sale object holds prepared statements of the session connection.
    LiberaPAFLancamento();
    module.reset();
    UserInterface::Log(QStringLiteral("Quirel finalizado."));
    UserInterface::SetLogSink({});
    FinalizeQueryLayer();
    return code;
}
