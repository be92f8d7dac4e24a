/*
 * Drives a form that shows one record of a dataset for inserting, editing, deleting, viewing or
 * finding by key. The Registro_ entry points set the procedure, its colour and in most cases the
 * closing flags, then hand a positioning step to runModal, which opens the datasets, runs that
 * step, shows the form and closes the datasets again. FormShowData reads the table's unique
 * indexes before it turns the controls on, because the enabling rules depend on the primary key
 * found there. From then on, state changes of the dataset run the rules again while
 * FormControlsEnabled is set. OK posts, deletes or searches according to the procedure and the
 * search mode, and the handlers put on the dataset explain duplicates and refuse deletions that
 * would break references.
 */
#include "Lib/Forms/ds.h"

#include "Lib/Db/DialectCode.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/FormRules.h"
#include "Lib/Forms/DBControls.h"
#include "Lib/Forms/fm.h"
#include "Lib/Forms/fmDLLookup.h"
#include "Lib/ServerClock.h"
#include "Lib/dm.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

// Zero is a real key: its text "0" is not empty, so only null, invalid and blank values count as
// no key.
bool emptyKey(const QVariant& v) {
    return v.isNull() || !v.isValid() || v.toString().isEmpty();
}

// Without a session module there is no check at all, so the form also works outside a session.
void checkClock() {
    if (SessionModule()) CheckServerTime(false);
}

} // namespace

T_ds::T_ds(QWidget* parent, const QString& formName)
    : T_dl(parent, formName), dsDados(new TDataSource(this, QStringLiteral("dsDados"))) {
    if (T_dm* module = SessionModule()) {
        CheckServerTime(false);
        module->WaitWhileExecuting();
    }
    // CtrlEnabled leaves handled untouched for controls that are not bound to the form's dataset,
    // and those fall to the base rule.
    fm()->OnSetCtrlProp = [this](QWidget* c, TDataField* f, bool& handled) {
        CtrlEnabled(c, f, handled);
    };
    // search() finds its record through this event and not by a direct call, so replacing the
    // event changes how a typed key is located.
    LocateEvent = [this](const QString& k, const QVariant& v, bool& found) {
        FormDataSetLocate(k, v, found);
    };
    // Nothing is recomputed before EnableFormControls sets the flag: until the dataset has been
    // analysed the primary key is unknown and key controls would be treated as ordinary ones.
    connect(dsDados, &TDataSource::stateChange, this, [this] {
        if (FormControlsEnabled) applyRules();
    });
    // A null field stands for a change of the whole record. A change that names one field does not
    // run the rules, so typing in a control does not recompute the panel.
    connect(dsDados, &TDataSource::dataChange, this, [this](TDataField* f) {
        if (!f && FormControlsEnabled) applyRules();
    });
    // Before the record is written the control being edited is left, so that its checks
    // run; when one puts the focus back, the save ends without another word.
    dsDados->OnUpdateData = [this] {
        QWidget* c = QApplication::focusWidget();
        if (c && c->window() == this && !fm()->ExitControl(c)) throw EAbort();
    };
}

// Handlers attached to a dataset that lives on (another window's) go with the form.
T_ds::~T_ds() {
    // The two flags tell this form's handlers from those the dataset already had; clearing without
    // them would remove somebody else's handler.
    if (TTable* d = FormDataSet()) {
        if (m_attachedPostError) d->OnPostError = nullptr;
        if (m_attachedBeforeDelete) d->BeforeDelete = nullptr;
    }
    // The handler goes before the dataset is detached, so nothing the detaching sets off can run
    // it on a form being destroyed.
    dsDados->OnUpdateData = nullptr;
    dsDados->setDataSet(nullptr);
}

// RaiseSorry has to throw, since no return follows it.
TTable& T_ds::ValidFormDataSet() const {
    if (TTable* d = FormDataSet()) return *d;
    RaiseSorry(QStringLiteral("nenhum dataset vinculado a este formulário."));
}

// Compares names one by one because the container's own lookup is case sensitive. The values are
// those copied at the last OK, so they can still be read after runModal has closed the datasets;
// an unknown name, or a run without OK, gives an invalid value.
QVariant T_ds::ConfirmedValue(const QString& field) const {
    for (auto it = m_confirmed.cbegin(); it != m_confirmed.cend(); ++it)
        if (it.key().compare(field, Qt::CaseInsensitive) == 0) return it.value();
    return QVariant();
}

