// The fingerprint reader component over its two readers: a stand-in for the reader maker's
// library (built by the tests, loaded by file name as a shop's would be) and the platform's
// reader library with its virtual readers. People are enrolled into vwDigitais, then each of
// them and a stranger put a finger on the reader.
#include "Lib/Biometria/BioGriaule.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/Query.h"
#include "tests/support/TestDatabase.h"
#include "tools/DigitalSintetica.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLibrary>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>
#include <optional>

namespace {

const QString kFakeLibrary = QStringLiteral(QUIREL_BINARY_DIR "/libquirel_leitor_falso.so");
const QString kIncompleteLibrary =
    QStringLiteral(QUIREL_BINARY_DIR "/libquirel_leitor_incompleto.so");

bool waitFor(const std::function<bool()>& condition, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// What the component raised, and on which thread.
struct TRaised {
    explicit TRaised(TBioGriaule& bio) {
        QObject::connect(&bio, &TBioGriaule::OnImagem, [this, &bio] {
            ++images;
            mainThread = mainThread && QThread::currentThread() == qApp->thread();
            lastImage = bio.Imagem();
            if (duringImage) duringImage();
        });
        QObject::connect(&bio, &TBioGriaule::OnExtractTemplate, [this](int result) {
            extracted = result;
            mainThread = mainThread && QThread::currentThread() == qApp->thread();
        });
        QObject::connect(&bio, &TBioGriaule::OnIdentify, [this](int result, const QString& id) {
            identified = std::make_pair(result, id);
            mainThread = mainThread && QThread::currentThread() == qApp->thread();
        });
    }
    int images = 0;
    bool mainThread = true;
    TRawImage lastImage;
    std::optional<int> extracted;
    std::optional<std::pair<int, QString>> identified;
    std::function<void()> duringImage;
};

// The stored templates as the logon dialog reads them.
class TemplatesTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // The people whose fingers are enrolled.
        ExecuteSQL(QStringLiteral("INSERT INTO vwPessoas (PessoaID, PessoaNome) VALUES "
                                  "(10, 'ANA'), (11, 'BRUNO')"));
        templates.setConnection(&db->connection());
        templates.setSQL(QStringLiteral("SELECT DigitalID, Datilograma FROM vwDigitais "
                                        "WHERE ((Status & 1) = 0) ORDER BY DigitalID"));
    }
    void TearDown() override {
        templates.close();
        DatabaseTest::TearDown();
    }
    QString store(qint64 person, const QByteArray& data) {
        ExecuteWithParams(QStringLiteral("INSERT INTO vwDigitais (PessoaID, Datilograma) "
                                         "VALUES (:PessoaID, :Datilograma)"),
                          QVariantList{person, data.isNull() ? QVariant() : QVariant(data)});
        return LookupWithParams(QStringLiteral("SELECT MAX(DigitalID) FROM vwDigitais"), QVariant())
            .toString();
    }
    void reopen() {
        templates.close();
        templates.open();
    }
    TQuery templates;
};

// ---- The maker's library ---------------------------------------------------------------------

class MakerLibraryTest : public TemplatesTest {
protected:
    void SetUp() override {
        TemplatesTest::SetUp();
        hooks.setFileName(kFakeLibrary);
        ASSERT_TRUE(hooks.load()) << hooks.errorString().toStdString();
        place = reinterpret_cast<Place>(hooks.resolve("LeitorFalsoColocaDedo"));
        capturing = reinterpret_cast<int (*)()>(hooks.resolve("LeitorFalsoCapturando"));
        ASSERT_TRUE(place && capturing);
        bio.LibraryName = kFakeLibrary;
        bio.Dataset = &templates;
    }
    void TearDown() override {
        bio.FinalizeGrFinger();
        TemplatesTest::TearDown();
    }
    void start() {
        ASSERT_EQ(bio.InitializeGrFinger(), 0);
        // The sensor plugs in on the library's thread; the capture starts on the main one.
        ASSERT_TRUE(waitFor([&] { return capturing() != 0; }));
    }
    void put(const TDigitalSintetica& finger) {
        place(reinterpret_cast<const unsigned char*>(finger.pixels.constData()),
              unsigned(finger.width), unsigned(finger.height), 500);
    }
    QByteArray enroll(const TDigitalSintetica& finger) {
        raised.extracted.reset();
        bio.ExtractTemplate();
        put(finger);
        EXPECT_TRUE(waitFor([&] { return raised.extracted.has_value(); }));
        EXPECT_EQ(raised.extracted.value_or(-1), 2);
        return bio.Template().data;
    }
    std::pair<int, QString> identify(const TDigitalSintetica& finger) {
        raised.identified.reset();
        bio.Identify();
        put(finger);
        EXPECT_TRUE(waitFor([&] { return raised.identified.has_value(); }));
        return raised.identified.value_or(std::make_pair(-1, QString()));
    }

