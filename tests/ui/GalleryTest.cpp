// Every window of the gallery opens on a station's database, shows, and closes cleanly:
// nothing left on the screen, no message raised.
#include "tests/ui/WindowFixture.h"
#include "tools/Galeria.h"

#include <QApplication>
#include <QWidget>

namespace {
// The service window's station with the demo reference data the windows show.
class GalleryTest : public WindowFixture {
protected:
    void SetUp() override {
        withDemo = true;
        WindowFixture::SetUp();
    }
};
} // namespace

TEST_F(GalleryTest, EveryWindowOpensShowsAndClosesCleanly) {
    QSet<QString> names;
    for (const TGalleryWindow& w : GalleryWindows()) {
        SCOPED_TRACE(w.name.toStdString());
        EXPECT_FALSE(names.contains(w.name)) << "two pictures of one name";
        names.insert(w.name);
        boxes.clear();
        int shots = 0;
        w.open(*servico, [&](QWidget* window) {
            ++shots;
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(window->isVisible());
            EXPECT_FALSE(window->windowTitle().isEmpty() &&
                         !(window->windowFlags() & Qt::FramelessWindowHint));
        });
        EXPECT_EQ(shots, 1);
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
        for (QWidget* top : QApplication::topLevelWidgets())
            EXPECT_FALSE(top->isVisible() && top->isWindow() && top->windowType() != Qt::Desktop)
                << top->metaObject()->className() << " " << top->objectName().toStdString();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}
