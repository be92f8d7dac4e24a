// The audit and sessions reports from their filter dialogs: the audit rows of one day, of
// one user (a name with a quote), of the procedures checked, rendered to PDF and read back;
// the sessions grouped and counted; the filters remembered; and what became of a report
// previewed from the dialog audited.
#include "Lib/Configuracao.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Forms/fmDLAuditoria.h"
#include "Lib/Forms/fmPreview.h"
#include "tests/Forms/FormsFixture.h"
#include "tests/support/Documentos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimeEdit>

namespace {

// The rows hang from one another: an audit row belongs to a session, and a session to a user and a
// computer, so SetUp creates them in that order and passes the ids along. Each test fills in a
// filter dialog, has the report saved as a PDF or previewed, and checks the text of the pages or
// the rows audited.
class SecurityReportsTest : public FormsFixture {
protected:
    void SetUp() override {
        FormsFixture::SetUp();
        SessionInfo().WorkFolder = work.path();
        SessionInfo().CurrentUser.Name = QStringLiteral("ADMIN");
        ana = user(QStringLiteral("ANA"));
        ohara = user(QStringLiteral("JOHN O'HARA"));
        caixa = computer(QStringLiteral("CAIXA01"), QStringLiteral("Caixa da frente"));
        const qint64 morning = session(ana, caixa, "2026-12-23 08:00:00", "2026-12-23 12:00:00");
        // No end time is stored for this session, so it stands for one still open; the sessions
        // report prints "<não registrada>" for it.
        const qint64 night = session(ohara, caixa, "2026-12-23 19:00:00", nullptr);
        // The session of the day before, whose audit row a filter on the 23rd must leave out.
        const qint64 before = session(ana, caixa, "2026-12-22 09:00:00", "2026-12-22 18:00:00");
        audit(morning, "2026-12-23 08:30:00", "Produtos", "Alteração", "Preço do X-BÚRGUER");
        audit(night, "2026-12-23 19:10:00", "Vendas", "Cancelamento", "Mesa 12: pedido 3");
        audit(night, "2026-12-23 19:20:00", "Vendas", "Reabertura", "Mesa 12 reaberta");
        audit(before, "2026-12-22 10:00:00", "Produtos", "Alteração", "Preço da BATATA");
    }
    // One test switches the auditing of reports on; without this, the cached setting could carry
    // over to the next.
    void TearDown() override { ForgetConfigCache(); }
    // The name is bound as a parameter, so the quote in JOHN O'HARA needs no escaping. The highest
    // id is that of the new row, as nothing else inserts users meanwhile.
    static qint64 user(const QString& name) {
        ExecuteWithParams(QStringLiteral("INSERT INTO vwUsuarios (UsuarioNome, Ativo) VALUES "
                                         "(:N, 1)"),
                          QVariantList{name});
        return LookupValue(QStringLiteral("SELECT MAX(UsuarioID) FROM vwUsuarios")).toLongLong();
    }
    // The arguments come in the opposite order to the columns: the first is the name the operating
    // system gives the computer, the second the one the reports print, "Caixa da frente".
    static qint64 computer(const QString& os, const QString& name) {
        ExecuteWithParams(QStringLiteral("INSERT INTO vwComputadores (ComputadorNome, "
                                         "ComputadorNomeSO, Ativo, Status) VALUES (:N, :S, 1, 0)"),
                          QVariantList{name, os});
        return LookupValue(QStringLiteral("SELECT MAX(ComputadorID) FROM vwComputadores"))
            .toLongLong();
    }
    // A null end is stored as NULL and not as an empty text, which is what marks the session as
    // not closed.
    static qint64 session(qint64 user, qint64 computer, const char* start, const char* end) {
        ExecuteWithParams(QStringLiteral("INSERT INTO vwConexoes (Inclusao, UsuarioID, "
                                         "ComputadorID, Conclusao) VALUES (:I, :U, :C, :F)"),
                          QVariantList{QString::fromLatin1(start), user, computer,
                                       end ? QVariant(QString::fromLatin1(end)) : QVariant()});
        return LookupValue(QStringLiteral("SELECT MAX(ConexaoID) FROM vwConexoes")).toLongLong();
    }
    // The time is plain digits, but the other texts carry accents and have to be read as UTF-8 to
    // be stored correctly.
    static void audit(qint64 session, const char* when, const char* place, const char* procedure,
                      const char* message) {
        ExecuteWithParams(QStringLiteral("INSERT INTO vwAuditorias (Inclusao, ConexaoID, Local2, "
                                         "Procedimento2, Mensagem) VALUES (:I, :C, :L, :P, :M)"),
                          QVariantList{QString::fromLatin1(when), session, QString::fromUtf8(place),
                                       QString::fromUtf8(procedure), QString::fromUtf8(message)});
    }
    // Covers one whole day, from 00:00 to 23:59 of the same date. The check box is set first,
    // since the fields are disabled while the period is off.
    static void day(TPeriodoDoFiltro& p, const QDate& date) {
        p.ckPeriodo->setChecked(true);
        p.edDataInicial->setDate(date);
        p.edHoraInicial->setTime(QTime(0, 0));
        p.edDataFinal->setDate(date);
        p.edHoraFinal->setTime(QTime(23, 59));
    }
    QString pdf(const char* name) const { return work.filePath(QString::fromLatin1(name)); }
    // Every run of white space, the form feed between pages included, becomes a single space. An
    // expected text is therefore found even where the page breaks it over lines or sets its parts
    // in separate columns.
    static QString text(const QString& path) {
        const QStringList pages = PdfPages(path);
        return pages.join(QLatin1Char('\f')).simplified();
    }
    // SetUp has already stored four audit rows about products and sales; the filter on the place
    // keeps them out, so only what the reports themselves wrote is returned.
    QStringList reportAudits() {
        QStringList rows;
        TOneOffQuery q(QStringLiteral("SELECT Procedimento2, Mensagem FROM vwAuditorias WHERE "
                                      "Local2 = 'Relatórios' ORDER BY AuditoriaID"));
        if (!q.empty())
            for (q->first(); !q->eof(); q->next())
                rows << q->field(0).asString() + QLatin1Char('|') + q->field(1).asString();
        return rows;
    }