    using Place = void (*)(const unsigned char*, unsigned, unsigned, int);
    QLibrary hooks;
    Place place = nullptr;
    int (*capturing)() = nullptr;
    TBioGriaule bio;
    TRaised raised{bio};
};

TEST_F(MakerLibraryTest, EnrolsTwoPeopleIdentifiesEachAndRefusesAStranger) {
    start();
    const TDigitalSintetica ana = DigitalSintetica(1), bruno = DigitalSintetica(2);
    store(10, QByteArray()); // a row without a template is skipped
    const QString anaId = store(10, enroll(ana));
    const QString brunoId = store(11, enroll(bruno));
    EXPECT_NE(anaId, brunoId);
    reopen();

    EXPECT_EQ(identify(ana), std::make_pair(1, anaId));
    EXPECT_EQ(identify(bruno), std::make_pair(1, brunoId));
    EXPECT_EQ(identify(DigitalSintetica(3)), std::make_pair(0, QString()));
    // Every finger was drawn from the library's thread, and every event came on the main one.
    EXPECT_EQ(raised.images, 5);
    EXPECT_TRUE(raised.mainThread);
    EXPECT_EQ(raised.lastImage.width, 256);
    EXPECT_EQ(raised.lastImage.height, 320);
    EXPECT_EQ(raised.lastImage.resolution, 500);
    EXPECT_TRUE(bio.Log().contains(QStringLiteral("Sensor: Falso0. Event: Plugged.")));
    EXPECT_TRUE(bio.Log().contains(QStringLiteral("Sensor: Falso0. Event: Image Captured.")));
}

// The templates are read when Identify is called: rows that change meanwhile do not matter.
TEST_F(MakerLibraryTest, IdentifiesAgainstTheTemplatesAsTheyWereWhenAsked) {
    start();
    const TDigitalSintetica ana = DigitalSintetica(1);
    const QString anaId = store(10, enroll(ana));
    reopen();
    raised.identified.reset();
    bio.Identify();
    templates.close();
    ExecuteSQL(QStringLiteral("DELETE FROM vwDigitais"));
    put(ana);
    ASSERT_TRUE(waitFor([&] { return raised.identified.has_value(); }));
    EXPECT_EQ(*raised.identified, std::make_pair(1, anaId));
}

TEST_F(MakerLibraryTest, AnOversizedImageIsRefusedAndTheReaderGoesOn) {
    start();
    // 1400 × 1400 bytes are more than the image buffer holds.
    const QByteArray large(1400 * 1400, char(90));
    bio.ExtractTemplate();
    place(reinterpret_cast<const unsigned char*>(large.constData()), 1400, 1400, 500);
    ASSERT_TRUE(waitFor([&] {
        return bio.Log().filter(QStringLiteral("Imagem recusada: 1400 x 1400")).size() == 1;
    }));
    EXPECT_EQ(raised.images, 0);
    EXPECT_FALSE(raised.extracted.has_value());
    // The extraction asked for is still waiting for a finger.
    put(DigitalSintetica(1));
    ASSERT_TRUE(waitFor([&] { return raised.extracted.has_value(); }));
    EXPECT_EQ(*raised.extracted, 2);
    EXPECT_EQ(raised.images, 1);
}

// An image that comes while the last one is still being handled is dropped.
TEST_F(MakerLibraryTest, ImagesWhileOneIsHandledAndWhileDisabledAreDropped) {
    start();
    const TDigitalSintetica other = DigitalSintetica(2);
    raised.duringImage = [&] {
        raised.duringImage = nullptr;
        put(other);
    };
    put(DigitalSintetica(1));
    ASSERT_TRUE(waitFor([&] { return raised.images == 1; }));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(raised.images, 1);

    bio.Enabled = false;
    put(other);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(raised.images, 1);
    bio.Enabled = true;
    put(other);
    EXPECT_TRUE(waitFor([&] { return raised.images == 2; }));
}

