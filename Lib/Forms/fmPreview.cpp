/*
 * Prints paginated documents and shows them in a preview window with page navigation, zoom, page
 * setup and a status line. The window holds one printer, which supplies the page layout for both
 * the preview and the real print, so a change of setup shows in both. Whenever the preview widget
 * asks for a repaint, the current document is rendered again through PrintPages, the same routine
 * that PrintRange uses for paper. Each command is one action shared by the popup menu, the
 * shortcut and, where there is one, the tool button. The document is held by pointer and must stay
 * alive as long as the window can repaint. The data set classes at the end wrap a table in a
 * listing and pass it through the same two paths.
 */
#include "Lib/Forms/fmPreview.h"

#include "Lib/Forms/dl.h"
#include "Lib/Forms/fm.h"
#include "Lib/Forms/fmProgresso.h"
#include "platform/Errors.h"
#include "platform/Messages.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// Returns false only when the user cancels in the progress window; an error in rendering reaches
// the caller as an exception.
bool PrintRange(TPaginated& document, QPrinter& printer, int first, int last) {
    printer.setDocName(document.title());
    bool cancelled = false;
    try {
        PrintPages(document, printer, first, last, [&](int, int position, int count) {
            if (StepProgress(
                    position, count,
                    QStringLiteral("Imprimindo a página %1 de %2").arg(position).arg(count)))
                return true;
            // The job is aborted before the callback returns false to PrintPages, and the flag
            // carries the cancellation out of the lambda for the return value.
            printer.abort();
            cancelled = true;
            return false;
        });
    } catch (...) {
        // The progress window has to close on the error path too, otherwise it would stay open
        // behind the caller's error message.
        CloseProgress();
        throw;
    }
    CloseProgress();
    return !cancelled;
}

// Returns true only when the pages went through without a cancel; dismissing the dialog and
// cancelling the progress both give false. The page count comes from the printer's layout as it is
// before the dialog opens and sets the limits of the range fields.
bool PrintWithDialog(TPaginated& document, QPrinter& printer, QWidget* parent) {
    const int pages = PageCountFor(document, printer.pageLayout(), printer.resolution());
    printer.setDocName(document.title());
    printer.setCollateCopies(true);
    // The preview reuses its printer from one print to the next, so a range chosen earlier is
    // cleared here; 0,0 means no range.
    printer.setFromTo(0, 0);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Imprimir ") + document.title());
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintToFile);
    dialog.setMinMax(1, pages);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The max keeps the last page from falling below the first: from 3 with to 0 prints page 3
    // alone. Any other choice in the dialog prints the whole document.
    if (dialog.printRange() == QAbstractPrintDialog::PageRange && printer.fromPage() > 0)
        return PrintRange(document, printer, printer.fromPage(),
                          std::max(printer.fromPage(), printer.toPage()));
    return PrintRange(document, printer);
}

// ---- T_fmPreview --------------------------------------------------------------------------------

T_fmPreview::T_fmPreview(TPaginated& document, QWidget* parent, const QString& formName)
    : T_fmPreview(parent, formName) {
    // The delegated constructor has already built the widgets that setDocument updates.
    setDocument(document);
}

T_fmPreview::T_fmPreview(QWidget* parent, const QString& formName)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinMaxButtonsHint) {
    setObjectName(formName);
    // The layout is set before build(), which creates the preview widget on this printer.
    m_printer.setPageLayout(DefaultPageLayout());
    m_fm = new T_fm(this, formName);
    build();
}

// FormDestroy runs while the members of this class still exist. In a T_fmPreviewDB the listing has
// already been released by then, so m_document must not be read from here on.
T_fmPreview::~T_fmPreview() {
    m_fm->FormDestroy();
}

// Keeps a pointer, not a copy. The pointer is set before updatePreview because that call makes the
// widget request a repaint, which renders m_document.
void T_fmPreview::setDocument(TPaginated& document) {
    m_document = &document;
    setWindowTitle(QStringLiteral("Preview - ") + document.title());
    pvPagina->updatePreview();
    showPage();
}

QToolButton* T_fmPreview::tool(const QString& caption, const QString& name, const QString& hint) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    // The status tip arrives in event(), which shows it in the status bar.
    b->setStatusTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    // Without focus on the buttons, a click leaves the keyboard with the page.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

