/*
 * Gathers the facts of the About box once, in the constructor, and lays them out as labels over a
 * small disk bar. Memory comes from /proc/meminfo, disk space from the drive holding the program,
 * and the rest from the session information and its connection. A second panel with the credits
 * starts hidden. An event filter on the widgets turns a double click into a swap of the two
 * panels.
 */
#include "Lib/Forms/fmSobre.h"

#include "Lib/Db/SessionInfo.h"
#include "Lib/Forms/fm.h"
#include "Lib/dm.h"
#include "platform/UserInterface.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStorageInfo>
#include <QVBoxLayout>

namespace {

// Total and available physical memory in bytes (0 when unknown).
std::pair<qint64, qint64> memory() {
    // Files in /proc report a size of 0, so the text is read in one go instead of by size. Values
    // are in kB: a line "MemTotal: 8000000 kB" gives 8000000 * 1024 = 8192000000 bytes. A file
    // that can't be opened gives zeros.
    QFile f(QStringLiteral("/proc/meminfo"));
    qint64 total = 0, available = 0;
    if (!f.open(QIODevice::ReadOnly)) return {0, 0};
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        // Skips lines without a value, such as the empty piece after the last line break.
        if (parts.size() < 2) continue;
        if (parts[0] == "MemTotal:") total = parts[1].toLongLong() * 1024;
        if (parts[0] == "MemAvailable:") available = parts[1].toLongLong() * 1024;
    }
    return {total, available};
}

// The bar of the disk: the free part white at the right, the used part in colour.
class TDiskBar : public QWidget {
public:
    TDiskBar(const T_fmSobre* about, QWidget* parent) : QWidget(parent), m_about(about) {
        setObjectName(QStringLiteral("bpEspacoEmDisco"));
        setFixedHeight(18);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // An unknown size is painted as a red notice; returning here also avoids a division by
        // zero.
        if (m_about->TotalSpace <= 0) {
            p.fillRect(rect(), Qt::red);
            p.setPen(Qt::white);
            // drawText() takes the baseline, so adding the ascent puts the top of the text 2
            // pixels down.
            p.drawText(3, 2 + fontMetrics().ascent(), QStringLiteral("Não é possível avaliar"));
            return;
        }
        // Divided as doubles, since an integer division would give 0 for any partly used disk.
        // With 25 GB free of 100 and a width of 400, the right 100 pixels are white and the left
        // 300 coloured.
        const int freeWidth =
            int(double(m_about->FreeAvailable) / double(m_about->TotalSpace) * width());
        p.fillRect(QRect(0, 0, width() - freeWidth, height()), QColor(200, 218, 250));
        p.fillRect(QRect(width() - freeWidth, 0, freeWidth, height()), Qt::white);
        p.setPen(Qt::gray);
        // Less one pixel each way, because an outline is drawn one pixel beyond the rectangle's
        // width and height.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    const T_fmSobre* m_about;
};

QLabel* label(const QString& name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

} // namespace

T_fmSobre::T_fmSobre(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("_fmSobre"));
    m_fm = new T_fm(this, objectName());
    setWindowTitle(QStringLiteral("Sobre"));
    AddGradientBackground(this);

    const TSessionInfo& info = SessionInfo();
    const QStorageInfo storage(QCoreApplication::applicationDirPath());
    // If the drive can't be read, both fields stay 0, which the label and the bar take as unknown.
    // bytesAvailable() is what the current user may use, which can be less than all the free
    // space.
    if (storage.isValid() && storage.bytesTotal() > 0) {
        FreeAvailable = storage.bytesAvailable();
        TotalSpace = storage.bytesTotal();
    }
    const auto [total, available] = memory();
    // Brazilian conventions whatever the machine's locale ("24.099 MB").
    const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    const auto megabytes = [&](qint64 bytes) {
        // The division drops the remainder: 25269633024 bytes are exactly "24.099 MB", and one
        // byte less shows "24.098 MB".
        return locale.toString(bytes / (1024 * 1024)) + QStringLiteral(" MB");
    };

