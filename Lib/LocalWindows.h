#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QSocketNotifier;
class TMainMessenger;

// The record the suite's windows hand each other (529 bytes, packed).
#pragma pack(push, 1)
struct TMyMessage {
    qint32 iMessage = 0;
    qint32 iSystem = 1;
    quint32 iParam = 0;
    char16_t sParam[256] = {}; // the text and a terminating zero
    quint32 pData = 0;         // a value the sender's own process understands
    quint8 iContinue = 1;      // a receiver in the sender's process may clear it to stop

    QString text() const;
    void setText(const QString& text); // at most 255 characters are kept
};
#pragma pack(pop)
static_assert(sizeof(TMyMessage) == 529);

// The message numbers the suite's programs send each other, and the prefix of their
// window classes.
constexpr qint32 NewMailMessage = 50; // a message was stored for the user in sParam
bool IsSuiteMessage(qint32 message);
inline const QString WindowClassPrefix = QStringLiteral("T_fm");

// The station broadcast line: "BROADCAST=" and the pairs "Computer=", "System=1",
// "ClassName=", "Message=", "iParam=" and, with a text, "sParam=" and the text in double
// quotes (its own double quotes removed), separated by ";".
QString BroadcastLine(const QString& computer, const QString& classPrefix, qint32 message,
                      quint32 iParam, const QString& sParam);
struct TBroadcastLine {
    QString computer;
    QString className; // "T_fm" when the line names none
    qint32 message = 0;
    quint32 iParam = 0;
    QString sParam;
};
// The broadcast a line carries ("BROADCAST" in any case before its first "="), or none.
std::optional<TBroadcastLine> ParseBroadcastLine(const QString& line);

// The delivery of a TMyMessage to the windows of the suite's programs on this computer:
// synchronously to the windows of this program that registered, and through a socket of
// each other program of the site on this computer (a datagram socket in a folder only this
// user may enter, named after the site key and the computer), to the windows there.
class TLocalWindows : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(TMyMessage& message)>;

    explicit TLocalWindows(QObject* parent = nullptr);
    ~TLocalWindows() override;

    // Opens this program's socket among those of the site's programs of this computer.
    // False, with the reason, when the folder cannot be made private or the socket made.
    bool OpenChannel(const QByteArray& siteKey, const QString& computerName, QString* error);
    void CloseChannel();
    bool ChannelOpen() const { return m_fd >= 0; }
    QString ChannelFolder() const { return m_folder; }

    // A window that receives the messages while it exists or until it is unregistered.
    void Register(QObject* window, const QString& className, Handler handler);
    void Unregister(QObject* window);
    // The window that stands for this program when a broadcast names no window.
    void SetMainWindow(QObject* window) { m_main = window; }
    QObject* MainWindow() const { return m_main; }

    // Sends the record to every window whose class name begins with the prefix ("T_fm" when
    // empty; any case), skipping the caller's window (the given one, else the main window)
    // unless includeSelf. Stops when a receiver of this program clears iContinue. Returns
    // the windows of this program that received it plus the other programs reached.
    int BroadcastToWindows(QObject* window, qint32 message, quint32 iParam, bool includeSelf,
                           const QString& classPrefix, quint32 pData, const QString& sParam);

private:
    struct Window {
        QPointer<QObject> object;
        QString className;
        Handler handler;
    };
    int deliver(TMyMessage& message, const QString& classPrefix, const QObject* skipped);
    int sendToPrograms(const TMyMessage& message, const QString& classPrefix);
    void receive();

    QList<Window> m_windows;
    QPointer<QObject> m_main;
    int m_fd = -1;
    QString m_folder;
    QString m_socketPath;
    QSocketNotifier* m_notifier = nullptr;
};

// The program's local delivery.
TLocalWindows& LocalWindows();

// A station broadcast: the record to the local windows (the caller's window skipped), then,
// when there is a messenger, its line to every station, where each one hands the same
// record to its own local windows. Returns how many local receivers got it.
int StationBroadcast(TLocalWindows& windows, TMainMessenger* messenger, QObject* window,
                     qint32 message, quint32 iParam, const QString& classPrefix, quint32 pData,
                     const QString& sParam);
// The same with the program's local delivery and the program's messenger.
int StationBroadcast(QObject* window, qint32 message, quint32 iParam, const QString& classPrefix,
                     quint32 pData, const QString& sParam);
