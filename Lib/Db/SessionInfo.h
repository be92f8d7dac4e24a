#pragma once

#include "platform/DateTime.h"

#include <QString>

// The logged-on user.
struct TUser {
    QString ID;          // UsuarioID
    QString Name;        // UsuarioNome
    QString Password;    // the stored form of the password
    QString Cognomen;    // UsuarioApelido
    quint64 Regras2 = 0; // role bits
    bool SA = false;     // full rights
};

// The process-wide session state; read-only outside the session and the logon.
struct TSessionInfo {
    QString OSComputerName;
    QString OSUserName;
    bool DebugMode = false;
    QString CompanyName;
    QString LegalCopyright;
    QString ProductName;
    QString ProductVersion;
    QString FileVersion;
    QString FileDescription;
    QString Author;
    QString RegistryPath;
    TDateTime FileDate;
    QString WorkFolder;
    QString DatabaseTitle;
    int ComputerID = 0;
    TUser CurrentUser;
    bool LoggedOn = false;
    qint64 ConnectionID = 0;
    QString ProgramFolder; // the folder of the program (System.ini lies there)
};

TSessionInfo& SessionInfo();

// True when the logged-on user is ADMIN (case-insensitive).
bool IsAdmin();