    QTemporaryDir work;
    qint64 ana = 0, ohara = 0, caixa = 0;
};

} // namespace

TEST_F(SecurityReportsTest, TheAuditReportOfADayListsThatDaysRowsOnly) {
    T_fmDLAuditoria dialog;
    // The dialog hands the finished report to this callback, so the file is complete when
    // buOKClick() returns and no window has to be driven.
    dialog.OnReport = [&](T_RLAuditoria& r) { r.SaveAsPdf(pdf("dia.pdf")); };
    day(dialog.Periodo, QDate(2026, 12, 23));
    dialog.buOKClick();
    const QString page = text(pdf("dia.pdf"));
    // The rows of 08:30, 19:10 and 19:20 fall on the 23rd, hence the total of 3; the fourth row,
    // about the BATATA, is of the 22nd.
    for (const char* expected :
         {"Auditoria", "Período: de 23/12/2026 00:00 a 23/12/2026 23:59",
          "Data e hora Usuário Computador Local Procedimento Mensagem Motivo",
          "23/12/2026 08:30 ANA Caixa da frente Produtos Alteração Preço do X-BÚRGUER",
          "23/12/2026 19:10 JOHN O'HARA Caixa da frente Vendas Cancelamento Mesa 12: pedido 3",
          "Total: 3 registros", "Página 1."})
        EXPECT_TRUE(page.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("BATATA"))) << page.toStdString();
    EXPECT_TRUE(dialog.isVisible() || !dialog.CloseAfterOK) << "the filter stays open";
}

TEST_F(SecurityReportsTest, TheUserAndTheProceduresCheckedChooseTheRowsAndAreRemembered) {
    {
        T_fmDLAuditoria dialog;
        dialog.OnReport = [&](T_RLAuditoria& r) { r.SaveAsPdf(pdf("ohara.pdf")); };
        // With the period off, rows of both days qualify, so what is missing from the page was
        // left out by the user or by the procedures.
        dialog.Periodo.ckPeriodo->setChecked(false);
        dialog.cbUsuario->setCurrentText(QStringLiteral("JOHN O'HARA"));
        QListWidget* list = dialog.clProcedimentos;
        ASSERT_EQ(list->count(), 4); // (Todos), Alteração, Cancelamento, Reabertura
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("(Todos)"));
        EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
        // Unchecking one unchecks "(Todos)"; checking "(Todos)" checks all again.
        list->item(3)->setCheckState(Qt::Unchecked);
        EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
        list->item(0)->setCheckState(Qt::Checked);
        EXPECT_EQ(list->item(3)->checkState(), Qt::Checked);
        // Only "Alteração" and "Cancelamento" stay checked when OK is pressed. Of JOHN O'HARA's
        // two rows, the cancellation of order 3 remains and the reopening of table 12 goes.
        list->item(3)->setCheckState(Qt::Unchecked);
        dialog.buOKClick();
    }
    const QString page = text(pdf("ohara.pdf"));
    EXPECT_TRUE(page.contains(QStringLiteral("Mesa 12: pedido 3"))) << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("reaberta"))) << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("X-BÚRGUER"))) << page.toStdString();
    // The filter is also told on the page, with the procedures named one by one because not all of
    // them are checked.
    EXPECT_TRUE(page.contains(QStringLiteral("Usuário: JOHN O'HARA; Procedimentos: Alteração, "
                                             "Cancelamento")))
        << page.toStdString();

    // The next time: the period switched off and the procedure left unchecked.
    T_fmDLAuditoria again;
    EXPECT_FALSE(again.Periodo.ckPeriodo->isChecked());
    // The date field follows the check box even when its state comes from the remembered filter
    // and not from a click.
    EXPECT_FALSE(again.Periodo.edDataInicial->isEnabled());
    EXPECT_EQ(again.clProcedimentos->item(3)->checkState(), Qt::Unchecked);
    EXPECT_EQ(again.clProcedimentos->item(0)->checkState(), Qt::Unchecked);
}

