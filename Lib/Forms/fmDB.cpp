/*
 * A base window for editing one table, with a tab of field controls and a tab with a grid over the
 * same tbDados. The first show prepares the table, finds the record and starts the requested mode.
 * After that the tools change the table's state, and the data source's signals lead to
 * updateRegister, which enables what that state and the user's rights allow. OK and Cancel end an
 * insert, edit or search, guided by FFerramenta, the tool last noted. Saves and deletions raise
 * FReloadQueryes, so that lists elsewhere are read again when this window loses activation, closes
 * or is destroyed.
 */
#include "Lib/Forms/fmDB.h"

#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Forms/DBControls.h"
#include "Lib/Forms/DataForms.h"
#include "Lib/Forms/dmPAF.h"
#include "Lib/Forms/fm.h"
#include "Lib/Forms/fmDB_Regras.h"
#include "Lib/Forms/fmDLPropriedades.h"
#include "Lib/Forms/fmPreview.h"
#include "Lib/Planilha.h"
#include "Lib/Sequencias.h"
#include "Lib/ServerClock.h"
#include "Lib/dm.h"
#include "platform/Messages.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kDeleteQuestion = QStringLiteral(
    "A exclusão deste registro irá removê-lo definitivamento do arquivo.\n\nVocê tem "
    "certeza de que deseja excluir este registro ?");

void checkClock() {
    if (SessionModule()) CheckServerTime(false);
}

// An open table with rows can still stand past its last one, so eof is tested as well.
bool hasRecord(const TTable& t) {
    return t.active() && !t.isEmpty() && !t.eof();
}

} // namespace

