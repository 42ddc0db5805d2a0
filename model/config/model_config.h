#pragma once
// The model's configuration as a checkpoint's "config.json" gives it: the language
// decoder, the two vision encoders, the projector and the optional quantisation and
// checkpoint blocks. Every field carries the value a missing key takes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace qv::model {

struct TessalySVGModelConfig {
    struct TextConfig {
        std::int64_t vocabSize = 129280;
        std::int64_t hiddenSize = 1280;
        std::int64_t intermediateSize = 6848;
        std::int64_t moeIntermediateSize = 896;
        std::int64_t numHiddenLayers = 12;
        std::int64_t numAttentionHeads = 10;
        // A missing key takes the number of attention heads; 10 matches that default.
        std::int64_t numKeyValueHeads = 10;
        std::int64_t nSharedExperts = 2;
        std::int64_t nRoutedExperts = 64;
        std::int64_t numExpertsPerTok = 6;
        std::int64_t firstKDenseReplace = 1;
        std::int64_t moeLayerFreq = 1;
        std::int64_t maxPositionEmbeddings = 32768;
        float rmsNormEps = 1e-6f;
        float ropeTheta = 10000.0f;
        bool ropeTraditional = false;
        bool attentionBias = false;
        std::int64_t bosTokenID = 0;
        std::int64_t eosTokenID = 1;
        std::int64_t qkNopeHeadDim = 0;
        std::int64_t qkRopeHeadDim = 0;
        std::int64_t vHeadDim = 0;

        // hiddenSize / numAttentionHeads, truncating; 0 when there are no heads.
        std::int64_t headDim() const { return numAttentionHeads ? hiddenSize / numAttentionHeads : 0; }
    };

    struct CLIPEncoderSpec {
        std::int64_t width = 1024;
        std::int64_t layers = 24;
        std::int64_t heads = 16;
        std::int64_t imageSize = 224;
        std::int64_t patchSize = 14;
        // A missing key takes four times the width.
        std::int64_t intermediateSize = 4096;
        std::int64_t numChannels = 3;
        float layerNormEps = 1e-5f;  // never read from the file
    };

    struct SAMViTSpec {
        std::int64_t imageSize = 1024;
        std::int64_t patchSize = 16;
        std::int64_t width = 768;
        std::int64_t layers = 12;
        std::int64_t heads = 12;
        std::int64_t windowSize = 14;
        std::int64_t outChans = 256;
        std::vector<std::int64_t> globalAttnIndexes{2, 5, 8, 11};
        std::vector<std::int64_t> downsampleChannels{512, 1024};

        // Width of the first stride-2 convolution's output: the first listed, else 512.
        std::int64_t firstDownsampleChans() const {
            return downsampleChannels.empty() ? 512 : downsampleChannels.front();
        }
        // Width of the encoder's output features: the last listed, else 1024.
        std::int64_t finalOutChans() const {
            return downsampleChannels.empty() ? 1024 : downsampleChannels.back();
        }
    };

    struct VisionConfig {
        struct WidthMap {
            CLIPEncoderSpec clip;  // "clip-l-14-224"
            SAMViTSpec sam;        // "sam_vit_b"
        };
        std::int64_t imageSize = 1024;
        std::string modelType = "vision";
        WidthMap width;
        float layerNormEps = 1e-5f;  // never read from the file
    };

    struct ProjectorConfig {
        std::string projectorType = "linear";
        std::int64_t inputDim = 2048;
        std::int64_t nEmbed = 1280;
    };

    struct QuantizationConfig {
        std::int64_t bits = 8;
        std::int64_t groupSize = 64;
        std::string mode = "affine";
    };

    struct NativeCheckpointMeta {
        std::int64_t formatVersion = 0;
        std::string precision;
        std::string sourceRevision;
    };

    TextConfig languageConfig;
    VisionConfig visionConfig;
    ProjectorConfig projectorConfig;
    std::string tileTag;
    std::string globalViewPos;
    std::optional<QuantizationConfig> quantization;
    std::optional<NativeCheckpointMeta> tessalySVGMLX;

    // Reads "config.json" of a snapshot folder. Throws std::system_error naming the file when
    // it cannot be read or is no regular file of at most 1 MiB, nlohmann's parse_error for text
    // that is not JSON, and ModelConfigError naming the key for a key of the wrong type, a
    // missing required key or block member, geometry the model builder cannot use, a size or
    // count past what any real checkpoint holds, or a scalar that would make the decoder's
    // numbers meaningless.
    static TessalySVGModelConfig load(const std::filesystem::path& snapshotDirectory);
    // The same for a parsed document. Absent and null optional keys take their defaults.
    static TessalySVGModelConfig decode(const nlohmann::json& document);
};

// Why a configuration was refused; what() names the key, as "language_config.hidden_size".
class ModelConfigError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    // "config.json: Invalid model configuration: " and why.
    static ModelConfigError invalid(const std::string& why);
};

}  // namespace qv::model
