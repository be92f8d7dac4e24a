/*
 * Puts the program's windows into known states to be pictured: each entry in the list pairs a name
 * and a title with a function that prepares one window and hands it to the capture callback.
 * Modeless windows mostly go through shown; dialogs that block in exec go through modal, which
 * works from inside their event loop. The functions need a logged-on session with a connection,
 * and several write sample rows to its database; some rows are removed again, others stay and are
 * found by later entries. Building the list opens no window; that happens when an entry's function
 * is called.
 */
#include "tools/Galeria.h"

#include "Lib/Biometria/BioGriaule.h"
#include "Lib/DataBaseCompare.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Forms/dlConfirmaUsuario.h"
#include "Lib/Forms/dlLogin.h"
#include "Lib/Forms/fm.h"
#include "Lib/Forms/fmAguarde.h"
#include "Lib/Forms/fmConexoesAtivas.h"
#include "Lib/Forms/fmDBComputadores.h"
#include "Lib/Forms/fmDB_Regras.h"
#include "Lib/Forms/fmDLAuditoria.h"
#include "Lib/Forms/fmDLBackup.h"
#include "Lib/Forms/fmDLConfigImpressora.h"
#include "Lib/Forms/fmDLConfiguracoes.h"
#include "Lib/Forms/fmDLLookup.h"
#include "Lib/Forms/fmDLMensagemNET.h"
#include "Lib/Forms/fmDLMensagens.h"
#include "Lib/Forms/fmDLNovaSenha.h"
#include "Lib/Forms/fmDLPropriedades.h"
#include "Lib/Forms/fmDLSQL.h"
#include "Lib/Forms/fmDLSeguranca.h"
#include "Lib/Forms/fmDLSyncSchema.h"
#include "Lib/Forms/fmPreview.h"
#include "Lib/Forms/fmProgresso.h"
#include "Lib/Forms/fmSegurancaDigitais.h"
#include "Lib/Forms/fmSobre.h"
#include "Lib/Forms/fmSplash.h"
#include "Lib/MenuPrincipal.h"
#include "Lib/Seguranca.h"
#include "platform/Clock.h"
#include "service/Forms/fmDLFichas.h"
#include "service/Forms/fmDLLinhasRecusadas.h"
#include "service/Forms/fmPRQuirel.h"
#include "service/LinhasRecusadas.h"
#include "tools/DigitalSintetica.h"
#include "tools/GaleriaExemplos.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

