#pragma once
// The root of the on-device model: both image encoders, the projector, the language model
// and the two learned vectors that lay image features into the decoder's input. Built
// from a configuration without allocating; one loadWeights fills it from a checkpoint.

#include <filesystem>
#include <map>
#include <string>

#include "model/config/model_config.h"
#include "model/config/model_precision.h"
#include "model/nn/layers.h"
#include "model/text/language_model.h"
#include "model/vision/clip_encoder.h"
#include "model/vision/sam_encoder.h"

namespace qv::model {

// Where the embedding table lies: the one embedding q8 checkpoints store quantised.
inline const std::string kTokenEmbeddingPath = "language_model.model.embed_tokens";

// Refuses, with ModelConfigError naming the key, a configuration whose decoder, CLIP or SAM
// layer count is not the number of layers the checkpoint's tensors hold. Run before a model is
// built: a layer count decides how much the builder makes.
void checkConfigFitsCheckpoint(const TessalySVGModelConfig& config, const std::map<std::string, Tensor>& tensors);

// What q8 weights are made with at load time: the configuration's bits and group size, else 8
// and 64. Throws ModelConfigError naming quantization.bits or quantization.group_size for
// values the quantised kernels do not take (a group size of 0 would divide by zero).
QuantizationSpec loadTimeQuantization(const TessalySVGModelConfig& config);

class TessalySVGModel {
  public:
    // Throws std::invalid_argument for a configuration that cannot be built (no heads,
    // zero patch sizes, negative layer counts, overflowing widths).
    explicit TessalySVGModel(const TessalySVGModelConfig& config);

    // Reads the checkpoint's tensors, checks the configuration against them
    // (checkConfigFitsCheckpoint), quantises for q8 (loadTimeQuantization) and puts them into
    // the tree strictly. Errors: those of readCheckpointTensors, ModelConfigError and
    // ModelUpdateError. After a failure the model is unusable.
    void loadWeights(const std::filesystem::path& directory, MLXModelPrecision precision);
    void loadWeights(std::map<std::string, Tensor> tensors, MLXModelPrecision precision);

    // The steps of loadWeights, for callers that hold tensors in memory.
    void quantize(const QuantizationSpec& spec);
    void loadTensors(std::map<std::string, Tensor> tensors);
    // Walks every parameter slot and quantisable layer with its checkpoint path.
    void visit(ModuleVisitor& v);

    const TessalySVGModelConfig& config() const { return config_; }
    const SAMEncoder& samModel() const { return samModel_; }
    const CLIPVisionModel& visionModel() const { return visionModel_; }
    const MlpProjector& projector() const { return projector_; }
    const DeepseekLanguageModel& languageModel() const { return languageModel_; }
    // n_embed values each, once loaded.
    const float* imageNewline() const { return imageNewline_.floats(); }
    const float* viewSeparator() const { return viewSeparator_.floats(); }

  private:
    TessalySVGModelConfig config_;
    SAMEncoder samModel_;
    CLIPVisionModel visionModel_;
    MlpProjector projector_;
    DeepseekLanguageModel languageModel_;
    Parameter imageNewline_, viewSeparator_;
};

}  // namespace qv::model
