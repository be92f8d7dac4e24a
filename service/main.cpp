#include "Lib/ApplicationErrors.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Forms/ModalWatcher.h"
#include "Lib/Forms/WidgetUserInterface.h"
#include "Lib/Preferencias.h"
#include "ledger/PAFLancamento.h"
#include "platform/Errors.h"
#include "platform/LogFile.h"
#include "printing/ImpressaoDeCancelamento.h"
#include "service/Forms/Listas.h"
#include "service/Forms/fmPRQuirel.h"
#include "service/ImportarPedidos.h"
#include "service/ImporterLock.h"
#include "service/Permanencias.h"
#include "service/ServicoLog.h"
#include "service/ServicoPedidos.h"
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
    "  --help            mostra este texto\n";

// The program's own options; the arguments that begin with "/" are the session's.
struct ProgramOptions {
    T_dm::Options session;
    bool headless = false;
    bool help = false;
    QString unknown;    // the first argument the program does not know
    QString screenshot; // render the service window to this PNG file and end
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
        else if (arg.startsWith(QLatin1Char('/')) && arg.size() > 1)
            options.session.arguments << arg;
        else if (options.unknown.isEmpty())
            options.unknown = arg;
    }
    return options;
}

// A screen someone may look at: the offscreen platform (tests, pictures) is none.
bool hasDisplay() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.startsWith("offscreen") || platform.startsWith("minimal")) return false;
    return !platform.isEmpty() || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Renders the service window, running, with a few list lines, to a PNG file.
int renderScreenshot(TServicoPedidos& servico, const QString& path) {
    QTemporaryDir preferences; // the user's preferences stay as they are
    TPreferencesPlace place;
    place.folder = preferences.path() + QLatin1Char('/');
    place.programFolder = place.folder;
    place.baseName = QStringLiteral("screenshot");
    SetPreferencesPlace(place);
    T_fmPRQuirel window(servico);
    servico.Iniciar();
    AddSampleLines(window);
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

    // The same service runs with its window or, without a notification area, alone.
    TServicoLog log;
    auto servico = std::make_unique<TServicoPedidos>(ImportarPedidos, log);
    log.watch(*servico);
    TImporterLock lock(TImporterLock::IdentityOf(module->cnDefault.spec()),
                       SessionInfo().OSComputerName);
    servico->setImporterLock(&lock);
    // The stay-time charges run while the program is idle, never during an import cycle.
    TServicoPedidos* running = servico.get();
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
        QTimer timer;
        if (windows) {
            window = std::make_unique<T_fmPRQuirel>(*servico);
            listas = std::make_unique<T_dmPAF>(ContextoDasListas());
            if (!QSystemTrayIcon::isSystemTrayAvailable()) window->SemAreaDeNotificacao();
        } else {
            timer.setInterval(1000);
            QObject::connect(&timer, &QTimer::timeout,
                             [&servico] { RunGuarded([&servico] { servico->Tick(); }); });
            servico->Created();
            timer.start();
        }
        code = app->exec();
        servico->Close();
        listas.reset();
        window.reset();
    }
    module->onIdle = nullptr;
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