namespace {

using Capture = std::function<void(QWidget*)>;

// Several rounds are run because handling one event can post others, such as layout, focus and
// paint. They also let zero-delay timers fire, which the functions below that fill in a dialog
// from a timer rely on.
void settle(QWidget* w) {
    QApplication::setActiveWindow(w);
    w->activateWindow();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// A modeless window: shown, captured, closed.
void shown(QWidget* w, const Capture& capture) {
    // The window is closed, not deleted: the caller still owns it, and the callers here pass
    // locals, so it must not delete itself on close.
    w->show();
    settle(w);
    capture(w);
    w->close();
}

// A modal window opened by run: captured from inside its loop, then closed with Cancel.
void modal(const std::function<void()>& run, const Capture& capture) {
    // The timer has to be set before run, which does not return until the dialog closes; it fires
    // once the dialog's own loop is running. A timer that run sets for itself comes later in the
    // queue and fires inside settle, so the text it fills in is in place before the capture.
    QTimer::singleShot(0, [capture] {
        QWidget* w = QApplication::activeModalWidget();
        // With no modal widget up there is nothing to capture or close, so run must open its
        // dialog without going back to the event loop first.
        if (!w) return;
        settle(w);
        capture(w);
        // Ends exec so that run can return. Just QDialogs are closed this way.
        if (auto* d = qobject_cast<QDialog*>(w)) d->done(QDialog::Rejected);
    });
    run();
}

void serviceWindow(TServicoPedidos& servico, const Capture& capture, bool running) {
    T_fmPRQuirel window(servico);
    servico.Iniciar();
    // Stopped is reached by starting first, so the picture shows a service that has been running
    // and was then stopped.
    if (!running) servico.Parar();
    AddSampleLines(window);
    shown(&window, capture);
    // Leaves the service stopped for the next entry; for the stopped picture this is a second
    // Parar.
    servico.Parar();
}

void aboutBox(const Capture& capture, bool credits) {
    T_fmSobre about;
    about.show();
    settle(&about);
    if (credits) {
        // The panel is found by its object name, which must stay pnSobre for this picture. The
        // double click is delivered directly, and sendEvent returns after the box has handled it.
        QWidget* panel = about.findChild<QWidget*>(QStringLiteral("pnSobre"));
        QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(10, 10), QPointF(10, 10),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel, &click);
        settle(&about);
    }
    capture(&about);
    about.close();
}

// A lookup over a table: what it returns, what it shows and under which titles.
TLookupArgs lookupOf(const QString& table, const QString& keyField, const QString& results,
                     const QString& shown, const QString& titles) {
    // The fields are semicolon lists, and titles go with the shown fields by position:
    // ProdutoNome;ProdutoID with Setor-style titles such as Produto;Código heads the first column
    // Produto. Arguments not set here keep their defaults, which callers may then change.
    TLookupArgs a;
    a.table = table;
    a.keyField = keyField;
    a.resultFields = results;
    a.displayFields = shown;
    a.displayFieldNames = titles;
    return a;
}

TLookupArgs productsLookup() {
    TLookupArgs a =
        lookupOf(QStringLiteral("vwProdutos"), QStringLiteral("ProdutoNome"),
                 QStringLiteral("ProdutoID;ProdutoNome"), QStringLiteral("ProdutoNome;ProdutoID"),
                 QStringLiteral("Produto;Código:DF=0000"));
    a.condition = QStringLiteral("Venda = 1");
    return a;
}

TLookupArgs sectorsLookup() {
    TLookupArgs a = lookupOf(QStringLiteral("vwSetores"), QStringLiteral("SetorNome"),
                             QStringLiteral("SetorID;SetorNome"),
                             QStringLiteral("SetorNome;SetorID"), QStringLiteral("Setor;Código"));
    // A class name together with a function that makes the form for the owner it is given; this is
    // what sets this lookup apart from the other two.
    a.formClass = {QStringLiteral("T_dsSetores"),
                   [](QWidget* owner) -> T_ds* { return new T_dsSetores(owner); }};
    return a;
}

// A list to choose from, without a search box.
TLookupArgs areasLookup() {
    return lookupOf(QStringLiteral("vwUnidadesAmbientes"), QString(),
                    QStringLiteral("AmbienteID;AmbienteNome"),
                    QStringLiteral("AmbienteNome;AmbienteID"), QStringLiteral("Ambiente;Código"));
}

void lookup(const TLookupArgs& args, const Capture& capture) {
    // The lookup needs somewhere to put the choice; modal cancels it, so the value is not used.
    QVariant result;
    modal([&] { Lookup(args, result); }, capture);
}

// A record form of a sector in a mode, on the kitchen's row.
void sector(const Capture& capture, TProcedimento mode) {
    T_dsSetores form;
    modal(
        [&] {
            // Each call opens the form and blocks, and modal rejects it before anything is
            // confirmed: sector 2 is shown ready for deletion, not deleted.
            switch (mode) {
            case prNovo:
                form.Registro_Novo(QStringLiteral("Ativo"), 1);
                break;
            case prEditar:
                form.Registro_Editar(QStringLiteral("SetorID"), 1);
                break;
            case prExcluir:
                form.Registro_Excluir(QStringLiteral("SetorID"), 2);
                break;
            default:
                form.Registro_Visualizar(QStringLiteral("SetorID"), 1);
                break;
            }
        },
        capture);
}

void sectorSearch(const Capture& capture) {
    T_dsSetores form;
    // The form is shown here without one of the blocking Registro calls, so its datasets are
    // opened by hand and closed by hand at the end.
    form.fm()->OpenFormDataSets();
    form.show();
    settle(&form);
    form.Registro_Localizar(QStringLiteral("SetorID"), 1);
    form.setSearchMode(true);
    settle(&form);
    capture(&form);
    // Search is left before the window is closed, and the datasets are closed last.
    form.buCancelarClick();
    form.close();
    form.fm()->FormCloseDataSets();
}

// A shop's products, with a bread whose name has a quote and an inactive one.
void demoProducts() {
    // OR IGNORE lets several pictures call this on the same database: a row already there is kept.
    // In SQL a doubled apostrophe stands for one, so the stored name is PÃO D'ÁGUA, the value that
    // properties filters by.
    ExecuteSQL(
        QStringLiteral("INSERT OR IGNORE INTO vwProdutos (ProdutoID, ProdutoNome, ProdutoApelido, "
                       "ProdutoBusca, UN, Aliquota, Venda, Ativo, SetorID, ImpressoraID) VALUES "
                       "(130, 'PÃO D''ÁGUA', 'PÃO D''ÁGUA', 1300, 'UN', 7, 1, 1, 1, 1)"));
    // This row has Venda at 1 but Ativo at 0. Its Aliquota of 18 makes it the one of the two that
    // passes the expression in properties.
    ExecuteSQL(
        QStringLiteral("INSERT OR IGNORE INTO vwProdutos (ProdutoID, ProdutoNome, ProdutoApelido, "
                       "ProdutoBusca, UN, Aliquota, Venda, Ativo, SetorID, ImpressoraID) VALUES "
                       "(131, 'CALDO DE MOCOTÓ', 'CALDO', 1310, 'UN', 18, 1, 0, 1, 1)"));
}

// The register of the products, browsing the last row, on a page; with the add tool on.
void products(const Capture& capture, bool sheet, bool adding) {
    demoProducts();
    T_fmDBProdutos window;
    window.show();
    settle(&window);
    if (sheet) window.pcDados->setCurrentWidget(window.tsPlanilha);
    if (adding) window.Adicionar();
    settle(&window);
    capture(&window);
    // The row being added is cancelled before the window closes, so that no unfinished product is
    // left behind.
    if (adding) window.buCancelarClick();
    window.close();
}

// The properties of the products' register, on the page of the fields or on one of the
// filter's sub-pages.
void properties(const Capture& capture, int page) {
    demoProducts();
    T_fmDBProdutos window;
    window.show();
    settle(&window);
    // The filter is given to the dataset before the dialog is made over it. The value is written
    // as stored, with one apostrophe, not doubled as in the SQL of demoProducts.
    if (page == 1)
        window.tbDados.setRecordFilter(TDataSetFilter::Equalities(
            {{QStringLiteral("ProdutoNome"), QStringLiteral("PÃO D'ÁGUA")}}));
    // Of the demo rows, 131 passes, with a rate of 18 in sector 1, and 130 does not, with a rate
    // of 7.
    if (page == 2)
        window.tbDados.setRecordFilter(TDataSetFilter::Parse(
            QStringLiteral("[Aliquota] >= 18 AND ([SetorID] = 1 OR [SetorID] = 2)")));
    modal(
        [&] {
            T_fmDLPropriedades dialog(window.tbDados, &window);
            // Page 0 stays on the page the dialog opens on. Pages 1 and 2 both show the filter
            // tab; what differs between them is the kind of filter set above.
            if (page > 0) dialog.pcCampos->setCurrentWidget(dialog.tsFiltro);
            dialog.exec();
        },
        capture);
    window.close();
}

// The rules of the chart of accounts' sales account: the waiters and the cashiers.
void rowRules(const Capture& capture) {
    // The numbers are the bit positions used in the mask below, so they are fixed here and not
    // left to the database. A number already in use keeps its present name.
    for (const auto& [id, name] : std::vector<std::pair<int, const char*>>{
             {2, "GARÇONS"}, {3, "CAIXAS"}, {4, "GERENTES"}, {5, "COZINHA"}})
        ExecuteWithParams(
            QStringLiteral("INSERT OR IGNORE INTO vwRegras (RegraID, RegraNome) VALUES "
                           "(:I, :N)"),
            QVariantList{id, QString::fromUtf8(name)});
    // One bit per group number: 4 for GARÇONS plus 8 for CAIXAS gives 12, and the dialog receives
    // it as text. Groups 4 and 5 would be 16 and 32, and stay out of the mask.
    QString rules = QString::number((1 << 2) | (1 << 3));
    modal([&] { ShowRowRules(QStringLiteral("vwHistoricos"), QStringLiteral("Regras"), rules); },
          capture);
}

void chartOfAccounts(const Capture& capture) {
    // The two accounts are inserted once and kept. Their Regras is 1, just bit 0 of the same kind
    // of mask, so none of the groups that rowRules adds is in it.
    ExecuteSQL(QStringLiteral(
        "INSERT OR IGNORE INTO vwHistoricos (HistoricoID, HistoricoNome, Nivel, "
        "Analitico, Tipo, Natureza, Regras) VALUES ('1', 'RECEITAS', '1', 0, 0, 1, 1)"));
    ExecuteSQL(QStringLiteral(
        "INSERT OR IGNORE INTO vwHistoricos (HistoricoID, HistoricoNome, Nivel, "
        "Analitico, Tipo, Natureza, Regras) VALUES ('101', 'VENDAS DO SALÃO', '101', 0, 0, 1, 1)"));
    T_fmDBHistoricos window;
    window.show();
    settle(&window);
    capture(&window);
    window.close();
}

void listingPreview(const Capture& capture) {
    demoProducts();
    T_fmDBProdutos window;
    window.show();
    settle(&window);
    // Visualizar blocks in its preview, which is the window captured; the products window behind
    // it supplies the listing.
    modal([&] { window.Visualizar(); }, capture);
    window.close();
}

// The reader of a picture: none, one waiting for a finger, or one that has just taken one.
enum class TReader { None, Waiting, Finger };

// Plays a fingerprint reader with no hardware. Start does all the work, according to the state
// given to the constructor; the other calls do nothing, so no finger is enrolled or recognised
// while a picture is taken.
class TLeitorDaGaleria : public TLeitorDeDigitais {
public:
    explicit TLeitorDaGaleria(TReader reader) : m_reader(reader) {}
    // None fails with a negative code and calls nothing back. The other two report a status and
    // return 0, and Finger sends one image in between. The callbacks are made before Start
    // returns, so the component has to be able to take them by then.
    int Start(TBioGriaule& component) override {
        if (m_reader == TReader::None) return -201;
        component.StatusCallback(QStringLiteral("Leitor"), 21);
        if (m_reader == TReader::Finger) {
            // A fixed seed gives the same finger in each picture. The callback gets a pointer into
            // finger.pixels, so finger has to live until it returns. The final 500 agrees with the
            // pixels per inch that the ridge spacing assumes.
            const TDigitalSintetica finger = DigitalSintetica(7);
            component.ImageCallback(
                QStringLiteral("Leitor"), unsigned(finger.width), unsigned(finger.height),
                reinterpret_cast<const unsigned char*>(finger.pixels.constData()), 500);
        }
        return 0;
    }
    void Stop() override {}
    void Enroll() override {}
    void Identify(const std::vector<QByteArray>&) override {}
    void Cancel() override {}

private:
    TReader m_reader;
};

// The logon dialog as a cashier finds it, the user typed and the password half typed; with a
// reader, ADMIN's finger is enrolled (for the time of the picture) unless none should be.
void logon(const Capture& capture, TReader reader, bool enrolled = true) {
    // The factory is put in place before the dialog is made, so that the dialog gets the gallery's
    // reader, and is cleared at the end so that later windows do not.
    SetFingerprintReaderFactory([reader](const QString&) -> std::unique_ptr<TLeitorDeDigitais> {
        return std::make_unique<TLeitorDaGaleria>(reader);
    });
    // One byte is enough for a stored fingerprint here: the row has to exist, and the gallery
    // reader's Identify does not look at it.
    if (enrolled && reader != TReader::None)
        ExecuteWithParams(QStringLiteral("INSERT INTO vwDigitais (PessoaID, Datilograma) VALUES "
                                         "(:P, :D)"),
                          QVariantList{SessionInfo().CurrentUser.ID, QByteArray("\x01")});
    {
        // The dialog ends with this block, before its fingerprint row and its reader are taken
        // away.
        T_dlLogin dialog;
        dialog.edUsuario->setText(QStringLiteral("ADMIN"));
        dialog.edSenha->setText(QStringLiteral("abc1"));
        dialog.show();
        settle(&dialog);
        // Focus is set after the window is active, and end(false) puts the cursor after the
        // half-typed password with nothing selected.
        dialog.edSenha->setFocus();
        dialog.edSenha->end(false);
        settle(&dialog);
        capture(&dialog);
        dialog.close();
    }
    // Empties the whole table, not just the row added above, so the gallery has to run on a
    // database kept for pictures.
    ExecuteSQL(QStringLiteral("DELETE FROM vwDigitais"));
    SetFingerprintReaderFactory({});
}

// The general settings on one of their pages.
void settings(const Capture& capture, const QString& page) {
    T_fmDLConfiguracoes dialog;
    // Pages are matched by object name; a name that fits none of the four leaves the page the
    // dialog opens on.
    for (QWidget* p :
         {dialog.tsGeral, dialog.tsRestaurante, dialog.tsLancamentos, dialog.tsTerminal})
        if (p->objectName() == page) dialog.MostrarPagina(p);
    modal([&] { dialog.exec(); }, capture);
}

// The security administration with a group of waiters and two of them in it.
std::unique_ptr<T_fmDLSeguranca> securityDialog() {
    // Prepares the records when they are not there yet and returns a dialog over them. The group
    // GARÇONS is the mark that this was done: if it exists, the rest is taken as present and this
    // first dialog is returned as it is.
    auto dialog = std::make_unique<T_fmDLSeguranca>();
    TAdministracaoDeSeguranca& adm = dialog->Administracao();
    for (const auto& g : adm.Grupos())
        if (g.nome == QStringLiteral("GARÇONS")) return dialog; // made by an earlier picture
    const qint64 garcons = adm.NovoGrupo(QStringLiteral("GARÇONS"));
    adm.NovoGrupo(QStringLiteral("GERÊNCIA"));
    for (const char* name : {"RITA", "PEDRO"})
        adm.Associar(adm.NovoUsuario(QString::fromLatin1(name), QStringLiteral("Senha-1"), {}),
                     garcons, true);
    adm.NovoUsuario(QStringLiteral("CAIXA 2"), QStringLiteral("Senha-1"), 1);
    adm.DefinirDireitos(garcons, {{MenuNames::ConGerais, 1}});
    // The new groups, users and rights are pending changes until here. The first dialog was made
    // before these records existed, so it is dropped and another one is returned.
    adm.Aplicar();
    // The dialog's lists as they open on these records.
    return std::make_unique<T_fmDLSeguranca>();
}

void security(const Capture& capture, bool users) {
    std::unique_ptr<T_fmDLSeguranca> dialog = securityDialog();
    dialog->cbGrupos->setCurrentIndex(dialog->cbGrupos->findText(QStringLiteral("GARÇONS")));
    dialog->cbUsuarios->setCurrentIndex(dialog->cbUsuarios->findText(QStringLiteral("RITA")));
    // The group added here is dropped with the dialog, because Aplicar is not called, so the other
    // security pictures do not see it.
    if (users) {
        // A change not applied yet: the dialog says so.
        dialog->Administracao().NovoGrupo(QStringLiteral("COZINHA"));
        dialog->pcPaginas->setCurrentWidget(dialog->tsUsuarios);
    }
    modal([&] { dialog->exec(); }, capture);
}

void securityForm(const Capture& capture, bool user) {
    // The forms work on the administration object that belongs to the dialog, so the dialog is
    // kept alive although it is not shown.
    std::unique_ptr<T_fmDLSeguranca> dialog = securityDialog();
    TAdministracaoDeSeguranca& adm = dialog->Administracao();
    if (user) {
        T_fmDLSegurancaUsuarios form(adm, adm.Usuario(QStringLiteral("RITA")).id);
        modal([&] { form.exec(); }, capture);
    } else {
        T_fmDLSegurancaRegras form(adm, adm.Grupo(QStringLiteral("GARÇONS")).id);
        modal([&] { form.exec(); }, capture);
    }
}

void rightsTree(const Capture& capture) {
    std::unique_ptr<T_fmDLSeguranca> dialog = securityDialog();
    TAdministracaoDeSeguranca& adm = dialog->Administracao();
    // The tree takes its options from the main menu; the right that securityDialog gives the group
    // is MenuNames::ConGerais.
    T_fmDLSegurancaRegrasOpcoes tree(adm, adm.Grupo(QStringLiteral("GARÇONS")).id, MainMenuTree());
    modal([&] { tree.exec(); }, capture);
}

void fingerprints(const Capture& capture) {
    SetFingerprintReaderFactory([](const QString&) -> std::unique_ptr<TLeitorDeDigitais> {
        return std::make_unique<TLeitorDaGaleria>(TReader::Finger);
    });
    {
        T_fmSegurancaDigitais window(*SessionConnection(),
                                     SessionInfo().CurrentUser.ID.toLongLong(),
                                     SessionInfo().CurrentUser.Name);
        // The text is written by hand, since the gallery's reader sends an image but its Enroll
        // does nothing.
        window.lbMensagem->setText(QStringLiteral("Digital extraída com qualidade alta. Coloque o "
                                                  "mesmo dedo outra vez."));
        modal([&] { window.exec(); }, capture);
    }
    SetFingerprintReaderFactory({});
}

// The structure synchronisation: as the start-up opens it for a database of an older
// version, or with the report of a run whose statements failed.
void syncSchema(const Capture& capture, bool failures) {
    // No synchronisation is run for either picture: the dialog is given a finished report or the
    // name of the missing column to announce.
    T_fmDLSyncSchema dialog(*SessionConnection());
    dialog.edUsuario->setText(QStringLiteral("ADMIN"));
    if (failures) {
        TFailureReport report;
        report.addError(QStringLiteral("vwPedidosProdutos"),
                        QStringLiteral("UNIQUE constraint failed: vwPedidosProdutos.PedidoID, "
                                       "vwPedidosProdutos.Item, vwPedidosProdutos.SubItem"));
        report.addStatement(
            QStringLiteral("zwFornecedores"),
            QStringLiteral("CREATE VIEW Fornecedores AS\nSELECT\n  PessoaID AS \"Código\",\n"
                           "  PessoaApelido AS Apelido\nFROM vwPessoas"),
            QStringLiteral("no such column: PessoaApelido"));
        dialog.showReport(report.lines());
    } else {
        dialog.setMissing(QStringLiteral("vwComputadores (ConferenciaComputadorID)"));
    }
    modal([&] { dialog.exec(); }, capture);
}

// The refused inbox rows, with two waiting for the operator.
void refusedRows(const Capture& capture) {
    // Writes a row as one waiting for the operator, with Situacao at 0 and the reason as ready
    // text; no import is run. The values are bound as parameters, so the quotes inside a reason
    // need no escaping.
    const auto refuse = [](qint64 product, double quantity, const QString& description,
                           const QString& reason) {
        ExecuteWithParams(QStringLiteral("INSERT INTO vwLinhasRecusadas (Inclusao, Edicao, "
                                         "Situacao, Atendimento, Tipo, Produto, Qde, Vendedor, "
                                         "Descricao, Motivo) VALUES (GETDATE(), GETDATE(), 0, 5, "
                                         "1, :P, :Q, 1, :D, :M)"),
                          QVariantList{product, quantity, description, reason});
    };
    refuse(777, 2, QStringLiteral("777"), QStringLiteral("o produto \"777\" não está cadastrado."));
    refuse(120, -1, QStringLiteral("120 BATATA FRITA"),
           QStringLiteral("a quantidade \"-1\" não é válida"));
    TLinhasRecusadas linhas(Session());
    T_fmDLLinhasRecusadas dialog(linhas);
    modal([&] { dialog.exec(); }, capture);
    ExecuteSQL(QStringLiteral("DELETE FROM vwLinhasRecusadas"));
}

void mailbox(const Capture& capture, Mailbox::TPage page) {
    AddSampleMessages();
    T_fmDLMensagens window;
    // The window is on screen before the page is chosen. shown then calls show again, which
    // changes nothing on a visible window, and captures and closes it.
    window.show();
    window.setPage(page);
    shown(&window, capture);
}

void newMessage(const Capture& capture) {
    T_fmDLMensagens_Nova dialog;
    dialog.FDestinatario = QStringLiteral("RITA");
    AddSampleMessages();
    modal(
        [&] {
            // Runs once exec has opened the dialog, so that opening it cannot clear what is filled
            // in here.
            QTimer::singleShot(0, [&] {
                dialog.edAssunto->setText(QStringLiteral("MESA 12"));
                dialog.meMensagem->setPlainText(QStringLiteral("PODE JUNTAR COM A 13."));
            });
            dialog.exec();
        },
        capture);
}

// The SQL console with the result of a query over the demo's products.
void sqlConsole(const Capture& capture) {
    T_fmDLSQL console;
    console.meSQL->setPlainText(
        QStringLiteral("SELECT P.ProdutoID, P.ProdutoNome, V.Preco\nFROM vwProdutos P\n"
                       "  JOIN vwProdutosPrecosDeVenda V ON V.ProdutoID = P.ProdutoID\n"
                       "WHERE V.PrecoID = 1\nORDER BY P.ProdutoNome"));
    // Runs the query before the console is opened, so that the result is there at the capture.
    console.buOKClick();
    modal([&] { console.exec(); }, capture);
}

void passwordChange(const Capture& capture) {
    T_fmDLNovaSenha dialog;
    modal(
        [&] {
            QTimer::singleShot(0, [&] {
                dialog.edSenhaAtual->setText(QStringLiteral("abc123"));
                // The focus is set from the timer as well, when the dialog is visible and its own
                // first focus has been given.
                dialog.edSenhaAtual->setFocus();
            });
            dialog.exec();
        },
        capture);
}

void networkMessage(const Capture& capture) {
    T_fmDLMensagemNET dialog;
    modal(
        [&] {
            QTimer::singleShot(0, [&] {
                // Picks the first computer in the list; on an empty list the box stays without a
                // choice.
                dialog.cbComputador->setCurrentIndex(0);
                dialog.meMensagem->setPlainText(
                    QStringLiteral("O SISTEMA SERÁ ATUALIZADO ÀS 15H.\nSALVEM O QUE ESTÃO "
                                   "FAZENDO."));
            });
            dialog.exec();
        },
        capture);
}

// The audit trail of the day, as the security reports show it.
void sampleAudits() {
    // Lets each report picture call this without piling up rows. It looks for sales rows alone, so
    // a sales audit already in the database also keeps the samples out.
    if (RecordExists(QStringLiteral("vwAuditorias"), QStringLiteral("Local2 = 'Vendas'"))) return;
    WriteAudit(QStringLiteral("Produtos"), QStringLiteral("Alteração"),
               QStringLiteral("Preço do X-BÚRGUER de 22,90 para 24,90"));
    // Two of the three rows belong to Vendas, the table reportPreview filters by; the Produtos row
    // is outside that filter.
    WriteAudit(QStringLiteral("Vendas"), QStringLiteral("Cancelamento"),
               QStringLiteral("Mesa 12: pedido 3 cancelado"), QString(),
               QStringLiteral("O cliente desistiu"));
    WriteAudit(QStringLiteral("Vendas"), QStringLiteral("Reabertura"),
               QStringLiteral("Mesa 7: venda 10021 reaberta"));
}

// A security report's filter, or the report it previews.
template <class Dialog> void securityReport(const Capture& capture, bool preview) {
    // Dialog has to offer exec, buOKClick and an OnReport that takes a callback.
    sampleAudits();
    Dialog dialog;
    if (!preview) return modal([&] { dialog.exec(); }, capture);
    // For the report the dialog itself is not opened: buOKClick hands the report to this callback,
    // whose Preview blocks and is captured by modal. With auto& the same lambda serves dialogs
    // whose reports are of different types.
    dialog.OnReport = [&](auto& report) { modal([&] { report.Preview(); }, capture); };
    dialog.buOKClick();
}

// The preview window over the audit report of the month's sales.
void reportPreview(const Capture& capture) {
    sampleAudits();
    TAuditoriaFiltro filtro;
    filtro.de = PeriodStart(Clock::Now());
    filtro.ate = PeriodEnd(Clock::Now());
    filtro.tabela = QStringLiteral("Vendas");
    T_RLAuditoria report(filtro);
    modal([&] { report.Preview(); }, capture);
}

// A visit sheet being filled in, its printer one of the station's.
void visitSheet(const Capture& capture) {
    T_fmDLFichas sheet;
    modal(
        [&] {
            // The fields are set after exec has opened the sheet, so they replace what it starts
            // with, such as the values remembered from an earlier sheet.
            QTimer::singleShot(0, [&] {
                const auto set = [&](const char* field, const QVariant& value) {
                    sheet.tbParametros.dataFieldByName(QString::fromUtf8(field)).setValue(value);
                };
                // A TDateTime counts in days: 8.25 / 24 added to today's date is 08:15 today, and
                // 10.5 / 24 alone is 10:30 with no date, which is how the end is stored.
                const TDateTime today(Clock::Now().datePart());
                set("Impressora",
                    LookupValue(QStringLiteral("vwImpressoras"), QStringLiteral("Configuracao"),
                                QStringLiteral("ImpressoraID = 1")));
                set("Empresa", QStringLiteral("BAR DO PORTO"));
                set("Requisição", QStringLiteral("TERMINAL DA MESA 4 NÃO LIGA"));
                set("Técnico", QStringLiteral("CARLOS"));
                set("Início", QVariant::fromValue(TDateTime(today.value + 8.25 / 24)));
                set("Término", QVariant::fromValue(TDateTime(10.5 / 24)));
                set("Solução", QStringLiteral("FONTE DO TERMINAL TROCADA.\nTESTADO COM O GARÇOM."));
                set("Supervisor", QStringLiteral("MARTA"));
                // Shows the printer text from its beginning; it may be longer than the field.
                sheet.edImpressora->setCursorPosition(0);
                sheet.edEmpresa->setFocus();
            });
            sheet.exec();
        },
        capture);
}

// Each function gets the service and the capture; the two service pictures are the ones that use
// the service. The order counts where rows stay behind: the product lookup comes before the
// register's pictures, so on a new database it is taken without the rows of demoProducts. A new
// entry that adds rows can change the pictures after it.
std::vector<TGalleryWindow> windows() {
    return {
        {QStringLiteral("servico-em-execucao"), QStringLiteral("Janela do serviço, em execução"),
         [](TServicoPedidos& s, const Capture& c) { serviceWindow(s, c, true); }},
        {QStringLiteral("servico-parado"), QStringLiteral("Janela do serviço, parado"),
         [](TServicoPedidos& s, const Capture& c) { serviceWindow(s, c, false); }},
        {QStringLiteral("linhas-recusadas"),
         QStringLiteral("Itens recusados pela importação, para reenviar ou descartar"),
         [](TServicoPedidos&, const Capture& c) { refusedRows(c); }},
        {QStringLiteral("splash"), QStringLiteral("Abertura do programa"),
         [](TServicoPedidos&, const Capture& c) {
             T_fmSplash splash;
             splash.setMessage(QStringLiteral("Conectando ao banco de dados..."));
             shown(&splash, c);
         }},
        {QStringLiteral("aguarde"), QStringLiteral("Janela de espera"),
         [](TServicoPedidos&, const Capture& c) {
             // The wait window belongs to the functions that open and close it, so it is captured
             // directly and not through shown, which would close it itself. EndWaitWindow has to
             // follow the capture.
             BeginWaitWindow();
             UpdateWaitWindow(
                 QStringLiteral("banco"), QStringLiteral("Banco de dados ocupado"),
                 QStringLiteral("Outro programa está gravando no banco de dados. "
                                "Os pedidos serão importados assim que ele terminar."));
             c(WaitWindow());
             EndWaitWindow();
         }},
        {QStringLiteral("progresso"), QStringLiteral("Progresso de uma tarefa"),
         [](TServicoPedidos&, const Capture& c) {
             StepProgress(1, 48, QStringLiteral("Reimprimindo os pedidos pendentes..."));
             // Step 12 of 48 leaves the progress at a quarter.
             StepProgress(12, 48, QStringLiteral("Reimprimindo os pedidos pendentes..."));
             c(ProgressWindow());
             // The next entry uses the same ProgressWindow function, so this task is ended before
             // it starts.
             CloseProgress();
         }},
        {QStringLiteral("progresso-duplo"), QStringLiteral("Progresso com uma etapa interna"),
         [](TServicoPedidos&, const Capture& c) {
             // The first pair is position then total, 2 of 5; the inner pair is total then
             // position, 4000 and 1250, or about 31%.
             ShowProgress(nullptr, 2, 5,
                          QStringLiteral("Tabela vwPedidosProdutos: 1.250 de 4.000 "
                                         "linhas"),
                          4000, 1250, QStringLiteral("Copiando as tabelas (2 de 5)..."));
             c(ProgressWindow());
             CloseProgress();
         }},
        {QStringLiteral("sobre"), QStringLiteral("Sobre o programa"),
         [](TServicoPedidos&, const Capture& c) { aboutBox(c, false); }},
        {QStringLiteral("sobre-creditos"), QStringLiteral("Sobre o programa, créditos"),
         [](TServicoPedidos&, const Capture& c) { aboutBox(c, true); }},
        {QStringLiteral("localizar"), QStringLiteral("Localizar um produto"),
         [](TServicoPedidos&, const Capture& c) { lookup(productsLookup(), c); }},
        {QStringLiteral("localizar-com-cadastro"),
         QStringLiteral("Localizar um setor, com o cadastro de setores"),
         [](TServicoPedidos&, const Capture& c) { lookup(sectorsLookup(), c); }},
        {QStringLiteral("localizar-sem-busca"), QStringLiteral("Escolher um ambiente da lista"),
         [](TServicoPedidos&, const Capture& c) { lookup(areasLookup(), c); }},
        {QStringLiteral("setor-incluindo"), QStringLiteral("Setor de produção, incluindo"),
         [](TServicoPedidos&, const Capture& c) { sector(c, prNovo); }},
        {QStringLiteral("setor-editando"), QStringLiteral("Setor de produção, editando"),
         [](TServicoPedidos&, const Capture& c) { sector(c, prEditar); }},
        {QStringLiteral("setor-excluindo"), QStringLiteral("Setor de produção, excluindo"),
         [](TServicoPedidos&, const Capture& c) { sector(c, prExcluir); }},
        {QStringLiteral("setor-visualizando"), QStringLiteral("Setor de produção, visualizando"),
         [](TServicoPedidos&, const Capture& c) { sector(c, prVisualizar); }},
        {QStringLiteral("setor-localizando"),
         QStringLiteral("Setor de produção, procurando pelo código"),
         [](TServicoPedidos&, const Capture& c) { sectorSearch(c); }},
        {QStringLiteral("impressora-editando"), QStringLiteral("Impressora de produção, editando"),
         [](TServicoPedidos&, const Capture& c) {
             T_dsImpressoras form;
             modal([&] { form.Registro_Editar(QStringLiteral("ImpressoraID"), 1); }, c);
         }},
        {QStringLiteral("logon"), QStringLiteral("Logon, sem leitor de digitais"),
         [](TServicoPedidos&, const Capture& c) { logon(c, TReader::None); }},
        {QStringLiteral("logon-leitor-sem-digitais"),
         QStringLiteral("Logon, com o leitor e nenhuma digital cadastrada"),
         [](TServicoPedidos&, const Capture& c) { logon(c, TReader::Waiting, false); }},
        {QStringLiteral("logon-leitor"), QStringLiteral("Logon, o leitor esperando o dedo"),
         [](TServicoPedidos&, const Capture& c) { logon(c, TReader::Waiting); }},
        {QStringLiteral("logon-digital"), QStringLiteral("Logon, o leitor com um dedo"),
         [](TServicoPedidos&, const Capture& c) { logon(c, TReader::Finger); }},
        {QStringLiteral("confirmacao-usuario"),
         QStringLiteral("Confirmação do usuário antes de uma operação"),
         [](TServicoPedidos&, const Capture& c) {
             T_dlConfirmaUsuario dialog(QStringLiteral("opVendasCCa"),
                                        QStringLiteral("Desfazer o encerramento da venda 1041"));
             shown(&dialog, c);
         }},
        {QStringLiteral("configuracoes-geral"), QStringLiteral("Configurações, página Geral"),
         [](TServicoPedidos&, const Capture& c) { settings(c, QStringLiteral("tsGeral")); }},
        {QStringLiteral("configuracoes-restaurante"),
         QStringLiteral("Configurações, página Restaurante"),
         [](TServicoPedidos&, const Capture& c) { settings(c, QStringLiteral("tsRestaurante")); }},
        {QStringLiteral("configuracoes-lancamentos"),
         QStringLiteral("Configurações, página Lançamentos"),
         [](TServicoPedidos&, const Capture& c) { settings(c, QStringLiteral("tsLancamentos")); }},
        {QStringLiteral("configuracoes-terminal"),
         QStringLiteral("Configurações, página Terminal (intervalo da importação)"),
         [](TServicoPedidos&, const Capture& c) { settings(c, QStringLiteral("tsTerminal")); }},
        {QStringLiteral("configuracao-impressora"), QStringLiteral("Configurações de impressora"),
         [](TServicoPedidos&, const Capture& c) {
             // The port comes first, then the options, parted by semicolons, so the dialog opens
             // on a complete configuration.
             T_fmDLConfigImpressora dialog(
                 QStringLiteral("socket://192.168.0.50:9100;DRIVER=EPSON_POS;COLUNAS=48;"
                                "CODEPAGE=850;GUILHOTINA=1"),
                 false);
             modal([&] { dialog.exec(); }, c);
         }},
        {QStringLiteral("perfil-deste-computador"), QStringLiteral("Perfil deste computador"),
         [](TServicoPedidos&, const Capture& c) {
             // The form comes back as a pointer for the caller to own; the unique_ptr deletes it
             // after exec.
             std::unique_ptr<T_fmDBComputadores> w(T_fmDBComputadores::PerfilDesteComputador());
             modal([&] { w->exec(); }, c);
         }},
        {QStringLiteral("configuracoes-adicionais"),
         QStringLiteral("Configurações adicionais de um computador"),
         [](TServicoPedidos&, const Capture& c) {
             T_fmDBComputadores_CA dialog(SessionInfo().ComputerID, 1);
             modal([&] { dialog.exec(); }, c);
         }},
        {QStringLiteral("seguranca-grupos"), QStringLiteral("Segurança, página Grupos"),
         [](TServicoPedidos&, const Capture& c) { security(c, false); }},
        {QStringLiteral("seguranca-usuarios"),
         QStringLiteral("Segurança, página Usuários, com alterações a aplicar"),
         [](TServicoPedidos&, const Capture& c) { security(c, true); }},
        {QStringLiteral("seguranca-grupo"), QStringLiteral("Segurança, um grupo"),
         [](TServicoPedidos&, const Capture& c) { securityForm(c, false); }},
        {QStringLiteral("seguranca-usuario"), QStringLiteral("Segurança, um usuário"),
         [](TServicoPedidos&, const Capture& c) { securityForm(c, true); }},
        {QStringLiteral("seguranca-responsabilidades"),
         QStringLiteral("Segurança, as responsabilidades de um grupo"),
         [](TServicoPedidos&, const Capture& c) { rightsTree(c); }},
        {QStringLiteral("seguranca-digitais"),
         QStringLiteral("Segurança, as digitais de um usuário"),
         [](TServicoPedidos&, const Capture& c) { fingerprints(c); }},
        {QStringLiteral("sincronizar-estruturas"),
         QStringLiteral("Sincronizar estruturas, na abertura do programa"),
         [](TServicoPedidos&, const Capture& c) { syncSchema(c, false); }},
        {QStringLiteral("sincronizar-estruturas-falhas"),
         QStringLiteral("Sincronizar estruturas, relatório de falhas"),
         [](TServicoPedidos&, const Capture& c) { syncSchema(c, true); }},
        {QStringLiteral("mensagens-recebidas"), QStringLiteral("Caixa de mensagens, recebidas"),
         [](TServicoPedidos&, const Capture& c) { mailbox(c, Mailbox::TPage::Received); }},
        {QStringLiteral("mensagens-enviadas"), QStringLiteral("Caixa de mensagens, enviadas"),
         [](TServicoPedidos&, const Capture& c) { mailbox(c, Mailbox::TPage::Sent); }},
        {QStringLiteral("mensagem-nova"), QStringLiteral("Nova mensagem"),
         [](TServicoPedidos&, const Capture& c) { newMessage(c); }},
        {QStringLiteral("conexoes-ativas"), QStringLiteral("Conexões ativas"),
         [](TServicoPedidos&, const Capture& c) {
             T_fmConexoesAtivas sessions;
             shown(&sessions, c);
         }},
        {QStringLiteral("sql"), QStringLiteral("Console SQL, com o resultado de uma consulta"),
         [](TServicoPedidos&, const Capture& c) { sqlConsole(c); }},
        {QStringLiteral("nova-senha"), QStringLiteral("Troca de senha"),
         [](TServicoPedidos&, const Capture& c) { passwordChange(c); }},
        {QStringLiteral("backups"), QStringLiteral("Agendamento dos backups"),
         [](TServicoPedidos&, const Capture& c) {
             T_fmDLBackup dialog;
             modal([&] { dialog.exec(); }, c);
         }},
        {QStringLiteral("mensagem-via-rede"), QStringLiteral("Mensagem via rede, escrevendo"),
         [](TServicoPedidos&, const Capture& c) { networkMessage(c); }},
        {QStringLiteral("mensagem-via-rede-recebida"),
         QStringLiteral("Mensagem via rede, recebida de outro computador"),
         [](TServicoPedidos&, const Capture& c) {
             // Built from its parts, the sender, the time and the lines, so no message has to come
             // over the network.
             T_fmMensagemRecebida message(
                 QStringLiteral("CAIXA02"), QStringLiteral("14:32:05"),
                 {QStringLiteral("A mesa 12 pediu para juntar com a 13."),
                  QStringLiteral("Pode preparar a conta das duas juntas.")});
             shown(&message, c);
         }},
        {QStringLiteral("auditoria"), QStringLiteral("Relatório de auditoria, os critérios"),
         [](TServicoPedidos&, const Capture& c) { securityReport<T_fmDLAuditoria>(c, false); }},
        {QStringLiteral("auditoria-relatorio"),
         QStringLiteral("Relatório de auditoria, visualizando"),
         [](TServicoPedidos&, const Capture& c) { securityReport<T_fmDLAuditoria>(c, true); }},
        {QStringLiteral("conexoes"), QStringLiteral("Relatório de conexões, os critérios"),
         [](TServicoPedidos&, const Capture& c) { securityReport<T_fmDLConexoes>(c, false); }},
        {QStringLiteral("conexoes-relatorio"),
         QStringLiteral("Relatório de conexões, visualizando"),
         [](TServicoPedidos&, const Capture& c) { securityReport<T_fmDLConexoes>(c, true); }},
        {QStringLiteral("ficha-de-visita"), QStringLiteral("Ficha de visita, preenchendo"),
         [](TServicoPedidos&, const Capture& c) { visitSheet(c); }},
        {QStringLiteral("periodo"), QStringLiteral("Parâmetros de um período"),
         [](TServicoPedidos&, const Capture& c) {
             T_dtPeriodo dialog;
             modal([&] { dialog.exec(); }, c);
         }},
        {QStringLiteral("cadastro-produtos"),
         QStringLiteral("Cadastro de produtos, no último produto"),
         [](TServicoPedidos&, const Capture& c) { products(c, false, false); }},
        {QStringLiteral("cadastro-produtos-planilha"),
         QStringLiteral("Cadastro de produtos, todos os produtos na planilha"),
         [](TServicoPedidos&, const Capture& c) { products(c, true, false); }},
        {QStringLiteral("cadastro-produtos-incluindo"),
         QStringLiteral("Cadastro de produtos, incluindo um produto com o próximo código"),
         [](TServicoPedidos&, const Capture& c) { products(c, false, true); }},
        {QStringLiteral("propriedades"),
         QStringLiteral("Propriedades do cadastro: campos visíveis"),
         [](TServicoPedidos&, const Capture& c) { properties(c, 0); }},
        {QStringLiteral("propriedades-filtro"),
         QStringLiteral("Propriedades do cadastro: filtro por um valor com apóstrofo"),
         [](TServicoPedidos&, const Capture& c) { properties(c, 1); }},
        {QStringLiteral("propriedades-expressao"),
         QStringLiteral("Propriedades do cadastro: filtro por uma expressão"),
         [](TServicoPedidos&, const Capture& c) { properties(c, 2); }},
        {QStringLiteral("cadastro-plano-de-contas"),
         QStringLiteral("Plano de contas, com a segurança por grupo de usuários"),
         [](TServicoPedidos&, const Capture& c) { chartOfAccounts(c); }},
        {QStringLiteral("regras"), QStringLiteral("Grupos que podem ver uma conta"),
         [](TServicoPedidos&, const Capture& c) { rowRules(c); }},
        {QStringLiteral("visualizar-listagem"),
         QStringLiteral("Visualização da listagem dos produtos"),
         [](TServicoPedidos&, const Capture& c) { listingPreview(c); }},
        {QStringLiteral("visualizar-relatorio"),
         QStringLiteral("Visualização do relatório de auditoria"),
         [](TServicoPedidos&, const Capture& c) { reportPreview(c); }},
    };
}

} // namespace

// The list is built on the first call and kept until the program ends, so references to it and to
// its entries stay valid. Its functions are stored, not run.
const std::vector<TGalleryWindow>& GalleryWindows() {
    static const std::vector<TGalleryWindow> list = windows();
    return list;
}
