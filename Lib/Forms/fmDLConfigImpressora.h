#pragma once

#include "Lib/ConfigImpressora.h"
#include "Lib/Forms/dl.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// "Configurações de impressora": the configuration text of a character printer, edited
// option by option. The device list offers the installed queues (read again each time it
// opens) and the special devices; a network printer ("socket://host:port") or a device
// file is typed. "Teste >>" prints the test page through the configuration as it stands.
class T_fmDLConfigImpressora : public T_dl {
    Q_OBJECT
public:
    // nomesDeRede: the installed queues are offered under this computer's network name.
    T_fmDLConfigImpressora(const QString& configuracao, bool nomesDeRede,
                           QWidget* parent = nullptr);

    // The configuration the controls make.
    QString Configuracao() const;
    // The configuration confirmed by OK (empty until then).
    QString Resultado() const;
    // The installed queues and the special devices, the text typed kept.
    void AtualizarDispositivos();

    void buTesteClick();
    void buOKClick() override;

    QComboBox* cbPorta;
    QComboBox* cbDriver;
    QLineEdit* edLinhas;
    QLineEdit* edColunas;
    QLineEdit* edCopias;
    QLineEdit* edEjetar;
    QComboBox* cbCodePage;
    QComboBox* cbBuffer;
    QComboBox* cbWait;
    QCheckBox* ckCondensado;
    QCheckBox* ckExpandido;
    QCheckBox* ckCodigoDeBarras;
    QCheckBox* ckGuilhotina;
    QPushButton* buTeste;

private:
    void mostrar(const TConfigImpressora& c);
    // A configuration needs the port it prints to.
    void exigirPorta();

    bool m_nomesDeRede;
    QStringList m_outras; // options of the text this window does not edit, kept
};

// Shows the printer configuration of a text modally: the new text when OK was pressed,
// empty otherwise.
QString ConfigurarImpressora(const QString& configuracao, bool nomesDeRede,
                             QWidget* parent = nullptr);
