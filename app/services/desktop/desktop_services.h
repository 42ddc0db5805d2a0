#pragma once
// The desktop integrations on Linux: Qt's file dialogs, the clipboard, the portal's or a tool's
// screen capture, and the file manager over D-Bus.

#include "app/services/desktop/desktop_seams.h"
#include "app/services/desktop_integrations.h"

namespace qv::app {

class DesktopServices final : public DesktopIntegrations {
  public:
    explicit DesktopServices(DesktopSeams seams = DesktopSeams::system());

    std::vector<std::filesystem::path> openImagePanel() override;
    std::optional<std::filesystem::path> openFolderPanel(const std::string& prompt) override;
    SaveResult saveDataPanel(const std::vector<std::uint8_t>& data, const std::string& defaultName,
                             const std::vector<SaveFileType>& allowedTypes) override;
    IncomingImage pasteImageToTempFile() override;
    void captureInteractiveRegion(std::function<void(IncomingImage)> done) override;
    void copyPlainText(const std::string& text) override;
    void copySecretText(const std::string& secret) override;
    void copyForDesignTool(const std::string& svgText) override;
    void revealInFileManager(const std::filesystem::path& location) override;

  private:
    DesktopSeams seams_;
};

}  // namespace qv::app