void T_fmPreview::build() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* tools = new QWidget(this);
    tools->setObjectName(QStringLiteral("pnFerramentas"));
    auto* row = new QHBoxLayout(tools);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(2);
    QStyle* st = style();
    buPrimeira = tool(QStringLiteral("Primeira"), QStringLiteral("buPrimeira"),
                      QStringLiteral("Primeira página (Ctrl+PgUp)"));
    buPrimeira->setIcon(st->standardIcon(QStyle::SP_MediaSkipBackward));
    buAnterior = tool(QStringLiteral("Anterior"), QStringLiteral("buAnterior"),
                      QStringLiteral("Página anterior (PgUp)"));
    buAnterior->setIcon(st->standardIcon(QStyle::SP_MediaSeekBackward));
    buProxima = tool(QStringLiteral("Próxima"), QStringLiteral("buProxima"),
                     QStringLiteral("Próxima página (PgDn)"));
    buProxima->setIcon(st->standardIcon(QStyle::SP_MediaSeekForward));
    buUltima = tool(QStringLiteral("Última"), QStringLiteral("buUltima"),
                    QStringLiteral("Última página (Ctrl+PgDn)"));
    buUltima->setIcon(st->standardIcon(QStyle::SP_MediaSkipForward));
    buPaginaInteira = tool(QStringLiteral("Página inteira"), QStringLiteral("buPaginaInteira"),
                           QStringLiteral("A página inteira na janela (Ctrl+I)"));
    buZoom100 = tool(QStringLiteral("100%"), QStringLiteral("buZoom100"),
                     QStringLiteral("A página no seu tamanho (Ctrl+1)"));
    buLarguraDaPagina =
        tool(QStringLiteral("Largura da página"), QStringLiteral("buLarguraDaPagina"),
             QStringLiteral("A largura da página na janela (Ctrl+L)"));
    cbZoom = new QComboBox(this);
    cbZoom->setObjectName(QStringLiteral("cbZoom"));
    cbZoom->setEditable(true);
    cbZoom->setToolTip(QStringLiteral("Caixa de zoom"));
    for (const int z : {25, 50, 75, 100, 125, 150, 200, 300})
        cbZoom->addItem(QString::number(z) + QLatin1Char('%'));
    cbZoom->setCurrentText(QStringLiteral("100%"));
    cbZoom->setMinimumWidth(80);
    cbZoom->setFocusPolicy(Qt::ClickFocus); // the page has the keyboard first
    buConfigurar = tool(QStringLiteral("Configurar"), QStringLiteral("buConfigurar"),
                        QStringLiteral("Configurar a impressão (Ctrl+G)"));
    buConfigurar->setIcon(st->standardIcon(QStyle::SP_FileDialogDetailedView));
    buImprimir = tool(QStringLiteral("Imprimir"), QStringLiteral("buImprimir"),
                      QStringLiteral("Imprimir (Ctrl+P)"));
    buImprimir->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    buFechar = tool(QStringLiteral("Fechar"), QStringLiteral("buFechar"),
                    QStringLiteral("Fechar a visualização"));
    buFechar->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));
    for (QWidget* w : std::initializer_list<QWidget*>{buPrimeira, buAnterior, buProxima, buUltima})
        row->addWidget(w);
    row->addSpacing(12);
    for (QWidget* w :
         std::initializer_list<QWidget*>{buPaginaInteira, buZoom100, buLarguraDaPagina, cbZoom})
        row->addWidget(w);
    row->addSpacing(12);
    row->addWidget(buConfigurar);
    row->addWidget(buImprimir);
    row->addStretch();
    row->addWidget(buFechar);
    root->addWidget(tools);

    pvPagina = new QPrintPreviewWidget(&m_printer, this);
    pvPagina->setObjectName(QStringLiteral("pvPagina"));
    // Custom mode with factor 1 matches the "100%" already set in the zoom box.
    pvPagina->setZoomMode(QPrintPreviewWidget::CustomZoom);
    pvPagina->setZoomFactor(1);
    root->addWidget(pvPagina, 1);
    sbStatus = new QStatusBar(this);
    sbStatus->setObjectName(QStringLiteral("sbStatus"));
    sbStatus->setSizeGripEnabled(true);
    lbDica = new QLabel(sbStatus);
    lbPagina = new QLabel(sbStatus);
    lbPagina->setMinimumWidth(140);
    lbPagina->setAlignment(Qt::AlignCenter);
    sbStatus->addWidget(lbDica, 1);
    sbStatus->addPermanentWidget(lbPagina);
    root->addWidget(sbStatus);

    connect(pvPagina, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* p) {
        // Until setDocument is called there is nothing to render, and the preview stays empty.
        if (!m_document) return;
        try {
            PrintPages(*m_document, *p);
        } catch (const EError& e) {
            // The error is shown here so that an EError does not travel through Qt's signal
            // delivery; exceptions of other types are not caught.
            ShowError(e.message());
        }
    });
    // Scrolling can change the current page without goTo, so the label and the buttons follow the
    // widget's own signal.
    connect(pvPagina, &QPrintPreviewWidget::previewChanged, this, [this] { showPage(); });

    pmPreview = new QMenu(this);
    pmPreview->setObjectName(QStringLiteral("pmPreview"));
    const auto command = [this](const QString& caption, const QKeySequence& key,
                                const std::function<void()>& run, QToolButton* button) {
        QAction* a = pmPreview->addAction(caption);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        // The action is also added to the window, so its shortcut works while the popup menu is
        // closed.
        addAction(a);
        // The function is captured by copy because the parameter is a reference that ends with
        // this call, long before the action is triggered.
        connect(a, &QAction::triggered, this, [run] { T_fmDL::RunShown(run); });
        // The button triggers the action instead of calling the function, so menu, shortcut and
        // click take the same path through RunShown.
        if (button) connect(button, &QToolButton::clicked, a, &QAction::trigger);
        return a;
    };
    // The box takes focus by click only, so this entry is the way to reach it without clicking in
    // it.
    command(
        QStringLiteral("&Caixa de zoom"), QKeySequence(), [this] { cbZoom->setFocus(); }, nullptr);
    command(
        QStringLiteral("Zoom &100%"), QKeySequence(Qt::CTRL | Qt::Key_1), [this] { Zoom100(); },
        buZoom100);
    command(
        QStringLiteral("&Largura da página"), QKeySequence(Qt::CTRL | Qt::Key_L),
        [this] { PageWidth(); }, buLarguraDaPagina);
    command(
        QStringLiteral("Página &inteira"), QKeySequence(Qt::CTRL | Qt::Key_I),
        [this] { WholePage(); }, buPaginaInteira);
    pmPreview->addSeparator();
    command(
        QStringLiteral("P&rimeira página"), QKeySequence(Qt::CTRL | Qt::Key_PageUp),
        [this] { First(); }, buPrimeira);
    command(
        QStringLiteral("&Voltar"), QKeySequence(Qt::Key_PageUp), [this] { Prior(); }, buAnterior);
    command(
        QStringLiteral("&Avançar"), QKeySequence(Qt::Key_PageDown), [this] { Next(); }, buProxima);
    command(
        QStringLiteral("Ú&ltima página"), QKeySequence(Qt::CTRL | Qt::Key_PageDown),
        [this] { Last(); }, buUltima);
    pmPreview->addSeparator();
    command(
        QStringLiteral("Confi&gurar a impressão"), QKeySequence(Qt::CTRL | Qt::Key_G),
        [this] { PrintSetup(); }, buConfigurar);
    command(
        QStringLiteral("Imprimir"), QKeySequence(Qt::CTRL | Qt::Key_P), [this] { Print(); },
        buImprimir);
    pmPreview->addSeparator();
    command(
        QStringLiteral("Fecha&r"), QKeySequence(), [this] { close(); }, buFechar);
    pvPagina->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pvPagina, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmPreview->popup(pvPagina->mapToGlobal(at)); });
    // A zoom typed in the box ("80", "80%") applies with Enter, which then leaves the box.
    const auto applyZoom = [this] {
        QString text = cbZoom->currentText();
        text.remove(QLatin1Char('%'));
        bool ok = false;
        const double z = text.trimmed().toDouble(&ok);
        // The box shows percent and the widget takes a factor: "80%" becomes 80, then 0.8. Text
        // that is not a number, or a value outside 10 to 800, leaves the zoom as it is.
        if (ok && z >= 10 && z <= 800) {
            pvPagina->setZoomMode(QPrintPreviewWidget::CustomZoom);
            pvPagina->setZoomFactor(z / 100);
        }
        // Once the box loses focus, showPage may write the current zoom into it again.
        pvPagina->setFocus();
    };
    connect(cbZoom->lineEdit(), &QLineEdit::returnPressed, this, applyZoom);
    connect(cbZoom, &QComboBox::textActivated, this, applyZoom);
    resize(900, 700);
}

