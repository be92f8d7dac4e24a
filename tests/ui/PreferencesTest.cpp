// The per-user preferences file: where it lives, how it is seeded, what the windows keep
// in it, and that it leaves what it does not know alone.
#include "Lib/Db/Connection.h"
#include "Lib/Forms/fm.h"
#include "Lib/Preferencias.h"
#include "platform/IniFile.h"
#include "tests/ui/WindowFixture.h"

#include <QFile>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeWidget>

namespace {

// The bytes are returned undecoded, so comparisons cover line ends and code page too. A file that
// cannot be opened reads as empty.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content; the file is closed on return, so the code under test finds it
// complete. The assertion needs a void function, and when it fails it leaves only this helper, not
// the test that called it.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Fills only the two fields that the cases of the base name vary; the others keep their defaults.
TConnectionSpec spec(const char* dataSource, const char* catalog) {
    TConnectionSpec s;
    s.dataSource = QString::fromUtf8(dataSource);
    s.initialCatalog = QString::fromUtf8(catalog);
    return s;
}

// Sections of the suite's other programs and of a grid pack, in code page 1252.
const QByteArray kOthers = "[_fmDLConexoes]\r\n"
                           "Window=2\r\n"
                           "lvConex\xf5"
                           "esUsu\xe1rio=120\r\n"
                           "\r\n"
                           "[ComboBoxItems]\r\n"
                           "Cliente=|Maria,\"Ana Paula\",Jos\xe9|\r\n"
                           "\r\n"
                           "; grade de vendas\r\n"
                           "[_fmDBVendas.tvVendas]\r\n"
                           "Version=3\r\n"
                           "Column_0=Descri\xe7\xe3o,120,0,1\r\n";

} // namespace

TEST(PreferencesPlaceTest, FileNameFollowsTheConnectionAndFolderTheTemporarySetting) {
    struct Case {
        TConnectionSpec connection;
        const char* expected;
    };
    // The name is the last part of the data source, a dot and the catalog. "." stands for this
    // computer, so it gives CAIXA01; of "SERVIDOR\SQLEXPRESS" only SQLEXPRESS is kept, and of
    // "dados/quirel.db" only the file name. An empty part takes its dot with it, and with both
    // empty the program's name is used.
    const std::vector<Case> cases = {
        {spec(".", "Loja"), "CAIXA01.Loja"},
        {spec("SERVIDOR\\SQLEXPRESS", "Loja"), "SQLEXPRESS.Loja"},
        {spec("dados/quirel.db", ""), "quirel.db"},
        {spec("", "Loja"), "Loja"},
        {spec("", ""), "quirel"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            PreferencesBaseName(c.connection, QStringLiteral("CAIXA01"), QStringLiteral("quirel")),
            QString::fromUtf8(c.expected));
    EXPECT_EQ(PreferencesFolder(QStringLiteral("/var/tmp/quirel"),
                                QStringLiteral("/home/ana/.config"), QStringLiteral("quirel")),
              QStringLiteral("/var/tmp/quirel/~qv_quirel/"));
    // A temporary setting of blanks counts as none, so the folder falls back to the configuration
    // folder. Its closing slash is not doubled, and the program's name is put in lower case.
    EXPECT_EQ(PreferencesFolder(QStringLiteral("  "), QStringLiteral("/home/ana/.config/"),
                                QStringLiteral("Quirel")),
              QStringLiteral("/home/ana/.config/quirel/"));
}

TEST(PreferencesPlaceTest, LocalCopyIsSeededOnceFromAWritableCopyBesideTheProgram) {
    QTemporaryDir program, temp;
    // The local folder does not exist yet, so seeding has to create it as well.
    const TPreferencesPlace place{temp.filePath(QStringLiteral("~qv_quirel/")), program.path(),
                                  QStringLiteral("X")};
    writeBytes(program.filePath(QStringLiteral("Preferências.ini")), "[A]\r\nB=1\r\n");
    const QString local = LocalCopyPath(place, QStringLiteral("Preferências.ini"));
    EXPECT_EQ(local, place.folder + QStringLiteral("Preferências.ini"));
    EXPECT_EQ(readBytes(local), QByteArray("[A]\r\nB=1\r\n"));
    // Never overwritten.
    writeBytes(program.filePath(QStringLiteral("Preferências.ini")), "[A]\r\nB=2\r\n");
    EXPECT_EQ(readBytes(LocalCopyPath(place, QStringLiteral("Preferências.ini"))),
              QByteArray("[A]\r\nB=1\r\n"));

    // A read-only copy is not a seed: the local file comes with the first write.
    const QString readOnly = program.filePath(QStringLiteral("Fixa.ini"));
    writeBytes(readOnly, "[A]\r\nB=3\r\n");
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup);
    // The path is given even though no file stands there, so a caller cannot take it as proof that
    // the file exists.
    EXPECT_EQ(LocalCopyPath(place, QStringLiteral("Fixa.ini")),
              place.folder + QStringLiteral("Fixa.ini"));
    EXPECT_FALSE(QFile::exists(place.folder + QStringLiteral("Fixa.ini")));

    // A user's first preferences come from the shared "Preferências.ini".
    SetPreferencesPlace(place);
    EXPECT_EQ(PreferencesFile().path(), place.folder + QStringLiteral("X.ini"));
    // The value is 1 although the copy beside the program already says 2: the seed is the local
    // copy made earlier. Section and key are found whatever their case, as "a" and "b" match [A]
    // and B.
    EXPECT_EQ(PreferencesFile().ReadInteger(QStringLiteral("a"), QStringLiteral("b"), 0), 1);
    EXPECT_EQ(GridLayoutFile(), place.folder + QStringLiteral("X_dxGrids.ini"));
    // The preferences are closed while both temporary folders still exist; these are removed when
    // the test ends.
    ClosePreferences();
}

