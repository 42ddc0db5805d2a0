/*
 * Builds a full set of random checkpoint tensors by walking a model's parameter slots with a
 * visitor that draws from one seeded splitmix64 stream. Matrices get uniform values scaled to
 * their input width, packed slots get random words, and vectors get norm-like, small or
 * quantization-matching values. Draws follow visit order, so the same model and seed give the same
 * tensors. The scales and biases visited after a packed weight are sized from that weight's input
 * width.
 */
#include "model/weights/random_checkpoint.h"

#include <cmath>

namespace qv::model {
namespace {

// splitmix64: fast, and the same stream on every machine.
struct Random {
    // This is the whole generator state; next() advances it by a fixed step and mixes the result.
    // symmetric() keeps the top 24 bits, so 0 maps to −1 and 2^24 − 1 maps to 1 − 2^−23.
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // Uniform in [−1, 1).
    float symmetric() { return float(next() >> 40) / float(1ull << 23) - 1.0f; }
};

// √3: a uniform [−a, a] has standard deviation a/√3.
constexpr float kUniformSpread = 1.7320508f;
// Spread of norm weights around 1 and of the other vectors around 0.
constexpr float kNormSpread = 0.1f;
constexpr float kVectorSpread = 0.02f;

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class Generator : public ModuleVisitor {
  public:
    Generator(const RandomCheckpointOptions& options) : options_(options), random_{options.seed} {}

    // Each slot's path becomes the generated tensor's name.
    void parameter(const std::string& path, Parameter& slot) override {
        switch (slot.kind) {
            case Parameter::Kind::Matrix:
                tensors[path] = matrix(slot.shape);
                break;
            case Parameter::Kind::Packed:
                tensors[path] = packed(slot.shape);
                break;
            case Parameter::Kind::Vector:
                tensors[path] = vector(path, slot.shape);
                break;
        }
    }

    std::map<std::string, Tensor> tensors;

  private:
    Tensor matrix(const Shape& shape) {
        Tensor t = Tensor::floats(shape);
        // Fan-in is the product of all dims after the first. For [4096, 1024], a = 1.732 / 32 ≈
        // 0.054, which gives a standard deviation of 1/32.
        const float a = kUniformSpread / std::sqrt(float(t.numel() / shape[0]));
        float* v = t.mutableData<float>();
        for (std::int64_t i = 0; i < t.numel(); ++i) v[i] = a * random_.symmetric();
        return options_.matrixType == DType::BF16 ? t.toBFloat16() : t;
    }

    Tensor packed(const Shape& shape) {
        Tensor t = Tensor::zeros(DType::U32, shape);
        auto* words = t.mutableData<std::uint32_t>();
        // Each 64-bit draw fills two words; an odd count takes its last word from one more draw.
        for (std::int64_t i = 0; i + 1 < t.numel(); i += 2) {
            const std::uint64_t r = random_.next();
            words[i] = std::uint32_t(r);
            words[i + 1] = std::uint32_t(r >> 32);
        }
        if (t.numel() % 2)
            words[t.numel() - 1] = std::uint32_t(random_.next());
        // options_.quantization must hold a value here. With 4-bit values, 128 words per row give
        // 1024 inputs.
        inputs_ = shape.back() * 32 / options_.quantization->bits;
        return t;
    }

    Tensor vector(const std::string& path, const Shape& shape) {
        Tensor t = Tensor::floats(shape);
        float* v = t.mutableData<float>();
        const bool isScales = endsWith(path, ".scales") && options_.quantization;
        const bool isOffsets = endsWith(path, ".biases") && options_.quantization;
        // isNorm holds for any 1-D tensor whose path ends in weight.
        const bool isNorm = shape.size() == 1 && endsWith(path, "weight");
        // Before any packed layer has been visited, bound is 0, so scales and offsets come out as
        // zero.
        const float bound = inputs_ > 0 ? 1.0f / std::sqrt(float(inputs_)) : 0.0f;
        const float steps = options_.quantization ? float((1 << options_.quantization->bits) - 1) : 1.0f;
        for (std::int64_t i = 0; i < t.numel(); ++i) {
            // Scale 2·bound/steps and offset −bound map code 0 to −bound and code steps to +bound
            // under q·scale + offset. For example, 4 bits and 1024 inputs give steps 15, bound
            // 1/32 and scale ≈ 0.0042.
            if (isScales)
                v[i] = 2.0f * bound / steps;
            else if (isOffsets)
                v[i] = -bound;
            else if (isNorm)
                v[i] = 1.0f + kNormSpread * random_.symmetric();
            else
                v[i] = kVectorSpread * random_.symmetric();
        }
        return t;
    }

    RandomCheckpointOptions options_;
    Random random_;
    std::int64_t inputs_ = 0;  // input width of the packed layer whose slots come next
};

}  // namespace

std::map<std::string, Tensor> randomCheckpointTensors(TessalySVGModel& model,
                                                      const RandomCheckpointOptions& options) {
    Generator generator(options);
    model.visit(generator);
    return std::move(generator.tensors);
}

}  // namespace qv::model
