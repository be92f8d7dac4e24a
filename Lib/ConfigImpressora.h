#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The configuration text of a character printer, as the printer settings keep it: the
// device first, then each option that is set, written as ";" + name + "=" + value. Options
// the text carries that are not edited here are kept, after the edited ones, as they were.
struct TConfigImpressora {
    QString
        Dispositivo;   // "$" + an installed queue, "socket://host:port", a device file, "FILE:"...
    QString Driver;    // a printer model; empty: the device's own
    int Linhas = 0;    // page length; 0: not set
    int Colunas = 0;   // 0: not set
    int Copias = 0;    // -1: no printing; 0: not set
    int Ejetar = 0;    // lines fed at the end; 0: not set
    int CodePage = -1; // 0 (no accents) or 850; -1: not set
    // Switched on or off; not set keeps the model's own.
    std::optional<bool> Condensado;
    std::optional<bool> Expandido;
    std::optional<bool> CodigoDeBarras;
    std::optional<bool> Guilhotina;
    int Buffer = 0;     // bytes; 0: not set
    int Wait = 0;       // seconds; 0: not set
    QStringList Outras; // "NAME=value" items of options not edited here, in their order

    // Reads a configuration text: the device is the text before the first ";", the options
    // are found by name (without regard to case, quoted values keep their ";"). A number
    // that does not read as one is not set.
    static TConfigImpressora Ler(const QString& texto);
    QString Texto() const;
};

// The printer models the character printer knows, by the name the option DRIVER takes.
const QStringList& ModelosDeImpressora();
// The sizes the option BUFFER offers.
const QList<int>& TamanhosDeBuffer();
// The devices that are not printers: the screen, memory, a text file, a rich-text file and
// the station's own printer.
const QStringList& DispositivosEspeciais();

// The device text of an installed queue: "$" + its name; with network names, a name that
// does not begin with two backslashes gets them, the computer's name and a backslash first.
QString DispositivoInstalado(const QString& nome, bool nomesDeRede, const QString& computador);

// The test page of a printer configuration, printed by the program's printing layer (which
// installs it); raises why it could not print. Without one installed it says so.
using TImpressaoDeTeste = std::function<void(const QString& configuracao)>;
void SetImpressaoDeTeste(TImpressaoDeTeste impressao);
void ImprimirTeste(const QString& configuracao);
