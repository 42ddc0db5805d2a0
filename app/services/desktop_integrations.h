#pragma once
// The desktop as the view model reaches it: open and save panels, the clipboard, the interactive
// screen capture and showing a file in the file manager. The view model holds one of these; the
// desktop implementation (app/services/desktop) and a scriptable fake (app/services/testing)
// stand behind it. Every call is made on the main thread, and every callback arrives there.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/services/desktop_outcomes.h"

namespace qv::app {

// A type a save panel offers: its label and its extension without the dot ("PDF document", "pdf").
struct SaveFileType {
    std::string label;
    std::string extension;

    friend bool operator==(const SaveFileType&, const SaveFileType&) = default;
};

class DesktopIntegrations {
  public:
    virtual ~DesktopIntegrations() = default;

    // Images (PNG, JPEG, WebP, TIFF, BMP) the user picked, several at once; empty when cancelled.
    virtual std::vector<std::filesystem::path> openImagePanel() = 0;

    // One folder, the panel's button reading `prompt`; absent when cancelled.
    virtual std::optional<std::filesystem::path> openFolderPanel(const std::string& prompt) = 0;

    // Offers `defaultName` in a save panel of the given types and writes the bytes to the chosen
    // file in one atomic replacement. A cancelled panel writes nothing and is no failure.
    virtual SaveResult saveDataPanel(const std::vector<std::uint8_t>& data, const std::string& defaultName,
                                     const std::vector<SaveFileType>& allowedTypes) = 0;

    // The image on the clipboard as a file to convert: a copied image file is handed over as it
    // is; copied image data is written as a PNG into the user's private temporary folder.
    virtual IncomingImage pasteImageToTempFile() = 0;

    // Lets the user pick a screen region and calls `done` once, later, with the captured PNG in
    // the user's private temporary folder; with nothing when the user cancelled or the capture
    // failed, and with a warning when no capture tool is available.
    virtual void captureInteractiveRegion(std::function<void(IncomingImage)> done) = 0;

    // Replaces the clipboard with plain text.
    virtual void copyPlainText(const std::string& text) = 0;

    // Replaces the clipboard with plain text marked as a secret, so clipboard managers do not
    // keep it (a token).
    virtual void copySecretText(const std::string& secret) = 0;

    // Replaces the clipboard with SVG for design tools: one entry carrying the text both as
    // "image/svg+xml" (UTF-8) and as plain text.
    virtual void copyForDesignTool(const std::string& svgText) = 0;

    // Shows the file manager with the file or folder selected (not opened).
    virtual void revealInFileManager(const std::filesystem::path& location) = 0;
};

}  // namespace qv::app
