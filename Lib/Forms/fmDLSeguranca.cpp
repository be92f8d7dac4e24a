/*
 * Administers user groups, users, the membership between them and the rights of each group. The
 * main dialog owns one administration object and lends it to the group, user and rights dialogs,
 * which record their changes in it; the "Aplicar" button, or OK when something is pending, applies
 * them. Each action of the main dialog ends in atualizar, which rebuilds the lists of the visible
 * page and the state of the buttons from that object, so the widgets hold no membership data of
 * their own. Entries are looked up by the name shown in the combo boxes and lists. Fingerprints
 * are the exception: their window receives the connection itself and needs a user whose inclusion
 * has been applied.
 */
#include "Lib/Forms/fmDLSeguranca.h"

#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Forms/fm.h"
#include "Lib/Forms/fmPR.h"
#include "Lib/Forms/fmSegurancaDigitais.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include "platform/UserInterface.h"

#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QPushButton* button(const QString& name, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Push buttons in a Qt dialog are auto-default, so Enter could press whichever has the focus;
    // this leaves Enter to the dialog's own default button.
    b->setAutoDefault(false);
    return b;
}

// The names of groups or users.
template <class Item> QStringList names(const std::vector<Item>& list) {
    QStringList n;
    for (const Item& i : list)
        n << i.nome;
    return n;
}

// Returns copies of the texts, so the result stays valid after the list is cleared and filled
// again.
QStringList selected(const QListWidget* list) {
    QStringList n;
    for (const QListWidgetItem* item : list->selectedItems())
        n << item->text();
    return n;
}

// A member list: its items are dragged onto the other list of its page, and it takes a
// drop only from that list, and only while that list has items.
class TListaDeMembros : public QListWidget {
public:
    // The format marks a drag as coming from a member list; its data is the object name of the
    // source list.
    static constexpr char Formato[] = "application/x-quirel-membros";

    explicit TListaDeMembros(QWidget* parent) : QListWidget(parent) {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        // A move action would make the item view remove the dragged rows from the source by
        // itself. With a copy, the source changes only when the lists are rebuilt.
        setDefaultDropAction(Qt::CopyAction);
    }
    // Set by pagina for both lists of a page. While it is null, fromPartner refuses any drop.
    QListWidget* partner = nullptr;
    // Called after an accepted drop. The names to move are not passed along: they are read from
    // the selection of the partner list.
    std::function<void()> onDrop;

protected:
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override {
        QMimeData* data = QListWidget::mimeData(items);
        data->setData(QString::fromLatin1(Formato), objectName().toUtf8());
        return data;
    }
    void dragEnterEvent(QDragEnterEvent* e) override { accept(e); }
    void dragMoveEvent(QDragMoveEvent* e) override { accept(e); }
    // The base class is not called, since it would insert the dragged items here. A drop is only a
    // signal to run onDrop.
    void dropEvent(QDropEvent* e) override {
        if (!fromPartner(e->mimeData())) return e->ignore();
        // The lists are filled again from what changed: nothing is moved by the drag itself.
        e->setDropAction(Qt::CopyAction);
        e->accept();
        // The zero timer postpones the move until this handler has returned, because the move
        // clears and refills both lists. With the list as context, the call is dropped if the list
        // is destroyed first.
        if (onDrop) QTimer::singleShot(0, this, onDrop);
    }

private:
    // The source is recognised by object name, not by pointer, so the two lists of a page need
    // different names, and lists on different pages must not share one. A drag from another
    // program lacks the format and yields empty data, which does not match.
    bool fromPartner(const QMimeData* data) const {
        return partner && partner->count() > 0 && data &&
               data->data(QString::fromLatin1(Formato)) == partner->objectName().toUtf8();
    }
    // One method serves both events, since the drag enter event derives from the drag move event.
    // Both must answer, or the cursor would show a wrong state while over the list.
    void accept(QDragMoveEvent* e) {
        if (fromPartner(e->mimeData()))
            e->acceptProposedAction();
        else
            e->ignore();
    }
};

} // namespace

// ---- The security dialog ------------------------------------------------------------------

