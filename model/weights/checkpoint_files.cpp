/*
 * Loads every tensor of a checkpoint directory into one name-keyed map, either from a single
 * safetensors file or from the shards a JSON index names. The index is read with a size cap, and
 * its weight_map becomes a map from tensor to file. Each distinct file is then read in name order.
 * A tensor found in a shard must be mapped to that same shard, and the merged count must equal the
 * map's, so a tensor that is mapped but never found also fails. Failures are reported as
 * TessalySVGWeightError with one of two kinds.
 */
#include "model/weights/checkpoint_files.h"

#include <nlohmann/json.hpp>
#include <set>

#include "base/files/regular_file.h"
#include "model/tensor/safetensors.h"

namespace qv::model {
namespace {

const std::string kIndexName = "model.safetensors.index.json";
const std::string kSingleNames[] = {"model.safetensors", "model-00001-of-000001.safetensors"};
const std::string kShardSuffix = ".safetensors";

TessalySVGWeightError invalidIndex(const std::string& message) {
    return TessalySVGWeightError(TessalySVGWeightError::Kind::invalidIndex, message);
}

TessalySVGWeightError shardMismatch(const std::string& message) {
    return TessalySVGWeightError(TessalySVGWeightError::Kind::shardMismatch, message);
}

// A non-object root, a missing or non-object weight_map, and any non-string file name all raise
// the same invalidIndex error.
std::map<std::string, std::string> readWeightMap(const std::filesystem::path& indexPath) {
    const nlohmann::json index =
        nlohmann::json::parse(Files::readRegularFile(indexPath, kMaxSafetensorsIndexBytes, Files::Links::follow));
    const auto missing = [] { return invalidIndex("Missing weight_map in " + kIndexName); };
    if (!index.is_object() || !index.contains("weight_map") || !index["weight_map"].is_object())
        throw missing();
    std::map<std::string, std::string> map;
    for (const auto& [tensor, file] : index["weight_map"].items()) {
        if (!file.is_string())
            throw missing();
        map[tensor] = file.get<std::string>();
    }
    return map;
}

// Accepts only a bare name ending in .safetensors, so an entry cannot name a file in another
// directory.
bool isPlainShardName(const std::string& name) {
    return name.size() >= kShardSuffix.size() &&
           name.compare(name.size() - kShardSuffix.size(), kShardSuffix.size(), kShardSuffix) == 0 &&
           name.find('/') == std::string::npos;
}

std::map<std::string, Tensor> readShards(const std::filesystem::path& directory,
                                         const std::map<std::string, std::string>& weightMap) {
    // The set removes repeated names and sorts them, which gives the ascending read order.
    std::set<std::string> files;
    for (const auto& [tensor, file] : weightMap) files.insert(file);
    std::map<std::string, Tensor> merged;
    for (const std::string& file : files) {
        if (!isPlainShardName(file))
            throw invalidIndex("Unexpected shard name: " + file);
        for (auto& [name, tensor] : readSafetensors(directory / file)) {
            const auto listed = weightMap.find(name);
            if (listed == weightMap.end() || listed->second != file)
                throw shardMismatch("Unexpected tensor '" + name + "' in " + file);
            merged.emplace(name, std::move(tensor));
        }
    }
    // Every loaded tensor was checked against the map, so a smaller count means some mapped tensor
    // is in no shard.
    if (merged.size() != weightMap.size())
        throw shardMismatch("Loaded tensor keys do not match weight_map.");
    return merged;
}

}  // namespace

TessalySVGWeightError::TessalySVGWeightError(Kind k, const std::string& message)
    : std::runtime_error(
          (k == Kind::invalidIndex ? "Invalid safetensors index: " : "Checkpoint tensor mismatch: ") +
          message),
      kind(k) {}

std::map<std::string, Tensor> readCheckpointTensors(const std::filesystem::path& directory) {
    const auto indexPath = directory / kIndexName;
    // An index takes precedence over single files, and the single names are tried in order.
    if (std::filesystem::exists(indexPath))
        return readShards(directory, readWeightMap(indexPath));
    for (const auto& name : kSingleNames)
        if (std::filesystem::exists(directory / name))
            return readSafetensors(directory / name);
    throw invalidIndex("No safetensors shards found in " + directory.string());
}

}  // namespace qv::model