T_fmDB::T_fmDB(QWidget* parent, const QString& formName) : T_ds(parent, formName) {
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(true);
    CloseAfterOK = false;
    CloseAfterCancel = false;
    AutoInsert = false;
    tbDados.name = QStringLiteral("tbDados");
    tbDados.ownerName = formName;
    tbDados.owner = this;
    dsDados->setDataSet(&tbDados);
    tbDados.OnNewRecord = [this](TTable& t) { NewRecord(t); };
    // Gives back the number NewRecord reserved when the insert is abandoned. Cancelling an edit
    // has nothing to release. The field is zeroed before the call, so a failure in ReleaseNumber
    // cannot lead to a second release.
    tbDados.BeforeCancel = [this](TTable& t) {
        if (t.state() != TDataSetState::Insert || m_reserved == 0) return;
        const qint64 number = m_reserved;
        m_reserved = 0;
        ReleaseNumber(FormTableName, number, t.connection());
    };
    // The reserved number now belongs to a stored record. If it stayed in m_reserved, cancelling a
    // later insert with a typed key would release a number in use.
    tbDados.AfterPost = [this](TTable&) {
        m_reserved = 0;
        FReloadQueryes = true;
    };
    tbDados.AfterDelete = [this](TTable&) { FReloadQueryes = true; };

    // The cast is unchecked: the base class must have given the window a QVBoxLayout. The same
    // holds for the QHBoxLayout of pnConfirmacao below.
    auto* root = static_cast<QVBoxLayout*>(layout());
    tbFerramentas = new QToolBar(this);
    tbFerramentas->setObjectName(QStringLiteral("tbFerramentas"));
    tbFerramentas->setToolButtonStyle(Qt::ToolButtonTextOnly);
    root->insertWidget(0, tbFerramentas);
    pcDados = new QTabWidget(this);
    pcDados->setObjectName(QStringLiteral("pcDados"));
    // replaceWidget hands back the layout item of the old widget, which the caller must delete.
    // The panel pnCampos itself survives and moves into the scroll area below.
    delete root->replaceWidget(pnCampos, pcDados);
    tsCampos = new QWidget;
    tsCampos->setObjectName(QStringLiteral("tsCampos"));
    sbCampos = new QScrollArea(tsCampos);
    sbCampos->setObjectName(QStringLiteral("sbCampos"));
    sbCampos->setWidgetResizable(true);
    sbCampos->setFrameShape(QFrame::NoFrame);
    sbCampos->setWidget(pnCampos);
    auto* fields = new QVBoxLayout(tsCampos);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->addWidget(sbCampos);
    tsPlanilha = new QWidget;
    tsPlanilha->setObjectName(QStringLiteral("tsPlanilha"));
    grDados = new TDBGrid(tsPlanilha);
    grDados->setObjectName(QStringLiteral("grDados"));
    grDados->setDataSource(dsDados);
    auto* sheet = new QVBoxLayout(tsPlanilha);
    sheet->setContentsMargins(0, 0, 0, 0);
    sheet->addWidget(grDados);
    pcDados->addTab(tsCampos, QStringLiteral("Campos"));
    pcDados->addTab(tsPlanilha, QStringLiteral("Planilha"));
    // Both tabs share dsDados, so the row activated in the grid is already the record shown by the
    // field controls; changing the tab is enough.
    connect(grDados, &TDBGrid::recordActivated, this,
            [this] { pcDados->setCurrentWidget(tsCampos); });

    auto* confirmation = static_cast<QHBoxLayout*>(pnConfirmacao->layout());
    auto* order = new QLabel(QStringLiteral("&Ordem:"), pnConfirmacao);
    cbIndice = new QComboBox(pnConfirmacao);
    cbIndice->setObjectName(QStringLiteral("cbIndice"));
    cbIndice->setMinimumWidth(160);
    cbIndice->setFocusPolicy(Qt::StrongFocus);
    order->setBuddy(cbIndice);
    lbRegistro = new QLabel(pnConfirmacao);
    lbRegistro->setObjectName(QStringLiteral("lbRegistro"));
    lbRegistro->setMinimumWidth(150);
    confirmation->insertWidget(0, order);
    confirmation->insertWidget(1, cbIndice);
    confirmation->insertSpacing(2, 16);
    confirmation->insertWidget(3, lbRegistro);
    // activated comes only from a choice by the user, so selecting the item in updateRegister does
    // not set the order again. The item's data holds the field names joined by semicolons, while
    // its text holds their labels.
    connect(cbIndice, &QComboBox::activated, this, [this](int index) {
        RunShown(
            [this, index] { tbDados.setIndexFieldNames(cbIndice->itemData(index).toString()); });
    });

    QStyle* st = style();
    acPropriedades = action(QStringLiteral("&Propriedades"), QKeySequence(Qt::CTRL | Qt::Key_G),
                            QStringLiteral("acPropriedades"), [this] { Propriedades(); });
    acAdicionar = action(QStringLiteral("&Adicionar"), QKeySequence(Qt::CTRL | Qt::Key_A),
                         QStringLiteral("acAdicionar"), [this] { Adicionar(false); });
    acAdicionarCopia =
        action(QStringLiteral("Adicionar &cópia"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
               QStringLiteral("acAdicionarCopia"), [this] { Adicionar(true); });
    acEditar = action(QStringLiteral("&Editar"), QKeySequence(Qt::CTRL | Qt::Key_E),
                      QStringLiteral("acEditar"), [this] { Editar(); });
    acExcluir = action(QStringLiteral("E&xcluir"), QKeySequence(Qt::CTRL | Qt::Key_X),
                       QStringLiteral("acExcluir"), [this] { Excluir(); });
    acSeguranca = action(QStringLiteral("Segurança"), QKeySequence(), QStringLiteral("acSeguranca"),
                         [this] { Seguranca(); });
    acLocalizar = action(QStringLiteral("&Localizar"), QKeySequence(Qt::Key_F3),
                         QStringLiteral("acLocalizar"), [this] { Localizar(); });
    acImprimir = action(QStringLiteral("Im&primir"), QKeySequence(Qt::CTRL | Qt::Key_P),
                        QStringLiteral("acImprimir"), [this] { Imprimir(); });
    // Asking the print system for its default printer is slow: only when the tip can be seen.
    connect(acImprimir, &QAction::hovered, this, [this] { updatePrintTip(); });
    acVisualizar =
        action(QStringLiteral("&Visualizar impressão"), QKeySequence(Qt::CTRL | Qt::Key_R),
               QStringLiteral("acVisualizar"), [this] { Visualizar(); });
    acExcel = action(QStringLiteral("Analisar em planilha"), QKeySequence(),
                     QStringLiteral("acExcel"), [this] { Excel(); });
    acPrimeiro =
        action(QStringLiteral("Primeiro registro"), QKeySequence(Qt::CTRL | Qt::Key_PageUp),
               QStringLiteral("acPrimeiro"), [this] { tbDados.first(); });
    acPrimeiro->setIcon(st->standardIcon(QStyle::SP_MediaSkipBackward));
    acAnterior = action(QStringLiteral("Registro anterior"), QKeySequence(Qt::Key_PageUp),
                        QStringLiteral("acAnterior"), [this] { tbDados.prior(); });
    acAnterior->setIcon(st->standardIcon(QStyle::SP_MediaSeekBackward));
    acProximo = action(QStringLiteral("Próximo registro"), QKeySequence(Qt::Key_PageDown),
                       QStringLiteral("acProximo"), [this] {
                           // recNo counts from zero. With 10 records the last is 9, and 9 < 9 is
                           // false, so Page Down stops there and never runs on to eof, where
                           // hasRecord would find no record.
                           if (tbDados.recNo() < tbDados.recordCount() - 1) tbDados.next();
                       });
    acProximo->setIcon(st->standardIcon(QStyle::SP_MediaSeekForward));
    acUltimo = action(QStringLiteral("Último registro"), QKeySequence(Qt::CTRL | Qt::Key_PageDown),
                      QStringLiteral("acUltimo"), [this] { tbDados.last(); });
    acUltimo->setIcon(st->standardIcon(QStyle::SP_MediaSkipForward));
    for (QAction* a : {acPropriedades, acAdicionar, acAdicionarCopia, acEditar, acExcluir,
                       acSeguranca, acLocalizar, acImprimir, acVisualizar, acExcel}) {
        if (a == acAdicionar || a == acLocalizar || a == acImprimir) tbFerramentas->addSeparator();
        tbFerramentas->addAction(a);
    }
    // The navigation beside the record counter.
    int at = confirmation->indexOf(lbRegistro);
    // Each insertion pushes the counter to the right: with lbRegistro at position 3, the buttons
    // take 3 to 6 in this order and the label ends at 7.
    for (QAction* a : {acPrimeiro, acAnterior, acProximo, acUltimo}) {
        auto* b = new QToolButton(pnConfirmacao);
        // Swaps the two-letter prefix: "acPrimeiro" gives "buPrimeiro".
        b->setObjectName(QStringLiteral("bu") + a->objectName().mid(2));
        b->setDefaultAction(a);
        b->setAutoRaise(true);
        // A click on a button leaves the keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        confirmation->insertWidget(at++, b);
    }
    acIndice = new QAction(QStringLiteral("Índice"), this);
    acIndice->setObjectName(QStringLiteral("acIndice"));
    acIndice->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    addAction(acIndice);
    connect(acIndice, &QAction::triggered, this, [this] { cbIndice->setFocus(); });

    connect(dsDados, &TDataSource::stateChange, this, [this] { updateRegister(); });
    // A change that names a field concerns that value alone; the counter, title and tools are
    // refreshed only when no field is named.
    connect(dsDados, &TDataSource::dataChange, this, [this](TDataField* f) {
        if (!f) updateRegister();
    });
    resize(860, 560);
}

T_fmDB::~T_fmDB() {
    // Done while the members and handlers are alive, so that BeforeCancel can still give back a
    // reserved number.
    if (tbDados.editing()) tbDados.cancel();
    reloadOtherLists();
    // The layouts are kept while the table still has its fields.
    fm()->FormDestroy();
}

// Creates a tool and registers it with the window, so its key works even for actions that are not
// on the toolbar. The work runs through RunShown, unlike that of acIndice, which is built by hand
// in the constructor.
QAction* T_fmDB::action(const QString& caption, const QKeySequence& key, const QString& name,
                        const std::function<void()>& run) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        // The caption is copied because remove changes the string in place. "Adicionar &cópia"
        // with its key gives "Adicionar cópia (Ctrl+Shift+C)" where the platform names its keys
        // so.
        a->setToolTip(QString(caption).remove(QLatin1Char('&')) + QStringLiteral(" (") +
                      key.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    }
    // The key works anywhere in this window. A disabled action gives up its shortcut, so while
    // updateRegister keeps Adicionar disabled during an edit, Ctrl+A is free for the field
    // control.
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
    connect(a, &QAction::triggered, this, [run] { RunShown(run); });
    return a;
}