T_fmDLSeguranca::T_fmDLSeguranca(QWidget* parent)
    : T_dl(parent, QStringLiteral("_fmDLSeguranca")),
      m_adm(std::make_unique<TAdministracaoDeSeguranca>(Session())) {
    setWindowTitle(QStringLiteral("Segurança"));
    auto* column = new QVBoxLayout(pnCampos);
    pcPaginas = new QTabWidget(pnCampos);
    pcPaginas->setObjectName(QStringLiteral("pcPaginas"));
    column->addWidget(pcPaginas);
    // The call creates the controls and stores them in the members passed by reference, so those
    // members are usable only after it. Its counterpart below swaps the roles: there a user is
    // chosen and groups are listed.
    tsGrupos = pagina(QStringLiteral("tsGrupos"), QStringLiteral("Grupos"), cbGrupos, buNovoGrupo,
                      buEditarGrupo, buExcluirGrupo, lbUsuariosDisponiveis, lbUsuariosAssociados,
                      buAssociarUsuario, buDesassociarUsuario, QStringLiteral("usuários"));
    tsUsuarios =
        pagina(QStringLiteral("tsUsuarios"), QStringLiteral("Usuários"), cbUsuarios, buNovoUsuario,
               buEditarUsuario, buExcluirUsuario, lbGruposDisponiveis, lbGruposAssociados,
               buAssociarGrupo, buDesassociarGrupo, QStringLiteral("grupos"));
    buDigitais =
        button(QStringLiteral("buDigitais"), QStringLiteral("Cadastrar &Digitais..."), tsUsuarios);
    // The cast is unchecked and relies on pagina giving the page a grid layout. Row 1 is the one
    // pagina leaves free between the combo row and the list labels.
    static_cast<QGridLayout*>(tsUsuarios->layout())
        ->addWidget(buDigitais, 1, 0, 1, 4, Qt::AlignLeft);
    lbAplicar = new QLabel(QStringLiteral("Existem atualizações a serem aplicadas"), pnCampos);
    lbAplicar->setObjectName(QStringLiteral("lbAplicar"));
    lbAplicar->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold;"));
    column->addWidget(lbAplicar);

    // Also an unchecked cast: the button panel must have a horizontal box layout, or the insertion
    // at position 0 is undefined.
    auto* buttons = static_cast<QHBoxLayout*>(pnBotoes->layout());
    buResponsabilidades = button(QStringLiteral("buResponsabilidades"),
                                 QStringLiteral("Responsabilidades..."), pnBotoes);
    buttons->insertWidget(0, buResponsabilidades);
    buAplicar = button(QStringLiteral("buAplicar"), QStringLiteral("&Aplicar"), pnBotoes);
    buttons->addWidget(buAplicar);

    // Connects a button to a method and refreshes afterwards, so the methods themselves need not
    // update lists, buttons or the pending notice.
    const auto on = [this](QPushButton* b, void (T_fmDLSeguranca::*f)()) {
        connect(b, &QPushButton::clicked, this, [this, f] {
            RunShown([this, f] { (this->*f)(); });
            atualizar();
        });
    };
    on(buNovoGrupo, &T_fmDLSeguranca::NovoGrupo);
    on(buEditarGrupo, &T_fmDLSeguranca::EditarGrupo);
    on(buExcluirGrupo, &T_fmDLSeguranca::ExcluirGrupo);
    on(buNovoUsuario, &T_fmDLSeguranca::NovoUsuario);
    on(buEditarUsuario, &T_fmDLSeguranca::EditarUsuario);
    on(buExcluirUsuario, &T_fmDLSeguranca::ExcluirUsuario);
    on(buResponsabilidades, &T_fmDLSeguranca::Responsabilidades);
    on(buDigitais, &T_fmDLSeguranca::Digitais);
    on(buAplicar, &T_fmDLSeguranca::buAplicarClick);
    // The arrows, a double click and a drop move the selected names to the list they point to.
    const auto mover = [this](bool paraAssociados) {
        // The direction is captured by value, because the returned slot outlives this call.
        return [this, paraAssociados] {
            RunShown([this, paraAssociados] { Mover(paraAssociados); });
            atualizar();
        };
    };
    for (QPushButton* b : {buAssociarUsuario, buAssociarGrupo})
        connect(b, &QPushButton::clicked, this, mover(true));
    for (QPushButton* b : {buDesassociarUsuario, buDesassociarGrupo})
        connect(b, &QPushButton::clicked, this, mover(false));
    for (QListWidget* l : {lbUsuariosDisponiveis, lbGruposDisponiveis}) {
        connect(l, &QListWidget::itemDoubleClicked, this, mover(true));
        // The direction is the opposite of the double click above. Double-clicking an available
        // name associates it, but a drop on this list comes from the associated one, so it removes
        // the association.
        static_cast<TListaDeMembros*>(l)->onDrop = mover(false);
    }
    for (QListWidget* l : {lbUsuariosAssociados, lbGruposAssociados}) {
        connect(l, &QListWidget::itemDoubleClicked, this, mover(false));
        static_cast<TListaDeMembros*>(l)->onDrop = mover(true);
    }
    for (QComboBox* c : {cbGrupos, cbUsuarios})
        connect(c, &QComboBox::currentIndexChanged, this, [this] {
            // While preencher is clearing and filling a combo box, the index passes through
            // intermediate values; refreshing for them would query entries that are about to
            // change.
            if (!m_preenchendo) atualizar();
        });
    // Connected after both pages exist. Adding the first tab already changes the current page, and
    // a refresh then would use controls not yet created.
    connect(pcPaginas, &QTabWidget::currentChanged, this, [this] { atualizar(); });
    preencher(cbGrupos, names(m_adm->Grupos()), QString());
    // The user page starts on the user of the session, if the list has that name; otherwise on its
    // first entry.
    preencher(cbUsuarios, names(m_adm->Usuarios()), SessionInfo().CurrentUser.Name);
    atualizar();
    resize(560, 420);
}

