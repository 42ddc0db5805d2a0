/*
 * Keeps up to kCapacity jobs by id in a map, with a deque of the same ids recording their age;
 * rememberJob keeps the two in step and evicts from the old end.
 */
#include "services/bridge/job_store.h"

#include <algorithm>

namespace qv {

void BridgeJobStore::rememberJob(const std::string& jobID, StoredJob job) {
    jobs_[jobID] = std::move(job);
    // Replacing an id moves it to the newest end instead of adding it twice, so with ten stored,
    // an eleventh distinct id evicts the first.
    order_.erase(std::remove(order_.begin(), order_.end(), jobID), order_.end());
    order_.push_back(jobID);
    while (order_.size() > kCapacity) {
        jobs_.erase(order_.front());
        order_.pop_front();
    }
}

void BridgeJobStore::registerExternalJob(const std::string& jobID, RGBAImage origRGBA,
                                         std::vector<std::string> timelapseSVGs) {
    const std::int64_t width = origRGBA.width, height = origRGBA.height;
    rememberJob(jobID, StoredJob{std::move(origRGBA), width, height, std::move(timelapseSVGs)});
}

std::optional<StoredJob> BridgeJobStore::getStoredJob(const std::string& jobID) const {
    const auto found = jobs_.find(jobID);
    if (found == jobs_.end())
        return std::nullopt;
    return found->second;
}

}  // namespace qv