// Rebuilds the class name from the form name: "_fmVendas" gives "T_fmVendas". Rights uses it as
// its key, so the form name passed to the constructor must match the registered class.
QString T_fmDB::ClassName() const {
    return QLatin1Char('T') + fm()->formName();
}

int T_fmDB::Rights() const {
    // A class that DataFormOfClass does not find gets 127, the seven low bits all set, instead of
    // a lookup.
    return DataFormOfClass(ClassName()) ? DataFormRights(ClassName()) : 127;
}

// ---- Showing ------------------------------------------------------------------------------------

void T_fmDB::showEvent(QShowEvent* event) {
    T_ds::showEvent(event);
    if (m_firstShown) return;
    // Show events come again after the window is hidden, so the work is tied to the first one. The
    // flag is set beforehand, and a failed first show is not repeated.
    m_firstShown = true;
    // Qt does not support exceptions leaving an event handler, so errors are shown here.
    try {
        firstShow();
    } catch (const EError& e) {
        ShowError(e.message());
    }
}

void T_fmDB::firstShow() {
    static const QRegularExpression suffixes(
        QStringLiteral(" \\((incluindo|editando|excluindo|visualizando)\\)$| \\[Filtrado\\]$"));
    m_caption = windowTitle();
    // The pattern matches only at the end, so each pass takes one suffix: "Clientes (editando)
    // [Filtrado]" loses " [Filtrado]", then " (editando)". The remaining "Clientes" goes into
    // report titles and the spreadsheet.
    while (m_caption.contains(suffixes))
        m_caption.remove(suffixes);
    prepareTable();
    // A record already being inserted or edited must not be moved, so the positioning is for
    // browsing only.
    if (!tbDados.isEmpty() && tbDados.state() == TDataSetState::Browse) {
        // A window opened for one record is limited to it by an equality for each key field:
        // "Pedido;Item" with 10 and 3 keeps the row where Pedido is 10 and Item is 3. A window for
        // a new record skips this.
        if (!KeyFieldNames.isEmpty() && Procedimento != prNovo) {
            const QStringList names = FieldNameList(KeyFieldNames);
            const QVariantList values = KeyValueList(KeyFieldValues, int(names.size()));
            QList<QPair<QString, QVariant>> key;
            for (int i = 0; i < names.size() && i < values.size(); ++i)
                key.append({names[i], values[i]});
            TDataSetFilter filter = TDataSetFilter::Equalities(key);
            filter.partialCompare = false;
            tbDados.setRecordFilter(filter);
        } else if (FGoToLast) {
            tbDados.last();
        }
    }
    if (FormReadOnly) dsDados->autoEdit = false;
    updateRegister();
    updatePrintTip();
    // Every tool in sight.
    const int tools = tbFerramentas->sizeHint().width() + 2 * layout()->contentsMargins().left();
    // Widens only. A toolbar hint of 900 with side margins of 6 needs 912, so the default 860
    // grows to 912, while a window already wider keeps its size.
    if (width() < tools) resize(tools, height());
    // The short delay lets the show event finish before a deletion asks its question. With this as
    // the context object, the timer does nothing if the window has been destroyed.
    if (Procedimento != prNone)
        QTimer::singleShot(100, this, [this] { RunShown([this] { performMode(); }); });
    else
        buCancelar->setFocus();
}

