#pragma once

#include "Lib/StationDrops.h"
#include "Lib/StationEnvelope.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class QHostAddress;
class QUdpSocket;
class TStationDirectory;

// The station messenger: short text messages between the suite's programs on the
// computers of a site. Each box name is a UDP port (TStationDirectory says which, and where
// every station listens); a message is the text of its lines, each ended by CR LF, sealed
// in the site's authenticated envelope (StationEnvelope) and sent as one datagram to one
// computer or to all of them:
//
//   line 1     "LINE_MSG", "MEMO_MSG" or "COMMAND_MSG"
//   line 2     the sender's local time ("hh:mm:ss")
//   line 3     the sender's computer name
//   line 4     the text; the command ("ONLINE_NOTIFY", "ONLINE_RESPONSE", "OFFLINE_NOTIFY");
//              or "BEGIN_MEMO", followed by the memo's lines
//   last line  "END_MESSAGE"
//
// Everything runs on the thread of the event loop: the socket's notifications read the
// datagrams, a timer raises OnTimer. What is not sealed with the site's key by a registered
// computer, within the time tolerance and never seen before, is dropped, counted and
// logged (once per sender and minute), as is a station broadcast of a message number or a
// window class the suite does not send; nothing acts on it. Failures are reported through
// OnError and otherwise ignored: a message that cannot be sent is lost.
class TMainMessenger : public QObject {
    Q_OBJECT
public:
    // computer: this computer's name (empty: the session's OS computer name, else the
    // host's name).
    explicit TMainMessenger(QObject* parent = nullptr, const QString& computer = QString());
    ~TMainMessenger() override;

    // The site the messenger belongs to: its key (when empty, keyProblem says why and
    // nothing is sent or heard), this computer's record and the site's stations.
    struct TSite {
        QByteArray key;
        QString keyProblem;
        qint32 computerID = 0;
        TStationDirectory* directory = nullptr;
    };
    void SetSite(TSite site);

    void Activate();
    void DeActivate();
    bool Active() const { return ActiveFlag; }
    const QString& BoxName() const { return FBoxName; }
    // A new name re-activates an active messenger.
    void SetBoxName(const QString& name);
    quint16 Interval() const { return FInterval; }
    void SetInterval(quint16 milliseconds);
    const QString& Computer() const { return FComputer; }
    const QString& User() const { return FUser; }
    // The port this messenger listens on while active.
    quint16 LocalPort() const;

    // A line to one computer; "*" is refused (nothing is sent). False when nothing was sent.
    bool SendLine(const QString& recipient, const QString& text);
    // A memo to one computer; "*" is refused.
    bool SendMemo(const QString& recipient, const QStringList& lines);
    // A line to every computer.
    bool Broadcast(const QString& text);

    // The computers known to be online; not cleared on deactivation.
    QStringList UserList;
    // The lines of the last memo message.
    QStringList MemoLines;
    // The fields of the last message read.
    QString MsgType, MsgTime, MsgSender, MsgText;
    // Free for the owner (the main window counts its timer ticks here).
    int Tag = 0;

    std::function<void(TMainMessenger* sender, const QString& origin, const QString& time,
                       const QString& line)>
        OnNewLine;
    std::function<void(TMainMessenger* sender, const QString& origin, const QString& time,
                       const QStringList& lines)>
        OnNewMemo;
    std::function<void(TMainMessenger* sender, const QStringList& userList)> OnUserListChange;
    std::function<void(TMainMessenger* sender, const QString& errorMessage)> OnError;
    std::function<void(TMainMessenger* sender)> OnTimer;

    const TStationDrops& Drops() const { return m_drops; }

private:
    bool send(const QString& recipient, const QString& type, const QStringList& body);
    void sendDatagram(const QByteArray& datagram, const QString& host, quint16 port);
    void writeDatagram(const QByteArray& datagram, const QHostAddress& address, quint16 port);
    void readDatagrams();
    void handle(const QByteArray& datagram, const QString& from);
    void handleCommand(const QString& sender, const QString& command);
    void error(const QString& message);

    bool ActiveFlag = false;
    QString FComputer;
    QString FUser;
    QString FBoxName = QStringLiteral("SignalBox");
    quint16 FInterval = 1000;
    TSite m_site;
    QUdpSocket* m_socket = nullptr; // bound while active
    QUdpSocket* m_sender = nullptr; // sends while inactive
    QTimer m_timer;
    TReplayGuard m_replay;
    TStationDrops m_drops;
};

// The same messenger with its settings as properties.
class TMessenger : public TMainMessenger {
    Q_OBJECT
    Q_PROPERTY(QString BoxName READ BoxName WRITE SetBoxName)
    Q_PROPERTY(quint16 Interval READ Interval WRITE SetInterval)
    Q_PROPERTY(QString Computer READ Computer)
    Q_PROPERTY(QString User READ User)
    Q_PROPERTY(bool Active READ Active)
public:
    using TMainMessenger::TMainMessenger;
};

// The program's messenger (the main window's), which station broadcasts go through.
void RegisterProgramMessenger(TMainMessenger* messenger);
TMainMessenger* ProgramMessenger();