TEST_F(SecurityReportsTest, TheSessionsReportCountsEachGroupAndTellsASessionNotClosed) {
    T_fmDLConexoes dialog;
    dialog.OnReport = [&](T_RLConexoes& r) { r.SaveAsPdf(pdf("conexoes.pdf")); };
    // The fields are set one by one because day() puts the same date at both ends, and this period
    // has to span the 22nd and the 23rd to take in all three sessions.
    dialog.Periodo.edDataInicial->setDate(QDate(2026, 12, 22));
    dialog.Periodo.edHoraInicial->setTime(QTime(0, 0));
    dialog.Periodo.edDataFinal->setDate(QDate(2026, 12, 23));
    dialog.Periodo.edHoraFinal->setTime(QTime(23, 59));
    dialog.cbAgrupar->setCurrentText(QStringLiteral("Usuário"));
    dialog.buOKClick();
    // ANA has a session on each day and JOHN O'HARA one, which gives "2 conexões", the singular "1
    // conexão" and a total of 3.
    const QString page = text(pdf("conexoes.pdf"));
    for (const char* expected :
         {"Conexões", "Agrupado por usuário", "ANA", "2 conexões", "JOHN O'HARA", "1 conexão",
          "<não registrada>", "Total: 3 conexões", "22/12/2026 09:00"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                << page.toStdString();
    // The first dialog still exists here, so the grouping was stored by the time OK had been
    // handled, without waiting for the dialog to be destroyed.
    T_fmDLConexoes again;
    EXPECT_EQ(again.cbAgrupar->currentText(), QStringLiteral("Usuário"));
}

TEST_F(SecurityReportsTest, AReportPreviewedFromTheFilterIsAuditedAsSuch) {
    // The switch has to be on, and the cache forgotten, before the report is made; otherwise no
    // row may be written.
    WriteComputerConfig(0, QStringLiteral("CONFIGURAÇÕES"), QStringLiteral("Relatórios\\Auditar"),
                        1);
    ForgetConfigCache();
    T_fmDLAuditoria dialog;
    day(dialog.Periodo, QDate(2026, 12, 22));
    drive([&] { return dialog.exec() == QDialog::Accepted; },
          [&] {
              // Queued before the click on OK, which does not return until the preview is closed.
              // By the time the timer fires, the active modal window is the preview and no longer
              // the filter.
              QTimer::singleShot(0, [] {
                  auto* p = qobject_cast<T_fmPreview*>(QApplication::activeModalWidget());
                  ASSERT_NE(p, nullptr);
                  p->close();
              });
              dialog.buOK->click();
              // Closing the preview leads back to the filter, still open for another report; it
              // takes "Cancelar" to end exec().
              EXPECT_TRUE(dialog.isVisible());
              dialog.buCancelar->click();
          });
    // The message joins the report's title and its criteria with a semicolon, and cancelling the
    // filter afterwards adds no row of its own.
    EXPECT_EQ(reportAudits(),
              QStringList{QStringLiteral("Visualização|Auditoria;Período: de 22/12/2026 00:00 a "
                                         "22/12/2026 23:59")});
}

TEST_F(SecurityReportsTest, EachGroupingOrdersAndCountsItsGroups) {
    const struct {
        const char* grouping;
        QStringList inOrder; // group headers and counts, as the page reads
    } cases[] = {
        {"Data da entrada", {"22/12/2026", "1 conexão", "23/12/2026", "2 conexões"}},
        {"Computador", {"Caixa da frente", "3 conexões"}},
        {"(Não agrupar)", {"Total: 3 conexões"}},
    };
    for (const auto& c : cases) {
        T_fmDLConexoes dialog;
        const QString file = pdf("agrupado.pdf");
        // All the cases write to the same file name. Removing it first keeps a case that writes
        // nothing from passing on the page of the one before.
        QFile::remove(file);
        dialog.OnReport = [&](T_RLConexoes& r) { r.SaveAsPdf(file); };
        dialog.Periodo.ckPeriodo->setChecked(false);
        dialog.cbAgrupar->setCurrentText(QString::fromUtf8(c.grouping));
        dialog.buOKClick();
        const QString page = text(file);
        // Each text is searched for after the end of the previous one, so the order counts: for
        // "Data da entrada", "1 conexão" has to follow "22/12/2026" and come before "23/12/2026"
        // and its "2 conexões".
        qsizetype at = 0;
        for (const QString& expected : c.inOrder) {
            const qsizetype found = page.indexOf(expected, at);
            EXPECT_GE(found, 0) << c.grouping << ": " << expected.toStdString() << "\n"
                                << page.toStdString();
            // A text not found leaves the position where it was, so the ones after it are still
            // looked for and reported.
            if (found >= 0) at = found + expected.size();
        }
    }
}