// The table open, analysed, ordered by its primary index and its key's range set, before
// any record is shown or put in a mode.
void T_fmDB::Registro_BeforeMode() {
    prepareTable();
}

void T_fmDB::prepareTable() {
    // The close is queued for the event loop, because the exception has to leave first and the
    // window may still be inside its show event. This check and the next run on each call, before
    // the m_prepared test.
    if (dsDados->dataSet() != &tbDados) {
        QTimer::singleShot(0, this, [this] { closeWith(QDialog::Rejected); });
        throw EError(QStringLiteral("DataSet inválido"));
    }
    if (tbDados.isQuery()) {
        QTimer::singleShot(0, this, [this] { closeWith(QDialog::Rejected); });
        throw EError(QStringLiteral("Informe uma tabela para este formulário."));
    }
    // Both Registro_BeforeMode and firstShow come through here, in whichever order the window is
    // used; the work below is done by the first.
    if (m_prepared) return;
    m_prepared = true;
    // Kept for the life of the window: updateRegister reads this copy at each change, so rights
    // altered meanwhile are not seen here.
    m_rights = Rights();
    if (!tbDados.active()) tbDados.open();
    AnalyseFormDataSet(tbDados);
    setUpIndexes();
    // A key of one integer field without limits numbers within the type's range.
    if (FormPrimaryKey.size() == 1) {
        TDataField* key = FormPrimaryKey.first();
        // True when both limits are 0 and also for a symmetric range. A key limited to 1 through
        // 999 gives 999 == -1, which is false, and keeps its limits. NewRecord later passes these
        // values to NextSequence.
        if (key->maxValue == -key->minValue) {
            switch (key->dataType()) {
            case TFieldType::Smallint:
                key->minValue = 1, key->maxValue = 32767;
                break;
            case TFieldType::Word:
                key->minValue = 1, key->maxValue = 65535;
                break;
            case TFieldType::Integer:
                key->minValue = 1, key->maxValue = 2147483647;
                break;
            default:
                break;
            }
        }
    }
}