bool T_fmPreview::event(QEvent* e) {
    if (e->type() == QEvent::StatusTip) {
        lbDica->setText(static_cast<QStatusTipEvent*>(e)->tip());
        // Returning true ends the event here, so the hint does not go on to the parent window.
        return true;
    }
    return QDialog::event(e);
}

int T_fmPreview::PageNumber() const {
    return pvPagina->currentPage();
}

int T_fmPreview::PageCount() const {
    return pvPagina->pageCount();
}

void T_fmPreview::goTo(int page) {
    // The inner max keeps the upper bound at 1 when the preview has no pages, since clamp needs
    // ordered bounds. Prior on page 1 asks for 0, gets 1 and stops at the next line. This matters
    // because showPage disables only the buttons, and the shortcuts still fire at either end.
    page = std::clamp(page, 1, std::max(1, PageCount()));
    if (page == PageNumber()) return;
    pvPagina->setCurrentPage(page);
    showPage();
}

void T_fmPreview::showPage() {
    lbPagina->setText(QStringLiteral("Página %1 de %2")
                          .arg(std::max(1, PageNumber()))
                          .arg(std::max(1, PageCount())));
    // With no pages both tests are true, so all four buttons are disabled while the label reads
    // page 1 of 1.
    const bool first = PageNumber() <= 1, last = PageNumber() >= PageCount();
    buPrimeira->setEnabled(!first);
    buAnterior->setEnabled(!first);
    buProxima->setEnabled(!last);
    buUltima->setEnabled(!last);
    // Rounding avoids a lower figure from binary fractions: 0.29 * 100 is slightly under 29 and
    // would be cut to 28.
    const int zoom = int(std::lround(pvPagina->zoomFactor() * 100));
    // While the user is typing in the box, its text is left alone.
    if (!cbZoom->hasFocus()) cbZoom->setCurrentText(QString::number(zoom) + QLatin1Char('%'));
}

