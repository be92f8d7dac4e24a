// The operator's window over the refused inbox rows: it lists them, sends one back and
// discards another with the reason asked for, and the store keeps what was done.
#include "Lib/Db/Funcoes.h"
#include "service/Forms/fmDLLinhasRecusadas.h"
#include "service/LinhasRecusadas.h"
#include "tests/ui/WindowFixture.h"

#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

class LinhasRecusadasWindowTest : public WindowFixture {
protected:
    static void recusada(qint64 produto, const QVariant& qde, const QString& motivo) {
        ExecuteWithParams(
            QStringLiteral("INSERT INTO vwLinhasRecusadas (Situacao, Atendimento, "
                           "Tipo, Produto, Qde, Vendedor, Descricao, Motivo) "
                           "VALUES (0, 5, 1, :P, :Q, 1, :D, :M)"),
            QVariantList{produto, qde, QStringLiteral("%1 PRODUTO").arg(produto), motivo});
    }
    static int count(const QString& table, const QString& where) {
        return LookupValue(QStringLiteral("SELECT COUNT(*) FROM ") + table +
                           QStringLiteral(" WHERE ") + where)
            .toInt();
    }
};

} // namespace

TEST_F(LinhasRecusadasWindowTest, SendsOneBackAndDiscardsAnotherWithItsReason) {
    window = createWindow();
    recusada(777, 2, QStringLiteral("o produto \"777\" não está cadastrado."));
    recusada(120, -1, QStringLiteral("a quantidade \"-1\" não é válida"));
    TLinhasRecusadas linhas(Session());
    T_fmDLLinhasRecusadas dialog(linhas, window.get());
    dialog.show();
    ASSERT_EQ(dialog.lvLinhas->topLevelItemCount(), 2);
    EXPECT_EQ(dialog.lvLinhas->topLevelItem(0)->text(3), QStringLiteral("777 PRODUTO"));
    EXPECT_EQ(dialog.lvLinhas->topLevelItem(1)->text(4), QStringLiteral("-1"));
    EXPECT_EQ(dialog.lvLinhas->topLevelItem(1)->text(5),
              QStringLiteral("a quantidade \"-1\" não é válida"));

    // The first row is chosen: back to the inbox.
    QTest::mouseClick(dialog.buReenviar, Qt::LeftButton);
    EXPECT_EQ(count(QStringLiteral("Remoto_Pedidos"),
                    QStringLiteral("(Produto = 777) AND (Qde = 2) AND (Atendimento = 5)")),
              1);
    ASSERT_EQ(dialog.lvLinhas->topLevelItemCount(), 1);

    // Discarding asks why; a cancelled question changes nothing.
    QString answer;
    bool give = false;
    dialog.PedirJustificativa = [&](QString& text) {
        text = answer;
        return give;
    };
    QTest::mouseClick(dialog.buDescartar, Qt::LeftButton);
    EXPECT_EQ(dialog.lvLinhas->topLevelItemCount(), 1);
    answer = QStringLiteral("pedido repetido pelo garçom");
    give = true;
    QTest::mouseClick(dialog.buDescartar, Qt::LeftButton);
    EXPECT_EQ(dialog.lvLinhas->topLevelItemCount(), 0);
    EXPECT_FALSE(dialog.buReenviar->isEnabled());
    EXPECT_EQ(count(QStringLiteral("vwLinhasRecusadas"),
                    QStringLiteral("(Situacao = 1) AND (Justificativa = 'pedido repetido pelo "
                                   "garçom') AND (UsuarioID IS NOT NULL)")),
              1);
    EXPECT_EQ(count(QStringLiteral("vwAuditorias"),
                    QStringLiteral("Procedimento2 IN ('Reenviar', 'Descartar')")),
              2);
}

TEST_F(LinhasRecusadasWindowTest, TheServiceWindowOpensItFromItsMenuAndTheTrayMenu) {
    window = createWindow();
    EXPECT_TRUE(window->pmOpcoes->actions().contains(window->meArqLinhasRecusadas));
    EXPECT_EQ(window->menuAction(QStringLiteral("meArqLinhasRecusadas")),
              window->meArqLinhasRecusadas);
    EXPECT_TRUE(window->meArqLinhasRecusadas->isEnabled());
}
