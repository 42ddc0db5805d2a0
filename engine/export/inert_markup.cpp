// What the component printers leave out or write inert, so that SVG text from a model, OCR or
// a user can never run inside a page that renders the component.
#include "engine/export/code_export_p.h"
#include "base/strings/strings.h"
#include "base/svg/xml_helpers.h"

namespace qv::SVGCodeExporter::internal {

namespace {

// Event handlers, then the prefixes of template directives, bindings, event and slot shorthands.
constexpr std::string_view kLivePrefixes[] = {"on", "v-", ":", "@", "#"};

// Browsers ignore blanks and control characters inside a URL's scheme.
std::string withoutBlanks(std::string_view value) {
    std::string kept;
    kept.reserve(value.size());
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte != 0x7f)
            kept += c;
    }
    return strings::toLower(kept);
}

}  // namespace

bool isDroppedElement(const XMLElement& element) {
    const std::string name = strings::toLower(XMLHelpers::localName(element));
    return name == "script" || name == "foreignobject" || name == "iframe";
}

bool isLiveAttribute(const XMLAttribute& attribute) {
    const std::string name = strings::toLower(attribute.name);
    for (std::string_view prefix : kLivePrefixes) {
        if (name.starts_with(prefix))
            return true;
    }
    return withoutBlanks(attribute.value).find("javascript:") != std::string::npos;
}

std::string escapeComponentText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '{':
                out += "&#123;";
                break;
            case '}':
                out += "&#125;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace qv::SVGCodeExporter::internal