void T_fmDB::setUpIndexes() {
    cbIndice->clear();
    if (!tbDados.connection() || FormTableName.isEmpty()) return;
    for (const TIndexDef& index : TableIndexes(*tbDados.connection(), FormTableName)) {
        QStringList labels;
        bool complete = true;
        for (const QString& f : index.fields) {
            const TDataField* field = tbDados.findDataField(f);
            // One field absent from the table makes the whole index incomplete, and it is not
            // offered, since tbDados could not be ordered by it.
            complete = complete && field;
            if (field) labels << field->displayLabel();
        }
        if (complete)
            cbIndice->addItem(labels.join(QLatin1Char(';')), index.fields.join(QLatin1Char(';')));
    }
    // Only a table without an order receives the primary index; one set earlier by a derived
    // window stays.
    if (tbDados.indexFieldNames().isEmpty())
        for (const TIndexDef& index : FormIndexDefs)
            if (index.primary) {
                tbDados.setIndexFieldNames(index.fields.join(QLatin1Char(';')));
                break;
            }
}

// A window opened for a record does what it was opened for: the record is already new or
// in edit; a deletion asks and, done or not, closes the window.
void T_fmDB::performMode() {
    switch (Procedimento) {
    case prNovo:
        // Only the tool is noted, for buOKClick and buCancelarClick to read when the user
        // finishes.
        FFerramenta = feAdicionar;
        break;
    case prEditar:
        FFerramenta = feEditar;
        break;
    case prExcluir:
        Excluir();
        // Excluir sets OkPressed only after the record is deleted, so a refused question closes
        // the window as Rejected.
        closeWith(fm()->OkPressed ? QDialog::Accepted : QDialog::Rejected);
        break;
    default:
        break;
    }
}

// Derives everything from the table's present state and keeps only m_lastState between calls, so
// it may be called at any moment and as often as needed.
void T_fmDB::updateRegister() {
    const TDataSetState state = tbDados.state();
    const bool browse = state == TDataSetState::Browse;
    const bool row = hasRecord(tbDados);
    {
        const QSignalBlocker quiet(cbIndice);
        // An order that is not among the listed indexes is not found, and the index -1 leaves the
        // box blank. The comparison ignores case.
        cbIndice->setCurrentIndex(
            cbIndice->findData(tbDados.indexFieldNames(), Qt::UserRole, Qt::MatchFixedString));
    }
    QString title = windowTitle();
    // The mark is taken off before it is added again, so repeated calls do not pile it up, and the
    // title is set only when it differs.
    title.remove(QStringLiteral(" [Filtrado]"));
    if (tbDados.filtered()) title += QStringLiteral(" [Filtrado]");
    if (title != windowTitle()) setWindowTitle(title);
    // recNo is zero-based: position 4 of 20 reads "Registro: 5/20".
    lbRegistro->setText(row ? QStringLiteral("Registro: ") +
                                  FormatFloat(QStringLiteral(",0"), tbDados.recNo() + 1) +
                                  QLatin1Char('/') +
                                  FormatFloat(QStringLiteral(",0"), tbDados.recordCount())
                            : QString());
    const bool writable = !FormReadOnly && !tbDados.readOnly;
    const int rights = m_rights;
    acPropriedades->setEnabled(browse && (rights & RightProperties));
    acAdicionar->setEnabled(browse && writable && (rights & RightAdd));
    // This line and the next read the state acAdicionar has just been given, so they must stay
    // below it.
    acAdicionarCopia->setEnabled(acAdicionar->isEnabled());
    acEditar->setEnabled(acAdicionar->isEnabled() && row && (rights & RightModify));
    acExcluir->setEnabled(browse && writable && row && (rights & RightDelete));
    // Needs bit 2 in the user's Regras2, so 6 qualifies (6 & 2 = 2) and 5 does not, and a table
    // with the field Regras, which Seguranca reads by name.
    acSeguranca->setVisible(row && (SessionInfo().CurrentUser.Regras2 & 2) &&
                            tbDados.findDataField(QStringLiteral("Regras")));
    acSeguranca->setEnabled(browse && writable && row && (rights & RightModify));
    acLocalizar->setEnabled(browse && row);
    acImprimir->setEnabled(browse && row && (rights & RightPrint));
    acVisualizar->setEnabled(browse && row && (rights & RightPreview));
    acExcel->setEnabled(browse && row && (rights & RightSpreadsheet));
    cbIndice->setEnabled(browse);
    lbRegistro->setEnabled(browse);
    // The fields scroll back to the top only when the state changes. Moving from record to record
    // while browsing keeps the scroll position, which helps in comparing one field.
    if (state != m_lastState) {
        m_lastState = state;
        sbCampos->horizontalScrollBar()->setValue(0);
        sbCampos->verticalScrollBar()->setValue(0);
    }
}

