#pragma once

#include "Lib/LocalWindows.h"
#include "Lib/Messenger.h"
#include "Lib/StationDirectory.h"

#include <QObject>
#include <functional>
#include <memory>

// The station messages of a program's main window: its messenger msMensagens on the box
// "CPQV"; the line handler that hands a station broadcast of another computer to the
// windows of this one; the handler of the records the main window receives (a message
// stored for this user makes the unread-messages check run again three ticks later); and
// that check, which counts the user's unread messages and offers to open the mailbox.
// Without a key file the program neither sends nor hears station messages and says why in
// the log; the local windows of the program still receive their records.
class TMainWindowMessages : public QObject {
    Q_OBJECT
public:
    // window: the main window the records are addressed to (null: this object stands for
    // it, as in a program without windows).
    explicit TMainWindowMessages(QObject* window = nullptr,
                                 TLocalWindows& windows = LocalWindows());
    ~TMainWindowMessages() override;

    TMessenger msMensagens;

    // Registers the main window (by its class name) with the local windows and the
    // messenger as the program's, and activates it with the site of the session: the key
    // beside System.ini (iniPath), this computer's record, the stations of the database.
    void Activate(const QString& iniPath, const QString& className);
    // A tick of the main window's timer: the messenger's tag counts up to 3, and at 3 the
    // unread-messages check runs once.
    void Tick();
    // The unread messages of the logged-on user and, when there are any, the question.
    void CheckUnreadMessages();
    static int UnreadMessages(const QString& userID);

    // The record handed to the main window (the inter-window message).
    void MessageReceived(TMyMessage& message);
    // A line of the messenger: a station broadcast goes to the local windows.
    void NewLine(const QString& origin, const QString& time, const QString& line);

    // Shows a memo another station sent (the network message); without it the memo is only
    // logged.
    std::function<void(const QString& origin, const QString& time, const QStringList& lines)>
        OnMemo;
    // What "yes" to the unread-messages question opens.
    std::function<void()> OpenMailbox;
    // Receives every record after the main window's handling.
    std::function<void(TMyMessage& message)> FOnMessage;

private:
    QObject* m_window;
    TLocalWindows& m_windows;
    std::unique_ptr<TStationDirectory> m_directory;
    bool m_ownsChannel = false;
};