T_fmDLSeguranca::~T_fmDLSeguranca() = default;

// Builds one page and returns its controls through the reference parameters. Both pages share this
// layout, and only the names, captions and the meaning of the two lists differ.
QWidget* T_fmDLSeguranca::pagina(const QString& name, const QString& caption, QComboBox*& combo,
                                 QPushButton*& novo, QPushButton*& editar, QPushButton*& excluir,
                                 QListWidget*& disponiveis, QListWidget*& associados,
                                 QPushButton*& associar, QPushButton*& desassociar,
                                 const QString& listCaption) {
    auto* page = new QWidget;
    page->setObjectName(name);
    pcPaginas->addTab(page, caption);
    auto* grid = new QGridLayout(page);
    combo = new QComboBox(page);
    combo->setObjectName(name == QLatin1String("tsGrupos") ? QStringLiteral("cbGrupos")
                                                           : QStringLiteral("cbUsuarios"));
    combo->setMinimumWidth(220);
    // Button names come from the page name without its first two letters: "tsGrupos" gives
    // "Grupos" and so "buNovoGrupos", in the plural, unlike the member buNovoGrupo. A lookup by
    // object name must use that form.
    const QString prefix = name.mid(2);
    novo = button(QStringLiteral("buNovo") + prefix, QStringLiteral("No&vo..."), page);
    editar = button(QStringLiteral("buEditar") + prefix, QStringLiteral("&Editar..."), page);
    excluir = button(QStringLiteral("buExcluir") + prefix, QStringLiteral("E&xcluir"), page);
    auto* top = new QHBoxLayout;
    top->addWidget(combo, 1);
    top->addWidget(novo);
    top->addWidget(editar);
    top->addWidget(excluir);
    grid->addLayout(top, 0, 0, 1, 4);
    auto* available = new TListaDeMembros(page);
    auto* members = new TListaDeMembros(page);
    // Each list must know the other before a drag between them can be accepted.
    available->partner = members;
    members->partner = available;
    disponiveis = available;
    // The caption is capitalised and keeps its accent: "usuários" gives "lbUsuáriosDisponiveis".
    // These names also identify the source of a drag, so the two lists must keep different
    // endings.
    disponiveis->setObjectName(QStringLiteral("lb") + listCaption.left(1).toUpper() +
                               listCaption.mid(1) + QStringLiteral("Disponiveis"));
    associados = members;
    associados->setObjectName(QStringLiteral("lb") + listCaption.left(1).toUpper() +
                              listCaption.mid(1) + QStringLiteral("Associados"));
    // Several names can be selected and moved at once. Sorting by text means the order in which
    // the names are added does not matter.
    for (QListWidget* l : {disponiveis, associados}) {
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        l->setSortingEnabled(true);
    }
    associar = button(QStringLiteral("buAssociar") + prefix, QStringLiteral("&>"), page);
    desassociar = button(QStringLiteral("buDesassociar") + prefix, QStringLiteral("&<"), page);
    auto* availableLabel = new QLabel(QStringLiteral("&Disponíveis:"), page);
    availableLabel->setBuddy(disponiveis);
    auto* membersLabel = new QLabel(QStringLiteral("&Associados:"), page);
    membersLabel->setBuddy(associados);
    // Rows 2 and 3 hold the labels and lists; row 1 stays empty here, and the user page puts its
    // fingerprint button there.
    grid->addWidget(availableLabel, 2, 0);
    grid->addWidget(membersLabel, 2, 2);
    grid->addWidget(disponiveis, 3, 0);
    auto* arrows = new QVBoxLayout;
    arrows->addStretch();
    arrows->addWidget(associar);
    arrows->addWidget(desassociar);
    arrows->addStretch();
    grid->addLayout(arrows, 3, 1);
    grid->addWidget(associados, 3, 2, 1, 2);
    // Only the columns of the two lists grow with the window, and the arrows between them keep
    // their width.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    return page;
}

