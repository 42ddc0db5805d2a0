// The studio as the desktop starts it, on a real X server: build/cli/quorvel-studio publishes its
// bridge, a second start hands its file to the first and exits at once, the first traces it in
// its window, and SIGTERM ends it the orderly way. Each child runs with its own home and runtime
// folders, so nothing of the machine's user is touched.
#include <signal.h>
#include <sys/stat.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include "app/shell/tests/drawn_picture.h"
#include "app/views/testing/x_screen_capture.h"
#include "tests/support/scratch_folder.h"

namespace qv::app {
namespace {

namespace fs = std::filesystem;

const QString kStudio = QStringLiteral(QV_BINARY_DIR "/cli/quorvel-studio");
const QString kDesktopEntry = QStringLiteral(QV_BINARY_DIR "/cli/quorvel-studio.desktop");
// The drawing's colour, which nothing else on the empty studio's screen has.
// The engine starts and a small drawing is traced in seconds; the bound only ends a hung run.
constexpr int kPatienceMs = 90000;

class StudioProcess : public ::testing::Test {
  protected:
    StudioProcess() {
        fs::create_directories(scratch / "run");
        ::chmod((scratch / "run").c_str(), 0700);
        fs::create_directories(scratch / "home");
        environment.insert(QStringLiteral("HOME"), QString::fromStdString((scratch / "home").string()));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString((scratch / "run").string()));
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) environment.remove(QString::fromLatin1(name));
        first.setProcessEnvironment(environment);
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    ~StudioProcess() override {
        if (first.state() != QProcess::NotRunning) {
            first.kill();
            first.waitForFinished();
        }
    }
    fs::path discoveryFile() const { return scratch / "run" / "quorvel" / "bridge.json"; }
    QJsonObject discovery() const {
        QFile file(QString::fromStdString(discoveryFile().string()));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }
    // A drawing with one large red block on white.
    QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr) const {
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished(kPatienceMs);
        if (exitCode != nullptr)
            *exitCode = process.exitCode();
        return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    }

    ScratchFolder scratch;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QProcess first;
};

TEST_F(StudioProcess, OneStudioPerUserFromBridgeToSigterm) {
    first.start(kStudio, {});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return discovery().contains(QStringLiteral("port")); }, kPatienceMs));
    const QJsonObject published = discovery();
    EXPECT_EQ(published.value(QStringLiteral("pid")).toInteger(), first.processId());
    const QString port = QString::number(published.value(QStringLiteral("port")).toInt());
    EXPECT_TRUE(run(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("127.0.0.1:") + port + QStringLiteral("/health")})
                    .contains(QStringLiteral("\"status\":\"ok\"")));

    // The second start names its file relative to its own folder.
    testing::writeDrawnPicture(scratch / "drawn.png");
    QProcess second;
    second.setProcessEnvironment(environment);
    second.setWorkingDirectory(QString::fromStdString(scratch.path().string()));
    second.start(kStudio, {QStringLiteral("drawn.png")});
    ASSERT_TRUE(second.waitForFinished(2000)) << "the second start did not hand over and exit within 2 s";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // No second bridge: the first one's record stands.
    EXPECT_EQ(discovery(), published);

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QImage shown;
    const bool traced = QTest::qWaitFor(
        [&] {
            shown = testing::captureScreen(screen);
            // The drawing's red block, shown at least at its size, not a red speck of a sample
            // thumbnail on the empty stage.
            return testing::pixelsNear(shown, testing::kDrawnRed, 24) >= testing::kDrawnBlockPixels;
        },
        kPatienceMs);
    testing::saveArtifact(shown, "second-start.png");
    EXPECT_TRUE(traced) << "the first studio's window never showed the handed-over drawing";

    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(kPatienceMs));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_FALSE(fs::exists(discoveryFile()));
}

TEST_F(StudioProcess, TheDesktopAcceptsTheBuiltDesktopEntry) {
    int exitCode = -1;
    const QString said = run(QStringLiteral("desktop-file-validate"), {kDesktopEntry}, &exitCode);
    EXPECT_EQ(exitCode, 0) << said.toStdString();
    EXPECT_TRUE(said.isEmpty()) << said.toStdString();
    QFile entry(kDesktopEntry);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(entry.readAll()).contains(QStringLiteral("\nExec=") + kStudio + QStringLiteral(" %F\n")));
}

}  // namespace
}  // namespace qv::app
