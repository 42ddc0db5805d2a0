#pragma once
// The two flags a watching run meets its helpers through: the stop flag an interrupt sets, and
// the wake-up flag that file-system events on the watched folders raise.

#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qv {

// Set once, never reset.
class StopFlag {
  public:
    void trigger();
    bool isStopped() const;

  private:
    mutable std::mutex lock_;
    bool stopped_ = false;
};

// Raises one flag on any write, creation, removal or rename inside the root folders themselves
// (not their subfolders), through inotify and a reader thread. Roots that cannot be watched are
// left out silently.
class DirectoryWakeupGroup {
  public:
    explicit DirectoryWakeupGroup(const std::vector<std::filesystem::path>& roots);
    ~DirectoryWakeupGroup();
    DirectoryWakeupGroup(const DirectoryWakeupGroup&) = delete;
    DirectoryWakeupGroup& operator=(const DirectoryWakeupGroup&) = delete;

    // Whether an event came since the last call; clears the flag.
    bool consumeDirtyFlag();
    // Ends event delivery and closes the descriptors; a second call does nothing.
    void stop();
    std::size_t watchedRootCount() const { return watchCount_; }

  private:
    void readEvents(std::stop_token stop);

    int inotify_ = -1;
    std::size_t watchCount_ = 0;
    std::mutex lock_;
    bool dirty_ = false;
    std::jthread reader_;
};

}  // namespace qv