// ---- Entry points -------------------------------------------------------------------------------

bool T_ds::runModal(const std::function<void()>& prepare) {
    // The result and the confirmed values belong to one run; both are reset so that a form run
    // twice does not report the first run's OK.
    fm()->OkPressed = false;
    m_confirmed.clear();
    fm()->OpenFormDataSets();
    try {
        Registro_BeforeMode();
        prepare();
        // Called before exec so that a failure reaches the caller as an exception. It sets
        // m_shownData, which keeps showEvent from doing the same work again.
        FormShowData();
        exec();
    } catch (...) {
        // A record that is not found raises in prepare, before the window appears; the datasets
        // are closed here and the error goes on to the caller.
        fm()->FormCloseDataSets();
        throw;
    }
    fm()->FormCloseDataSets();
    return fm()->OkPressed;
}

void T_ds::centre() {
    fm()->setLoadPosition(false);
    // The top left corner is the screen's centre less half the form: on a free area of 1920 by
    // 1080 at the origin, a 600 by 400 form goes to 959-299=660 and 539-199=340.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

bool T_ds::Registro_Novo(const QString& names, const QVariant& values, bool closeAfterOK,
                         bool loadPosition) {
    Procedimento = prNovo;
    GProcColor = AddingColor;
    CloseAfterOK = closeAfterOK;
    if (!loadPosition) centre();
    return runModal([&] {
        TTable& d = ValidFormDataSet();
        if (!d.active()) d.open();
        // The insert comes before the defaults, which need a new record to be written into.
        // FormShowData then finds the dataset out of Browse and does not insert a second time.
        d.insert();
        if (!names.isEmpty()) {
            // Kept in members because buOKClick applies the same defaults again to the next record
            // when AutoInsert is on.
            DefaultFieldNames = names;
            DefaultFieldValues = values;
            setDefaults(d);
        }
    });
}

bool T_ds::Registro_Editar(const QString& names, const QVariant& values) {
    Procedimento = prEditar;
    GProcColor = EditingColor;
    centre();
    CloseAfterOK = CloseAfterCancel = true;
    return runModal([&] {
        Registro_Localizar(names, values);
        // Editing starts after the record is located, so the edit falls on the requested row and
        // not on the one that happened to be current.
        ValidFormDataSet().edit();
    });
}

bool T_ds::Registro_Excluir(const QString& names, const QVariant& values) {
    Procedimento = prExcluir;
    GProcColor = DeletingColor;
    centre();
    CloseAfterOK = CloseAfterCancel = true;
    // The dataset stays in Browse here; with autoEdit off, CtrlEnabled disables the bound controls
    // and the record is shown but cannot be changed. The deletion itself waits for buOKClick.
    dsDados->autoEdit = false;
    setOkCaption(QStringLiteral("Excluir"));
    return runModal([&] { Registro_Localizar(names, values); });
}

bool T_ds::Registro_Visualizar(const QString& names, const QVariant& values, const QString& caption,
                               const QColor& color) {
    Procedimento = prVisualizar;
    GProcColor = color.isValid() ? color : ViewingColor;
    if (!caption.isEmpty()) {
        setWindowTitle(caption);
        // FormShowData takes the window title only while m_caption is empty, so a caption given
        // here is the one that gets the suffix, as in "Clientes (visualizando)".
        m_caption = caption;
    }
    dsDados->autoEdit = false;
    return runModal([&] { Registro_Localizar(names, values); });
}

void T_ds::Registro_Localizar(const QString& names, const QVariant& values) {
    // The key is stored before the checks, so the members hold the last key asked for even when it
    // is refused.
    KeyFieldNames = names;
    KeyFieldValues = values;
    if (names.trimmed().isEmpty())
        RaiseSorry(QStringLiteral("campos da chave de busca não informados."));
    if (values.isNull() || !values.isValid())
        RaiseSorry(QStringLiteral("valores da chave de busca não informados."));
    Registro_BeforeLocate(names, values);
    TTable& d = ValidFormDataSet();
    // A record already among the loaded rows costs no new trip to the database. Otherwise a query
    // is run again with the key as its parameters, while an open plain table is left as it is and
    // the locate below decides.
    if (!d.active() || d.findRecord(names, values) < 0) {
        if (d.isQuery()) {
            // The values are spread over as many parameters as the statement has. They must be set
            // before the requery or the open, which read them.
            d.params = KeyValueList(values, int(d.paramNames().size()));
            if (d.active()) d.requery();
        }
        if (!d.active()) d.open();
    }
    if (!d.locate(names, values)) RaiseSorry(QStringLiteral("chave de busca não encontrada."));
}

// Does nothing here; it is called once the key has passed its checks and before the dataset is
// touched.
void T_ds::Registro_BeforeLocate(const QString&, const QVariant&) {}

// Turns the exception of Registro_Localizar into a flag. The original message is lost, so the
// caller has to supply its own, as search() does.
void T_ds::FormDataSetLocate(const QString& keyFields, const QVariant& values, bool& found) {
    try {
        Registro_Localizar(keyFields, values);
        found = true;
    } catch (const EError&) {
        found = false;
    }
}

// ---- Showing ------------------------------------------------------------------------------------

void T_ds::FormShowData() {
    TTable* d = FormDataSet();
    if (!d) {
        closeWith(QDialog::Rejected);
        throw EError(QStringLiteral("Informe um DataSet válido para este formulário."));
    }
    // Must precede EnableFormControls: the rules ask isPrimaryKey, which reads the list this call
    // fills.
    AnalyseFormDataSet(*d);
    EnableFormControls();
    // The bare title is remembered once; taking it from the window each time would pile up
    // suffixes, as in "Clientes (editando) (editando)".
    if (m_caption.isEmpty()) m_caption = windowTitle();
    QString suffix;
    switch (Procedimento) {
    case prNovo:
        // The Registro_Novo path arrives here already in Insert; the insert serves a form shown
        // with the procedure set but the dataset still in Browse.
        if (d->state() == TDataSetState::Browse) {
            d->insert();
            setDefaults(*d);
        }
        suffix = QStringLiteral("incluindo");
        break;
    case prEditar:
        if (d->state() == TDataSetState::Browse) d->edit();
        suffix = QStringLiteral("editando");
        break;
    case prExcluir:
        setOkCaption(QStringLiteral("Excluir"));
        suffix = QStringLiteral("excluindo");
        break;
    case prVisualizar:
        suffix = QStringLiteral("visualizando");
        break;
    default:
        break;
    }
    setWindowTitle(suffix.isEmpty() ? m_caption
                                    : m_caption + QStringLiteral(" (") + suffix + QLatin1Char(')'));
    m_shownData = true;
    focusFirstControl();
}

// Covers a form shown without runModal. Errors are shown in a box because an exception must not
// leave a Qt event handler.
void T_ds::showEvent(QShowEvent* event) {
    if (!m_shownData) {
        try {
            FormShowData();
        } catch (const EError& e) {
            ShowError(e.message());
            // The close is queued for the event loop, so the window finishes being shown before it
            // is closed.
            QTimer::singleShot(0, this, [this] { closeWith(QDialog::Rejected); });
        }
    }
    T_dl::showEvent(event);
    focusFirstControl();
}

// The table of the dataset and its unique indexes; the key of the record, and the key a
// record is found by (a unique index that begins right after the primary key).
void T_ds::AnalyseFormDataSet(TTable& d) {
    if (m_analysed) return;
    analyseTable(d);
    // Set last, so an analysis that raised is tried again at the next call.
    m_analysed = true;
}

void T_ds::analyseTable(TTable& d) {
    // A handler the dataset already has is kept, and this form's explanation of duplicates then
    // does not run.
    if (!d.OnPostError) {
        d.OnPostError = [this](TTable& t, const EDatabaseError& e, TDataAction& a) {
            DataSetPostError(t, e, a);
        };
        m_attachedPostError = true;
    }
    if (!d.BeforeDelete) {
        d.BeforeDelete = [this](TTable& t) { DataSetBeforeDelete(t); };
        m_attachedBeforeDelete = true;
    }
    QString table = d.isQuery() ? d.updateTable() : d.tableName();
    // On SQL Server the part up to the first dot is dropped: "dbo.Clientes" becomes "Clientes".
    // The short name is what the index, reference and duplicate queries use.
    if (d.connection() && d.connection()->dialect() == dlSqlServer &&
        table.contains(QLatin1Char('.')))
        table = table.mid(table.indexOf(QLatin1Char('.')) + 1);
    FormTableName = table;
    // Without a table name or a connection there are no indexes, hence no primary key; the
    // duplicate and reference checks then return at once.
    FormIndexDefs = table.isEmpty() || !d.connection() ? std::vector<TIndexDef>{}
                                                       : UniqueIndexes(*d.connection(), table);
    FormPrimaryKey.clear();
    QStringList primary;
    for (const TIndexDef& i : FormIndexDefs)
        if (i.primary) primary = i.fields;
    // A key column the dataset does not carry is left out of this list but stays in
    // FormPrimaryKeyFields, so the two can differ in length.
    for (const QString& f : primary)
        if (TDataField* field = d.findDataField(f)) FormPrimaryKey << field;
    FormPrimaryKeyFields = primary.join(QLatin1Char(';'));
    FormFindKeyFields = FormPrimaryKeyFields;
    // With fields Codigo, Nome, Uf, primary key Codigo and a unique index on Nome;Uf, the field
    // after the key is Nome and the find key becomes "Nome;Uf". When no index begins there, the
    // find key stays equal to the primary key and search() opens no lookup.
    if (!FormPrimaryKey.isEmpty() && FormPrimaryKey.size() < int(d.fields().size())) {
        int after = -1;
        for (int i = 0; i < int(d.fields().size()); ++i)
            if (d.fields()[size_t(i)].get() == FormPrimaryKey.last()) after = i + 1;
        if (after > 0 && after < int(d.fields().size())) {
            const QString next = d.fields()[size_t(after)]->fieldName();
            for (const TIndexDef& i : FormIndexDefs)
                if (!i.primary && i.fields.value(0).compare(next, Qt::CaseInsensitive) == 0) {
                    FormFindKeyFields = i.fields.join(QLatin1Char(';'));
                    break;
                }
        }
    }
}

void T_ds::EnableFormControls() {
    FormControlsEnabled = true;
    // Run at once to catch up with changes that passed while the flag was off.
    applyRules();
}

// Stops the rules from following the dataset; the controls keep the state they have now.
void T_ds::DisableFormControls() {
    FormControlsEnabled = false;
}

void T_ds::applyRules() {
    ApplyPanelRules(pnCampos, [this](QWidget* c) { fm()->ApplyEnablingRule(c); });
    updateButtons();
}

void T_ds::updateButtons() {
    const TTable* d = FormDataSet();
    const TDataSetState state = d ? d->state() : TDataSetState::Inactive;
    const bool browse = state == TDataSetState::Browse;
    const bool editing = d && d->editing();
    buCancelar->setEnabled(browse || editing);
    // In Browse there is nothing to cancel, so the button closes; a deletion is also in Browse,
    // but there the button still gives up an operation.
    buCancelar->setText(browse && Procedimento != prExcluir ? QStringLiteral("Fechar")
                                                            : QStringLiteral("Cancelar"));
    // The other buttons, nested ones included, need a record being edited, except when deleting or
    // viewing, where OK works from Browse.
    for (QPushButton* b : pnBotoes->findChildren<QPushButton*>())
        if (b != buCancelar)
            b->setEnabled(editing || Procedimento == prExcluir || Procedimento == prVisualizar);
}

bool T_ds::isPrimaryKey(const TDataField* field) const {
    // The cast serves only the pointer comparison; the field is not changed.
    return FormPrimaryKey.contains(const_cast<TDataField*>(field));
}

void T_ds::CtrlEnabled(QWidget* control, TDataField* field, bool& handled) {
    const TTable* d = FormDataSet();
    if (!field || !d || field->dataSet() != d) return; // the base rule decides
    handled = true;
    bool enabled = false;
    // A negative tag on the control, or bit 4 in the field's tag, keeps the control disabled in
    // every state: a field tag of 6 (4+2) blocks it, 3 (2+1) does not.
    if (control->property("tag").toInt() >= 0 && !(field->tag & 4) && field->canModify()) {
        switch (d->state()) {
        case TDataSetState::Browse:
            enabled = dsDados->autoEdit && !isPrimaryKey(field);
            break;
        case TDataSetState::Edit:
            // The key is fixed once the record exists; it can be typed only while inserting.
            enabled = !isPrimaryKey(field);
            break;
        case TDataSetState::Insert:
            // In search mode the inserted record is just a place to type the key, so the other
            // fields are closed.
            enabled = !m_searchMode || isPrimaryKey(field);
            break;
        default:
            break;
        }
    }
    control->setEnabled(enabled);
}

void T_ds::focusFirstControl() {
    // isVisibleTo asks whether the control would show with the form, so this also works from
    // FormShowData, which runs before the window is visible.
    for (QWidget* c : ControlsOf(pnCampos))
        if (c->isEnabled() && c->isVisibleTo(this) && (c->focusPolicy() & Qt::TabFocus)) {
            c->setFocus(Qt::OtherFocusReason);
            return;
        }
}

void T_ds::setDefaults(TTable& d) {
    const QStringList names = FieldNameList(DefaultFieldNames);
    const QVariantList values = KeyValueList(DefaultFieldValues, int(names.size()));
    // Stops at the shorter list, so a name without a value leaves its field as the insert made it.
    for (int i = 0; i < names.size() && i < values.size(); ++i)
        d.dataFieldByName(names[i]).setValue(values[i]);
}

// ---- OK and Cancel ------------------------------------------------------------------------------

void T_ds::buOKClick() {
    // The constructor's check dates from the form's creation; this one comes before anything is
    // written.
    checkClock();
    TTable& d = ValidFormDataSet();
    // What was typed in the control being edited goes into its field first.
    if (QWidget* c = QApplication::focusWidget(); c && c->window() == this && d.editing())
        if (!fm()->ExitControl(c)) return;
    // Must come before the posting branch, or the search record would be saved as a new row.
    if (m_searchMode && d.state() == TDataSetState::Insert) return search();
    if (Procedimento != prExcluir) {
        // Read before the post, which takes the dataset out of Insert.
        const bool inserted = d.state() == TDataSetState::Insert;
        if (d.editing()) {
            CheckRequiredFields(this, d);
            d.post();
            // The rules run on the change of state and may disable the focused control, leaving
            // the window without focus.
            if (!QApplication::focusWidget()) focusFirstControl();
        }
        // Copied after the post, so the values are those of the saved record, and before the base
        // OK, which may close the form.
        m_confirmed.clear();
        for (const auto& f : d.fields())
            m_confirmed.insert(f->fieldName(), f->value());
        T_dl::buOKClick();
        // Continuous entry: only after a new record was saved, and only in a form that stays open,
        // is the next one started with the same defaults.
        if (inserted && AutoInsert && !CloseAfterOK) {
            d.insert();
            setDefaults(d);
            focusFirstControl();
        }
        return;
    }
    if (!Confirm(QStringLiteral("O registro atual será permanentemente excluído.\n\nVocê deseja "
                                "continuar?"),
                 false, true))
        return;
    try {
        d.deleteRecord();
    } catch (const EAbort&) {
        // The rows are read again after an aborted deletion so that a query matches the database,
        // and the abort still goes on.
        if (d.isQuery()) d.requery();
        throw;
    }
    T_dl::buOKClick();
    // The record is gone, so the form closes even when the base OK left it open.
    if (isVisible()) closeWith(QDialog::Accepted);
}

// Finding by key: the key typed (or, without one, the row the lookup dialog finds by the
// find key) is located; any failure goes back to a new search record.
void T_ds::search() {
    TTable& d = ValidFormDataSet();
    try {
        QVariant key = FormPrimaryKey.isEmpty() ? QVariant() : FormPrimaryKey.first()->value();
        const QString findField = FormFindKeyFields.section(QLatin1Char(';'), 0, 0);
        // The lookup is offered only for a one-field key left blank, and only when a separate find
        // key exists; otherwise it would have nothing else to search by.
        if (emptyKey(key) && FormPrimaryKey.size() == 1 &&
            FormFindKeyFields != FormPrimaryKeyFields) {
            if (QWidget* control = FindFieldControl(pnCampos, &d, findField)) {
                TLookupArgs args;
                args.connection = d.connection();
                args.owner = control;
                args.table = FormTableName;
                args.keyField = findField;
                args.keyValue = d.dataFieldByName(findField).asString();
                // The primary key is put first because the result is read at position 0: for
                // "Codigo;Nome" a result of (12, "Ana") gives 12.
                args.resultFields = FormPrimaryKeyFields + QLatin1Char(';') + FormFindKeyFields;
                QVariant result;
                if (Lookup(args, result))
                    key = result.typeId() == QMetaType::QVariantList ? result.toList().value(0)
                                                                     : result;
            }
        }
        // The key is already copied, so the search record can be dropped. The mode is left first,
        // so that read-only keys are locked again and the rules set off by the cancel see a normal
        // record.
        leaveSearchMode();
        d.cancel();
        d.close();
        d.open();
        // Nothing typed and nothing chosen is not an error: the form stays on the freshly opened
        // dataset.
        if (emptyKey(key)) return;
        bool found = false;
        LocateEvent(FormPrimaryKeyFields, key, found);
        if (!found) throw EError(QStringLiteral("Valor de procura não encontrado."));
    } catch (...) {
        RunShown([this] { setSearchMode(true); });
        throw;
    }
}

void T_ds::buCancelarClick() {
    // Cleared before the cancel, so the buttons recomputed at the change of state no longer count
    // a deletion or a viewing as under way.
    Procedimento = prNone;
    leaveSearchMode();
    TTable* d = FormDataSet();
    if (d && (d->state() == TDataSetState::Edit || d->state() == TDataSetState::Insert)) {
        d->cancel();
        focusFirstControl();
        // With CloseAfterCancel off, the first click only drops the changes; the button then reads
        // "Fechar" and a second click, now in Browse, closes.
        if (CloseAfterCancel) T_dl::buCancelarClick();
        return;
    }
    T_dl::buCancelarClick();
}

void T_ds::FormCloseQuery() {
    // Closing the window discards a pending insert or edit; nothing is posted on the way out.
    if (TTable* d = FormDataSet(); d && d->editing()) d->cancel();
}

void T_ds::leaveSearchMode() {
    m_searchMode = false;
    // Locks only the fields setSearchMode had unlocked; a key that was editable before stays
    // editable. A second call finds the list empty.
    for (TDataField* f : m_unlocked)
        f->readOnly = true;
    m_unlocked.clear();
}

void T_ds::setSearchMode(bool value) {
    if (!value) return leaveSearchMode();
    TTable& d = ValidFormDataSet();
    AnalyseFormDataSet(d);
    // Read before the insert, which moves to a blank record. A search begun on record 12 thus
    // opens with 12 already in the key.
    const QVariant current = FormPrimaryKey.isEmpty() || d.isEmpty() || d.eof()
                                 ? QVariant()
                                 : FormPrimaryKey.first()->value();
    // Set before the insert below, whose change of state runs the rules: they must already see the
    // search mode to open just the key.
    m_searchMode = true;
    // A key the database numbers is typed here to be found, never saved.
    for (TDataField* f : FormPrimaryKey)
        if (f->readOnly && !m_unlocked.contains(f)) {
            // CtrlEnabled closes the control of a field that cannot be modified, so the lock is
            // lifted before the rules run.
            f->readOnly = false;
            m_unlocked << f;
        }
    d.insert();
    if (!emptyKey(current)) FormPrimaryKey.first()->setValue(current);
    applyRules();
    focusFirstControl();
}

// ---- The dataset's handlers ---------------------------------------------------------------------

// A database that refuses a duplicate is told by the unique index the record repeats:
// the control of its first field takes the focus and the box names the fields. When no
// index explains the refusal, the error goes on as the database gave it.
void T_ds::DataSetPostError(TTable& d, const EDatabaseError& error, TDataAction& action) {
    // Returning without touching the action leaves the database's own error in force.
    if (!dynamic_cast<const EIntegrityViolation*>(&error) || !d.connection()) return;
    const bool inserting = d.state() == TDataSetState::Insert;
    const QStringList primary = FieldNameList(FormPrimaryKeyFields);
    if (primary.isEmpty()) return;
    for (const TIndexDef& index : FormIndexDefs) {
        // For a primary key Codigo and an index on Nome;Uf, the pieces are "SELECT Codigo FROM
        // Clientes WHERE" and "(Nome = :Nome) AND (Uf = :Uf)", with the values in the same order
        // as the tests.
        QString statement = QStringLiteral("SELECT ") + primary.join(QLatin1Char(',')) +
                            QStringLiteral(" FROM ") + FormTableName + QStringLiteral(" WHERE");
        QStringList tests;
        QVariantList values;
        bool complete = true;
        for (const QString& f : index.fields) {
            tests << QStringLiteral("(") + f + QStringLiteral(" = :") + f + QLatin1Char(')');
            const TDataField* field = d.findDataField(f);
            complete = complete && field && !field->isNull();
            values << (field ? field->value() : QVariant());
        }
        if (!complete) continue; // NULLs repeat nothing
        AddLine(statement, tests.join(QStringLiteral(" AND ")));
        TOneOffQuery rows(*d.connection(), statement,
                          values.size() == 1 ? values.first() : QVariant(values));
        bool duplicate = false;
        for (rows->first(); !rows->eof() && !duplicate; rows->next()) {
            // A record being inserted is not in the table yet, so a single row found is already
            // the duplicate.
            if (inserting) {
                duplicate = true;
                continue;
            }
            // While editing, the record finds itself. Editing key 7, a row with key 7 is skipped
            // and one with key 9 is the duplicate; with a composite key, one differing part is
            // enough.
            for (int i = 0; i < primary.size() && !duplicate; ++i) {
                const TDataField* key = d.findDataField(primary[i]);
                duplicate = key && rows->field(i).asString() != key->asString();
            }
        }
        if (!duplicate) continue;
        QStringList labels;
        for (const QString& f : index.fields)
            labels << (d.findDataField(f) ? d.findDataField(f)->displayLabel() : f);
        // The control is marked with no text of its own, since the box that follows names the
        // fields by their labels.
        if (QWidget* c = FindFieldControl(this, &d, index.fields.first())) ShowControlError(c, {});
        ShowError((index.fields.size() == 1
                       ? QStringLiteral("O campo '%1' não pode ser repetido.")
                       : QStringLiteral("Os campos '%1' não podem ser repetidos."))
                      .arg(labels.join(QLatin1Char(';'))));
        // The user has had the explanation, so the database's error is not reported as well; later
        // indexes are not tried.
        action = TDataAction::Abort;
        return;
    }
}

// A record other tables still refer to is not deleted: the message counts the rows that
// refer to it, table by table.
void T_ds::DataSetBeforeDelete(TTable& d) {
    // Without a key, a table or a connection the references cannot be counted, and the deletion
    // goes on to the database.
    if (FormPrimaryKey.isEmpty() || FormTableName.isEmpty() || !d.connection()) return;
    QStringList references;
    ForeignKeys(FormTableName, references);
    const QVariant key = FormPrimaryKey.first()->value();
    QStringList lines;
    for (const QString& reference : references) {
        // A reference comes as "table;column": "Pedidos;Cliente" counts the rows of Pedidos whose
        // Cliente equals the key.
        const QString table = reference.section(QLatin1Char(';'), 0, 0);
        const QString column = reference.section(QLatin1Char(';'), 1, 1);
        TOneOffQuery count(*d.connection(),
                           QStringLiteral("SELECT COUNT(*) FROM ") + table +
                               QStringLiteral(" WHERE ") + column + QStringLiteral(" = :K"),
                           key);
        const qint64 n = count.empty() ? 0 : count->field(0).asInt64();
        if (n > 0)
            lines << QStringLiteral("  *") +
                         PluralText(QStringLiteral("%c registro*s relacionado*s na tabela \"") +
                                        table + QStringLiteral("\"."),
                                    n);
    }
    if (lines.isEmpty()) return;
    // Raising here, before the delete is carried out, is what stops it; with no referring rows the
    // method has already returned.
    RaiseSorry(PluralText(QStringLiteral("não é possível a exclusão do registro solicitado pois "
                                         "violaria a*s seguinte*s regra*s de relacionamento:"),
                          lines.size()) +
               QStringLiteral("\n\n") + lines.join(QLatin1Char('\n')));
}
