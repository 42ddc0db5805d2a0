#pragma once

#include <filesystem>

// Where the program keeps its own files, by the XDG base-directory rules: a variable counts only
// when it holds an absolute path (the rules say a relative one is to be ignored), else the
// documented default under the home folder. Each function names the folder; none creates it.
namespace qv::AppFolders {

// $XDG_CONFIG_HOME/quorvel, else ~/.config/quorvel: settings the user chose.
std::filesystem::path configFolder();

// $XDG_DATA_HOME, else ~/.local/share: where desktops look for the user's own scripts, menus and
// file-manager actions.
std::filesystem::path userDataHome();

// $XDG_DATA_HOME/quorvel, else ~/.local/share/quorvel: state that must outlive a restart.
std::filesystem::path dataFolder();

// $XDG_CACHE_HOME/quorvel, else ~/.cache/quorvel: files the program can make again.
std::filesystem::path cacheFolder();

// $XDG_RUNTIME_DIR/quorvel, else the cache folder's "tmp": short-lived private files (pasted,
// captured and dropped images) that should vanish with the session where the desktop has one.
std::filesystem::path runtimeFolder();

// The studio's one settings file, read and written in INI form.
std::filesystem::path studioSettingsFile();

// The folder watcher's fingerprints of the files it already handed over.
std::filesystem::path watchStateFile();

// Derived images the studio traces in place of a source (isolated-subject copies).
std::filesystem::path stagingFolder();

}  // namespace qv::AppFolders
