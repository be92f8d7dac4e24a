#pragma once

#include <QWidget>

class QLabel;
class T_fm;

// The window shown while the program starts and connects: the application's title and
// the message of the step under way.
class T_fmSplash : public QWidget {
    Q_OBJECT
public:
    T_fmSplash();
    ~T_fmSplash() override;
    void setMessage(const QString& message);
    QString message() const;

private:
    T_fm* m_fm;
    QLabel* lbSistema;
    QLabel* lbMensagem;
};

// Sets the splash's message when a splash window exists and its message differs.
void SetSplashMessage(const QString& message);
void HideSplash();
void ShowSplash();
// Releases the splash window; later messages go nowhere.
void KillSplash();
// The splash window of the process, or null.
T_fmSplash* Splash();
// Routes the start-up messages of the core (UserInterface's splash) to the splash window,
// which is created with the first one.
void InstallSplash();