    pnSobre = new QWidget(this);
    pnSobre->setObjectName(QStringLiteral("pnSobre"));
    QFont big = pnSobre->font();
    big.setPointSizeF(big.pointSizeF() * 1.2);
    pnSobre->setFont(big);
    auto* grid = new QVBoxLayout(pnSobre);
    QLabel* lbSistema =
        label(QStringLiteral("lbSistema"), UserInterface::ApplicationTitle(), pnSobre);
    QFont title = big;
    title.setBold(true);
    // The factor applies to the enlarged font: from a base of 10 points the panel gets 12 and the
    // title 19.2.
    title.setPointSizeF(big.pointSizeF() * 1.6);
    lbSistema->setFont(title);
    grid->addWidget(lbSistema);
    QString connection;
    // Without a session module the label stays empty. With one it shows the source and, if there
    // is a catalog, a backslash and its name: "SRV" and "DB" give "SRV\DB".
    if (T_dm* module = SessionModule()) {
        const TConnectionSpec& spec = module->cnDefault.spec();
        connection = spec.dataSource;
        if (!spec.initialCatalog.isEmpty())
            connection += QStringLiteral("\\") + spec.initialCatalog;
    }
    grid->addWidget(label(QStringLiteral("dtConexao"), connection, pnSobre));
    grid->addWidget(
        label(QStringLiteral("dtVersao"),
              info.FileVersion + QStringLiteral(" de ") +
                  info.FileDate.toQDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm")),
              pnSobre));
    grid->addWidget(label(QStringLiteral("lbNMemoriaFisica"),
                          QStringLiteral("Memória física: ") + megabytes(total), pnSobre));
    // A whole percentage, with 0 when the total is unknown: 2 GB available of 8 GB gives 2 * 100 /
    // 8 = 25%.
    grid->addWidget(label(QStringLiteral("lbNMemoriaLivre"),
                          QStringLiteral("Memória livre: ") +
                              locale.toString(total > 0 ? available * 100 / total : 0) +
                              QStringLiteral("%"),
                          pnSobre));
    grid->addWidget(label(QStringLiteral("lbEspacoEmDisco"),
                          TotalSpace > 0 ? QStringLiteral("Espaço em disco: %1 livres de %2")
                                               .arg(megabytes(FreeAvailable), megabytes(TotalSpace))
                                         : QStringLiteral("Espaço em disco:"),
                          pnSobre));
    grid->addWidget(new TDiskBar(this, pnSobre));
    QLabel* legal = label(QStringLiteral("lbAvisoLegal"), info.LegalCopyright, pnSobre);
    legal->setWordWrap(true);
    grid->addWidget(legal);

    meSobre = new QPlainTextEdit(this);
    meSobre->setObjectName(QStringLiteral("meSobre"));
    meSobre->setReadOnly(true);
    meSobre->setPlainText(info.ProductName + QStringLiteral(" - ") + info.FileDescription +
                          QStringLiteral("\n\nDesenvolvido por ") + info.Author +
                          QStringLiteral("."));
    meSobre->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnSobre);
    layout->addWidget(meSobre);
    layout->addWidget(buttons);

    // Runs after the panel is filled, because findChildren() returns just the widgets that exist
    // at that moment; a label added later wouldn't react to the double click.
    for (QWidget* w : pnSobre->findChildren<QWidget*>())
        w->installEventFilter(this);
    pnSobre->installEventFilter(this);
    // A text edit gets its mouse events on the viewport, so a filter on the edit itself wouldn't
    // see the double click.
    meSobre->viewport()->installEventFilter(this);
}

T_fmSobre::~T_fmSobre() {
    m_fm->FormDestroy();
}

bool T_fmSobre::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        switchPanels();
        // Consuming the event matters: a label would otherwise pass it up to pnSobre, which is
        // filtered too, and the panels would swap twice. Other events go on as usual.
        return true;
    }
    return false;
}

void T_fmSobre::switchPanels() {
    // One flag drives both panels, so a swap leaves exactly one of them shown.
    const bool credits = pnSobre->isVisible();
    pnSobre->setVisible(!credits);
    meSobre->setVisible(credits);
}
