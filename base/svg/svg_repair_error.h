#pragma once
// The error of SVG repair, and of inspection, edits and palette transforms when
// their input does not parse.

#include <stdexcept>
#include <string>

namespace qv {

class SVGRepairError : public std::runtime_error {
public:
    enum class Kind { invalidRoot, xmlParseFailed, missingRoot };

    static SVGRepairError invalidRoot(const std::string& rootName) {
        return {Kind::invalidRoot, rootName, "Expected <svg> root element, got <" + rootName + ">."};
    }
    static SVGRepairError xmlParseFailed(const std::string& description) {
        return {Kind::xmlParseFailed, description, "SVG XML parse failed: " + description};
    }
    static SVGRepairError missingRoot() { return {Kind::missingRoot, "", "No <svg> root found in model output."}; }

    Kind kind() const { return kind_; }
    // The root's name for invalidRoot, the parser's description for xmlParseFailed.
    const std::string& payload() const { return payload_; }

private:
    SVGRepairError(Kind kind, std::string payload, const std::string& message)
        : std::runtime_error(message), kind_(kind), payload_(std::move(payload)) {}
    Kind kind_;
    std::string payload_;
};

} // namespace qv