TEST_F(MakerLibraryTest, IdentifyRefusesWithoutUsableTemplatesOrFinger) {
    start();
    store(10, enroll(DigitalSintetica(1)));
    TQuery noTemplate(&db->connection());
    noTemplate.setSQL(QStringLiteral("SELECT DigitalID FROM vwDigitais"));
    noTemplate.open();
    const struct {
        const char* what;
        TDataSet* dataset;
        bool finger; // a blank finger is put on the reader
        int result;
    } cases[] = {
        {"no dataset", nullptr, false, -999},
        {"a closed dataset", &templates, false, -999},
        {"no template field", &noTemplate, false, -999},
        {"nothing to extract from the finger", &templates, true, -997},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.finger) reopen();
        bio.Dataset = c.dataset;
        raised.identified.reset();
        bio.Identify();
        if (c.finger) {
            const QByteArray blank(256 * 320, char(200));
            place(reinterpret_cast<const unsigned char*>(blank.constData()), 256, 320, 500);
        }
        ASSERT_TRUE(waitFor([&] { return raised.identified.has_value(); }));
        EXPECT_EQ(*raised.identified, std::make_pair(c.result, QString()));
    }
    EXPECT_TRUE(bio.Log().contains(QStringLiteral("Invalid Template. (Error:-997)")));
    EXPECT_TRUE(bio.Log().contains(QStringLiteral("Unable to connect to DataBase. (Error:-999)")));
}

TEST_F(MakerLibraryTest, StoppingStopsTheCapture) {
    start();
    bio.FinalizeGrFinger();
    EXPECT_EQ(capturing(), 0);
    EXPECT_FALSE(bio.Started());
    put(DigitalSintetica(1)); // nothing listens any more
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(raised.images, 0);
}

TEST(MakerLibraryStart, AMissingLibraryOrEntryPointIsMinus112) {
    const struct {
        QString library;
        const char* logged;
    } cases[] = {
        {QStringLiteral("/nao/existe/libGrFinger.so"), "não pôde ser carregada"},
        {kIncompleteLibrary, "A procedure de biometria \"GrIdentify\" não foi encontrada."},
    };
    for (const auto& c : cases) {
        TBioGriaule bio;
        bio.LibraryName = c.library;
        EXPECT_EQ(bio.InitializeGrFinger(), -112) << c.logged;
        EXPECT_FALSE(bio.Started());
        EXPECT_FALSE(bio.Log().filter(QString::fromUtf8(c.logged)).isEmpty())
            << bio.Log().join(u'\n').toStdString();
        EXPECT_TRUE(bio.Log().contains(QStringLiteral("The Context does not exist. (Error:-112)")));
    }
}

TEST(BioGriauleLog, EventsAndErrorsReadAsTheReaderReports) {
    TBioGriaule bio;
    bio.WriteEvent(QStringLiteral("S1"), 11);
    bio.WriteEvent(QStringLiteral("S1"), 20);
    bio.WriteEvent(QStringLiteral("S1"), 99);
    bio.WriteError(-202);
    bio.WriteError(-3);
    EXPECT_EQ(bio.Log(),
              (QStringList{QStringLiteral("Sensor: S1. Event: Finger Placed."),
                           QStringLiteral("Sensor: S1. Event: Unplugged."),
                           QStringLiteral("Sensor: S1. Event:(99)"),
                           QStringLiteral("Error while capturing from sensor. (Error:-202)"),
                           QStringLiteral("Error : (-3)")}));
}

// ---- The platform's reader library -------------------------------------------------------------

