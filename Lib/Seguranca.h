#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TConnection;

// Users, logon, rights and audit. Users are rows of vwUsuarios, their roles rows of
// vwRegras (role 1 is the administrators'), memberships rows of vwUsuariosRegras and the
// rights of a role rows of vwRegrasDireitos. A membership or a grant is live while bit 1
// of its Status is clear. Main thread only.

// The application whose rights this program reads.
constexpr int ApplicationID = 1;

// One entry of a menu, without windows: the window layer maps its menus onto this tree
// and the outcome of SetupMenuRights back.
struct TMenuItem {
    QString name; // the component name: the right code of an entry without sub-entries
    QString caption;
    int tag = 0; // 1: always shown; 2 or 8: the entry carries right flags
    bool visible = true;
    bool hasAction = false;
    bool enabled = true; // of its action
    std::vector<TMenuItem> items;
};

// An option of a menu entry that the rights administration grants on its own.
struct TAdditionalMenuOption {
    QString MenuItem; // the component name of the entry
    QString OptionCode;
    QString Caption;
};

// ---- Logon --------------------------------------------------------------------------------

// The automatic logon asked for by the command line.
struct TLogonArguments {
    QString userName; // "/U:"
    QString password; // as typed: "/K:", "/P:" (the scrambled form, undone) or "/F:" (a file)
    QString profile;  // "/C:": a computer profile name; "." is this computer's own
    bool passwordGiven = false;
    QString refusal; // why a password file was refused (then neither user nor password)
};

// Reads "/U:", "/P:", "/K:", "/F:" and "/C:" (case-insensitive; "/D:" is ignored); a value
// in double quotes loses them. "/F:" names a file whose first line is the password; a file
// that anyone but its owner may read or write is refused (logged), and with it the logon.
TLogonArguments ReadLogonArguments(const QStringList& arguments);

// The logon from the command line. The computer profile it chooses stays chosen.
class TCommandLineLogon {
public:
    // True when the command line logged a user on. Nothing is read while Shift is held;
    // a failure is only logged, and failure() says it.
    bool run(const QStringList& arguments);
    int chosenProfile() const { return m_profile; }
    // Why the last run logged nobody on: what the command line lacks, or the refusal.
    const QString& failure() const { return m_failure; }

private:
    bool chooseProfile(const QString& profile);
    int m_profile = 0;
    QString m_failure;
};

// The logon dialog: true when it ended with a user logged on.
using TLogonDialog = std::function<bool()>;
void SetLogonDialog(TLogonDialog dialog);

// The password settings of the database, put into the password policy (Senhas.h): general
// settings "CONFIGURAÇÕES", "Senhas\Embaralhadas" (boolean, default false: hashes) and
// "Senhas\Chave" (text, default DefaultPasswordKey).
void ReadPasswordSettings();

// The logon of the session start-up: reads the password settings, then logs on from the
// command line, else through the logon dialog; without a dialog (no display) the command
// line is the only way.
bool Logon(const QStringList& arguments);
// Why Logon logged nobody on without a dialog: the message the program ends with.
QString LogonFailure();
// The profile chosen by the command line of this process (0: none).
int ChosenProfile();

// Checks a user's name and typed password; on success fills CurrentUser of SessionInfo,
// otherwise raises why.
void CheckUser(const QString& userName, const QString& password);
// Reads the current user's row and roles again (after an administrator has changed them).
void ReloadUserRoles();
// Logs on the user whose fingerprint (a DigitalID of vwDigitais) the reader identified: the
// person's user, active, without a password; the logon is audited. Raises why otherwise.
void LogonByFingerprint(const QString& digitalId);
// Whether the database has any user at all (without one, the logon dialog creates ADMIN).
bool UsersExist();
// The stored fingerprint templates a logon identifies against: DigitalID and Datilograma of
// the live rows of vwDigitais.
QString FingerprintTemplatesStatement();
// The condition of a live membership, grant or template: bit 1 of its status clear.
QString LiveCondition(const QString& status);

// Creates the user ADMIN, a member of the administrators' role, with the given password,
// when no user of that name exists; false when one does.
bool CreateFirstAdministrator(const QString& password);
// Stores a new password (in the configured hashed form) for the named user: exactly one
// user's row changes, or it raises "o usuário ... não foi encontrado."; the change is audited.
void ChangePassword(const QString& userName, const QString& password);

// What a user field holds once it is left: a user's number (as typed) becomes the user's
// name; any other text, or a number of no user, stays as it is.
QString UserNameOfNumber(const QString& typed);

// Whether the user is, as the database says now, an active user named ADMIN or an active
// member of the administrators' role.
bool IsAdministrator(const QString& userName);

// Whether UsuarioID is a numeric column (asked once per database).
bool IsUserIdNumeric();

// ---- Rights ---------------------------------------------------------------------------------

// The flags of a right for the current user: bit 2^n for the column "Direito" + n, over
// every live grant of the user's roles; 127 for full rights.
int RightFlags(const QString& code);
// Whether a user (empty: the current user) has a right.
bool HasRight(const QString& code, const QString& userName = QString());
// Checks a typed password of a user (empty: the current user) and, when a code is given,
// the user's right to it; raises on failure.
void ConfirmUser(const QString& code, const QString& userName, const QString& password);

// Shows the menu entries the current user may use and enables their actions; fills the
// granted additional rights. True when any entry is visible.
bool SetupMenuRights(std::vector<TMenuItem>& menu);
// The codes of the catalogue of additional rights granted to the current user (filled by
// SetupMenuRights).
const QStringList& GrantedAdditionalRights();

// The catalogue of additional rights: lines of an indentation of spaces (the depth), a
// caption and, for a grantable right, ";" and its code.
void BuildAdditionalRightsCatalogue();
const QStringList& AdditionalRightsCatalogue();

void AddAdditionalMenuOption(const TAdditionalMenuOption& option);
// The additional options of a menu entry (by its component name).
QList<TAdditionalMenuOption> AdditionalMenuOptions(const QString& menuItem);

// ---- Audit -------------------------------------------------------------------------------------

// Writes one audit row. The user is the current one when userName is empty or the current
// user's name; a name that is not a user is stored as NULL.
// On another connection than the session's when one is given.
void WriteAudit(const QString& place, const QString& procedure, const QString& message,
                const QString& userName = QString(), const QString& reason = QString(),
                TConnection* connection = nullptr);
