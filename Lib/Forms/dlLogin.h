#pragma once

#include "Lib/Db/Query.h"
#include "Lib/Forms/dl.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProxyStyle;
class TBioGriaule;

// The logon dialog: the user, the password and the profile of this computer, or a finger on
// the reader. Three failed attempts close it; the password shows a smiling, a neutral and a
// sad face as the attempts go (with a font that has them). On a database without any user,
// ADMIN logs on with a password typed twice, and so becomes the first administrator.
class T_dlLogin : public T_dl {
    Q_OBJECT
public:
    explicit T_dlLogin(QWidget* parent = nullptr);
    ~T_dlLogin() override;

    // Shows the dialog modally: true when a user logged on.
    static bool Execute(QWidget* parent = nullptr);

    QLabel* lbSistema;
    QLabel* edDB;
    QLineEdit* edUsuario;
    QLineEdit* edSenha;
    QLabel* lbConfirmacao;
    QLineEdit* edConfirmacao;
    QLabel* lbPrimeiroAdministrador;
    QComboBox* cbPerfil;
    QLabel* imDigital; // the last finger the reader took
    QLabel* lbDigital; // what the reader waits for
    TBioGriaule* bgDigital;
    TQuery qeDigitais; // the stored templates

    // The failed attempts so far.
    int Attempts() const { return m_attempts; }
    // The character the password shows (a face when the faces' font is installed).
    QChar PasswordCharacter() const;
    bool FingerprintsEnabled() const { return m_fingerprints; }

    void buOKClick() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void fillProfiles();
    void startReader();
    void identifyNext();
    void showFinger();
    void bgDigitalIdentify(int result, const QString& id);
    void edUsuarioExit();
    void createFirstAdministrator();
    void setFace(int attempts);
    void logonSucceeded();
    [[noreturn]] void logonFailed(const QString& message);

    QProxyStyle* m_faces = nullptr; // null: the faces' font is not installed
    int m_attempts = 0;
    bool m_firstAdministrator = false;
    bool m_fingerprints = false;
    bool m_done = false;
};
