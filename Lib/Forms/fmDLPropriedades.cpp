/*
 * Edits which fields of the caller's table are visible and the filter on its records. The
 * constructor fills two field lists from the visible flags and builds a private dataset, tbFiltro,
 * whose single record holds the values to filter by; loadFilter then shows the present filter
 * either as such values or as an expression. Each edit calls changed(), which enables buAplicar,
 * and that enabled state is also what tells OK that something is pending. The caller's table is
 * not changed until Aplicar runs, and Aplicar builds the filter from whichever sub-page is in
 * front.
 */
#include "Lib/Forms/fmDLPropriedades.h"

#include "Lib/FieldRules.h"
#include "Lib/Forms/DBControls.h"
#include "Lib/Forms/fm.h"
#include "platform/Errors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The fields the dialog offers: texts, numbers, dates and memos.
bool offered(const TDataField& f) {
    return f.isText() || f.isNumeric() || f.isDateTime() || f.dataType() == TFieldType::Memo;
}

// These buttons never become the dialog's default one, so Enter does not press them, and they take
// the focus by Tab but not by a click.
QPushButton* smallButton(const QString& caption, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::TabFocus);
    b->setFixedWidth(44);
    return b;
}

QListWidget* list(const QString& name, QWidget* parent) {
    auto* l = new QListWidget(parent);
    l->setObjectName(name);
    // Several fields can be picked and moved in one go.
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return l;
}

} // namespace

T_fmDLPropriedades::T_fmDLPropriedades(TTable& dataSet, QWidget* parent)
    : T_dn(parent, QStringLiteral("_fmDLPropriedades")),
      dsFiltro(new TDataSource(this, QStringLiteral("dsFiltro"))), m_dataSet(dataSet) {
    setWindowTitle(QStringLiteral("Propriedades"));
    pcCampos->setTabBarAutoHide(false);
    pcCampos->setDocumentMode(false);
    // The first page comes from the base dialog and is merely given a second name here.
    tsCampos = tsCampos1;
    tsFiltro = new QWidget;
    tsFiltro->setObjectName(QStringLiteral("tsFiltro"));
    pcCampos->addTab(tsFiltro, QStringLiteral("Filtro"));
    buAplicar = new QPushButton(QStringLiteral("&Aplicar"), pnBotoes);
    buAplicar->setObjectName(QStringLiteral("buAplicar"));
    buAplicar->setAutoDefault(false);
    // A click does not take the focus, so the box being edited still has it when Aplicar starts.
    // That is why Aplicar makes the focused control hand over its text itself.
    buAplicar->setFocusPolicy(Qt::TabFocus);
    buAplicar->setMinimumWidth(96);
    // Puts the button before those already there. The cast is unchecked: the base dialog's button
    // panel must have a QHBoxLayout.
    static_cast<QHBoxLayout*>(pnBotoes->layout())->insertWidget(0, buAplicar);
    connect(buAplicar, &QPushButton::clicked, this, [this] { RunShown([this] { Aplicar(); }); });
    // A dialog of its own parameters: the dataset it edits is the caller's.
    dsFiltro->tag = 1;
    // Filling the controls fires the same signals as the user's edits; while this is set,
    // changed() ignores them. loadFilter comes last because it needs the boxes, tbFiltro and the
    // expression box that buildFilter makes.
    m_loading = true;
    buildFields();
    buildFilter();
    loadFilter();
    m_loading = false;
    buAplicar->setEnabled(false);
    resize(560, 460);
}

T_fmDLPropriedades::~T_fmDLPropriedades() {
    // Detaches the source first, so the boxes bound through it are not left attached to a dataset
    // that is going away.
    dsFiltro->setDataSet(nullptr);
}

// The row shows the label but carries the field name, by which Aplicar finds the field again. The
// item has no owner until it is added to a list.
QListWidgetItem* T_fmDLPropriedades::itemOf(const TDataField& field) {
    auto* item = new QListWidgetItem(field.displayLabel());
    item->setData(Qt::UserRole, field.fieldName());
    return item;
}

