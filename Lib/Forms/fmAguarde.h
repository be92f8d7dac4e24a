#pragma once

#include <QDialog>

class QLabel;
class T_fm;

// The window shown while the program waits for the database or another slow step: a
// title and a message. It exists once per process, while BeginWaitWindow calls outnumber
// EndWaitWindow calls, and the other windows are disabled while it is shown.
class T_fmAguarde : public QDialog {
    Q_OBJECT
public:
    T_fmAguarde();
    ~T_fmAguarde() override;
    void setTexts(const QString& title, const QString& message);
    QString title() const;
    QString message() const;

private:
    T_fm* m_fm;
    QLabel* lbTitulo;
    QLabel* lbMensagem;
};

void BeginWaitWindow();
// Creates and shows the window when needed and shows title and message; the same
// animation and title within half a second refresh nothing.
void UpdateWaitWindow(const QString& animation, const QString& title, const QString& message);
void EndWaitWindow();
// The wait window of the process, or null.
T_fmAguarde* WaitWindow();
