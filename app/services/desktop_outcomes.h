#pragma once
// The outcomes the desktop services hand back to the view model. Plain values: the view model
// turns each into a toast or an error banner.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace qv::app {

// A save through a panel: written to a location, cancelled by the user (which is no error), or
// failed with the file system's message.
struct SaveResult {
    enum class Kind { saved, cancelled, failed };
    Kind kind = Kind::cancelled;
    std::filesystem::path location;  // set when saved
    std::string errorMessage;        // set when failed

    static SaveResult saved(std::filesystem::path location) { return {Kind::saved, std::move(location), {}}; }
    static SaveResult cancelled() { return {}; }
    static SaveResult failed(std::string message) { return {Kind::failed, {}, std::move(message)}; }

    friend bool operator==(const SaveResult&, const SaveResult&) = default;
};

// An image handed to the studio from outside (the clipboard, a screen capture). Both fields empty:
// there was nothing to take (no image on the clipboard, a capture the user cancelled). A warning
// without a location: there was something, but it could not be taken, and the message says why.
struct IncomingImage {
    std::optional<std::filesystem::path> location;
    std::optional<std::string> warning;

    static IncomingImage at(std::filesystem::path file) { return {std::move(file), std::nullopt}; }
    static IncomingImage none() { return {}; }
    static IncomingImage refused(std::string message) { return {std::nullopt, std::move(message)}; }

    friend bool operator==(const IncomingImage&, const IncomingImage&) = default;
};

// Installing the file-manager action: the script's location, or the failure's message.
struct ActionInstallResult {
    std::optional<std::filesystem::path> location;
    std::string errorMessage;

    bool ok() const { return location.has_value(); }
    static ActionInstallResult installedAt(std::filesystem::path script) { return {std::move(script), {}}; }
    static ActionInstallResult failed(std::string message) { return {std::nullopt, std::move(message)}; }

    friend bool operator==(const ActionInstallResult&, const ActionInstallResult&) = default;
};

}  // namespace qv::app
