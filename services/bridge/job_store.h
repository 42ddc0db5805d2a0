#pragma once
// The last finished conversions, kept so later requests can name one by its job id instead of
// sending its image again. Not synchronised: the server guards it with its state lock.

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/imaging/rgba_image.h"

namespace qv {

struct StoredJob {
    RGBAImage origRGBA;
    std::int64_t origWidth = 0;
    std::int64_t origHeight = 0;
    std::vector<std::string> timelapseSVGs;  // oldest first
};

class BridgeJobStore {
  public:
    // Each job holds the full source pixels; this many bound what the store can take.
    static constexpr std::size_t kCapacity = 10;

    // Stores (or replaces) the job as the newest, evicting the oldest beyond the capacity.
    void rememberJob(const std::string& jobID, StoredJob job);
    void registerExternalJob(const std::string& jobID, RGBAImage origRGBA, std::vector<std::string> timelapseSVGs);
    // Reading does not make a job newer.
    std::optional<StoredJob> getStoredJob(const std::string& jobID) const;
    // Ids, oldest first.
    std::vector<std::string> jobOrder() const { return {order_.begin(), order_.end()}; }

  private:
    std::deque<std::string> order_;
    std::map<std::string, StoredJob> jobs_;
};

}  // namespace qv
