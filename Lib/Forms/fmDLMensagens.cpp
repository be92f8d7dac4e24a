/*
 * Shows one user's messages in a sortable list and holds the dialog that writes a new one.
 * LoadList is the centre: it stores changed read marks, fetches the page named by m_page and makes
 * one row per message, keeping the id, the stored read state, the full text and the numeric date
 * in data roles of column 0. Sorting, the text box below, deletion and the read marks all work
 * from those roles, so nothing is fetched again when a row is picked. Changing the tab or deleting
 * ends in a reload; closing the window just stores the marks.
 */
#include "Lib/Forms/fmDLMensagens.h"

#include "Lib/Db/SessionInfo.h"
#include "Lib/Forms/fm.h"
#include "platform/Errors.h"
#include "platform/Formatos.h"
#include "platform/Messages.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The order is shared with the header labels and the widths array in the constructor, whose loop
// runs over five columns. A new column has to be added in all of these places.
enum Column { ccLida, ccUsuario, ccAssunto, ccEm, ccMensagem };
// The four roles are kept on column 0, whichever column shows the value, so they are read back
// with data(0, role).
constexpr int kIdRole = Qt::UserRole;
constexpr int kReadRole = Qt::UserRole + 1;
constexpr int kTextRole = Qt::UserRole + 2;
// The date as a number. As text, "02/01/2025" would sort before "15/12/2024", because the day
// comes first.
constexpr int kDateRole = Qt::UserRole + 3;
// Stands at index 0 of the recipient box; buOKClick knows it by that position and not by its text.
const QString kTodos = QStringLiteral("(Todos)");

// A line of the list: sorted by date in the date column, by its text without regard to
// case in the others.
class TMessageItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Compares by the column the tree is sorted on, or by column 0 for an item outside a tree. In
    // the "Lida" column unchecked is less than checked, so ascending order puts the unread
    // messages first.
    bool operator<(const QTreeWidgetItem& other) const override {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (column == ccEm)
            return data(0, kDateRole).toDouble() < other.data(0, kDateRole).toDouble();
        if (column == ccLida) return checkState(0) < other.checkState(0);
        return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
    }
};

// Takes a snapshot of the rows. With sorting on, changing an item's data can make the tree reorder
// itself, and a walk by index could then skip or repeat a row.
QList<QTreeWidgetItem*> itemsOf(QTreeWidget* list) {
    QList<QTreeWidgetItem*> items;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        items << list->topLevelItem(i);
    return items;
}

} // namespace

// Builds the window without loading messages; that waits for the first show.
T_fmDLMensagens::T_fmDLMensagens(QWidget* owner) : QWidget(owner) {
    setObjectName(QStringLiteral("_fmDLMensagens"));
    setWindowTitle(QStringLiteral("Mensagens"));
    m_fm = new T_fm(this, QStringLiteral("_fmDLMensagens"));

    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("tbMensagens"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto action = [&](const char* name, const QString& caption, const QKeySequence& key,
                            void (T_fmDLMensagens::*slot)()) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this,
                [this, slot] { T_fmDL::RunShown([&] { (this->*slot)(); }); });
        // Attached to the window as well as to the tool bar, so the shortcut does not depend on
        // the tool bar being visible.
        addAction(a);
        toolBar->addAction(a);
        return a;
    };
    acNova = action("acNova", QStringLiteral("Nova"), QKeySequence(Qt::Key_F5),
                    &T_fmDLMensagens::acNovaExecute);
    acExcluir = action("acExcluir", QStringLiteral("Excluir"), QKeySequence(Qt::Key_F6),
                       &T_fmDLMensagens::acExcluirExecute);
    // Made by hand, since the helper above takes a void method of this class while this one goes
    // straight to QWidget::close. Closing that way still passes through closeEvent, which stores
    // the marks.
    acFechar = new QAction(QStringLiteral("Fechar"), this);
    acFechar->setObjectName(QStringLiteral("acFechar"));
    acFechar->setShortcut(QKeySequence(Qt::Key_Escape));
    acFechar->setShortcutContext(Qt::WindowShortcut);
    connect(acFechar, &QAction::triggered, this, &QWidget::close);
    addAction(acFechar);
    toolBar->addAction(acFechar);

    tcPaginas = new QTabBar(this);
    tcPaginas->setObjectName(QStringLiteral("tcPaginas"));
    tcPaginas->addTab(QStringLiteral("Recebidas"));
    tcPaginas->addTab(QStringLiteral("Enviadas"));
    tcPaginas->setFocusPolicy(Qt::NoFocus);

    lvMensagens = new QTreeWidget(this);
    lvMensagens->setObjectName(QStringLiteral("lvMensagens"));
    lvMensagens->setRootIsDecorated(false);
    lvMensagens->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvMensagens->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvMensagens->setUniformRowHeights(true);
    lvMensagens->setHeaderLabels(
        {QStringLiteral("Lida"), Mailbox::OtherUserTitle(Mailbox::TPage::Received),
         QStringLiteral("Assunto"), QStringLiteral("Em"), QStringLiteral("Mensagem")});
    const int widths[] = {44, 120, 180, 150, 260};
    for (int i = 0; i < 5; ++i)
        lvMensagens->setColumnWidth(i, widths[i]);
    lvMensagens->header()->setSectionsClickable(true);
    lvMensagens->setSortingEnabled(true);
    lvMensagens->sortByColumn(ccEm, Qt::DescendingOrder);

    auto* label = new QLabel(QStringLiteral("&Mensagem completa:"), this);
    meMensagem = new QPlainTextEdit(this);
    meMensagem->setObjectName(QStringLiteral("meMensagem"));
    meMensagem->setReadOnly(true);
    meMensagem->setMaximumHeight(140);
    label->setBuddy(meMensagem);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(toolBar);
    layout->addWidget(tcPaginas);
    layout->addWidget(lvMensagens, 1);
    layout->addWidget(label);
    layout->addWidget(meMensagem);
    resize(760, 480);

    // Connected after the tabs were added, so adding them triggers no load. setPage also arrives
    // here through the tab bar. m_page is set before LoadList because page() reads it; the rows
    // still listed belong to the page being left, which does no harm as their marks are stored by
    // message id.
    connect(tcPaginas, &QTabBar::currentChanged, this, [this](int index) {
        if (index == m_page) return;
        T_fmDL::RunShown([&] {
            m_page = index;
            LoadList();
        });
    });
    connect(lvMensagens, &QTreeWidget::currentItemChanged, this, [this] { showSelected(); });
    // Comes last, when the columns and the default sort by date are in place.
    m_fm->LoadListView(lvMensagens);
}

