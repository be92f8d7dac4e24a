/*
 * Edits the schedule of the daily backup and can make a backup on the spot. The stored schedule is
 * read when the dialog is first shown and written back on OK. Both OK and the immediate backup
 * take their folder from folder(), which turns the text of the box, the default marker included,
 * into the folder to use.
 */
#include "Lib/Forms/fmDLBackup.h"

#include "Lib/Backup.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Forms/fm.h"
#include "platform/Errors.h"
#include "platform/Messages.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kDefault = TBackupScheduleFields::DefaultFolder;

} // namespace

T_fmDLBackup::T_fmDLBackup(QWidget* parent) : T_dl(parent, QStringLiteral("_fmDLBackup")) {
    setWindowTitle(QStringLiteral("Backups"));
    auto* grid = new QGridLayout(pnCampos);
    ckBackupDiario = new QCheckBox(QStringLiteral("&Backup diário"), pnCampos);
    ckBackupDiario->setObjectName(QStringLiteral("ckBackupDiario"));
    auto* lbRemover = new QLabel(QStringLiteral("Remover backups antigos após: "), pnCampos);
    edDias = new QLineEdit(pnCampos);
    edDias->setObjectName(QStringLiteral("edDias"));
    // The validator still lets the box be empty, which is why buOKClick checks the number again.
    edDias->setValidator(new QIntValidator(0, 9999, edDias));
    edDias->setMaximumWidth(60);
    edDias->setAlignment(Qt::AlignRight);
    lbRemover->setBuddy(edDias);
    lbDias = new QLabel(QStringLiteral("dia(s)"), pnCampos);
    auto* lbPasta = new QLabel(QStringLiteral("Pasta:"), pnCampos);
    edPasta = new QLineEdit(pnCampos);
    edPasta->setObjectName(QStringLiteral("edPasta"));
    // A path must stand as typed.
    edPasta->setProperty(TypedAsIs, true);
    edPasta->setMinimumWidth(320);
    // Sends the box's focus events through eventFilter, which handles the default marker.
    edPasta->installEventFilter(this);
    lbPasta->setBuddy(edPasta);
    buFazerAgora = new QPushButton(QStringLiteral("&Fazer agora"), pnCampos);
    buFazerAgora->setObjectName(QStringLiteral("buFazerAgora"));
    buFazerAgora->setToolTip(QStringLiteral("Faz e verifica uma cópia do banco de dados agora"));
    buFazerAgora->setAutoDefault(false);
    grid->addWidget(ckBackupDiario, 0, 0, 1, 3);
    grid->addWidget(lbRemover, 1, 0);
    auto* days = new QHBoxLayout;
    days->addWidget(edDias);
    days->addWidget(lbDias);
    days->addStretch();
    grid->addLayout(days, 1, 1, 1, 2);
    grid->addWidget(lbPasta, 2, 0);
    grid->addWidget(edPasta, 2, 1, 1, 2);
    grid->addWidget(buFazerAgora, 3, 2, Qt::AlignRight);
    connect(ckBackupDiario, &QCheckBox::toggled, this, [this] { enableFields(); });
    connect(buFazerAgora, &QPushButton::clicked, this,
            [this] { RunShown([this] { buFazerAgoraClick(); }); });
}

void T_fmDLBackup::showEvent(QShowEvent* event) {
    // Read once: showing the dialog again after it was hidden must not overwrite what the user has
    // typed.
    if (!m_read) {
        m_read = true;
        const TBackupScheduleFields schedule = ReadBackupScheduleFields();
        ckBackupDiario->setChecked(schedule.active);
        edDias->setText(QString::number(schedule.days));
        edPasta->setText(schedule.folder);
        // Needed when the schedule is off: the box is already unchecked then, so toggled is not
        // emitted and the fields would stay enabled.
        enableFields();
    }
    T_dl::showEvent(event);
}

// Entering the folder clears "(Default)"; leaving it empty puts it back.
bool T_fmDLBackup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edPasta) {
        // The marker is compared exactly, so a real path stays in place when the box is entered.
        if (event->type() == QEvent::FocusIn && edPasta->text() == kDefault) edPasta->clear();
        if (event->type() == QEvent::FocusOut && edPasta->text().trimmed().isEmpty())
            edPasta->setText(kDefault);
    }
    return T_dl::eventFilter(watched, event);
}

// The button for an immediate backup is left out on purpose of the list: it works with the
// schedule off too, using the folder shown in the disabled box.
void T_fmDLBackup::enableFields() {
    const bool on = ckBackupDiario->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(edDias), static_cast<QWidget*>(lbDias),
                       static_cast<QWidget*>(edPasta)})
        w->setEnabled(on);
}

QString T_fmDLBackup::folder() const {
    return TBackupScheduleFields::UsedFolder(edPasta->text());
}

void T_fmDLBackup::buOKClick() {
    TBackupScheduleFields schedule;
    schedule.active = ckBackupDiario->isChecked();
    // With the schedule off the fields are disabled, so their content is not validated; the lines
    // below still give them a usable value.
    if (schedule.active) {
        ValidateControl(edDias, QStringLiteral("Dias para remoção"), TValueType::Integer);
        ValidateControl(edPasta, QStringLiteral("Pasta de backup"), TValueType::Text);
    }
    bool number = false;
    const int days = edDias->text().trimmed().toInt(&number);
    // "30" is saved as 30 and "0" as 0; an empty box gives the default number of days.
    schedule.days = number && days >= 0 ? days : TBackupScheduleFields::DefaultDays;
    schedule.folder = folder();
    WriteBackupSchedule(schedule);
    T_dl::buOKClick();
}

void T_fmDLBackup::buFazerAgoraClick() {
    QString file;
    {
        TWaitCursor wait;
        // Uses the folder now in the box, even if OK has not saved it. The inner block restores
        // the cursor before the message opens.
        file = BackupDatabaseNow(folder());
    }
    ShowInformation(QStringLiteral("Backup feito e verificado:\n") + file);
}