TEST(PreferencesPlaceTest, DeleteIfEmptyRemovesTheKeyButBooleansStay) {
    QTemporaryDir temp;
    TPreferencesFile file(temp.filePath(QStringLiteral("p.ini")));
    // The last argument asks for the key to be deleted when the value is empty. Real values are
    // written and flushed first, so that there are keys on disk to delete.
    file.WriteInteger(QStringLiteral("F"), QStringLiteral("I"), 5, true);
    file.WriteString(QStringLiteral("F"), QStringLiteral("S"), QStringLiteral("x"), true);
    file.WriteFloat(QStringLiteral("F"), QStringLiteral("D"), 2.5, true);
    file.WriteBool(QStringLiteral("F"), QStringLiteral("B"), false);
    ASSERT_TRUE(file.flush());
    // Zero, an empty text and 0.0 are the empty values of the three types. False is not one for
    // WriteBool, so the section survives with B=0.
    file.WriteInteger(QStringLiteral("F"), QStringLiteral("I"), 0, true);
    file.WriteString(QStringLiteral("F"), QStringLiteral("S"), QString(), true);
    file.WriteFloat(QStringLiteral("F"), QStringLiteral("D"), 0, true);
    ASSERT_TRUE(file.flush());
    EXPECT_EQ(readBytes(temp.filePath(QStringLiteral("p.ini"))), QByteArray("[F]\r\nB=0\r\n"));
}

using PreferencesTest = WindowFixture;

