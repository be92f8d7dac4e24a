#pragma once

#include <QString>

class TConnection;

// The settings of the suite kept in the database (vwComputadoresConfigs), one row per
// computer record and key "\" + section + "\" + key. Computer record 0 holds the settings
// every computer shares; any other record holds those of that computer profile.
// Everything runs on the session connection unless another one is given.

// The lengths of the key and of the text value in the table.
constexpr int ConfigKeyLength = 120;
constexpr int ConfigTextLength = 4000;

// Text: ValorString when not empty, else ValorMemo when not empty, else ValorReal as text.
QString ReadComputerConfig(qint64 computer, const QString& section, const QString& key,
                           const QString& defaultValue, TConnection* connection = nullptr);
QString ReadComputerConfig(qint64 computer, const QString& section, const QString& key,
                           const char* defaultValue, TConnection* connection = nullptr);
// Integer: ValorReal rounded (0 when it is null).
int ReadComputerConfig(qint64 computer, const QString& section, const QString& key,
                       int defaultValue, TConnection* connection = nullptr);
// Boolean: true when ValorReal rounded is 1.
bool ReadComputerConfig(qint64 computer, const QString& section, const QString& key,
                        bool defaultValue, TConnection* connection = nullptr);
double ReadComputerConfig(qint64 computer, const QString& section, const QString& key,
                          double defaultValue, TConnection* connection = nullptr);

// Every form writes both value columns: a text stores the text and 0, a number stores ''
// and the number (single precision), a boolean '' and 1 or 0. A text longer than
// ConfigTextLength is cut; a key longer than ConfigKeyLength is refused.
void WriteComputerConfig(qint64 computer, const QString& section, const QString& key,
                         const QString& value, TConnection* connection = nullptr);
void WriteComputerConfig(qint64 computer, const QString& section, const QString& key,
                         const char* value, TConnection* connection = nullptr);
void WriteComputerConfig(qint64 computer, const QString& section, const QString& key, int value,
                         TConnection* connection = nullptr);
void WriteComputerConfig(qint64 computer, const QString& section, const QString& key, bool value,
                         TConnection* connection = nullptr);
void WriteComputerConfig(qint64 computer, const QString& section, const QString& key, double value,
                         TConnection* connection = nullptr);
// The setting is taken away: its reads give their defaults again.
void DeleteComputerConfig(qint64 computer, const QString& section, const QString& key,
                          TConnection* connection = nullptr);

// The configured name of a term (computer 0, section "NOMENCLATURAS"), or the term itself.
QString Nomenclature(const QString& term);

// General switches, read once per process from computer 0 and then kept.
bool AuditReports();          // "CONFIGURAÇÕES" \ "Relatórios\Auditar"
bool PaymentAuthorization();  // "CONFIGURAÇÕES" \ "AutorizaçãoDePagamento"
bool PurchaseAuthorization(); // "CONFIGURAÇÕES" \ "AutorizaçãoDeCompra"
// "CONFIGURAÇÕES" \ "Logotipo\Caminho" when that file exists, else empty.
QString LogoPath();

// Forgets what the store keeps for the process (the verified computer record 0, the
// switches, the nomenclatures), so that the next requests read the database again.
void ForgetConfigCache();