bool T_fmDLSeguranca::paginaDeGrupos() const {
    return pcPaginas->currentWidget() == tsGrupos;
}

// Refills a combo box and selects the given name, or the one already chosen if none is given. The
// index signal has no effect meanwhile, so the caller must see that atualizar runs afterwards.
void T_fmDLSeguranca::preencher(QComboBox* combo, const QStringList& list, const QString& current) {
    m_preenchendo = true;
    // Read before clear, which would lose the current text.
    const QString keep = current.isEmpty() ? combo->currentText() : current;
    combo->clear();
    combo->addItems(list);
    // The match ignores case but needs the whole text. With entries "A" and "B", "b" selects index
    // 1 and "C", not found, falls back to 0; an empty list gives -1.
    const int at = combo->findText(keep, Qt::MatchFixedString);
    combo->setCurrentIndex(at >= 0 ? at : (combo->count() > 0 ? 0 : -1));
    m_preenchendo = false;
}

// Rebuilds both lists of the visible page from the administration object. The other page is left
// stale until it is shown, when the tab change triggers a new refresh.
void T_fmDLSeguranca::atualizarListas() {
    const auto fill = [](QListWidget* list, const QStringList& items) {
        // The current row is -1 when there is none, hence the lower bound of 0. The upper bound is
        // applied after refilling: row 4 in a list that now has 3 items becomes row 2.
        const int row = qMax(list->currentRow(), 0);
        list->clear();
        list->addItems(items);
        // NoUpdate sets the current row without selecting it. A selected row would be moved by the
        // next click on an arrow although the user had not picked it.
        if (list->count() > 0)
            list->setCurrentRow(qMin(row, list->count() - 1), QItemSelectionModel::NoUpdate);
    };
    // The page of the groups lists a group's users; the page of the users, a user's groups.
    const bool grupos = paginaDeGrupos();
    QComboBox* escolhido = grupos ? cbGrupos : cbUsuarios;
    QListWidget* associados = grupos ? lbUsuariosAssociados : lbGruposAssociados;
    QListWidget* disponiveis = grupos ? lbUsuariosDisponiveis : lbGruposDisponiveis;
    QStringList members;
    // With no entry chosen there is no name to look up, so the members stay empty.
    if (escolhido->currentIndex() >= 0)
        members = grupos ? m_adm->UsuariosDe(m_adm->Grupo(escolhido->currentText()).id)
                         : m_adm->GruposDe(m_adm->Usuario(escolhido->currentText()).id);
    // Available means everyone on the other side who is not a member: with A, B and C existing and
    // B associated, A and C remain.
    QStringList others = grupos ? names(m_adm->Usuarios()) : names(m_adm->Grupos());
    fill(associados, members);
    for (const QString& m : members)
        others.removeAll(m);
    // Without a chosen group or user there is nothing to associate to, so the list is left empty,
    // which also disables the arrow below.
    fill(disponiveis, escolhido->currentIndex() >= 0 ? others : QStringList());
    (grupos ? buAssociarUsuario : buAssociarGrupo)->setEnabled(disponiveis->count() > 0);
    (grupos ? buDesassociarUsuario : buDesassociarGrupo)->setEnabled(associados->count() > 0);
}

// Brings the whole dialog into line with the administration object. It is called after each
// action, page change and choice in a combo box.
void T_fmDLSeguranca::atualizar() {
    RunShown([this] { atualizarListas(); });
    // A count above zero implies a selected entry, because preencher selects the first one when
    // the wanted name is missing.
    const bool grupos = cbGrupos->count() > 0;
    const bool usuarios = cbUsuarios->count() > 0;
    buEditarGrupo->setEnabled(grupos);
    buExcluirGrupo->setEnabled(grupos);
    buEditarUsuario->setEnabled(usuarios);
    buExcluirUsuario->setEnabled(usuarios);
    buDigitais->setEnabled(usuarios);
    // Rights belong to groups, so the button appears only on their page.
    buResponsabilidades->setVisible(paginaDeGrupos());
    buResponsabilidades->setEnabled(grupos);
    // Here Aplicar only asks whether changes are waiting; buAplicarClick is what applies them.
    buAplicar->setEnabled(Aplicar());
    lbAplicar->setVisible(Aplicar());
}