// The window's placement and the widths of lvPedidos come back after a restart; they are
// stored under the form's name with the list's name and the column's caption as keys, as
// the suite's programs store them, beside sections this program does not know.
TEST_F(PreferencesTest, PlacementAndColumnWidthsSurviveARestart) {
    const QString file = preferences.filePath(QStringLiteral("CAIXA01.Loja.ini"));
    // Written before the window exists, so the window meets a file that already has sections of
    // others.
    writeBytes(file, kOthers);
    window = createWindow();
    // The window has to be opened, since one never shown would not store its placement.
    window->meAbrirOQuirelClick();
    window->move(40, 50);
    window->resize(700, 320);
    window->lvPedidos->setColumnWidth(1, 81);
    window->lvPedidos->setColumnWidth(4, 99);
    // The window hands over its values as it goes, and closing the preferences leaves them on
    // disk. Both must happen before the bytes are read, and they make the second window start from
    // the file.
    window.reset();
    ClosePreferences();

    const QByteArray bytes = readBytes(file);
    // The foreign sections must be the unchanged start of the file, comment line and code page
    // 1252 letters included; what this program adds comes after them.
    EXPECT_TRUE(bytes.startsWith(kOthers)) << bytes.constData();
    EXPECT_TRUE(bytes.contains("[_fmPRQuirel]\r\n")) << bytes.constData();
    // The value is the state, left, top, width and height: 0 for a normal window, then the 40,50
    // and 700,320 set above.
    EXPECT_TRUE(bytes.contains("\r\nWindow=0,40,50,700,320\r\n")) << bytes.constData();
    // The caption is part of the key and is written in code page 1252, where "ç" is the single
    // byte E7.
    EXPECT_TRUE(bytes.contains("\r\nlvPedidosPre\xe7o Total=99\r\n")) << bytes.constData();
    // The product column takes the free width: its stored width is the one it had.
    EXPECT_TRUE(bytes.contains("\r\nlvPedidosProduto=")) << bytes.constData();

    window = createWindow();
    // The widths are checked before the window is opened: they are back as soon as it is created,
    // while the placement is checked after opening.
    EXPECT_EQ(window->lvPedidos->columnWidth(1), 81);
    EXPECT_EQ(window->lvPedidos->columnWidth(4), 99);
    window->meAbrirOQuirelClick();
    EXPECT_TRUE(window->fm()->PositionLoaded());
    EXPECT_EQ(window->pos(), QPoint(40, 50));
    EXPECT_EQ(window->size(), QSize(700, 320));
    const QTreeWidget* list = window->lvPedidos;
    int others = 0;
    // Column 0 is left out of the sum because it is the one that stretches: together with the
    // others it must fill the viewport exactly.
    for (int i = 1; i < list->columnCount(); ++i)
        others += list->columnWidth(i);
    EXPECT_EQ(list->columnWidth(0) + others, list->viewport()->width());

    // Maximised, the value is the state alone.
    window->showMaximized();
    window.reset();
    ClosePreferences();
    EXPECT_TRUE(readBytes(file).contains("\r\nWindow=2\r\n"));
}

// The service window usually stays in the tray for a whole session: a window that was
// never shown keeps the placement stored, instead of storing where it never was.
TEST_F(PreferencesTest, AWindowNeverShownKeepsItsStoredPlacement) {
    const QString file = preferences.filePath(QStringLiteral("CAIXA01.Loja.ini"));
    writeBytes(file, "[_fmPRQuirel]\r\nWindow=0,15,25,640,300\r\n");
    window = createWindow();
    // The window is destroyed without having been opened, which is the case under test.
    window.reset();
    ClosePreferences();
    EXPECT_TRUE(readBytes(file).contains("Window=0,15,25,640,300\r\n"));
}

