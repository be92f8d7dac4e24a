/*
 * Shows the order items that the import refused and lets the user send one again or discard it
 * with a reason. Atualizar fills the list from m_linhas.Pendentes(), with the row's id stored in
 * its first column. The two buttons take that id through escolhida(), act on m_linhas and then
 * reload everything, so the list shows what is pending after the action. Each action takes effect
 * at once; closing the dialog applies nothing further.
 */
#include "service/Forms/fmDLLinhasRecusadas.h"

#include "Lib/Forms/fm.h"
#include "platform/Messages.h"
#include "platform/UserInterface.h"
#include "service/LinhasRecusadas.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int IdRole = Qt::UserRole;

// Tells a missing value from an empty text: null shows "(vazio)", an empty text stays empty. Line
// breaks would spoil the uniform row height, hence one line.
QString shown(const QVariant& value) {
    return value.isNull() ? QStringLiteral("(vazio)") : UserInterface::OneLine(value.toString());
}

} // namespace

T_fmDLLinhasRecusadas::T_fmDLLinhasRecusadas(TLinhasRecusadas& linhas, QWidget* parent)
    : T_fmDL(parent, QStringLiteral("_fmDLLinhasRecusadas")), m_linhas(linhas) {
    setWindowTitle(QStringLiteral("Linhas recusadas"));
    auto* layout = new QVBoxLayout(pnCampos);
    layout->setContentsMargins(0, 0, 0, 0);
    lbExplicacao = new QLabel(
        QStringLiteral("Itens enviados pelos terminais que a importação recusou. Corrija o "
                       "cadastro e reenvie o item, ou descarte-o."),
        pnCampos);
    lbExplicacao->setWordWrap(true);
    layout->addWidget(lbExplicacao);
    lvLinhas = new QTreeWidget(pnCampos);
    lvLinhas->setObjectName(QStringLiteral("lvLinhas"));
    lvLinhas->setHeaderLabels({QStringLiteral("Nº"), QStringLiteral("Recebido em"),
                               QStringLiteral("Atendimento"), QStringLiteral("Produto"),
                               QStringLiteral("Qde"), QStringLiteral("Motivo")});
    lvLinhas->setRootIsDecorated(false);
    lvLinhas->setUniformRowHeights(true);
    lvLinhas->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvLinhas->setSelectionMode(QAbstractItemView::SingleSelection);
    lvLinhas->header()->setStretchLastSection(true);
    // The reason, column 5, gets no width because the last section stretches over what remains.
    for (const auto& [column, width] : {std::pair{0, 40}, {1, 115}, {2, 85}, {3, 170}, {4, 50}})
        lvLinhas->setColumnWidth(column, width);
    layout->addWidget(lvLinhas, 1);

    // The actions on the chosen row go before the dialog's own button.
    buReenviar = new QPushButton(QStringLiteral("Reenviar"), pnBotoes);
    buReenviar->setObjectName(QStringLiteral("buReenviar"));
    buDescartar = new QPushButton(QStringLiteral("Descartar..."), pnBotoes);
    buDescartar->setObjectName(QStringLiteral("buDescartar"));
    // Relies on the base class having given pnBotoes a horizontal layout; the cast does not check
    // it. Positions 0 to 2 push the dialog's own buttons to the right.
    auto* buttons = static_cast<QHBoxLayout*>(pnBotoes->layout());
    buttons->insertWidget(0, buReenviar);
    buttons->insertWidget(1, buDescartar);
    buttons->insertSpacing(2, 24);
    setOkCaption(QStringLiteral("Fechar"));
    // There is nothing to cancel, since the actions are already done, so a single closing button
    // remains.
    buCancelar->hide();
    connect(buReenviar, &QPushButton::clicked, this,
            [this] { RunShown([this] { buReenviarClick(); }); });
    connect(buDescartar, &QPushButton::clicked, this,
            [this] { RunShown([this] { buDescartarClick(); }); });
    connect(lvLinhas, &QTreeWidget::currentItemChanged, this, [this] { escolhaMudou(); });

    // A replaceable function, so the question can be answered without a window. It returns false
    // when the user cancels, and then nothing is discarded.
    PedirJustificativa = [this](QString& justificativa) {
        bool ok = false;
        justificativa = QInputDialog::getText(
            this, QStringLiteral("Descartar"),
            QStringLiteral("Por que este item é descartado? (fica registrado)"), QLineEdit::Normal,
            QString(), &ok);
        return ok;
    };
    resize(840, 360);
    Atualizar();
}

// Rebuilds the list from nothing, so the earlier choice is lost and the first row becomes current.
void T_fmDLLinhasRecusadas::Atualizar() {
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    lvLinhas->clear();
    for (const TLinhaRecusada& l : m_linhas.Pendentes()) {
        auto* item = new QTreeWidgetItem(lvLinhas);
        item->setData(0, IdRole, l.LinhaRecusadaID);
        item->setText(0, QString::number(l.LinhaRecusadaID));
        item->setText(1, l.Inclusao.toQDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm")));
        item->setText(2, shown(l.Atendimento));
        // The description is preferred; without one, the product value as it was received is
        // shown.
        item->setText(3, l.Descricao.isEmpty() ? shown(l.Produto)
                                               : UserInterface::OneLine(l.Descricao));
        bool number = false;
        const double qde = l.Qde.toDouble(&number);
        // Only a true number gets the Brazilian format, 1.5 as "1,5". A quantity that came as text
        // is shown as it was sent, even if it could be read as a number, because its form may
        // explain the refusal.
        item->setText(4, number && l.Qde.typeId() != QMetaType::QString ? br.toString(qde, 'g', 6)
                                                                        : shown(l.Qde));
        item->setText(5, UserInterface::OneLine(l.Motivo));
        // The cell shows the reason on one line; the tooltip keeps its full text.
        item->setToolTip(5, l.Motivo);
        for (int c : {0, 2, 4})
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    if (lvLinhas->topLevelItemCount() > 0) lvLinhas->setCurrentItem(lvLinhas->topLevelItem(0));
    // Called directly as well, so the buttons are also right when the list ends up empty and no
    // row becomes current.
    escolhaMudou();
}

void T_fmDLLinhasRecusadas::escolhaMudou() {
    const bool any = lvLinhas->currentItem() != nullptr;
    buReenviar->setEnabled(any);
    buDescartar->setEnabled(any);
}

// Returns 0 when no row is current, which both click handlers take as nothing to do.
qint64 T_fmDLLinhasRecusadas::escolhida() {
    const QTreeWidgetItem* item = lvLinhas->currentItem();
    return item ? item->data(0, IdRole).toLongLong() : 0;
}

void T_fmDLLinhasRecusadas::buReenviarClick() {
    const qint64 id = escolhida();
    if (id == 0) return;
    m_linhas.Reenviar(id);
    Atualizar();
}

void T_fmDLLinhasRecusadas::buDescartarClick() {
    const qint64 id = escolhida();
    if (id == 0) return;
    QString justificativa;
    // Asked before anything changes: a cancelled question leaves the row and the list as they
    // were.
    if (!PedirJustificativa(justificativa)) return;
    m_linhas.Descartar(id, justificativa.trimmed());
    Atualizar();
}
