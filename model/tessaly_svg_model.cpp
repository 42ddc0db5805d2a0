/*
 * Checks a configuration against the tensor names a checkpoint holds, chooses how q8 weights are
 * packed, and fills the model tree from the tensors. loadWeights runs in a fixed order:
 * checkConfigFitsCheckpoint, then for q8 a walk of the tree with QuantizationFilter, then
 * updateParameters over the same walk. Both walks go through visit, so the quantiser and the
 * loader see each layer under the same checkpoint path.
 */
#include "model/tessaly_svg_model.h"

#include <set>

#include "model/weights/checkpoint_files.h"
#include "model/weights/parameter_update.h"

namespace qv::model {
namespace {

// Group size and bit width when a q8 checkpoint's configuration names none.
constexpr QuantizationSpec kDefaultQuantization{8, 64};

// Selects what q8 checkpoints store packed: linear and expert-stacked layers whose input
// width the group size divides, and the token embedding alone among embeddings.
class QuantizationFilter : public ModuleVisitor {
  public:
    explicit QuantizationFilter(QuantizationSpec spec) : spec_(spec) {}
    // A layer whose input width is not a whole number of groups stays unpacked. For example, width
    // 100 with group size 64 leaves 36 values over.
    void quantizable(const std::string& path, QuantizableLayer& layer) override {
        if (layer.inputWidth() % spec_.groupSize != 0)
            return;
        if (layer.layerKind() == QuantizableLayer::Kind::Embedding && path != kTokenEmbeddingPath)
            return;
        layer.quantize(spec_.bits, spec_.groupSize);
    }

  private:
    QuantizationSpec spec_;
};

// Where each stack's layers lie in a checkpoint: "<prefix><index>.<parameter>".
struct LayerStack {
    // Configuration key named in the error message.
    const char* key;
    const char* prefix;
    // Noun the error message uses for these layers, e.g. "decoder layers".
    const char* what;
    // Layer count the configuration asks for, compared with what layersHeld finds.
    std::int64_t count;
};

// The distinct layer indexes under `prefix` among the tensor names.
std::int64_t layersHeld(const std::map<std::string, Tensor>& tensors, const std::string& prefix) {
    std::set<std::string> indexes;
    // The map is sorted, so the names with this prefix form one run that starts at lower_bound.
    // The index is the text between the prefix and the next '.'. For example,
    // "sam_model.blocks.3.attn.qkv.weight" gives "3". A name with no '.' after the prefix adds no
    // index. The set counts a layer once however many tensors it has.
    for (auto it = tensors.lower_bound(prefix); it != tensors.end() && it->first.starts_with(prefix); ++it) {
        const std::size_t end = it->first.find('.', prefix.size());
        if (end != std::string::npos)
            indexes.insert(it->first.substr(prefix.size(), end - prefix.size()));
    }
    return std::int64_t(indexes.size());
}

// Group sizes past this are no checkpoint's; below it every group size fits an int.
constexpr std::int64_t kMaxGroupSize = 4096;

}  // namespace

void checkConfigFitsCheckpoint(const TessalySVGModelConfig& config, const std::map<std::string, Tensor>& tensors) {
    const LayerStack stacks[] = {
        {"language_config.num_hidden_layers", "language_model.model.layers.", "decoder layers",
         config.languageConfig.numHiddenLayers},
        {"vision_config.width.clip-l-14-224.layers", "vision_model.transformer.layers.", "CLIP encoder layers",
         config.visionConfig.width.clip.layers},
        {"vision_config.width.sam_vit_b.layers", "sam_model.blocks.", "SAM encoder blocks",
         config.visionConfig.width.sam.layers},
    };
    // The first stack whose count differs throws. For example, num_hidden_layers set to one more
    // than the checkpoint holds gives "... is N+1, but the checkpoint holds N decoder layers".
    for (const LayerStack& stack : stacks) {
        const std::int64_t held = layersHeld(tensors, stack.prefix);
        if (held != stack.count)
            throw ModelConfigError::invalid(std::string(stack.key) + " is " + std::to_string(stack.count) +
                                            ", but the checkpoint holds " + std::to_string(held) + " " + stack.what);
    }
}

QuantizationSpec loadTimeQuantization(const TessalySVGModelConfig& config) {
    const auto& q = config.quantization;
    if (!q)
        return kDefaultQuantization;
    // Bits are checked before the group size, so a configuration wrong in both reports bits.
    if (q->bits != 4 && q->bits != 8)
        throw ModelConfigError::invalid("quantization.bits must be 4 or 8 (it is " + std::to_string(q->bits) + ")");
    // 0 fails the lower bound. 4294967296 fails the upper bound and is reported at its full width,
    // before any narrowing.
    if (q->groupSize < 8 || q->groupSize > kMaxGroupSize || q->groupSize % 8 != 0)
        throw ModelConfigError::invalid("quantization.group_size must be a positive multiple of 8 up to " +
                                        std::to_string(kMaxGroupSize) + " (it is " + std::to_string(q->groupSize) +
                                        ")");
    // After the checks, bits is 4 or 8 and the group size is at most 4096, so both fit in an int.
    return {int(q->bits), int(q->groupSize)};
}

TessalySVGModel::TessalySVGModel(const TessalySVGModelConfig& config)
    : config_(config),
      samModel_(config.visionConfig.width.sam),
      visionModel_(config.visionConfig.width.clip),
      projector_(config.projectorConfig),
      languageModel_(config.languageConfig) {
    // Only the shape is set here. The values arrive through loadTensors under "image_newline" and
    // "view_separator".
    imageNewline_.shape = {config.projectorConfig.nEmbed};
    viewSeparator_.shape = {config.projectorConfig.nEmbed};
}

// Each prefix here becomes the start of the checkpoint path for that submodule's parameters.
// layersHeld and kTokenEmbeddingPath rely on the same names.
void TessalySVGModel::visit(ModuleVisitor& v) {
    samModel_.visit(v, "sam_model");
    visionModel_.visit(v, "vision_model");
    projector_.visit(v, "projector");
    languageModel_.visit(v, "language_model");
    v.parameter("image_newline", imageNewline_);
    v.parameter("view_separator", viewSeparator_);
}

void TessalySVGModel::quantize(const QuantizationSpec& spec) {
    QuantizationFilter filter(spec);
    visit(filter);
}

void TessalySVGModel::loadTensors(std::map<std::string, Tensor> tensors) {
    // updateParameters receives a walker rather than the tree, so it can match every slot that
    // visit reports against the tensor map.
    updateParameters([this](ModuleVisitor& v) { visit(v); }, std::move(tensors));
}

void TessalySVGModel::loadWeights(const std::filesystem::path& directory, MLXModelPrecision precision) {
    loadWeights(readCheckpointTensors(directory), precision);
}

void TessalySVGModel::loadWeights(std::map<std::string, Tensor> tensors, MLXModelPrecision precision) {
    checkConfigFitsCheckpoint(config_, tensors);
    // Quantisation runs before the tensors are put in. Other precisions load the tensors as they
    // are stored.
    if (precision == MLXModelPrecision::q8)
        quantize(loadTimeQuantization(config_));
    loadTensors(std::move(tensors));
}

}  // namespace qv::model
