// The window gallery: opens every window of the program and of the frame, in each of its
// modes, on a demo station of its own, and writes one PNG per window and mode.
//
//   quirel-gallery <folder>
#include "Lib/Db/Funcoes.h"
#include "Lib/Forms/WidgetUserInterface.h"
#include "Lib/Preferencias.h"
#include "Lib/Schema.h"
#include "Lib/Seguranca.h"
#include "Lib/Senhas.h"
#include "service/Forms/Listas.h"
#include "service/ServicoLog.h"
#include "service/ServicoPedidos.h"
#include "service/dmDefault.h"
#include "tools/Galeria.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>

namespace {

void say(const QString& line) {
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

// The picture of a window as the user sees it: under a title bar with its caption (a
// window without a frame as it stands).
QImage picture(QWidget* window) {
    // grab renders the window's own contents without its system frame, so the title bar has to be
    // painted here.
    const QPixmap content = window->grab();
    if (window->windowFlags() & Qt::FramelessWindowHint) return content.toImage();
    constexpr int bar = 28;
    // One pixel is left at each side and below for the fill to show as a border: contents of 400 x
    // 300 become a picture of 402 x 329, drawn from (1, 28).
    QImage image(content.width() + 2, content.height() + bar + 1, QImage::Format_RGB32);
    image.fill(QColor(60, 72, 90));
    QPainter p(&image);
    p.drawPixmap(1, bar, content);
    QFont f = window->font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // The caption's box ends 30 pixels before the right edge, so a long caption does not run into
    // the close mark, whose box starts at 28.
    p.drawText(QRect(10, 0, image.width() - 40, bar), Qt::AlignVCenter | Qt::AlignLeft,
               window->windowTitle());
    const Qt::WindowFlags flags = window->windowFlags();
    // Without CustomizeWindowHint a window has the usual buttons; with it, the close mark is drawn
    // only when the window asks for a close button.
    if (!(flags & Qt::CustomizeWindowHint) || (flags & Qt::WindowCloseButtonHint))
        p.drawText(QRect(image.width() - 28, 0, 24, bar), Qt::AlignCenter, QStringLiteral("✕"));
    return image;
}

// A station with the demo data, its administrator logged on; nothing of the user's own
// settings is read or written.
class TDemoStation {
public:
    // The order matters: the database and its administrator come first, then the System.ini that
    // names them, then the module that logs on with both, and last the lists, the preferences and
    // the service that work on the open module.
    TDemoStation() {
        TPasswordPolicy policy = PasswordPolicy();
        policy.iterations = 1000; // a throwaway station: a quick logon
        SetPasswordPolicy(policy);
        const QString password =
            QStringLiteral("Galeria#") + QString::number(QRandomGenerator::global()->generate());
        QDir(m_dir.path()).mkpath(QStringLiteral("dados"));
        {
            // This connection lives only in this block, so it is gone before the module opens the
            // same database file.
            TConnection setup(QStringLiteral("cnPreparo"));
            setup.setCreateScripts(SqliteSchemaScripts(true));
            setup.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") +
                                      m_dir.filePath(QStringLiteral("quirel.db")));
            setup.open();
            SetSessionConnection(&setup);
            CreateFirstAdministrator(password);
            // The query layer is finalized and the session connection cleared while setup still
            // exists; otherwise the session would keep a pointer to a destroyed connection.
            FinalizeQueryLayer();
            SetSessionConnection(nullptr);
        }
        QFile ini(m_dir.filePath(QStringLiteral("System.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[AppInfo]\r\nNetFileDir=dados\r\n\r\n[ADOConnection]\r\n"
                      "ConnectionString=Provider=SQLite;Data Source=quirel.db\r\n");
        ini.close();
        T_dm::Options options;
        options.iniPath = ini.fileName();
        options.arguments = {QStringLiteral("/U:ADMIN"), QStringLiteral("/K:") + password,
                             QStringLiteral("/C:.")};
        module = std::make_unique<T_dmDefault>(options);
        module->create();
        listas = std::make_unique<T_dmPAF>(ContextoDasListas());
        TPreferencesPlace place;
        // The preferences go to the temporary folder too, and so disappear with it.
        place.folder = m_dir.path() + QLatin1Char('/');
        place.programFolder = m_dir.path();
        place.baseName = QStringLiteral("galeria");
        SetPreferencesPlace(place);
        servico = std::make_unique<TServicoPedidos>([](TServicoPedidos&) {}, log);
    }
    // Takes the station down in the reverse order of its construction. It is written out because
    // ClosePreferences has to run between the service and the lists, which the members' own
    // destruction would not do.
    ~TDemoStation() {
        servico.reset();
        ClosePreferences();
        listas.reset();
        module.reset();
    }

    // Declared first and therefore destroyed last: the folder is removed after the objects that
    // use its files. In the same way log outlives servico.
    QTemporaryDir m_dir;
    TServicoLog log;
    std::unique_ptr<T_dmDefault> module;
    std::unique_ptr<T_dmPAF> listas;
    std::unique_ptr<TServicoPedidos> servico;
};

} // namespace

// Ends with 0 when every window was saved, 1 when the folder, the station or at least one window
// failed, and 2 on wrong usage.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Uso: quirel-gallery <pasta>\n");
        return 2;
    }
    // Qt chooses its platform when QApplication is constructed, so this must come before it. A
    // platform already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quirel"));
    InstallQtTranslations();
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (!QDir().mkpath(folder)) {
        say(QStringLiteral("Não foi possível criar a pasta ") + folder + QLatin1Char('.'));
        return 1;
    }
    // A box of the windows is a line here, answered with its default.
    UserInterface::SetBoxHandler([](const UserInterface::Box& box) {
        say(QStringLiteral("Mensagem: ") + box.text);
        return box.defaultAnswer;
    });
    try {
        TDemoStation station;
        int failed = 0;
        for (const TGalleryWindow& w : GalleryWindows()) {
            bool saved = false;
            const QString path = folder + QLatin1Char('/') + w.name + QStringLiteral(".png");
            try {
                // saved changes only inside the callback, so a window that throws before it, or
                // never reaches it, counts as failed. A null window is tested before picture would
                // use it. An error is reported and the loop goes on to the next window.
                w.open(*station.servico, [&](QWidget* window) {
                    saved = window && picture(window).save(path, "PNG");
                });
            } catch (const EError& e) {
                say(w.name + QStringLiteral(": ") + e.message());
            }
            say((saved ? QStringLiteral("%1: %2") : QStringLiteral("%1: não foi gravada (%2)"))
                    .arg(path, w.caption));
            if (!saved) ++failed;
        }
        return failed ? 1 : 0;
    } catch (const EError& e) {
        say(e.message());
        return 1;
    }
}
