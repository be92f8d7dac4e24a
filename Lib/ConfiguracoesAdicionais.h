#pragma once

#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

class TConnection;

// The additional settings of a computer profile: its scale (per-computer settings
// "CONFIGURAÇÕES" \ "Balança", "BalançaPorta", "BaudRate", "BalançaDecimais"), the import
// interval of its service and its own choices for the service types its unit offers
// (vwComputadoresModalidades). Read for a
// computer of a unit; Gravar writes them all in one transaction.
class TConfiguracoesAdicionais {
public:
    struct TBalanca {
        bool ativa = false;
        int porta = 1;       // 1 to 16: COM1 to COM16
        int modelo = 0;      // 0 "(Nenhuma)", 1 "CS-15", 2 "BP-15", 3 "3-PRC"
        int baudRate = 9600; // 1200, 2400, 4800 or 9600
        int decimais = 0;    // 0 "(Nenhum)", 1, 2, 3
    };
    struct TModalidade {
        int modalidadeID = 0;
        QString nome;
        bool oferecida = false;    // the unit offers it: the computer may choose
        std::optional<bool> ativo; // none: as the unit says
        QVariant precoID;          // null: the unit's price list
        QVariant ambienteID;       // null: the unit's environment
    };

    static const QStringList& Modelos();
    static const QList<int>& Velocidades();

    TConfiguracoesAdicionais(TConnection& connection, qint64 computador, qint64 unidade);

    TBalanca balanca;
    // The import interval of the computer's service ("TERMINAL" \ "Timer"), 1 to 12 seconds.
    int intervalo = 3;
    std::vector<TModalidade> modalidades; // Balcão, Mesas, Apartamentos, Serviços, Cartões,
                                          // Delivery, Encomendas

    // Without an active scale its four settings are removed. A service type the unit does
    // not offer is stored as the unit's (Ativo null), whatever the computer had.
    void Gravar();

private:
    TConnection& m_connection;
    qint64 m_computador;
    qint64 m_unidade;
};
