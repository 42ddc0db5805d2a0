/*
 * Tests DesktopServices' clipboard work against the application's real clipboard. The
 * parameterised PasteTest fills a QMimeData for each case and hands it to the clipboard. It then
 * calls pasteImageToTempFile and checks one of four outcomes: a copied file handed over as it is,
 * a new PNG in the private image folder, nothing, or a warning. Each case runs in its own
 * PrivateRuntime, so the image folder starts empty and any file written can be counted. The copy
 * tests read the clipboard back through an external program while this process owns it, and skip
 * when that program is absent.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include "app/services/desktop/desktop_services.h"
#include "app/services/desktop/tests/desktop_test_support.h"
#include "base/imaging/image_codec.h"
#include "tests/support/tool_run.h"

namespace qv::app {
namespace {

namespace fs = std::filesystem;
using testing::PrivateRuntime;

QUrl fileURL(const fs::path& file) { return QUrl::fromLocalFile(QString::fromStdString(file.string())); }

// A 6 by 4 RGBA picture with one half-transparent pixel; the newPNG cases check that the decoded
// result keeps the 6 by 4 size.
QImage smallPicture() {
    QImage image(6, 4, QImage::Format_RGBA8888);
    image.fill(QColor(200, 40, 10, 255));
    image.setPixelColor(1, 1, QColor(0, 0, 255, 128));
    return image;
}

struct PasteCase {
    const char* name;
    // Fills the clipboard entry; the scratch folder holds Logo.PNG, notes.pdf, photo.jpg, notes.txt.
    std::function<void(QMimeData&, const ScratchFolder&)> fill;
    // Selects which branch of the switch in the test body checks the result.
    enum class Expect { ownFile, newPNG, nothing, warning } expect;
    const char* ownFile = "";  // the copied file handed over, for ownFile
};

class PasteTest : public ::testing::TestWithParam<PasteCase> {};

TEST_P(PasteTest, TheClipboardGivesItsImageOrSaysWhyNot) {
    const PasteCase& c = GetParam();
    PrivateRuntime runtime;
    const ScratchFolder& files = runtime.scratch();
    // Each file holds only "x", so the ownFile cases show that a file is chosen by its name and
    // not its contents, e.g. "Logo.PNG" is taken despite the upper-case extension.
    for (const char* name : {"Logo.PNG", "notes.pdf", "photo.jpg", "notes.txt"})
        files.write(name, "x");
    // setMimeData takes ownership of the object, so it is created with new and never deleted here.
    auto* data = new QMimeData;
    c.fill(*data, files);
    QGuiApplication::clipboard()->setMimeData(data);

    const IncomingImage image = DesktopServices().pasteImageToTempFile();
    switch (c.expect) {
        case PasteCase::Expect::ownFile:
            EXPECT_EQ(image, IncomingImage::at(files / c.ownFile));
            // A file URL is handed over by its path, so nothing may appear in the image folder.
            EXPECT_TRUE(runtime.images().empty()) << "a copied file is not copied again";
            break;
        case PasteCase::Expect::newPNG: {
            // Stops the case here when no file came back, printing the warning if there is one,
            // before location is dereferenced below.
            ASSERT_TRUE(image.location) << image.warning.value_or("");
            EXPECT_EQ(image.location->parent_path(), runtime.imageFolder());
            EXPECT_TRUE(image.location->filename().string().starts_with("quorvel-paste-"));
            const RGBAImage decoded = ImageCodec::loadStraightRGBA(*image.location);
            EXPECT_EQ(decoded.width, 6);
            EXPECT_EQ(decoded.height, 4);
            // The folder must have mode 0700 and the file 0600: only the owner may list the folder
            // or read the pasted picture.
            struct stat folder {}, file {};
            ASSERT_EQ(::stat(runtime.imageFolder().c_str(), &folder), 0);
            ASSERT_EQ(::stat(image.location->c_str(), &file), 0);
            EXPECT_EQ(folder.st_mode & 0777, 0700u);
            EXPECT_EQ(file.st_mode & 0777, 0600u);
            break;
        }
        case PasteCase::Expect::nothing:
            EXPECT_EQ(image, IncomingImage::none());
            EXPECT_TRUE(runtime.images().empty());
            break;
        case PasteCase::Expect::warning:
            EXPECT_FALSE(image.location);
            // Bytes under an image type that do not decode give exactly this warning and leave no
            // partial file behind.
            EXPECT_EQ(image.warning.value_or(""), "The image on the clipboard could not be read.");
            EXPECT_TRUE(runtime.images().empty());
            break;
    }
}

// The last argument names each generated test after its case's name field, e.g.
// Cases/PasteTest.TheClipboardGivesItsImageOrSaysWhyNot/ImageData.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasteTest,
    ::testing::Values(
        PasteCase{"UpperCaseImageFile",
                  [](QMimeData& d, const ScratchFolder& f) { d.setUrls({fileURL(f / "Logo.PNG")}); },
                  PasteCase::Expect::ownFile, "Logo.PNG"},
        PasteCase{"OtherFilesAreSkipped",
                  [](QMimeData& d, const ScratchFolder& f) {
                      // The pdf comes first in the list and is passed over in favour of the jpg
                      // after it.
                      d.setUrls({fileURL(f / "notes.pdf"), fileURL(f / "photo.jpg")});
                  },
                  PasteCase::Expect::ownFile, "photo.jpg"},
        // A file wins over the picture a file manager may put beside it.
        PasteCase{"FileBeforeImageData",
                  [](QMimeData& d, const ScratchFolder& f) {
                      d.setUrls({fileURL(f / "photo.jpg")});
                      // Image data is set next to the file URL; the expected outcome is still the
                      // file.
                      d.setImageData(smallPicture());
                  },
                  PasteCase::Expect::ownFile, "photo.jpg"},
        PasteCase{"ImageData", [](QMimeData& d, const ScratchFolder&) { d.setImageData(smallPicture()); },
                  PasteCase::Expect::newPNG},
        PasteCase{"EncodedImageBytes",
                  [](QMimeData& d, const ScratchFolder&) {
                      // 6 * 4 * 4 bytes: width times height times four channels, all set to 255.
                      const RGBAImage red{std::vector<std::uint8_t>(6 * 4 * 4, 255), 6, 4};
                      const auto png = ImageCodec::encodePNG(red);
                      // Raw encoded bytes under the image/png type rather than setImageData, so
                      // the paste must decode those bytes itself.
                      d.setData("image/png", QByteArray(reinterpret_cast<const char*>(png.data()), png.size()));
                  },
                  PasteCase::Expect::newPNG},
        PasteCase{"PlainText", [](QMimeData& d, const ScratchFolder&) { d.setText("a logo"); },
                  PasteCase::Expect::nothing},
        PasteCase{"SVGTextIsNoPicture",
                  [](QMimeData& d, const ScratchFolder&) { d.setData("image/svg+xml", "<svg/>"); },
                  PasteCase::Expect::nothing},
        PasteCase{"NonImageFile",
                  [](QMimeData& d, const ScratchFolder& f) { d.setUrls({fileURL(f / "notes.txt")}); },
                  PasteCase::Expect::nothing},
        PasteCase{"RemoteImageURL",
                  [](QMimeData& d, const ScratchFolder&) { d.setUrls({QUrl("https://example.invalid/a.png")}); },
                  PasteCase::Expect::nothing},
        PasteCase{"UndecodableImageBytes",
                  [](QMimeData& d, const ScratchFolder&) { d.setData("image/png", "not a png at all"); },
                  PasteCase::Expect::warning}),
    [](const auto& info) { return std::string(info.param.name); });

// The private folder is a link someone planted: nothing is written through it, and the
// studio hears why.
TEST(Paste, AFolderThatIsNotTheUsersOwnIsRefused) {
    PrivateRuntime runtime;
    fs::create_directories(runtime.scratch() / "elsewhere");
    // The image folder's own path becomes a symbolic link into the scratch folder; a paste that
    // followed it would leave a file in "elsewhere", which the last check rules out.
    fs::create_directory_symlink(runtime.scratch() / "elsewhere", runtime.imageFolder());
    auto* data = new QMimeData;
    data->setImageData(smallPicture());
    QGuiApplication::clipboard()->setMimeData(data);

    const IncomingImage image = DesktopServices().pasteImageToTempFile();
    EXPECT_FALSE(image.location);
    // The warning keeps this fixed prefix, and the reason follows it.
    EXPECT_TRUE(image.warning.value_or("").starts_with("Could not keep the pasted image: ")) << *image.warning;
    EXPECT_TRUE(fs::is_empty(runtime.scratch() / "elsewhere"));
}

// Another program reads the copy while this process holds the clipboard.
TEST(DesignToolCopy, OtherProgramsFindBothTypesInOneEntry) {
    // Skipped rather than failed where the reading program is not installed.
    if (!qv::testing::toolAvailable("xclip")) GTEST_SKIP() << "xclip is not installed";
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 8 8"><path d="M0 0H8V8Z" fill="#e03131"/><!-- ü --></svg>)";
    // The reads below go through outputOf, which keeps this process's event loop turning, so the
    // clipboard owner can serve each request.
    DesktopServices().copyForDesignTool(svg);

    // TARGETS lists the types the clipboard owner offers, one per line.
    const QByteArray targets = testing::outputOf("xclip", {"-o", "-selection", "clipboard", "-t", "TARGETS"});
    const QList<QByteArray> listed = targets.split('\n');
    EXPECT_TRUE(listed.contains("image/svg+xml")) << targets.toStdString();
    EXPECT_TRUE(listed.contains("text/plain")) << targets.toStdString();
    EXPECT_EQ(testing::outputOf("xclip", {"-selection", "clipboard", "-t", "image/svg+xml", "-o"}).toStdString(), svg);
    // The text target must return the same bytes as the SVG target, including the ü in the
    // comment, which must survive as UTF-8.
    EXPECT_EQ(testing::outputOf("xclip", {"-selection", "clipboard", "-t", "UTF8_STRING", "-o"}).toStdString(), svg);
}

// A clipboard manager reading the copy sees the hint that keeps the token out of its history.
TEST(SecretCopy, OtherProgramsReadTheTextAndTheSecretHint) {
    if (!qv::testing::toolAvailable("xclip")) GTEST_SKIP() << "xclip is not installed";
    // copySecretText puts the text and the hint into one entry.
    DesktopServices().copySecretText("tok-3f9a");

    const QByteArray targets = testing::outputOf("xclip", {"-o", "-selection", "clipboard", "-t", "TARGETS"});
    EXPECT_TRUE(targets.split('\n').contains("x-kde-passwordManagerHint")) << targets.toStdString();
    // The hint's content is the literal "secret"; the text itself reads back unchanged as
    // UTF8_STRING.
    EXPECT_EQ(testing::outputOf("xclip", {"-selection", "clipboard", "-t", "x-kde-passwordManagerHint", "-o"}), "secret");
    EXPECT_EQ(testing::outputOf("xclip", {"-selection", "clipboard", "-t", "UTF8_STRING", "-o"}), "tok-3f9a");
}

}  // namespace
}  // namespace qv::app