TEST_F(PreferencesTest, PlacementRulesByBorderAndState) {
    // Each case has a section of its own, and the stored placement differs from the starting one
    // in every number, so it shows which parts were taken.
    writeBytes(preferences.filePath(QStringLiteral("CAIXA01.Loja.ini")),
               "[_fmJanela]\r\nWindow=0,10,20,300,200\r\n[_fmDialogo]\r\nWindow=0,10,20,300,200\r\n"
               "[_fmSemBorda]\r\nWindow=0,10,20,300,200\r\n[_fmMaximizada]\r\nWindow=2\r\n"
               "[_fmSemPosicao]\r\nWindow=0,10,20,300,200\r\n");
    struct Case {
        const char* name;
        TBorderStyle border;
        bool loadPosition;
        QPoint pos;
        QSize size;
        bool maximized;
    };
    const QPoint p0(111, 122);
    const QSize s0(400, 150);
    // A sizeable window takes position and size, a dialog only the position, and a borderless one
    // neither. "2" maximises without giving a position, and with loading turned off nothing is
    // applied.
    const std::vector<Case> cases = {
        {"_fmJanela", TBorderStyle::Sizeable, true, {10, 20}, {300, 200}, false},
        {"_fmDialogo", TBorderStyle::Dialog, true, {10, 20}, s0, false},
        {"_fmSemBorda", TBorderStyle::None, true, p0, s0, false},
        {"_fmMaximizada", TBorderStyle::Sizeable, true, p0, s0, true},
        {"_fmSemPosicao", TBorderStyle::Sizeable, false, p0, s0, false},
    };
    for (const Case& c : cases) {
        QWidget w;
        T_fm fm(&w, QString::fromLatin1(c.name));
        fm.setBorderStyle(c.border);
        fm.setLoadPosition(c.loadPosition);
        // The starting placement is set before the show, which is when the stored one is applied
        // over it; what a case does not restore stays at p0 or s0.
        w.move(p0);
        w.resize(s0);
        w.show();
        EXPECT_EQ(w.isMaximized(), c.maximized) << c.name;
        if (!c.maximized) {
            EXPECT_EQ(w.pos(), c.pos) << c.name;
            EXPECT_EQ(w.size(), c.size) << c.name;
        }
        // True in every case, even where nothing was applied: it tells that the loading step is
        // over, not that a position was found.
        EXPECT_TRUE(fm.PositionLoaded()) << c.name;
        // The move makes the value written differ from the one read: _fmJanela must end as
        // 0,5,6,300,200, while _fmSemPosicao keeps 0,10,20,300,200.
        if (!c.maximized) w.move(5, 6);
        fm.FormDestroy();
    }
    ClosePreferences();
    // A separate reader opens the file after the preferences are closed, so the checks are on what
    // reached the disk.
    IniFile ini(preferences.filePath(QStringLiteral("CAIXA01.Loja.ini")));
    ini.load();
    // LoadPosition false neither reads nor writes "Window".
    EXPECT_EQ(ini.readString(QStringLiteral("_fmSemPosicao"), QStringLiteral("Window")),
              QStringLiteral("0,10,20,300,200"));
    EXPECT_EQ(ini.readString(QStringLiteral("_fmMaximizada"), QStringLiteral("Window")),
              QStringLiteral("2"));
    EXPECT_EQ(ini.readString(QStringLiteral("_fmJanela"), QStringLiteral("Window")),
              QStringLiteral("0,5,6,300,200"));
}

// Grid layouts cannot be read in the grid pack's format: the grid layout file keeps our
// own layout per grid (width, order, hidden) and the other grids' sections as they were.
TEST_F(PreferencesTest, GridColumnLayoutsSurviveBesideForeignSections) {
    writeBytes(GridLayoutFile(), kOthers);
    // Both forms are built by the same code because the layout has to be found again for a grid of
    // the same name in a form of the same name. The grid belongs to the widget and goes with it.
    const auto form = [](QWidget& w, QStandardItemModel& model) {
        model.setHorizontalHeaderLabels(
            {QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Preço")});
        auto* grid = new QTableView(&w);
        grid->setObjectName(QStringLiteral("grProdutos"));
        grid->setModel(&model);
        return grid;
    };
    {
        QWidget w;
        QStandardItemModel model;
        QTableView* grid = form(w, model);
        T_fm fm(&w, QStringLiteral("_fmDBProdutos"));
        w.show();
        // Widths and hiding go by the column's own number, but moveSection goes by places: moving
        // place 2 to place 0 gives the order Preço, Código, Descrição, and then column 0, Código,
        // is hidden.
        grid->horizontalHeader()->resizeSection(1, 222);
        grid->horizontalHeader()->moveSection(2, 0);
        grid->horizontalHeader()->setSectionHidden(0, true);
        fm.FormDestroy();
    }
    EXPECT_TRUE(readBytes(GridLayoutFile()).startsWith(kOthers));
    // A new widget, model and grid start from the default layout, so what is checked below can
    // only come from the file.
    QWidget w;
    QStandardItemModel model;
    QTableView* grid = form(w, model);
    T_fm fm(&w, QStringLiteral("_fmDBProdutos"));
    w.show();
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(1), 222);
    EXPECT_EQ(grid->horizontalHeader()->visualIndex(2), 0);
    EXPECT_TRUE(grid->horizontalHeader()->isSectionHidden(0));
}