void T_fmDB::updatePrintTip() {
    const QString printer = QPrinterInfo::defaultPrinterName();
    acImprimir->setToolTip(printer.isEmpty() ? QStringLiteral("Imprimir (Ctrl+P)")
                                             : QStringLiteral("Imprimir em ") + printer);
}

// ---- Tools --------------------------------------------------------------------------------------

void T_fmDB::tool(TFerramenta t) {
    FFerramenta = t;
    ++FContaClick;
}

void T_fmDB::NewRecord(TTable& t) {
    // A search also works on a record in insert state, which holds what to look for. A number or
    // default put there would become part of the search.
    if (SearchMode()) return;
    if (FormPrimaryKey.size() == 1) {
        TDataField* key = FormPrimaryKey.first();
        // Only a writable numeric key that is still empty is numbered here. An AutoInc key gets
        // its value from the database, and a value already present is kept.
        if (key->isNumeric() && key->dataType() != TFieldType::AutoInc && !key->readOnly &&
            key->isNull()) {
            // Stored in m_reserved as well as in the field, so that BeforeCancel knows which
            // number to give back even if the user has changed the key.
            m_reserved = NextSequence(FormTableName, key->fieldName(), int(key->minValue),
                                      int(key->maxValue), t.connection());
            key->setValue(m_reserved);
        }
    }
    const QStringList names = FieldNameList(DefaultFieldNames);
    const QVariantList values = KeyValueList(DefaultFieldValues, int(names.size()));
    // Names and values are paired by position, up to the end of the shorter list.
    for (int i = 0; i < names.size() && i < values.size(); ++i)
        t.dataFieldByName(names[i]).setValue(values[i]);
}

void T_fmDB::Adicionar(bool copia) {
    checkClock();
    pcDados->setCurrentWidget(tsCampos);
    QStringList texts;
    // The texts are read before the insert, which replaces the current record with a blank one.
    // Fields without data add an empty text, so that positions in this list match positions in
    // fields().
    if (copia)
        for (const auto& f : tbDados.fields())
            texts << (f->isData() ? f->text() : QString());
    DisableFormControls();
    try {
        // The controls must be enabled again on both paths, or the window would stay dead after a
        // refused insert.
        tbDados.insert();
    } catch (...) {
        EnableFormControls();
        throw;
    }
    EnableFormControls();
    tool(copia ? feAdicionarCopia : feAdicionar);
    if (copia) {
        const TWaitCursor hourglass;
        for (int i = 0; i < int(tbDados.fields().size()) && i < texts.size(); ++i) {
            TDataField& f = *tbDados.fields()[size_t(i)];
            // Only fields still null are filled, so the key numbered by NewRecord and the default
            // values win over the copied record. Empty texts are skipped, which leaves those
            // fields null.
            if (f.canModify() && f.isNull() && !texts[i].isEmpty()) f.setText(texts[i]);
        }
    }
    focusFirstControl();
}

void T_fmDB::Editar() {
    checkClock();
    pcDados->setCurrentWidget(tsCampos);
    // Comes before tool, so a table that refuses the edit leaves FFerramenta and the count as they
    // were.
    tbDados.edit();
    tool(feEditar);
    focusFirstControl();
}

void T_fmDB::Excluir() {
    checkClock();
    tool(feExcluir);
    const TFerramenta done = feFolear;
    // Without a record no question is asked. Each way out of this method, the exception included,
    // sets FFerramenta back to feFolear.
    if (!hasRecord(tbDados) || !Confirm(kDeleteQuestion)) {
        FFerramenta = done;
        return;
    }
    try {
        tbDados.deleteRecord();
    } catch (...) {
        FFerramenta = done;
        throw;
    }
    // Reached only when the deletion succeeded; performMode reads it to choose the result of the
    // window.
    fm()->OkPressed = true;
    FFerramenta = done;
}