void T_fmDLPropriedades::buildFields() {
    auto* grid = new QGridLayout(tsCampos);
    auto* available = new QLabel(QStringLiteral("Campos &disponíveis:"), tsCampos);
    auto* visible = new QLabel(QStringLiteral("Campos &visíveis:"), tsCampos);
    lbDisponiveis = list(QStringLiteral("lbDisponiveis"), tsCampos);
    lbVisiveis = list(QStringLiteral("lbVisiveis"), tsCampos);
    available->setBuddy(lbDisponiveis);
    visible->setBuddy(lbVisiveis);
    auto* buttons = new QVBoxLayout;
    buAdicionar = smallButton(QStringLiteral("&>"), QStringLiteral("buAdicionar"), tsCampos);
    buAdicionarTodos =
        smallButton(QStringLiteral(">>"), QStringLiteral("buAdicionarTodos"), tsCampos);
    buRemover = smallButton(QStringLiteral("&<"), QStringLiteral("buRemover"), tsCampos);
    buRemoverTodos = smallButton(QStringLiteral("<<"), QStringLiteral("buRemoverTodos"), tsCampos);
    buttons->addStretch();
    for (QPushButton* b : {buAdicionar, buAdicionarTodos, buRemover, buRemoverTodos})
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addWidget(available, 0, 0);
    grid->addWidget(visible, 0, 2);
    grid->addWidget(lbDisponiveis, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(lbVisiveis, 1, 2);
    // Each offered field lands in exactly one list. A field of another type is in neither, so
    // Aplicar leaves its visible flag as it is.
    for (const auto& f : m_dataSet.fields())
        if (offered(*f)) (f->visible ? lbVisiveis : lbDisponiveis)->addItem(itemOf(*f));
    connect(buAdicionar, &QPushButton::clicked, this,
            [this] { move(lbDisponiveis, lbVisiveis, false); });
    connect(buAdicionarTodos, &QPushButton::clicked, this,
            [this] { move(lbDisponiveis, lbVisiveis, true); });
    connect(buRemover, &QPushButton::clicked, this,
            [this] { move(lbVisiveis, lbDisponiveis, false); });
    connect(buRemoverTodos, &QPushButton::clicked, this,
            [this] { move(lbVisiveis, lbDisponiveis, true); });
    // A double click works like the single-arrow button: move goes by the selection, not by the
    // item the signal names.
    connect(lbDisponiveis, &QListWidget::itemDoubleClicked, this,
            [this] { move(lbDisponiveis, lbVisiveis, false); });
    connect(lbVisiveis, &QListWidget::itemDoubleClicked, this,
            [this] { move(lbVisiveis, lbDisponiveis, false); });
}

void T_fmDLPropriedades::buildFilter() {
    auto* page = new QVBoxLayout(tsFiltro);
    auto* options = new QHBoxLayout;
    ckMaiusculas = new QCheckBox(QStringLiteral("&Maiúsculas/minúsculas"), tsFiltro);
    ckMaiusculas->setObjectName(QStringLiteral("ckMaiusculas"));
    ckPalavraInteira = new QCheckBox(QStringLiteral("&Palavra inteira"), tsFiltro);
    ckPalavraInteira->setObjectName(QStringLiteral("ckPalavraInteira"));
    buApagar = new QPushButton(QStringLiteral("Apa&gar"), tsFiltro);
    buApagar->setObjectName(QStringLiteral("buApagar"));
    buApagar->setAutoDefault(false);
    buApagar->setFocusPolicy(Qt::TabFocus);
    options->addWidget(ckMaiusculas);
    options->addWidget(ckPalavraInteira);
    options->addStretch();
    options->addWidget(buApagar);
    page->addLayout(options);
    pcFiltro = new QTabWidget(tsFiltro);
    pcFiltro->setObjectName(QStringLiteral("pcFiltro"));
    page->addWidget(pcFiltro, 1);
    connect(ckMaiusculas, &QCheckBox::toggled, this, [this] { changed(); });
    connect(ckPalavraInteira, &QCheckBox::toggled, this, [this] { changed(); });
    connect(buApagar, &QPushButton::clicked, this, [this] { RunShown([this] { Apagar(); }); });
    // Changing the sub-page counts as an edit, because the filter is built from the page in front.
    connect(pcFiltro, &QTabWidget::currentChanged, this, [this] { changed(); });

    // The sub-page of a value per field, over a copy of the dataset's fields.
    tsFiltroCampos = new QWidget;
    tsFiltroCampos->setObjectName(QStringLiteral("tsFiltroCampos"));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* values = new QWidget;
    auto* form = new QFormLayout(values);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setVerticalSpacing(4);
    scroll->setWidget(values);
    auto* fieldsPage = new QVBoxLayout(tsFiltroCampos);
    fieldsPage->setContentsMargins(0, 0, 0, 0);
    fieldsPage->addWidget(scroll);
    for (const auto& f : m_dataSet.fields()) {
        // A field that fails isData() gets no filter box, though it can still be shown or hidden
        // on the first page.
        if (!offered(*f) || !f->isData()) continue;
        // A separate copy of each field, so typing a value to look for never touches the caller's
        // records. The display and input settings are copied along, to make the box behave like
        // the original field.
        TDataField& copy = tbFiltro.addField(f->fieldName(), f->dataType(), f->size);
        copy.setDisplayLabel(f->displayLabel());
        copy.setAlignment(f->alignment());
        copy.displayWidth = f->displayWidth;
        copy.editMask = f->editMask;
        copy.displayFormat = f->displayFormat;
        copy.editFormat = f->editFormat;
        copy.currency = f->currency;
        copy.decimals = f->decimals;
        copy.validChars = f->validChars;
        copy.tag = f->tag | 1; // a zero is a value to look for
    }
    // The fields have to exist before the dataset is opened. insert() then gives the one blank
    // record the boxes edit; a field left null puts no condition in the filter.
    fm()->BindDataSets({&tbFiltro});
    dsFiltro->setDataSet(&tbFiltro);
    tbFiltro.open();
    tbFiltro.insert();
    for (const auto& f : tbFiltro.fields()) {
        auto* edit = new TDBEdit(values);
        edit->setObjectName(QStringLiteral("ed") + f->fieldName());
        edit->bind(dsFiltro, f->fieldName());
        // Stored in lower case, the form loadFilter uses to look a name up.
        FEdits.insert(f->fieldName().toLower(), edit);
        form->addRow(f->displayLabel() + QLatin1Char(':'), edit);
        // A box filled to its length hands over to the next one.
        connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString& text) {
            changed();
            // 32767 is the default limit of QLineEdit and is taken as no limit. With a limit of 5,
            // the fourth character stays in the box and the fifth moves the focus on. textEdited
            // fires for the user's typing alone, so values set by loadFilter do not move it.
            if (edit->maxLength() >= 32767 || text.size() < edit->maxLength()) return;
            // Follows the focus chain until it comes back to this box, passing over controls that
            // are disabled, hidden or not reachable by Tab. If none qualifies, the focus stays.
            for (QWidget* next = edit->nextInFocusChain(); next && next != edit;
                 next = next->nextInFocusChain())
                if ((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() &&
                    next->isVisibleTo(this)) {
                    next->setFocus(Qt::TabFocusReason);
                    return;
                }
        });
    }
    pcFiltro->addTab(tsFiltroCampos, QStringLiteral("Campos"));

    // The sub-page of an expression.
    tsExpressao = new QWidget;
    tsExpressao->setObjectName(QStringLiteral("tsExpressao"));
    auto* grid = new QGridLayout(tsExpressao);
    auto* fieldsLabel = new QLabel(QStringLiteral("C&ampos:"), tsExpressao);
    auto* operatorsLabel = new QLabel(QStringLiteral("&Operadores:"), tsExpressao);
    lbCampos = new QListWidget(tsExpressao);
    lbCampos->setObjectName(QStringLiteral("lbCampos"));
    lbOperadores = new QListWidget(tsExpressao);
    lbOperadores->setObjectName(QStringLiteral("lbOperadores"));
    lbOperadores->setMaximumWidth(90);
    fieldsLabel->setBuddy(lbCampos);
    operatorsLabel->setBuddy(lbOperadores);
    // Taken from tbFiltro, so the list names just the fields that also have a box on the other
    // sub-page.
    for (const auto& f : tbFiltro.fields())
        lbCampos->addItem(f->fieldName());
    for (const char* op : {">", "<", "= ", ">=", "<=", "<>", "AND", "OR", "(", ")"})
        lbOperadores->addItem(QString::fromLatin1(op));
    auto* listLabel = new QLabel(QStringLiteral("&Lista:"), tsExpressao);
    cbLista = new QComboBox(tsExpressao);
    cbLista->setObjectName(QStringLiteral("cbLista"));
    listLabel->setBuddy(cbLista);
    auto* expressionLabel = new QLabel(QStringLiteral("Expressão de &filtro:"), tsExpressao);
    meExpressao = new QPlainTextEdit(tsExpressao);
    meExpressao->setObjectName(QStringLiteral("meExpressao"));
    expressionLabel->setBuddy(meExpressao);
    grid->addWidget(fieldsLabel, 0, 0);
    grid->addWidget(operatorsLabel, 0, 1);
    grid->addWidget(lbCampos, 1, 0);
    grid->addWidget(lbOperadores, 1, 1);
    grid->addWidget(listLabel, 2, 0, 1, 2);
    grid->addWidget(cbLista, 3, 0, 1, 2);
    grid->addWidget(expressionLabel, 4, 0, 1, 2);
    grid->addWidget(meExpressao, 5, 0, 1, 2);
    grid->setRowStretch(1, 2);
    grid->setRowStretch(5, 1);
    pcFiltro->addTab(tsExpressao, QStringLiteral("Expressão"));
    // Examples made of the dataset's own fields.
    const TDataField* text = nullptr;
    const TDataField* number = nullptr;
    const TDataField* date = nullptr;
    // Takes the first field of each kind, and a kind the table lacks gives no example. With a text
    // field Nome and a number Codigo, the list gets "[Nome] = 'A*'" and "[Codigo] > 10" but no
    // date.
    for (const auto& f : tbFiltro.fields()) {
        if (!text && f->isText()) text = f.get();
        if (!number && f->isNumeric()) number = f.get();
        if (!date && f->isDateTime()) date = f.get();
    }
    // A blank first entry, so the box starts with no example chosen; picking it leaves the
    // expression alone.
    cbLista->addItem(QString());
    if (text) cbLista->addItem(QLatin1Char('[') + text->fieldName() + QStringLiteral("] = 'A*'"));
    if (number) cbLista->addItem(QLatin1Char('[') + number->fieldName() + QStringLiteral("] > 10"));
    if (date)
        cbLista->addItem(QLatin1Char('[') + date->fieldName() +
                         QStringLiteral("] >= '01/01/2024'"));
    connect(cbLista, &QComboBox::activated, this, [this](int index) {
        if (index > 0) meExpressao->setPlainText(cbLista->itemText(index));
    });
    // The two lists build an expression piece by piece at the cursor, each piece with a space
    // before it: double clicks on Codigo and then on ">" give " [Codigo] >". Selected text is
    // replaced.
    connect(lbCampos, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        meExpressao->insertPlainText(QStringLiteral(" [") + item->text() + QLatin1Char(']'));
    });
    connect(lbOperadores, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        meExpressao->insertPlainText(QLatin1Char(' ') + item->text());
    });
    connect(meExpressao, &QPlainTextEdit::textChanged, this, [this] { changed(); });
    // A change of one field counts as an edit; a signal without a field is ignored.
    connect(dsFiltro, &TDataSource::dataChange, this, [this](TDataField* f) {
        if (f) changed();
    });
}

