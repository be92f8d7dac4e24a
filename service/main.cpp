#include "Errors.h"
#include "Funcoes.h"
#include "SessionInfo.h"
#include "dmDefault.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>

#include <csignal>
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

T_dm::Options optionsFrom(const QStringList& args) {
    T_dm::Options options;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--ini") && i + 1 < args.size())
            options.iniPath = QFileInfo(args[++i]).absoluteFilePath();
        else if (!args[i].startsWith(QLatin1String("--")))
            options.arguments << args[i];
    }
    return options;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quirel"));
    installStopSignals(app);

    auto module = std::make_unique<T_dmDefault>(optionsFrom(app.arguments()));
    try {
        module->create();
    } catch (const EAbort&) {
        return 1;
    } catch (const EError& e) {
        ShowError(e.message());
        return 1;
    }
    UserInterface::Log(QStringLiteral("Quirel em execução: computador %1, sessão %2, usuário %3.")
                           .arg(SessionInfo().ComputerID)
                           .arg(SessionInfo().ConnectionID)
                           .arg(SessionInfo().CurrentUser.Name));
    const int code = app.exec();
    module.reset();
    UserInterface::Log(QStringLiteral("Quirel finalizado."));
    FinalizeQueryLayer();
    return code;
}