// Moves the selected names of the visible page. The page and the direction together pick the
// source list; with nothing selected the loop does nothing.
void T_fmDLSeguranca::Mover(bool paraAssociados) {
    const bool grupos = paginaDeGrupos();
    QListWidget* source = grupos ? (paraAssociados ? lbUsuariosDisponiveis : lbUsuariosAssociados)
                                 : (paraAssociados ? lbGruposDisponiveis : lbGruposAssociados);
    const QStringList chosen = selected(source);
    for (const QString& name : chosen) {
        // One side of the pair is fixed by the combo box and the other is the name being moved: on
        // the group page the name is a user, on the user page it is a group.
        const qint64 usuario =
            grupos ? m_adm->Usuario(name).id : m_adm->Usuario(cbUsuarios->currentText()).id;
        const qint64 grupo =
            grupos ? m_adm->Grupo(cbGrupos->currentText()).id : m_adm->Grupo(name).id;
        m_adm->Associar(usuario, grupo, paraAssociados);
    }
}

// The id 0 tells the form to create a group. After acceptance the combo box selects the new name,
// trimmed as typed; a cancelled form leaves the box as it was.
void T_fmDLSeguranca::NovoGrupo() {
    T_fmDLSegurancaRegras form(*m_adm, 0, this);
    if (form.exec() == QDialog::Accepted)
        preencher(cbGrupos, names(m_adm->Grupos()), form.edDescricao->text().trimmed());
}

void T_fmDLSeguranca::EditarGrupo() {
    // The id, not the name, is handed over, since the name is what the form may change.
    T_fmDLSegurancaRegras form(*m_adm, m_adm->Grupo(cbGrupos->currentText()).id, this);
    if (form.exec() == QDialog::Accepted)
        preencher(cbGrupos, names(m_adm->Grupos()), form.edDescricao->text().trimmed());
}

void T_fmDLSeguranca::ExcluirGrupo() {
    const TAdministracaoDeSeguranca::TGrupo g = m_adm->Grupo(cbGrupos->currentText());
    // Checked before the question, so the user is not asked to confirm something that would be
    // refused.
    if (g.id == TAdministracaoDeSeguranca::Administradores)
        RaiseSorry(QStringLiteral("o grupo de administradores não pode ser excluído."));
    if (!Confirm(QStringLiteral("Excluir o grupo \"") + g.nome + QStringLiteral("\"?"))) return;
    m_adm->ExcluirGrupo(g.id);
    // No name is given, so the box looks for the deleted one, does not find it and falls to the
    // first remaining group.
    preencher(cbGrupos, names(m_adm->Grupos()), QString());
}

void T_fmDLSeguranca::NovoUsuario() {
    T_fmDLSegurancaUsuarios form(*m_adm, 0, this);
    if (form.exec() == QDialog::Accepted)
        preencher(cbUsuarios, names(m_adm->Usuarios()), form.edNome->text().trimmed());
}

void T_fmDLSeguranca::EditarUsuario() {
    T_fmDLSegurancaUsuarios form(*m_adm, m_adm->Usuario(cbUsuarios->currentText()).id, this);
    if (form.exec() == QDialog::Accepted)
        preencher(cbUsuarios, names(m_adm->Usuarios()), form.edNome->text().trimmed());
}

// The entry is copied first; only its id goes to the removal. As with groups, the selection then
// falls to the first remaining user.
void T_fmDLSeguranca::ExcluirUsuario() {
    const TAdministracaoDeSeguranca::TUsuario u = m_adm->Usuario(cbUsuarios->currentText());
    m_adm->ExcluirUsuario(u.id); // refuses oneself and ADMIN before anything is asked
    preencher(cbUsuarios, names(m_adm->Usuarios()), QString());
}

