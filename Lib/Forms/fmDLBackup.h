#pragma once

#include "Lib/Forms/dl.h"

class QCheckBox;
class QLabel;
class QLineEdit;

// The schedule of the automatic backups, as the session's backup check reads it (general
// settings, "BACKUPS" \ "Agendamento"): on or off, the days a backup is kept and the folder
// ("(Default)": the default one). "Fazer agora" writes a verified backup into that folder
// at once.
class T_fmDLBackup : public T_dl {
    Q_OBJECT
public:
    explicit T_fmDLBackup(QWidget* parent = nullptr);

    QCheckBox* ckBackupDiario;
    QLineEdit* edDias;
    QLabel* lbDias;
    QLineEdit* edPasta;
    QPushButton* buFazerAgora;

    void buOKClick() override;
    // A verified backup into the folder of the dialog; says where it went, or why it failed.
    void buFazerAgoraClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void enableFields();
    QString folder() const;
    bool m_read = false;
};