// The dataset's filter: on the sub-page "Campos" when it is made of values of fields, on
// the sub-page "Expressão" otherwise.
void T_fmDLPropriedades::loadFilter() {
    const TDataSetFilter& filter = m_dataSet.recordFilter();
    ckMaiusculas->setChecked(filter.caseSensitive);
    // The check box means the opposite of partialCompare, here and in Aplicar.
    ckPalavraInteira->setChecked(!filter.partialCompare);
    // A filter made of values still goes to the expression sub-page if one of its fields has no
    // box here, since that condition could not be shown and would be lost on the next Aplicar.
    bool onFields = filter.isEqualities();
    for (const auto& [name, value] : filter.equalities())
        onFields = onFields && FEdits.contains(name.toLower());
    if (!onFields) {
        meExpressao->setPlainText(filter.text());
        pcFiltro->setCurrentWidget(tsExpressao);
        return;
    }
    for (const auto& [name, value] : filter.equalities()) {
        TDataField& f = tbFiltro.dataFieldByName(name);
        // A text is converted by the field itself into a value of its own type; other values are
        // set as they are.
        if (value.typeId() == QMetaType::QString)
            f.setValue(f.valueOfText(value.toString()));
        else
            f.setValue(value);
    }
    pcFiltro->setCurrentWidget(tsFiltroCampos);
}