void T_fmDLSeguranca::Responsabilidades() {
    const TAdministracaoDeSeguranca::TGrupo g = m_adm->Grupo(cbGrupos->currentText());
    std::vector<TMenuItem> menu;
    // The menu tree comes from the main form. If that form is of another class the cast gives
    // null, and the rights tree is built with an empty menu.
    if (auto* main = qobject_cast<T_fmPR*>(MainForm())) menu = main->menuTree();
    T_fmDLSegurancaRegrasOpcoes tree(*m_adm, g.id, menu, this);
    tree.exec();
}

void T_fmDLSeguranca::Digitais() {
    const TAdministracaoDeSeguranca::TUsuario u = m_adm->Usuario(cbUsuarios->currentText());
    // A user added but not yet applied has no positive id, and fingerprints are recorded against
    // that id, so the inclusion must be applied first.
    if (u.id <= 0)
        RaiseSorry(QStringLiteral("aplique a inclusão do usuário antes de cadastrar as suas "
                                  "digitais."));
    T_fmSegurancaDigitais window(m_adm->conexao(), u.id, u.nome, this);
    window.exec();
}

void T_fmDLSeguranca::buAplicarClick() {
    m_adm->Aplicar();
    // Both boxes are filled again after applying; with no name given, each keeps its chosen entry
    // if it still exists.
    preencher(cbGrupos, names(m_adm->Grupos()), QString());
    preencher(cbUsuarios, names(m_adm->Usuarios()), QString());
}

// If applying raises an error, the base method is not reached, and the dialog does not go through
// its normal closing.
void T_fmDLSeguranca::buOKClick() {
    if (Aplicar()) buAplicarClick();
    T_dl::buOKClick();
}

// ---- Groups -------------------------------------------------------------------------------

T_fmDLSegurancaRegras::T_fmDLSegurancaRegras(TAdministracaoDeSeguranca& adm, qint64 grupo,
                                             QWidget* parent)
    : T_dl(parent, QStringLiteral("_fmDLSegurancaRegras")), m_adm(adm), m_grupo(grupo) {
    setWindowTitle(QStringLiteral("Grupos"));
    auto* form = new QFormLayout(pnCampos);
    edIdentificacao = new QLineEdit(pnCampos);
    edIdentificacao->setObjectName(QStringLiteral("edIdentificacao"));
    edIdentificacao->setReadOnly(true);
    edIdentificacao->setFocusPolicy(Qt::NoFocus);
    edIdentificacao->setMaximumWidth(90);
    edDescricao = new QLineEdit(pnCampos);
    edDescricao->setObjectName(QStringLiteral("edDescricao"));
    edDescricao->setMaxLength(40);
    edDescricao->setMinimumWidth(260);
    form->addRow(QStringLiteral("&Identificação:"), edIdentificacao);
    form->addRow(QStringLiteral("&Descrição:"), edDescricao);
    // The id 0 means a new group and leaves the fields blank. An id not found in the list does the
    // same, without an error.
    if (grupo != 0) {
        for (const auto& g : adm.Grupos())
            if (g.id == grupo) {
                // Only a positive id is shown. A group still waiting to be applied is found by its
                // id, but its field stays blank and gets the "(novo)" hint below.
                edIdentificacao->setText(g.id > 0 ? QString::number(g.id) : QString());
                edDescricao->setText(g.nome);
            }
    }
    if (edIdentificacao->text().isEmpty())
        edIdentificacao->setPlaceholderText(QStringLiteral("(novo)"));
}

void T_fmDLSegurancaRegras::buOKClick() {
    try {
        if (m_grupo == 0)
            m_grupo = m_adm.NovoGrupo(edDescricao->text());
        else
            m_adm.RenomearGrupo(m_grupo, edDescricao->text());
    } catch (const EError& e) {
        ShowControlError(edDescricao, e.message());
    }
    T_dl::buOKClick();
}

// ---- Users --------------------------------------------------------------------------------

