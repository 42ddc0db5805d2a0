/*
 * Implements the model's layers over parameter slots that a ModuleVisitor fills. Each layer's
 * visit names its parameters under a path, and its call or apply methods then read the loaded
 * values. MatrixSlots holds one weight matrix, or a stack of them per expert, and builds a plain
 * or quantized WeightMatrix on each call to matrix. The norms normalise rows in place in parallel
 * chunks of 64.
 */
#include "model/nn/layers.h"

#include <stdexcept>

#include "model/nn/ops.h"
#include "model/tensor/thread_pool.h"

namespace qv::model {

// Only the dtype and the last dimension are checked, so any leading shape passes and is treated as
// rows.
void requireRows(const Tensor& x, std::int64_t width, const char* layer) {
    if (x.dtype() != DType::F32 || x.rank() < 1 || x.dim(-1) != width)
        throw std::invalid_argument(std::string(layer) + " expects F32 rows of " + std::to_string(width) +
                                    " values, got " + std::string(dtypeName(x.dtype())) + " " +
                                    shapeText(x.shape()));
}

MatrixSlots::MatrixSlots(std::int64_t rows, std::int64_t cols, std::int64_t experts)
    : rows(rows), cols(cols), experts(experts) {
    // With experts, the weight gains a leading expert axis: [experts, rows, cols].
    weight = {experts ? Shape{experts, rows, cols} : Shape{rows, cols}, Parameter::Kind::Matrix, {}};
}

void MatrixSlots::quantize(int bits, int groupSize) {
    checkQuantizedLayout(bits, groupSize, cols);
    quantization = QuantizationSpec{bits, groupSize};
    Shape lead(weight.shape.begin(), weight.shape.end() - 1);
    auto withLast = [&](std::int64_t last) {
        Shape s = lead;
        s.push_back(last);
        return s;
    };
    // Each 32-bit word holds 32/bits values, so 4096 columns at 4 bits take 512 words. Scales and
    // biases hold one value per group, so 64 columns with groupSize 64 give one.
    weight = {withLast(cols * bits / 32), Parameter::Kind::Packed, {}};
    scales = {withLast(cols / groupSize), Parameter::Kind::Vector, {}};
    biases = {withLast(cols / groupSize), Parameter::Kind::Vector, {}};
}

void MatrixSlots::visit(ModuleVisitor& v, const std::string& path) {
    v.parameter(childPath(path, "weight"), weight);
    // Scales and biases are visited only after quantize, so an unquantized model never asks for
    // them.
    if (quantization) {
        v.parameter(childPath(path, "scales"), scales);
        v.parameter(childPath(path, "biases"), biases);
    }
}

WeightMatrix MatrixSlots::matrix(std::int64_t e) const {
    if (!weight.loaded())
        throw std::logic_error("Layer used before its weights were loaded");
    auto slice = [&](const Tensor& t) {
        // For an expert stack this takes expert e's slab. The reshape to rows × (size/rows) yields
        // cols for plain weights and the packed or group width otherwise.
        const Tensor one = experts ? t.leadingRange(e, e + 1) : t;
        return one.reshaped({rows, one.numel() / rows});
    };
    if (!quantization)
        return WeightMatrix(slice(weight.value));
    QuantizedMatrix q;
    q.packed = slice(weight.value);
    q.scales = slice(scales.value);
    q.biases = slice(biases.value);
    q.bits = quantization->bits;
    q.groupSize = quantization->groupSize;
    q.rows = rows;
    q.cols = cols;
    return WeightMatrix(std::move(q));
}

// The matrix is stored as outputs × inputs, so forward multiplies by its transpose.
Linear::Linear(std::int64_t inputs, std::int64_t outputs, bool bias)
    : slots_(outputs, inputs), hasBias_(bias) {
    bias_.shape = {outputs};
}

void Linear::visit(ModuleVisitor& v, const std::string& path) {
    v.quantizable(path, *this);
    slots_.visit(v, path);
    if (hasBias_)
        v.parameter(childPath(path, "bias"), bias_);
}

void Linear::forward(const float* x, std::int64_t m, float* y) const {
    multiplyTransposed(matrix(), x, m, y, biasValues());
}

Tensor Linear::operator()(const Tensor& x) const {
    requireRows(x, inputs(), "Linear layer");
    Shape shape = x.shape();
    shape.back() = outputs();
    Tensor y = Tensor::floats(shape);
    // Every leading element counts as a row: [2, 5, inputs] is 10 rows.
    forward(x.data<float>(), x.numel() / inputs(), y.mutableData<float>());
    return y;
}

std::vector<Tensor> applyAll(const std::vector<const Linear*>& layers, const Tensor& x) {
    std::vector<WeightMatrix> matrices;
    std::vector<Tensor> outputs;
    std::vector<MatrixProduct> products;
    matrices.reserve(layers.size());
    for (const Linear* layer : layers) {
        requireRows(x, layer->inputs(), "Linear layer");
        Shape shape = x.shape();
        shape.back() = layer->outputs();
        outputs.push_back(Tensor::floats(shape));
        matrices.push_back(layer->matrix());
    }
    // Pointers into matrices and outputs are taken only after both vectors are complete, so no
    // later push_back can move what they point to.
    for (std::size_t i = 0; i < layers.size(); ++i)
        products.push_back({&matrices[i], x.data<float>(), x.numel() / layers[i]->inputs(),
                            outputs[i].mutableData<float>(), layers[i]->biasValues()});
    multiplyTransposedAll(products);
    return outputs;
}

void GatedBlock::forward(const float* x, std::int64_t rows, float* out) const {
    // Wraps the caller's rows without taking ownership. Gate and up both read them, swiGLU
    // combines up into the gate output in place, and down projects that result into out.
    const Tensor input = Tensor::wrap(DType::F32, {rows, gate.inputs()}, x, nullptr);
    auto gateAndUp = applyAll({&gate, &up}, input);
    ops::swiGLU(gateAndUp[0].mutableData<float>(), gateAndUp[1].data<float>(), rows * gate.outputs());
    down.forward(gateAndUp[0].data<float>(), rows, out);
}

void Embedding::lookup(const std::int64_t* ids, std::int64_t count, float* out) const {
    const WeightMatrix table = slots_.matrix();
    for (std::int64_t i = 0; i < count; ++i) {
        // Each id is checked before its row is copied, so an id out of range throws after the
        // earlier rows were already written.
        if (ids[i] < 0 || ids[i] >= rows())
            throw std::out_of_range("Token id " + std::to_string(ids[i]) +
                                    " outside the embedding table of " + std::to_string(rows()) + " rows");
        table.rowsAsFloat(ids[i], 1, out + i * width());
    }
}

void RMSNorm::apply(float* x, std::int64_t rows) const {
    const std::int64_t width = weight_.shape[0];
    // Rows are split into tasks of 64: 130 rows make three tasks, the last of 2 rows.
    ThreadPool::shared().parallelFor((rows + 63) / 64, [&](std::int64_t t) {
        const std::int64_t r0 = t * 64;
        ops::rmsNorm(x + r0 * width, std::min<std::int64_t>(64, rows - r0), width, weight_.floats(), eps_);
    });
}

void LayerNorm::visit(ModuleVisitor& v, const std::string& path) {
    v.parameter(childPath(path, "weight"), weight_);
    v.parameter(childPath(path, "bias"), bias_);
}

void LayerNorm::apply(float* x, std::int64_t rows) const {
    const std::int64_t width = weight_.shape[0];
    ThreadPool::shared().parallelFor((rows + 63) / 64, [&](std::int64_t t) {
        const std::int64_t r0 = t * 64;
        ops::layerNorm(x + r0 * width, std::min<std::int64_t>(64, rows - r0), width, weight_.floats(),
                       bias_.floats(), eps_);
    });
}

Conv2d::Conv2d(std::int64_t inputs, std::int64_t outputs, Conv2dGeometry geometry, bool bias)
    : inputs_(inputs), outputs_(outputs), geometry_(geometry), hasBias_(bias) {
    weight_ = {{outputs, geometry.kernel, geometry.kernel, inputs}, Parameter::Kind::Matrix, {}};
    bias_.shape = {outputs};
}

void Conv2d::visit(ModuleVisitor& v, const std::string& path) {
    v.parameter(childPath(path, "weight"), weight_);
    if (hasBias_)
        v.parameter(childPath(path, "bias"), bias_);
}

Tensor Conv2d::operator()(const Tensor& x) const {
    if (!weight_.loaded())
        throw std::logic_error("Convolution used before its weights were loaded");
    // Views the [out, k, k, in] weight as [out, k·k·in], the order in which conv2d lays out its
    // patches.
    const WeightMatrix w(weight_.value.reshaped({outputs_, geometry_.kernel * geometry_.kernel * inputs_}));
    return conv2d(x, w, hasBias_ ? bias_.floats() : nullptr, geometry_);
}

}  // namespace qv::model
