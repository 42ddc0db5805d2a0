/*
 * Loads checkpoint tensors into a module tree's parameter slots. A visitor first collects every
 * slot with its path. Each slot's tensor is then checked for presence, shape and element type, and
 * leftover tensors are rejected. Slots are filled only after all checks pass, so a failed check
 * leaves every slot unchanged.
 */
#include "model/weights/parameter_update.h"

#include <utility>
#include <vector>

namespace qv::model {
namespace {

class SlotCollector : public ModuleVisitor {
  public:
    // Keeps raw pointers into the tree, which stay valid only while the walked tree lives.
    void parameter(const std::string& path, Parameter& slot) override { slots.emplace_back(path, &slot); }
    std::vector<std::pair<std::string, Parameter*>> slots;
};

// Vector slots also take F16; packed slots take only U32 words.
bool accepts(Parameter::Kind kind, DType type) {
    switch (kind) {
        case Parameter::Kind::Matrix:
            return type == DType::F32 || type == DType::BF16;
        case Parameter::Kind::Vector:
            return type == DType::F32 || type == DType::BF16 || type == DType::F16;
        case Parameter::Kind::Packed:
            return type == DType::U32;
    }
    return false;
}

const char* expectedTypes(Parameter::Kind kind) {
    switch (kind) {
        case Parameter::Kind::Matrix:
            return "F32 or BF16";
        case Parameter::Kind::Vector:
            return "F32, BF16 or F16";
        case Parameter::Kind::Packed:
            return "U32";
    }
    return "";
}

[[noreturn]] void fail(const std::string& why) {
    throw ModelUpdateError("Model update failed: " + why);
}

}  // namespace

void updateParameters(const std::function<void(ModuleVisitor&)>& visitTree,
                      std::map<std::string, Tensor> tensors) {
    SlotCollector collector;
    visitTree(collector);
    for (const auto& [path, slot] : collector.slots) {
        const auto it = tensors.find(path);
        if (it == tensors.end())
            fail("no tensor for parameter '" + path + "'");
        if (it->second.shape() != slot->shape)
            fail("tensor '" + path + "' has shape " + shapeText(it->second.shape()) +
                 ", the parameter needs " + shapeText(slot->shape));
        if (!accepts(slot->kind, it->second.dtype()))
            fail("tensor '" + path + "' has element type " + std::string(dtypeName(it->second.dtype())) +
                 ", the parameter needs " + expectedTypes(slot->kind));
    }
    // Every slot has already found its tensor, so a larger map means extra tensors. Only then are
    // the names searched to find the one to report.
    if (tensors.size() != collector.slots.size()) {
        std::map<std::string, bool> known;
        for (const auto& [path, slot] : collector.slots) known[path] = true;
        for (const auto& [name, tensor] : tensors)
            if (!known.count(name))
                fail("tensor '" + name + "' matches no parameter");
    }
    for (auto& [path, slot] : collector.slots) {
        Tensor& t = tensors.at(path);
        // Vector parameters are stored as F32 whatever their checkpoint type; matrices and packed
        // words are moved in unchanged.
        slot->value =
            slot->kind == Parameter::Kind::Vector && t.dtype() != DType::F32 ? t.toFloat32() : std::move(t);
    }
}

}  // namespace qv::model