// One of the library's virtual readers, listening on a socket of the test's own.
class VirtualReaderTest : public TemplatesTest {
protected:
    void SetUp() override {
        TemplatesTest::SetUp();
        for (const char* name :
             {"FP_VIRTUAL_IMAGE", "FP_VIRTUAL_DEVICE", "FP_VIRTUAL_DEVICE_STORAGE"})
            qunsetenv(name);
        bio.Dataset = &templates;
    }
    void TearDown() override {
        bio.FinalizeGrFinger();
        for (int i = 0; i < 20; ++i) // the library closes the reader on the event loop
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        TemplatesTest::TearDown();
    }
    // Starts the component on the reader the variable selects.
    void start(const char* variable) {
        socket = sockets.filePath(QStringLiteral("leitor"));
        qputenv(variable, QFile::encodeName(socket));
        ASSERT_EQ(bio.InitializeGrFinger(), 0);
        ASSERT_TRUE(waitFor([&] {
            return bio.Log().filter(QStringLiteral("Plugged")).size() == 1;
        })) << bio.Log().join(u'\n').toStdString();
    }
    // Sends bytes to the reader on a connection of their own.
    bool send(const QByteArray& bytes) {
        QLocalSocket s;
        s.connectToServer(socket);
        if (!s.waitForConnected(5000)) return false;
        s.write(bytes);
        const bool written = s.waitForBytesWritten(5000);
        s.disconnectFromServer();
        return written;
    }
    // A finger for the image reader: the width, the height and the pixels.
    bool sendImage(const TDigitalSintetica& finger) {
        QByteArray bytes(8, '\0');
        const qint32 size[2] = {finger.width, finger.height};
        std::memcpy(bytes.data(), size, sizeof size);
        return send(bytes + finger.pixels);
    }
    // The reader of the library answers only when asked to take a finger: the finger is sent
    // whenever it waits (an enrolment takes several touches).
    template <class Done> void touchUntil(const std::function<bool()>& touch, Done done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 20000) {
            ASSERT_TRUE(touch());
            waitFor(done, 200);
        }
        ASSERT_TRUE(done());
    }
    QByteArray enroll(const std::function<bool()>& touch) {
        raised.extracted.reset();
        bio.ExtractTemplate();
        touchUntil(touch, [&] { return raised.extracted.has_value(); });
        EXPECT_EQ(raised.extracted.value_or(-1), 2) << bio.Log().join(u'\n').toStdString();
        return bio.Template().data;
    }
    std::pair<int, QString> identify(const std::function<bool()>& touch) {
        raised.identified.reset();
        bio.Identify();
        touchUntil(touch, [&] { return raised.identified.has_value(); });
        return raised.identified.value_or(std::make_pair(-1, QString()));
    }

    QTemporaryDir sockets;
    QString socket;
    TBioGriaule bio;
    TRaised raised{bio};
};

TEST_F(VirtualReaderTest, ImageReaderEnrolsTwoPeopleIdentifiesEachAndRefusesAStranger) {
    start("FP_VIRTUAL_IMAGE");
    const TDigitalSintetica ana = DigitalSintetica(1), bruno = DigitalSintetica(2);
    const auto finger = [&](const TDigitalSintetica& f) { return [&] { return sendImage(f); }; };
    const QString anaId = store(10, enroll(finger(ana)));
    const QString brunoId = store(11, enroll(finger(bruno)));
    reopen();
    EXPECT_EQ(identify(finger(ana)), std::make_pair(1, anaId));
    EXPECT_EQ(identify(finger(bruno)), std::make_pair(1, brunoId));
    EXPECT_EQ(identify(finger(DigitalSintetica(3))), std::make_pair(0, QString()));
    // The reader shows every finger it took.
    EXPECT_GE(raised.images, 5);
    EXPECT_EQ(raised.lastImage.width, 256);
    EXPECT_TRUE(raised.mainThread);
}

// The reader that keeps prints by name: SCAN <name> is a finger.
TEST_F(VirtualReaderTest, StorageReaderEnrolsTwoPeopleIdentifiesEachAndRefusesAStranger) {
    start("FP_VIRTUAL_DEVICE_STORAGE");
    const auto finger = [&](const char* name) {
        return [this, name] { return send(QByteArray("SCAN ") + name); };
    };
    const QString anaId = store(10, enroll(finger("ana")));
    const QString brunoId = store(11, enroll(finger("bruno")));
    reopen();
    EXPECT_EQ(identify(finger("ana")), std::make_pair(1, anaId));
    EXPECT_EQ(identify(finger("bruno")), std::make_pair(1, brunoId));
    EXPECT_EQ(identify(finger("estranho")), std::make_pair(0, QString()));
}

// The plain virtual reader of Debian's library only verifies one print at a time: it enrols,
// and its identification is refused.
TEST_F(VirtualReaderTest, AReaderThatOnlyVerifiesEnrolsAndRefusesToIdentify) {
    start("FP_VIRTUAL_DEVICE");
    store(10, enroll([this] { return send("SCAN ana"); }));
    reopen();
    raised.identified.reset();
    bio.Identify();
    ASSERT_TRUE(waitFor([&] { return raised.identified.has_value(); }));
    EXPECT_EQ(*raised.identified, std::make_pair(-107, QString()));
}

TEST_F(VirtualReaderTest, WithoutAReaderTheComponentDoesNotStart) {
    const int result = bio.InitializeGrFinger();
    if (result == 0) GTEST_SKIP() << "a fingerprint reader is plugged into this machine";
    EXPECT_EQ(result, -201);
    EXPECT_FALSE(bio.Started());
    EXPECT_TRUE(bio.Log().contains(QStringLiteral("Nenhum leitor de digitais foi encontrado.")));
}

} // namespace