// The list is saved here while it still exists: child widgets are deleted later, by the QWidget
// destructor.
T_fmDLMensagens::~T_fmDLMensagens() {
    m_fm->SaveListView(lvMensagens);
    m_fm->FormDestroy();
}

// Tab 0 is the received page and any other index the sent one, which must match the order of
// addTab in the constructor and the mapping in setPage.
Mailbox::TPage T_fmDLMensagens::page() const {
    return m_page == 0 ? Mailbox::TPage::Received : Mailbox::TPage::Sent;
}

void T_fmDLMensagens::setPage(Mailbox::TPage page) {
    tcPaginas->setCurrentIndex(page == Mailbox::TPage::Received ? 0 : 1);
}

void T_fmDLMensagens::LoadList() {
    // Has to come before clear(): a mark the user changed exists only in the row's check box until
    // it is stored.
    saveReadMarks();
    // Fetched before the old rows are removed, so a failing load leaves the list as it was.
    const std::vector<Mailbox::TMessage> messages =
        Mailbox::Load(page(), SessionInfo().CurrentUser.ID);
    lvMensagens->headerItem()->setText(ccUsuario, Mailbox::OtherUserTitle(page()));
    // Rows join the tree before their texts are set, so with sorting on they could move while
    // being filled.
    lvMensagens->setSortingEnabled(false);
    lvMensagens->clear();
    for (const Mailbox::TMessage& m : messages) {
        auto* item = new TMessageItem(lvMensagens);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ccLida, m.read ? Qt::Checked : Qt::Unchecked);
        item->setText(ccUsuario, m.otherUser);
        item->setText(ccAssunto, m.subject);
        item->setText(ccEm, FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), m.date));
        // Keeps the preview on one line: "a\r\nb" first becomes "a\r b" and then "a b".
        QString preview = m.preview;
        preview.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
        item->setText(ccMensagem, preview);
        item->setData(0, kIdRole, m.id);
        // The state as stored, which saveReadMarks compares with the check box to find what the
        // user changed.
        item->setData(0, kReadRole, m.read);
        item->setData(0, kTextRole, m.text);
        item->setData(0, kDateRole, m.date.value);
    }
    // Sorts once, by the header's current column and direction. The first row is picked after
    // this, so it is the one at the top of the screen.
    lvMensagens->setSortingEnabled(true);
    if (QTreeWidgetItem* first = lvMensagens->topLevelItem(0)) lvMensagens->setCurrentItem(first);
    // An empty page has no row to make current, so the text box is refreshed here and goes blank.
    showSelected();
}

void T_fmDLMensagens::showSelected() {
    const QTreeWidgetItem* item = lvMensagens->currentItem();
    meMensagem->setPlainText(item ? item->data(0, kTextRole).toString() : QString());
}

// Writes just the rows whose check box differs from kReadRole, then updates the role, so a second
// call stores nothing more. The role changes after SetRead: if that throws, the difference remains
// and the next call tries again.
void T_fmDLMensagens::saveReadMarks() {
    for (QTreeWidgetItem* item : itemsOf(lvMensagens)) {
        const bool read = item->checkState(ccLida) == Qt::Checked;
        if (read == item->data(0, kReadRole).toBool()) continue;
        Mailbox::SetRead(item->data(0, kIdRole).toLongLong(), read);
        item->setData(0, kReadRole, read);
    }
}