void T_fmDB::Localizar() {
    tool(feLocalizar);
    pcDados->setCurrentWidget(tsCampos);
    // The search is entered in the field controls, hence the change of tab; buOKClick then carries
    // it out.
    setSearchMode(true);
}

void T_fmDB::Imprimir() {
    ++FContaClick;
    TDataSetReport(tbDados, QStringLiteral("Relatório de ") + m_caption).Print(this);
}

void T_fmDB::Visualizar() {
    ++FContaClick;
    TDataSetReport(tbDados, QStringLiteral("Relatório de ") + m_caption).Preview(this);
}

void T_fmDB::Propriedades() {
    ++FContaClick;
    T_fmDLPropriedades dialog(tbDados, this);
    dialog.exec();
}

void T_fmDB::Seguranca() {
    ++FContaClick;
    TDataField& rules = tbDados.dataFieldByName(QStringLiteral("Regras"));
    rules.tag |= 1; // no roles (0) is a value
    QString value = rules.isNull() ? QStringLiteral("0") : rules.asString();
    if (!ShowRowRules(FormTableName, rules.fieldName(), value, this)) return;
    // If the record is already being edited, the new value joins that edit and waits for the
    // user's OK. Otherwise the edit is opened, saved and refreshed here.
    const bool editing = tbDados.editing();
    if (!editing) tbDados.edit();
    rules.setValue(value.toLongLong());
    if (!editing) {
        tbDados.post();
        tbDados.refresh();
    }
}

// Writes a query for the visible data fields, with the same filter and order as the window but
// with lookup texts in place of codes. Values of the filter go into params, which the caller must
// hand to the query together with the statement.
QString T_fmDB::AnalysisStatement(QVariantList& params) const {
    const QString table = FormTableName;
    QStringList columns, joins;
    for (const auto& f : tbDados.fields()) {
        if (!f->visible || !f->isData()) continue;
        const QString name = f->fieldName();
        auto* combo =
            qobject_cast<TDBLookupComboBox*>(FindFieldControl(pnCampos, &tbDados, name, true));
        const TTable* list = combo ? combo->listDataSet() : nullptr;
        const QString shown =
            combo ? combo->listField.section(QLatin1Char(';'), 0, 0).trimmed() : QString();
        if (list && !list->updateTable().isEmpty() && !shown.isEmpty()) {
            // The alias comes from the field, so two fields looking up the same table do not
            // clash. For ClienteID in Pedidos, with a list on Clientes showing "Nome;Cidade" by
            // Código, the column is TClienteID.Nome AS LClienteID, joined on Pedidos.ClienteID =
            // TClienteID.Código. The left join keeps rows without a match.
            const QString alias = QLatin1Char('T') + name;
            columns << alias + QLatin1Char('.') + shown + QStringLiteral(" AS L") + name;
            joins << QStringLiteral("LEFT JOIN ") + list->updateTable() + QStringLiteral(" AS ") +
                         alias + QStringLiteral(" ON ") + table + QLatin1Char('.') + name +
                         QStringLiteral(" = ") + alias + QLatin1Char('.') + combo->keyField;
        } else {
            columns << table + QLatin1Char('.') + name;
        }
    }
    QString statement = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "));
    AddLine(statement, QStringLiteral("FROM ") + table);
    for (const QString& join : joins)
        AddLine(statement, QStringLiteral("  ") + join);
    const TDataSetFilter& filter = tbDados.recordFilter();
    if (!filter.isEmpty())
        AddLine(statement, QStringLiteral("WHERE ") +
                               filter.sqlCondition(tbDados, params, [&](const QString& field) {
                                   // Names carry the table because a joined table may have a
                                   // column of the same name, which would be ambiguous.
                                   return table + QLatin1Char('.') + field;
                               }));
    QStringList order;
    for (const QString& f : FieldNameList(tbDados.indexFieldNames()))
        order << table + QLatin1Char('.') + f;
    if (!order.isEmpty())
        AddLine(statement, QStringLiteral("ORDER BY ") + order.join(QStringLiteral(", ")));
    return statement;
}

