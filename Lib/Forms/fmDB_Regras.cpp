/*
 * Shows the roles that may see a row as a list of check boxes and turns the ticks back into rules
 * text. ShowRowRules runs the dialog; the constructor loads the roles into m_regras and adds an
 * item for each of them, and OK copies the ticks back by position. Item i must therefore stay in
 * step with Regras[i], so the list may not be sorted or filtered.
 */
#include "Lib/Forms/fmDB_Regras.h"

#include "Lib/Forms/fm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

T_fmDB_Regras::T_fmDB_Regras(const QString& table, const QString& field, const QString& rules,
                             QWidget* parent)
    : T_fmDL(parent, QStringLiteral("_fmDB_Regras")), FTableName(table), FFieldName(field),
      FRegras(rules), m_regras(std::make_unique<TRegrasDeLinha>(table, field, rules)) {
    setWindowTitle(QStringLiteral("Regras"));
    auto* layout = new QVBoxLayout(pnCampos);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption =
        new QLabel(QStringLiteral("Grupos de usuários que podem ver este registro:"), pnCampos);
    layout->addWidget(caption);
    auto* row = new QHBoxLayout;
    clRegras = new QListWidget(pnCampos);
    clRegras->setObjectName(QStringLiteral("clRegras"));
    caption->setBuddy(clRegras);
    for (const TRegraDeLinha& r : m_regras->Regras) {
        auto* item =
            new QListWidgetItem(QStringLiteral("%1 - %2").arg(r.Codigo).arg(r.Descricao), clRegras);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(r.Marcada ? Qt::Checked : Qt::Unchecked);
    }
    if (clRegras->count() > 0) clRegras->setCurrentRow(0);
    row->addWidget(clRegras, 1);
    auto* buttons = new QVBoxLayout;
    buTodas = new QPushButton(QStringLiteral(">>"), pnCampos);
    buTodas->setObjectName(QStringLiteral("buTodas"));
    buTodas->setToolTip(QStringLiteral("Marcar todos"));
    buNenhuma = new QPushButton(QStringLiteral("<<"), pnCampos);
    buNenhuma->setObjectName(QStringLiteral("buNenhuma"));
    buNenhuma->setToolTip(QStringLiteral("Desmarcar todos"));
    for (QPushButton* b : {buTodas, buNenhuma}) {
        // Keeps Enter for the dialog's default button instead of the one that has the focus.
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    row->addLayout(buttons);
    layout->addLayout(row, 1);
    const auto setAll = [this](Qt::CheckState state) {
        for (int i = 0; i < clRegras->count(); ++i)
            clRegras->item(i)->setCheckState(state);
    };
    connect(buTodas, &QPushButton::clicked, this, [setAll] { setAll(Qt::Checked); });
    connect(buNenhuma, &QPushButton::clicked, this, [setAll] { setAll(Qt::Unchecked); });
    // Connected after the list is filled, so the first state of the buttons needs the direct call
    // below.
    connect(clRegras, &QListWidget::itemChanged, this, [this] { updateButtons(); });
    updateButtons();
    resize(380, 340);
}

T_fmDB_Regras::~T_fmDB_Regras() = default;

// With 2 of 5 roles checked both buttons are enabled; with 5 of 5 just "<<" is. An empty list
// disables both, as 0 is neither below 0 nor above it.
void T_fmDB_Regras::updateButtons() {
    int checked = 0;
    for (int i = 0; i < clRegras->count(); ++i)
        if (clRegras->item(i)->checkState() == Qt::Checked) ++checked;
    buTodas->setEnabled(checked < clRegras->count());
    buNenhuma->setEnabled(checked > 0);
}

void T_fmDB_Regras::buOKClick() {
    // The marks go back before Texto() is called, since the text is built from them.
    for (int i = 0; i < clRegras->count(); ++i)
        m_regras->Regras[i].Marcada = clRegras->item(i)->checkState() == Qt::Checked;
    FRegras = m_regras->Texto();
    T_fmDL::buOKClick();
}

bool ShowRowRules(const QString& table, const QString& field, QString& rules, QWidget* parent) {
    T_fmDB_Regras dialog(table, field, rules, parent);
    dialog.exec();
    // Without OK the caller's rules keep the value they came in with.
    if (!dialog.fm()->OkPressed) return false;
    rules = dialog.FRegras;
    return true;
}
