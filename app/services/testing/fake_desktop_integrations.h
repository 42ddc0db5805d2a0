#pragma once
// A scriptable stand-in for the desktop in view-model tests: each panel answers what the test set,
// the clipboard and the file manager record what they were given, and a capture yields the file
// the test chose. Nothing touches the screen or the disk.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/services/desktop_integrations.h"

namespace qv::app::testing {

class FakeDesktopIntegrations : public DesktopIntegrations {
  public:
    struct SaveCall {
        std::vector<std::uint8_t> data;
        std::string defaultName;
        std::vector<SaveFileType> allowedTypes;
    };

    // Answers, set by the test. The save panel cancels unless told otherwise.
    std::vector<std::filesystem::path> imagePanelChoice;
    std::optional<std::filesystem::path> folderPanelChoice;
    SaveResult saveAnswer = SaveResult::cancelled();
    IncomingImage pasteAnswer = IncomingImage::none();
    IncomingImage captureAnswer = IncomingImage::none();

    // What the studio asked for, in order.
    int imagePanelRuns = 0;
    std::vector<std::string> folderPrompts;
    std::vector<SaveCall> saves;
    int pasteReads = 0;
    int captures = 0;
    std::vector<std::string> plainTextCopies;
    std::vector<std::string> secretTextCopies;
    std::vector<std::string> designToolCopies;
    std::vector<std::filesystem::path> revealed;

    // Makes the save panel choose `file` (success with that location).
    void chooseSaveLocation(std::filesystem::path file) { saveAnswer = SaveResult::saved(std::move(file)); }
    // Makes the next saves fail as a write into a read-only folder would.
    void failSaves(std::string message) { saveAnswer = SaveResult::failed(std::move(message)); }

    std::vector<std::filesystem::path> openImagePanel() override {
        ++imagePanelRuns;
        return imagePanelChoice;
    }

    std::optional<std::filesystem::path> openFolderPanel(const std::string& prompt) override {
        folderPrompts.push_back(prompt);
        return folderPanelChoice;
    }

    SaveResult saveDataPanel(const std::vector<std::uint8_t>& data, const std::string& defaultName,
                             const std::vector<SaveFileType>& allowedTypes) override {
        saves.push_back({data, defaultName, allowedTypes});
        return saveAnswer;
    }

    IncomingImage pasteImageToTempFile() override {
        ++pasteReads;
        return pasteAnswer;
    }

    void captureInteractiveRegion(std::function<void(IncomingImage)> done) override {
        ++captures;
        done(captureAnswer);
    }

    void copyPlainText(const std::string& text) override { plainTextCopies.push_back(text); }
    void copySecretText(const std::string& secret) override { secretTextCopies.push_back(secret); }
    void copyForDesignTool(const std::string& svgText) override { designToolCopies.push_back(svgText); }
    void revealInFileManager(const std::filesystem::path& location) override { revealed.push_back(location); }
};

}  // namespace qv::app::testing
