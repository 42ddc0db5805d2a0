#include "model/tessaly_svg_model.h"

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

}  // namespace

TessalySVGModel::TessalySVGModel(const TessalySVGModelConfig& config)
    : config_(config),
      samModel_(config.visionConfig.width.sam),
      visionModel_(config.visionConfig.width.clip),
      projector_(config.projectorConfig),
      languageModel_(config.languageConfig) {
    imageNewline_.shape = {config.projectorConfig.nEmbed};
    viewSeparator_.shape = {config.projectorConfig.nEmbed};
}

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
    updateParameters([this](ModuleVisitor& v) { visit(v); }, std::move(tensors));
}

void TessalySVGModel::loadWeights(const std::filesystem::path& directory, MLXModelPrecision precision) {
    if (precision == MLXModelPrecision::q8) {
        const auto& q = config_.quantization;
        quantize(q ? QuantizationSpec{int(q->bits), int(q->groupSize)} : kDefaultQuantization);
    }
    loadTensors(readCheckpointTensors(directory));
}

}  // namespace qv::model