void T_fmPreview::First() {
    goTo(1);
}
void T_fmPreview::Prior() {
    goTo(PageNumber() - 1);
}
void T_fmPreview::Next() {
    goTo(PageNumber() + 1);
}
void T_fmPreview::Last() {
    goTo(PageCount());
}

void T_fmPreview::Zoom100() {
    pvPagina->setZoomMode(QPrintPreviewWidget::CustomZoom);
    pvPagina->setZoomFactor(1);
    showPage();
}

void T_fmPreview::WholePage() {
    pvPagina->fitInView();
    // The widget works out the factor for the fit itself; showPage reads it back into the zoom
    // box.
    showPage();
}

void T_fmPreview::PageWidth() {
    pvPagina->fitToWidth();
    showPage();
}

void T_fmPreview::PrintSetup() {
    const QPageLayout before = m_printer.pageLayout();
    QPageSetupDialog dialog(&m_printer, this);
    dialog.setWindowTitle(QStringLiteral("Configurar a impressão"));
    if (dialog.exec() != QDialog::Accepted) return;
    // The dialog writes straight to m_printer, so the earlier layout is compared to repaginate
    // only after a real change.
    if (!m_printer.pageLayout().isEquivalentTo(before)) pvPagina->updatePreview();
}

void T_fmPreview::Print() {
    // A handler in OnPrint replaces the built-in printing completely, and OnPrinted is then not
    // called from here.
    if (OnPrint) return OnPrint();
    if (!m_document) return;
    // OnPrinted runs only after a print that was neither dismissed nor cancelled.
    if (PrintWithDialog(*m_document, m_printer, this) && OnPrinted) OnPrinted();
}

// ---- T_fmPreviewDB ------------------------------------------------------------------------------

T_fmPreviewDB::T_fmPreviewDB(TTable& dataSet, const QString& title, QWidget* parent)
    : T_fmPreview(parent, QStringLiteral("_fmPreviewDB")),
      m_listing(std::make_unique<TListTabela>(dataSet, title)) {
    // The base is constructed before m_listing exists, so the document is handed over here and not
    // through the base constructor.
    setDocument(*m_listing);
}

T_fmPreviewDB::~T_fmPreviewDB() = default;

// ---- TDataSetReport -----------------------------------------------------------------------------

TDataSetReport::TDataSetReport(TTable& dataSet, QString title)
    : FDataSet(dataSet), FTitulo(std::move(title)) {}

// Uses a printer of its own, so nothing set up in a preview carries over. False means that the
// user dismissed the dialog or cancelled. The table is held by reference and must outlive the
// report.
bool TDataSetReport::Print(QWidget* parent) {
    TListTabela listing(FDataSet, FTitulo);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(DefaultPageLayout());
    return PrintWithDialog(listing, printer, parent);
}

void TDataSetReport::Preview(QWidget* parent) {
    T_fmPreviewDB preview(FDataSet, FTitulo, parent);
    // The modal exec keeps this local window and its listing alive until the user closes it.
    preview.exec();
}
