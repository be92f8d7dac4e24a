/*
 * Runs the SQL typed in the memo through the console object and shows what each batch returned, in
 * the grid or as a message. The constructor builds the controls and loads the saved history and
 * memo; the first showing fills the list and puts its last entry in the memo. OK reads the memo,
 * runs it, and only after a run without exception adds the text to the history. Memo and history
 * entries are kept as comma text, one item per line, so they are converted on the way in and out.
 */
#include "Lib/Forms/fmDLSQL.h"

#include "Lib/Db/Funcoes.h"
#include "Lib/FormRules.h"
#include "Lib/Forms/fm.h"
#include "Lib/Preferencias.h"
#include "platform/Errors.h"
#include "platform/Formatos.h"
#include "platform/Messages.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The history lies beside the preferences file, in a file of its own.
QString historyPath() {
    // The name keeps everything before the last dot: preferences in "app.ini" give "app_SQL.ini"
    // in the same directory, and "my.app.ini" gives "my.app_SQL.ini".
    const QFileInfo preferences(PreferencesFile().path());
    return preferences.absolutePath() + QLatin1Char('/') + preferences.completeBaseName() +
           QStringLiteral("_SQL.ini");
}

// A null gives an empty text, so in the grid it looks the same as an empty string. Numbers are cut
// to 15 significant digits, which hides binary rounding: 0.1 + 0.2 shows as 0.3, with the decimal
// sign of the regional locale. Binary values show only their size, so three bytes read "(3
// bytes)".
QString displayed(const QVariant& value) {
    if (value.isNull()) return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
        return RegionalLocale().toString(value.toDouble(), 'g', 15);
    case QMetaType::QDateTime:
        return RegionalLocale().toString(value.toDateTime(), QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    case QMetaType::QByteArray:
        return QStringLiteral("(%1 bytes)").arg(value.toByteArray().size());
    default:
        return value.toString();
    }
}

} // namespace

T_fmDLSQL::T_fmDLSQL(QWidget* parent)
    : T_dl(parent, QStringLiteral("_fmDLSQL")), m_console(std::make_unique<TConsoleSQL>(Session())),
      m_history(historyPath()) {
    setWindowTitle(QStringLiteral("SQL"));
    CloseAfterOK = false;
    OkBtnDefault = false;
    setSizeGripEnabled(true);
    resize(760, 560);
    auto* box = new QVBoxLayout(pnCampos);
    auto* lbSQL = new QLabel(QStringLiteral("&SQL:"), pnCampos);
    meSQL = new QPlainTextEdit(pnCampos);
    meSQL->setObjectName(QStringLiteral("meSQL"));
    meSQL->setLineWrapMode(QPlainTextEdit::NoWrap);
    meSQL->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    meSQL->setProperty(TypedAsIs, true);
    meSQL->setTabChangesFocus(false);
    lbSQL->setBuddy(meSQL);
    cbSQL = new QComboBox(pnCampos);
    cbSQL->setObjectName(QStringLiteral("cbSQL"));
    cbSQL->setToolTip(QStringLiteral("Instruções executadas antes"));
    cbSQL->setProperty(TypedAsIs, true);
    auto* lbResultado = new QLabel(QStringLiteral("Resultado:"), pnCampos);
    grResultado = new QTableView(pnCampos);
    grResultado->setObjectName(QStringLiteral("grResultado"));
    grResultado->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grResultado->setAlternatingRowColors(true);
    grResultado->verticalHeader()->setDefaultSectionSize(20);
    m_model = new QStandardItemModel(this);
    grResultado->setModel(m_model);
    lbResultado->setBuddy(grResultado);
    lbConexao = new QLabel(m_console->ConnectionCaption(), pnCampos);
    lbConexao->setObjectName(QStringLiteral("lbConexao"));
    lbConexao->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->addWidget(lbSQL);
    box->addWidget(meSQL, 2);
    box->addWidget(cbSQL);
    box->addWidget(lbResultado);
    box->addWidget(grResultado, 3);
    box->addWidget(lbConexao);

    // The history must be loaded before its memo is read. This text stays in the memo only while
    // the history is empty, because the first showing replaces it with the last entry.
    m_history.Load();
    if (!m_history.memo().isEmpty())
        meSQL->setPlainText(FromCommaText(m_history.memo()).join(QLatin1Char('\n')));
    // The activated signal comes only from a choice of the user. The setCurrentIndex calls in
    // fillHistory and chooseHistory therefore leave the memo as it is.
    connect(cbSQL, &QComboBox::activated, this,
            [this](int index) { RunShown([&] { chooseHistory(index); }); });
}