// The button's state is the dialog's one record of unsaved edits, so a new control that affects
// the result has to call this.
void T_fmDLPropriedades::changed() {
    if (!m_loading) buAplicar->setEnabled(true);
}

void T_fmDLPropriedades::move(QListWidget* from, QListWidget* to, bool all) {
    // Collected before anything is moved, because taking a row shifts those after it: once row 1
    // is taken, the old row 2 is row 1.
    QList<QListWidgetItem*> items;
    for (int i = 0; i < from->count(); ++i)
        if (all || from->item(i)->isSelected()) items << from->item(i);
    // With nothing selected, the current row is moved. If there is none either, nothing happens
    // and nothing is marked as changed.
    if (items.isEmpty() && from->currentItem()) items << from->currentItem();
    for (QListWidgetItem* item : items) {
        // takeItem releases the item without deleting it, and addItem gives it to the other list,
        // at the end. That position has no effect on the table, as Aplicar reads the lists for the
        // visible flags alone.
        from->takeItem(from->row(item));
        to->addItem(item);
    }
    if (!items.isEmpty()) changed();
}

void T_fmDLPropriedades::Aplicar() {
    // Checked before anything is written: at least one listed field must stay visible. The page
    // and the list where one can be picked are brought forward before the error is thrown.
    if (lbVisiveis->count() == 0) {
        pcCampos->setCurrentWidget(tsCampos);
        lbDisponiveis->setFocus();
        throw EError(QStringLiteral("A lista de campos visíveis deve conter pelo menos um campo"));
    }
    // What is typed in a box of the sub-page "Campos" goes into its field first.
    if (QWidget* c = focusWidget()) fm()->ExitControl(c);
    TDataSetFilter filter;
    // Only the sub-page in front counts; what was entered on the other one is left out. An
    // expression that Parse rejects by throwing leaves the table untouched, since nothing has been
    // written yet.
    if (pcFiltro->currentWidget() == tsExpressao) {
        filter = TDataSetFilter::Parse(meExpressao->toPlainText());
    } else {
        QList<QPair<QString, QVariant>> values;
        // Each field that is not null becomes one condition. With Nome set to "Ana" and the rest
        // blank the list has one pair; with all blank it is empty.
        for (const auto& f : tbFiltro.fields())
            if (!f->isNull()) values.append({f->fieldName(), f->value()});
        filter = TDataSetFilter::Equalities(values);
    }
    // Set after the branch, because both ways of building the filter replace the whole object.
    filter.caseSensitive = ckMaiusculas->isChecked();
    filter.partialCompare = !ckPalavraInteira->isChecked();
    // The chosen fields are switched on before the others are switched off. When A is exchanged
    // for B, B becomes visible first, so the table does not pass through a state with no listed
    // field visible.
    for (int i = 0; i < lbVisiveis->count(); ++i)
        m_dataSet.dataFieldByName(lbVisiveis->item(i)->data(Qt::UserRole).toString()).visible =
            true;
    for (int i = 0; i < lbDisponiveis->count(); ++i)
        m_dataSet.dataFieldByName(lbDisponiveis->item(i)->data(Qt::UserRole).toString()).visible =
            false;
    m_dataSet.setRecordFilter(filter);
    // Reached only when all went through; after an exception the button stays enabled and OK will
    // apply again.
    buAplicar->setEnabled(false);
}

void T_fmDLPropriedades::Apagar() {
    if (pcFiltro->currentWidget() == tsExpressao) {
        const QString expression = meExpressao->toPlainText().trimmed();
        // Keeps the cleared expression in the list, so it can be picked again while the dialog
        // lives. findText looks for the exact text by default, which avoids a second copy.
        if (!expression.isEmpty() && cbLista->findText(expression) < 0)
            cbLista->addItem(expression);
        // Clearing text fires textChanged, which calls changed(), so this branch can return
        // without doing so.
        meExpressao->clear();
        return;
    }
    // Makes the values null, not blank or zero, so that Aplicar finds no condition. The table
    // keeps its present filter until then.
    for (const auto& f : tbFiltro.fields())
        f->clear();
    changed();
}

void T_fmDLPropriedades::buOKClick() {
    // Without pending edits the table is not touched. If Aplicar throws, the base method is not
    // reached and the dialog stays open.
    if (buAplicar->isEnabled()) Aplicar();
    T_dn::buOKClick();
}