void T_fmDLMensagens::acNovaExecute() {
    T_fmDLMensagens_Nova dialog(this);
    // A message just sent shows up on the sent page alone, so the received page is not reloaded.
    if (dialog.exec() == QDialog::Accepted && page() == Mailbox::TPage::Sent) LoadList();
}

void T_fmDLMensagens::acExcluirExecute() {
    const QList<QTreeWidgetItem*> selected = lvMensagens->selectedItems();
    if (selected.isEmpty())
        RaiseError(QStringLiteral("Por favor, selecione a mensagem a ser excluída."));
    if (!Confirm(
            QStringLiteral("A mensagem selecionada será excluída.\r\n\r\nVocê quer continuar?")))
        return;
    // Taken before the reload, which deletes the items that currentItem() and the selection point
    // to; the ids are copied out for the same reason.
    const int position = lvMensagens->indexOfTopLevelItem(lvMensagens->currentItem());
    QList<qint64> ids;
    for (QTreeWidgetItem* item : selected)
        ids << item->data(0, kIdRole).toLongLong();
    Mailbox::Delete(page(), ids);
    LoadList();
    const int count = lvMensagens->topLevelItemCount();
    if (count > 0) {
        lvMensagens->clearSelection();
        // Keeps the cursor near the deleted rows. With five rows, deleting 3 and 4 while 4 is
        // current leaves three, and qBound(0, 4, 2) picks row 2, the new last one. A position of
        // -1, when no row was current, becomes 0.
        QTreeWidgetItem* item = lvMensagens->topLevelItem(qBound(0, position, count - 1));
        lvMensagens->setCurrentItem(item);
        item->setSelected(true);
    }
}

void T_fmDLMensagens::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_loaded) return;
    // Set before loading, so showing the window again does not repeat the load, even when the
    // first one failed.
    m_loaded = true;
    T_fmDL::RunShown([this] { LoadList(); });
}

void T_fmDLMensagens::closeEvent(QCloseEvent* event) {
    T_fmDL::RunShown([this] { saveReadMarks(); });
    event->accept();
}

// ---- A new message -----------------------------------------------------------------------------

T_fmDLMensagens_Nova::T_fmDLMensagens_Nova(QWidget* parent)
    : T_fmDL(parent, QStringLiteral("_fmDLMensagens_Nova")) {
    // The recipients are not read here but on the first show, after the caller has had the chance
    // to set FDestinatario.
    setWindowTitle(QStringLiteral("Nova mensagem"));
    cbPara = new QComboBox(pnCampos);
    cbPara->setObjectName(QStringLiteral("cbPara"));
    edAssunto = new QLineEdit(pnCampos);
    edAssunto->setObjectName(QStringLiteral("edAssunto"));
    edAssunto->setMaxLength(100);
    meMensagem = new QPlainTextEdit(pnCampos);
    meMensagem->setObjectName(QStringLiteral("meMensagem"));
    // Tab moves on to the next control instead of typing a tab into the message.
    meMensagem->setTabChangesFocus(true);
    auto* form = new QFormLayout(pnCampos);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignTop);
    const auto row = [&](const QString& caption, QWidget* control) {
        auto* label = new QLabel(caption, pnCampos);
        label->setBuddy(control);
        form->addRow(label, control);
    };
    row(QStringLiteral("&Para:"), cbPara);
    row(QStringLiteral("&Assunto:"), edAssunto);
    row(QStringLiteral("&Mensagem:"), meMensagem);
    resize(480, 320);
}

void T_fmDLMensagens_Nova::showEvent(QShowEvent* event) {
    // The box is never empty after the first fill, so a later show keeps the recipient chosen.
    if (cbPara->count() == 0) {
        cbPara->addItem(kTodos);
        cbPara->addItems(Mailbox::Recipients(SessionInfo().CurrentUser.ID));
        const int preselected = cbPara->findText(FDestinatario, Qt::MatchFixedString);
        if (!FDestinatario.isEmpty() && preselected > 0) cbPara->setCurrentIndex(preselected);
    }
    T_fmDL::showEvent(event);
}

void T_fmDLMensagens_Nova::buOKClick() {
    if (edAssunto->text().trimmed().isEmpty())
        ShowControlError(edAssunto, QStringLiteral("Por favor, informe o assunto desta mensagem."));
    const QString recipient = cbPara->currentIndex() <= 0 ? QString() : cbPara->currentText();
    Mailbox::Send(recipient, edAssunto->text(), meMensagem->toPlainText());
    // Reached when Send did not throw; otherwise the dialog stays open with what was typed.
    T_fmDL::buOKClick();
}
