/*
 * Tests DesktopServices' file panels and its reveal in the file manager through its seams, without
 * showing a window. pickingSeams replaces runDialog with a lambda that copies the configured
 * QFileDialog's settings into a PanelSeen. It then either rejects, or types the picks into Qt's
 * own dialog and accepts, so the service reads selectedFiles back as it would after a real pick.
 * The reveal cases replace showItems and openUrl to record the URIs offered and the folder opened.
 * PanelSeen is overwritten on each dialog run, so each check reads the latest panel.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <QFileDialog>

#include "app/services/desktop/desktop_services.h"
#include "app/services/desktop/tests/desktop_test_support.h"

namespace qv::app {
namespace {

namespace fs = std::filesystem;

// What a panel showed the user, read off the dialog the studio configured.
struct PanelSeen {
    QFileDialog::FileMode fileMode{};
    QFileDialog::AcceptMode acceptMode{};
    QString acceptLabel;
    QStringList nameFilters;
    QString defaultSuffix;
    // The selection before any pick, i.e. the name the save panel preselected.
    QStringList preselected;
    bool dirsOnly = false;
};

// Seams whose dialog records what it was shown and then does what the user would: pick the
// given files in `folder` (Accepted) or cancel (nullopt).
DesktopSeams pickingSeams(PanelSeen& seen, const fs::path& folder, std::optional<QStringList> pick) {
    // Starts from the system seams and replaces only runDialog.
    DesktopSeams seams = DesktopSeams::system();
    // seen is captured by reference and must outlive every DesktopServices built from these seams;
    // folder and pick are copied.
    seams.runDialog = [&seen, folder, pick](QFileDialog& dialog) {
        seen = {dialog.fileMode(),
                dialog.acceptMode(),
                dialog.labelText(QFileDialog::Accept),
                dialog.nameFilters(),
                dialog.defaultSuffix(),
                dialog.selectedFiles(),
                dialog.testOption(QFileDialog::ShowDirsOnly)};
        // A cancel returns Rejected without touching the dialog, but seen has already been filled.
        if (!pick)
            return int(QDialog::Rejected);
        // Qt's own dialog is used before the directory and selection are set, so selectedFiles
        // reads them back from this object.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setDirectory(QString::fromStdString(folder.string()));
        QString typed;
        // Several names go in as one string of quoted names, e.g. {"a.png", "b c.JPG"} gives
        // "\"a.png\" \"b c.JPG\"" after trimming; a single name is typed unquoted.
        for (const QString& name : *pick)
            typed += pick->size() > 1 ? "\"" + name + "\" " : name;
        dialog.selectFile(typed.trimmed());
        return int(QDialog::Accepted);
    };
    return seams;
}

TEST(OpenPanels, TheImagePanelOffersTheImageTypesAndReturnsThePicks) {
    ScratchFolder folder;
    folder.write("a.png", "x");
    folder.write("b c.JPG", "x");
    PanelSeen seen;
    const auto picked =
        DesktopServices(pickingSeams(seen, folder.path(), QStringList{"a.png", "b c.JPG"})).openImagePanel();
    // The picks come back as full paths in the order given; the space in "b c.JPG" is kept.
    EXPECT_EQ(picked, (std::vector<fs::path>{folder / "a.png", folder / "b c.JPG"}));
    EXPECT_EQ(seen.fileMode, QFileDialog::ExistingFiles);
    EXPECT_EQ(seen.acceptLabel, "Vectorize");
    ASSERT_FALSE(seen.nameFilters.isEmpty());
    // The first filter must hold every pattern, the upper-case *.PNG included.
    for (const char* pattern : {"*.png", "*.jpg", "*.jpeg", "*.webp", "*.tif", "*.tiff", "*.bmp", "*.PNG"})
        EXPECT_TRUE(seen.nameFilters.front().contains(pattern)) << pattern;

    // A cancelled image panel gives an empty vector.
    EXPECT_TRUE(DesktopServices(pickingSeams(seen, folder.path(), std::nullopt)).openImagePanel().empty());
}

TEST(OpenPanels, TheFolderPanelShowsThePromptAndReturnsOneFolder) {
    ScratchFolder folder;
    fs::create_directories(folder / "shots");
    PanelSeen seen;
    // The folder panel returns the one picked folder as a full path.
    EXPECT_EQ(DesktopServices(pickingSeams(seen, folder.path(), QStringList{"shots"}))
                  .openFolderPanel("Batch Vectorize Folder"),
              folder / "shots");
    EXPECT_EQ(seen.fileMode, QFileDialog::Directory);
    EXPECT_TRUE(seen.dirsOnly);
    EXPECT_EQ(seen.acceptLabel, "Batch Vectorize Folder");

    // A cancel gives nullopt, and the prompt is still recorded because seen is filled before the
    // cancel.
    EXPECT_EQ(DesktopServices(pickingSeams(seen, folder.path(), std::nullopt)).openFolderPanel("Export All SVGs Here"),
              std::nullopt);
    EXPECT_EQ(seen.acceptLabel, "Export All SVGs Here");
}

TEST(SavePanel, ASaveWritesTheBytesACancelWritesNothingAFailureCarriesTheMessage) {
    ScratchFolder folder;
    folder.write("Logo.pdf", "earlier");
    folder.write("not-a-folder", "x");
    const std::vector<std::uint8_t> bytes{'%', 'P', 'D', 'F'};
    const std::vector<SaveFileType> pdf{{"PDF document", "pdf"}};
    PanelSeen seen;

    // Over an earlier file, which is replaced whole.
    EXPECT_EQ(DesktopServices(pickingSeams(seen, folder.path(), QStringList{"Logo.pdf"}))
                  .saveDataPanel(bytes, "Logo.pdf", pdf),
              SaveResult::saved(folder / "Logo.pdf"));
    // The earlier content is gone: the file now holds exactly the four given bytes.
    EXPECT_EQ(ScratchFolder::read(folder / "Logo.pdf"), "%PDF");
    EXPECT_EQ(seen.acceptMode, QFileDialog::AcceptSave);
    // The filter is built as "<description> (*.<extension>)" from the SaveFileType, and its
    // extension becomes the default suffix.
    EXPECT_EQ(seen.nameFilters, QStringList{"PDF document (*.pdf)"});
    EXPECT_EQ(seen.defaultSuffix, "pdf");
    ASSERT_EQ(seen.preselected.size(), 1);
    // The suggested name is preselected as a full path ending in that name.
    EXPECT_TRUE(seen.preselected.front().endsWith("/Logo.pdf")) << seen.preselected.front().toStdString();

    // A cancel reports cancelled and creates no file.
    EXPECT_EQ(DesktopServices(pickingSeams(seen, folder.path(), std::nullopt)).saveDataPanel(bytes, "Other.pdf", pdf),
              SaveResult::cancelled());
    EXPECT_FALSE(fs::exists(folder / "Other.pdf"));

    // A folder that cannot take the file (here a path through a plain file, which fails for
    // every user, root too).
    const SaveResult failed = DesktopServices(pickingSeams(seen, folder / "not-a-folder", QStringList{"x.pdf"}))
                                  .saveDataPanel(bytes, "x.pdf", pdf);
    // The target passes through the plain file not-a-folder, so the write fails and the system's
    // "Not a directory" text appears in the message.
    EXPECT_EQ(failed.kind, SaveResult::Kind::failed);
    EXPECT_NE(failed.errorMessage.find("Not a directory"), std::string::npos) << failed.errorMessage;
}

// One reveal scenario: whether the file manager takes the request, and which URI and folder the
// test then expects.
struct RevealCase {
    const char* name;
    bool fileManagerAnswers;
    const char* location;        // inside the scratch folder
    const char* shownURI;        // relative to the scratch folder's URI
    const char* openedFolder;    // relative to the scratch folder ("" for itself); null when nothing opens
};

class RevealTest : public ::testing::TestWithParam<RevealCase> {};

TEST_P(RevealTest, TheFileManagerSelectsTheLocationElseItsFolderOpens) {
    const RevealCase& c = GetParam();
    ScratchFolder folder;
    // The space and the ü force the shown URI to be percent-encoded.
    fs::create_directories(folder / "out dir");
    folder.write("out dir/logo ü.svg", "x");
    QStringList asked;
    std::optional<QUrl> opened;
    DesktopSeams seams = DesktopSeams::system();
    // The case's answer decides whether the service falls back to opening a folder.
    seams.showItems = [&](const QStringList& uris) {
        asked = uris;
        return c.fileManagerAnswers;
    };
    seams.openUrl = [&](const QUrl& url) { opened = url; };
    DesktopServices(seams).revealInFileManager(folder / c.location);

    // The scratch folder's fully encoded URI, e.g. "out dir/logo ü.svg" below it appears as
    // "/out%20dir/logo%20%C3%BC.svg".
    const QString base = QUrl::fromLocalFile(QString::fromStdString(folder.path().string())).toString(QUrl::FullyEncoded);
    EXPECT_EQ(asked, QStringList{base + c.shownURI});
    if (c.openedFolder) {
        // An empty openedFolder stands for the scratch folder itself.
        const fs::path expected = *c.openedFolder ? folder / c.openedFolder : folder.path();
        EXPECT_EQ(opened, QUrl::fromLocalFile(QString::fromStdString(expected.string())));
    } else {
        EXPECT_EQ(opened, std::nullopt);
    }
}

// The trailing slash of "out dir/" is dropped from the shown URI, and a folder revealed without a
// file manager opens its parent, here the scratch folder, not the folder itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, RevealTest,
    ::testing::Values(RevealCase{"File", true, "out dir/logo ü.svg", "/out%20dir/logo%20%C3%BC.svg", nullptr},
                      RevealCase{"FolderIsSelectedNotOpened", true, "out dir/", "/out%20dir", nullptr},
                      RevealCase{"WithoutFileManagerTheParentOpens", false, "out dir/logo ü.svg",
                                 "/out%20dir/logo%20%C3%BC.svg", "out dir"},
                      RevealCase{"FolderWithoutFileManager", false, "out dir", "/out%20dir", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::app
