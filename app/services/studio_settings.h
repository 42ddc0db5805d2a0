#pragma once
// The studio's one settings file: $XDG_CONFIG_HOME/quorvel/studio.conf (else ~/.config/...), in
// INI form, at an explicit path so that no platform default decides where it goes. Keys are the
// ones the studio names ("quorvel.brandPalettes.v1", "quorvel.watchRecipe.v1",
// "quorvel.bridge.allowFigmaLoopback"); a value missing or unreadable there gives its default.

#include <filesystem>
#include <memory>

#include <QSettings>
#include <QString>

#include "base/files/app_folders.h"

namespace qv::app {

inline std::unique_ptr<QSettings> openStudioSettings(
    const std::filesystem::path& file = AppFolders::studioSettingsFile()) {
    return std::make_unique<QSettings>(QString::fromStdString(file.string()), QSettings::IniFormat);
}

}  // namespace qv::app
