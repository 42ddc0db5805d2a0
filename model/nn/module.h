#pragma once
// The module tree's parameters. A module owns named parameter slots that hold only their
// expected shape until a checkpoint's tensors are put into them, so building a model from
// its configuration allocates nothing. Visiting the tree gives each slot and each
// quantisable layer its dotted checkpoint path.

#include <string>

#include "model/tensor/tensor.h"

namespace qv::model {

struct Parameter {
    // Which stored element types a slot takes and what loading does with them.
    enum class Kind {
        Matrix,  // F32 or BF16, kept as stored (read from the file mapping)
        Vector,  // any floating type, widened to an F32 copy (norms, biases, tables, gates)
        Packed,  // U32 words of quantised values
    };
    Shape shape;
    Kind kind = Kind::Vector;
    Tensor value;  // empty until loaded

    bool loaded() const { return !value.empty(); }
    // The F32 values of a loaded Vector slot.
    const float* floats() const { return value.data<float>(); }
};

class QuantizableLayer {
  public:
    enum class Kind { Linear, SwitchLinear, Embedding };
    virtual ~QuantizableLayer() = default;
    virtual Kind layerKind() const = 0;
    // The width every quantisation group must divide: the weight's last dimension.
    virtual std::int64_t inputWidth() const = 0;
    // Switches the layer to the packed layout, which changes the tensors it expects.
    virtual void quantize(int bits, int groupSize) = 0;
};

class ModuleVisitor {
  public:
    virtual ~ModuleVisitor() = default;
    virtual void parameter(const std::string& /*path*/, Parameter& /*slot*/) {}
    virtual void quantizable(const std::string& /*path*/, QuantizableLayer& /*layer*/) {}
};

// "a.b" from "a" and "b"; the root's children have no leading dot.
inline std::string childPath(const std::string& parent, const std::string& key) {
    return parent.empty() ? key : parent + "." + key;
}

}  // namespace qv::model