T_fmDLSegurancaUsuarios::T_fmDLSegurancaUsuarios(TAdministracaoDeSeguranca& adm, qint64 usuario,
                                                 QWidget* parent)
    : T_dl(parent, QStringLiteral("_fmDLSegurancaUsuarios")), m_adm(adm), m_usuario(usuario) {
    setWindowTitle(QStringLiteral("Usuários"));
    auto* form = new QFormLayout(pnCampos);
    // Creates one input with its name and length limit; password inputs also hide their text and
    // carry the TypedAsIs property.
    const auto edit = [this](const char* name, int length, bool password) {
        auto* e = new QLineEdit(pnCampos);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(length);
        if (password) {
            e->setEchoMode(QLineEdit::Password);
            e->setProperty(TypedAsIs, true);
        }
        return e;
    };
    edIdentificacao = edit("edIdentificacao", 20, false);
    edIdentificacao->setReadOnly(true);
    edIdentificacao->setFocusPolicy(Qt::NoFocus);
    edIdentificacao->setMaximumWidth(90);
    edNome = edit("edNome", 60, false);
    edNome->setMinimumWidth(260);
    edSenha = edit("edSenha", 64, true);
    edConfirmar = edit("edConfirmar", 64, true);
    edMaximoDeConexoes = edit("edMaximoDeConexoes", 10, false);
    edMaximoDeConexoes->setValidator(new QIntValidator(1, 32767, edMaximoDeConexoes));
    // A blank field stands for no limit, and this hint says so where a number would be.
    edMaximoDeConexoes->setPlaceholderText(QStringLiteral("(Ilimitado)"));
    edMaximoDeConexoes->setMaximumWidth(90);
    form->addRow(QStringLiteral("&Identificação:"), edIdentificacao);
    form->addRow(QStringLiteral("&Nome:"), edNome);
    form->addRow(QStringLiteral("&Senha:"), edSenha);
    form->addRow(QStringLiteral("&Confirmar:"), edConfirmar);
    form->addRow(QStringLiteral("&Máximo de conexões permitidas:"), edMaximoDeConexoes);
    if (usuario != 0) {
        for (const auto& u : adm.Usuarios())
            if (u.id == usuario) {
                edIdentificacao->setText(u.id > 0 ? QString::number(u.id) : QString());
                edNome->setText(u.nome);
                // A user without a limit has no value here, so the field stays blank and shows its
                // hint.
                if (u.conexoes) edMaximoDeConexoes->setText(QString::number(*u.conexoes));
            }
        // A stored password is never shown: a new one replaces it, none keeps it.
        edSenha->setPlaceholderText(QStringLiteral("(a senha atual não muda)"));
        edConfirmar->setPlaceholderText(QStringLiteral("(a senha atual não muda)"));
    }
    if (edIdentificacao->text().isEmpty())
        edIdentificacao->setPlaceholderText(QStringLiteral("(novo)"));
}

void T_fmDLSegurancaUsuarios::buOKClick() {
    // Compared before anything is recorded. Both fields are cleared, since hidden text gives no
    // way to see which of the two was mistyped.
    if (edSenha->text() != edConfirmar->text()) {
        edSenha->clear();
        edConfirmar->clear();
        ShowControlError(edSenha, QStringLiteral("A senha digitada não coincide com a senha "
                                                 "confirmada.\r\n\r\nPor favor, digite-as "
                                                 "novamente."));
    }
    const QString max = edMaximoDeConexoes->text().trimmed();
    // Blank becomes an optional without value, meaning no limit, while "5" becomes 5. Zero is not
    // used as a sign for unlimited.
    const std::optional<int> conexoes =
        max.isEmpty() ? std::nullopt : std::optional<int>(max.toInt());
    try {
        // As in the group form, the new id is kept so that a repeated OK changes this user instead
        // of adding another.
        if (m_usuario == 0)
            m_usuario = m_adm.NovoUsuario(edNome->text(), edSenha->text(), conexoes);
        else
            m_adm.AlterarUsuario(m_usuario, edNome->text(), edSenha->text(), conexoes);
    } catch (const EError& e) {
        // The field to point at is chosen by the wording of the error: one containing "senha" in
        // lower case goes to the password, the rest to the name. Rewording those messages can send
        // the focus to the wrong field.
        const bool password = e.message().contains(QLatin1String("senha"));
        ShowControlError(password ? edSenha : edNome, e.message());
    }
    T_dl::buOKClick();
}

// ---- Rights tree ---------------------------------------------------------------------------

