#pragma once
// The plain layers every encoder and the decoder are built from: linear maps, the token
// embedding, RMS and layer norms and 2-D convolutions. Inputs and outputs are F32 rows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/nn/conv2d.h"
#include "model/nn/module.h"
#include "model/tensor/weight_matrix.h"

namespace qv::model {

struct QuantizationSpec {
    int bits = 8;
    int groupSize = 64;
};

// Slots "weight" (and "scales", "biases" once quantised) of an [rows, cols] matrix, or of
// a stack [experts, rows, cols] of them.
struct MatrixSlots {
    MatrixSlots(std::int64_t rows, std::int64_t cols, std::int64_t experts = 0);
    void quantize(int bits, int groupSize);
    void visit(ModuleVisitor& v, const std::string& path);
    // The loaded matrix (expert e of a stack), as stored; throws when nothing is loaded yet.
    WeightMatrix matrix(std::int64_t e = 0) const;

    std::int64_t rows, cols, experts;
    std::optional<QuantizationSpec> quantization;
    Parameter weight, scales, biases;
};

class Linear : public QuantizableLayer {
  public:
    Linear(std::int64_t inputs, std::int64_t outputs, bool bias);
    Kind layerKind() const override { return Kind::Linear; }
    std::int64_t inputWidth() const override { return slots_.cols; }
    void quantize(int bits, int groupSize) override { slots_.quantize(bits, groupSize); }
    void visit(ModuleVisitor& v, const std::string& path);

    std::int64_t inputs() const { return slots_.cols; }
    std::int64_t outputs() const { return slots_.rows; }
    bool isQuantized() const { return slots_.quantization.has_value(); }
    WeightMatrix matrix() const { return slots_.matrix(); }
    const float* biasValues() const { return hasBias_ ? bias_.floats() : nullptr; }

    // y[m, outputs] = x[m, inputs]·Wᵀ + bias.
    void forward(const float* x, std::int64_t m, float* y) const;
    // [..., inputs] → [..., outputs].
    Tensor operator()(const Tensor& x) const;

  private:
    MatrixSlots slots_;
    bool hasBias_;
    Parameter bias_;
};

class Embedding : public QuantizableLayer {
  public:
    Embedding(std::int64_t rows, std::int64_t width) : slots_(rows, width) {}
    Kind layerKind() const override { return Kind::Embedding; }
    std::int64_t inputWidth() const override { return slots_.cols; }
    void quantize(int bits, int groupSize) override { slots_.quantize(bits, groupSize); }
    void visit(ModuleVisitor& v, const std::string& path) {
        v.quantizable(path, *this);
        slots_.visit(v, path);
    }

    std::int64_t rows() const { return slots_.rows; }
    std::int64_t width() const { return slots_.cols; }
    bool isQuantized() const { return slots_.quantization.has_value(); }
    // The rows of `ids` one after another; throws for an id outside the table.
    void lookup(const std::int64_t* ids, std::int64_t count, float* out) const;

  private:
    MatrixSlots slots_;
};

class RMSNorm {
  public:
    RMSNorm(std::int64_t width, float eps) : eps_(eps) { weight_.shape = {width}; }
    void visit(ModuleVisitor& v, const std::string& path) { v.parameter(childPath(path, "weight"), weight_); }
    void apply(float* x, std::int64_t rows) const;

  private:
    float eps_;
    Parameter weight_;
};

class LayerNorm {
  public:
    LayerNorm(std::int64_t width, float eps) : eps_(eps) {
        weight_.shape = {width};
        bias_.shape = {width};
    }
    void visit(ModuleVisitor& v, const std::string& path);
    void apply(float* x, std::int64_t rows) const;

  private:
    float eps_;
    Parameter weight_, bias_;
};

class Conv2d {
  public:
    Conv2d(std::int64_t inputs, std::int64_t outputs, Conv2dGeometry geometry, bool bias);
    void visit(ModuleVisitor& v, const std::string& path);
    // [B, H, W, inputs] → [B, Ho, Wo, outputs].
    Tensor operator()(const Tensor& x) const;

  private:
    std::int64_t inputs_, outputs_;
    Conv2dGeometry geometry_;
    bool hasBias_;
    Parameter weight_, bias_;
};

// The outputs of several linear layers over the same rows [..., inputs], in one pass.
std::vector<Tensor> applyAll(const std::vector<const Linear*>& layers, const Tensor& x);

// Three layers as one gated feed-forward block, x → down(silu(gate(x))·up(x)).
struct GatedBlock {
    const Linear& gate;
    const Linear& up;
    const Linear& down;
    // The block for `rows` rows of x into out [rows, down.outputs()].
    void forward(const float* x, std::int64_t rows, float* out) const;
};

// Throws unless `x` is F32 with last dimension `width`.
void requireRows(const Tensor& x, std::int64_t width, const char* layer);

}  // namespace qv::model