QString T_fmDB::Excel() {
    checkClock();
    ++FContaClick;
    QVariantList params;
    const QString statement = AnalysisStatement(params);
    // A table of its own on the same connection, so the export does not move the window's current
    // record.
    TTable analysis(tbDados.connection());
    analysis.readOnly = true;
    analysis.setSQL(statement);
    analysis.params = params;
    try {
        const TWaitCursor hourglass;
        analysis.open();
    } catch (const EError&) {
        // An administrator also sees the statement that failed; the error then goes on to the
        // caller.
        if (IsAdmin()) ShowDiagnosticText(statement);
        throw;
    }
    // The columns under the labels of the window's fields.
    for (const auto& f : analysis.fields()) {
        QString name = f->fieldName();
        // Undoes the L that AnalysisStatement puts before lookup columns: "LClienteID" becomes
        // "ClienteID". A column such as "Lote" that is itself a field of the table is left whole.
        if (name.startsWith(QLatin1Char('L')) && !tbDados.findDataField(name)) name.remove(0, 1);
        if (const TDataField* own = tbDados.findDataField(name)) {
            f->setDisplayLabel(own->displayLabel());
            f->displayWidth = own->displayWidth;
        }
    }
    return ExportToSpreadsheet(analysis, m_caption);
}

// ---- OK and Cancel ------------------------------------------------------------------------------

void T_fmDB::buOKClick() {
    TTable& d = tbDados;
    if (!FormControlsEnabled) return;
    // OK can be triggered without the focus leaving the field, so the control's exit is run by
    // hand first. If it refuses, nothing is saved and the user stays in the field.
    if (QWidget* c = QApplication::focusWidget(); c && c->window() == this && d.editing())
        if (!fm()->ExitControl(c)) return;
    const TFerramenta used = FFerramenta;
    if (SearchMode() && d.state() == TDataSetState::Insert) {
        T_ds::buOKClick(); // the record is found, or the search starts again
        FFerramenta = feFolear;
        return;
    }
    if (!d.editing()) return;
    // The state and the tool are taken before the base class saves, because afterwards the table
    // is no longer inserting.
    const bool inserting = d.state() == TDataSetState::Insert;
    T_ds::buOKClick();
    // Not saved; or saved by a window opened for that record, which has closed.
    if (d.editing() || !isVisible()) return;
    d.refresh();
    FFerramenta = feFolear;
    // Adding goes on until the user cancels: each saved record opens the next. With
    // feAdicionarCopia the record just saved is the source of the next copy, which is why the
    // refresh comes first.
    if (inserting && (used == feAdicionar || used == feAdicionarCopia))
        Adicionar(used == feAdicionarCopia);
}

void T_fmDB::buCancelarClick() {
    TTable& d = tbDados;
    if (!d.editing() && !SearchMode()) {
        FFerramenta = feFolear;
        T_dl::buCancelarClick(); // browsing: the window closes
        return;
    }
    const TFerramenta used = FFerramenta;
    const bool withMode = Procedimento != prNone;
    FFerramenta = feFolear;
    T_ds::buCancelarClick();
    // A window opened for one task closes on Cancel, without moving to another record or setting
    // the focus.
    if (withMode) return closeWith(QDialog::Rejected);
    if ((used == feEditar || used == feExcluir) && FContaClick > 1) {
        if (d.recNo() > 0)
            d.prior();
        else
            d.last();
    }
    FContaClick = 0;
    // A disabled button cannot take the focus, so the first field control gets it instead.
    if (buCancelar->isEnabled())
        buCancelar->setFocus();
    else
        focusFirstControl();
}

// ---- Other windows' lists ----------------------------------------------------------------------

void T_fmDB::reloadOtherLists() {
    // The flag is cleared before the reload, so an activation change caused by the reload itself
    // does not start another. A failure is only logged, because this runs in the destructor and in
    // event handlers, which an exception must not leave; it is not tried again until the next save
    // or deletion.
    if (!FReloadQueryes) return;
    FReloadQueryes = false;
    try {
        ReopenListsOf(FormTableName);
    } catch (const EError& e) {
        UserInterface::Log(e.message());
    }
}

void T_fmDB::changeEvent(QEvent* event) {
    T_ds::changeEvent(event);
    // The event comes on gaining and on losing activation; only the loss counts. Several saves in
    // a row thus cost a single reload, when the user turns to another window.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) reloadOtherLists();
}

void T_fmDB::closeEvent(QCloseEvent* event) {
    T_ds::closeEvent(event);
    // The destructor calls this too; the cleared flag makes that second call do nothing.
    reloadOtherLists();
}