T_fmDLSegurancaRegrasOpcoes::T_fmDLSegurancaRegrasOpcoes(TAdministracaoDeSeguranca& adm,
                                                         qint64 grupo,
                                                         const std::vector<TMenuItem>& menu,
                                                         QWidget* parent)
    : T_dl(parent, QStringLiteral("_fmDLSegurancaRegrasOpcoes")), m_adm(adm), m_grupo(grupo),
      m_arvore(UserInterface::ApplicationTitle(), menu, AdditionalRightsCatalogue(),
               adm.Direitos(grupo), grupo == TAdministracaoDeSeguranca::Administradores) {
    setWindowTitle(QStringLiteral("Responsabilidades"));
    setSizeGripEnabled(true);
    fm()->setBorderStyle(TBorderStyle::Sizeable);
    auto* column = new QVBoxLayout(pnCampos);
    tvOpcoes = new QTreeWidget(pnCampos);
    tvOpcoes->setObjectName(QStringLiteral("tvOpcoes"));
    tvOpcoes->setHeaderHidden(true);
    // Together with expandAll below, this keeps the tree permanently open: the user cannot
    // collapse a branch and overlook rights inside it.
    tvOpcoes->setItemsExpandable(false);
    tvOpcoes->setRootIsDecorated(false);
    column->addWidget(tvOpcoes);
    // Each parent must come before its children in the node list, because the parent's item is
    // taken from those already created. Items and nodes share the same index, which mostrar relies
    // on.
    for (int i = 0; i < m_arvore.count(); ++i) {
        const TArvoreDeDireitos::TNo& n = m_arvore.no(i);
        QTreeWidgetItem* item = n.parent < 0 ? new QTreeWidgetItem(tvOpcoes)
                                             : new QTreeWidgetItem(m_itens[size_t(n.parent)]);
        item->setText(0, n.caption);
        // The node index travels with the item, so a click can be traced back to its node.
        item->setData(0, Qt::UserRole, i);
        m_itens.push_back(item);
    }
    tvOpcoes->expandAll();
    if (!m_itens.empty()) tvOpcoes->setCurrentItem(m_itens.front());
    // The first drawing happens before the signal is connected, so it cannot count as a click.
    mostrar();
    connect(tvOpcoes, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        if (!m_mostrando) Alternar(item);
    });
    buExportar = new QPushButton(QStringLiteral("&Exportar"), pnBotoes);
    buExportar->setObjectName(QStringLiteral("buExportar"));
    buExportar->setAutoDefault(false);
    static_cast<QHBoxLayout*>(pnBotoes->layout())->insertWidget(0, buExportar);
    connect(buExportar, &QPushButton::clicked, this,
            [this] { RunShown([this] { buExportarClick(); }); });
    resize(500, 500);
}

// Redraws the whole tree, not one item, since a change in one node can alter the state of others.
// Setting check states and flags emits itemChanged, and the flag keeps Alternar from being called
// in a loop.
void T_fmDLSegurancaRegrasOpcoes::mostrar() {
    m_mostrando = true;
    for (size_t i = 0; i < m_itens.size(); ++i) {
        const int state = m_arvore.no(int(i)).state;
        QTreeWidgetItem* item = m_itens[i];
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // A node in the state Nenhum gets no check state, and so no box at all. The others show a
        // full, partial or empty box.
        if (state != TArvoreDeDireitos::Nenhum) {
            // Without this flag the box is still drawn but cannot be clicked, which is how a
            // read-only tree shows its rights.
            if (!m_arvore.SomenteLeitura()) flags |= Qt::ItemIsUserCheckable;
            item->setCheckState(0, state == TArvoreDeDireitos::Concedido ? Qt::Checked
                                   : state == TArvoreDeDireitos::Misto   ? Qt::PartiallyChecked
                                                                         : Qt::Unchecked);
        }
        item->setFlags(flags);
    }
    m_mostrando = false;
}

// The check state Qt has just set is not read. The node tree decides the new state, and mostrar
// then overwrites the box with it.
void T_fmDLSegurancaRegrasOpcoes::Alternar(QTreeWidgetItem* item) {
    if (!item) return;
    m_arvore.Alternar(item->data(0, Qt::UserRole).toInt());
    mostrar();
}

void T_fmDLSegurancaRegrasOpcoes::buOKClick() {
    // The rights go only into the shared administration object; they are applied with the other
    // pending changes by the main dialog.
    m_adm.DefinirDireitos(m_grupo, m_arvore.Direitos());
    T_dl::buOKClick();
}

void T_fmDLSegurancaRegrasOpcoes::buExportarClick() {
    // The export goes to a temporary text file, which is not deleted here because the program that
    // opens it may still be reading it.
    QFile file(CreateTempFile(QStringLiteral("txt")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        RaiseSorry(QStringLiteral("não foi possível gravar o arquivo \"") + file.fileName() +
                   QStringLiteral("\"."));
    file.write(m_arvore.Texto().toUtf8());
    // Closing flushes the buffered text, so the file is complete before another program opens it.
    file.close();
    UserInterface::OpenDocument(file.fileName());
}