// The body runs before the base class deletes the child widgets, so the memo can still be read
// here.
T_fmDLSQL::~T_fmDLSQL() {
    RunShown([this] { m_history.SetMemo(CommaText(memoLines())); });
}

void T_fmDLSQL::showEvent(QShowEvent* event) {
    T_dl::showEvent(event);
    // A dialog can be shown again after being hidden; without this flag, each showing would
    // overwrite what was typed in the memo.
    if (m_filled) return;
    m_filled = true;
    fillHistory();
    if (cbSQL->count() > 0) chooseHistory(cbSQL->count() - 1);
}

// The visible text is squeezed into one line, while the item data keeps the entry as stored, with
// its line breaks recoverable. An empty history gives index -1, which means no selection, and a
// disabled list.
void T_fmDLSQL::fillHistory() {
    cbSQL->clear();
    for (const QString& entry : m_history.entries())
        cbSQL->addItem(FromCommaText(entry).join(QStringLiteral(" ")).simplified(), entry);
    cbSQL->setCurrentIndex(cbSQL->count() - 1);
    cbSQL->setEnabled(cbSQL->count() > 0);
}

void T_fmDLSQL::chooseHistory(int index) {
    if (index < 0 || index >= cbSQL->count()) return;
    cbSQL->setCurrentIndex(index);
    meSQL->setPlainText(FromCommaText(cbSQL->itemData(index).toString()).join(QLatin1Char('\n')));
}

// A trailing carriage return is removed so that it reaches neither the statements nor the history.
// An empty memo gives one empty line, not an empty list.
QStringList T_fmDLSQL::memoLines() const {
    QStringList lines = meSQL->toPlainText().split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    return lines;
}

void T_fmDLSQL::showRows(const TDataSet& rows) {
    // Clearing the model drops the columns and headers too, so both are set again for each result,
    // even one without records.
    m_model->clear();
    QStringList titles;
    for (int c = 0; c < rows.fieldCount(); ++c)
        titles << rows.fieldDef(c).name;
    m_model->setColumnCount(rows.fieldCount());
    m_model->setHorizontalHeaderLabels(titles);
    for (int r = 0; r < rows.recordCount(); ++r) {
        QList<QStandardItem*> line;
        for (int c = 0; c < rows.fieldCount(); ++c) {
            const QVariant value = rows.valueAt(r, c);
            auto* item = new QStandardItem(displayed(value));
            if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong ||
                value.typeId() == QMetaType::Int)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            line << item;
        }
        // The model takes ownership of the items in the row.
        m_model->appendRow(line);
    }
    grResultado->resizeColumnsToContents();
}

void T_fmDLSQL::buOKClick() {
    const QStringList lines = memoLines();
    if (lines.join(QString()).trimmed().isEmpty())
        ShowControlError(meSQL, QStringLiteral("Por favor, informe um texto sql."));
    // Emptied before the run, so a failure does not leave the rows of an earlier run looking like
    // the new result.
    m_model->clear();
    {
        TWaitCursor wait;
        // The callback handles each batch outcome in turn. A later batch with rows replaces the
        // grid of an earlier one; a batch without rows leaves the grid alone and reports its
        // count.
        m_console->Run(lines.join(QLatin1Char('\n')), [this](const TSqlBatchOutcome& outcome) {
            if (outcome.returnedRows)
                showRows(*outcome.rows);
            else
                ShowInformation(PluralText(QStringLiteral("Sucesso!\nFo+i*ram afetado*s %c "
                                                          "registro*s."),
                                           outcome.rowsAffected));
        });
    }
    // Reached only when Run returns normally, so a text that raised an error is not added.
    m_history.Add(CommaText(lines));
    fillHistory();
    if (m_console->HoldsWriteLock())
        ShowWarning(QStringLiteral("A transação aberta neste console impede as gravações dos "
                                   "outros programas, inclusive a importação dos pedidos, até "
                                   "o COMMIT ou o ROLLBACK."));
    T_dl::buOKClick();
}
