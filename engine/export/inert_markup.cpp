// What the component printers leave out or write inert, so that SVG text from a model, OCR or
// a user can never run inside a page that renders the component.
#include <set>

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
    // Beside what runs or embeds a document, the elements Vue resolves to a component of its
    // choosing ("<component is=...>") or renders in a way of its own.
    static const std::set<std::string, std::less<>> dropped = {
        "script",   "foreignobject", "iframe",    "component", "slot",     "template",
        "keep-alive", "teleport",    "suspense"};
    const std::string name = strings::toLower(XMLHelpers::localName(element));
    return dropped.contains(name) || name.starts_with("transition");
}

bool isLiveAttribute(const XMLAttribute& attribute) {
    const std::string name = strings::toLower(attribute.name);
    // Vue turns any element carrying "is" into the component it names ("vue:script").
    if (name == "is")
        return true;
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

std::string escapeStyleSheet(std::string_view css) {
    std::string out;
    out.reserve(css.size());
    for (char c : css) {
        if (c == '<')
            out += "\\3c ";
        else
            out += c;
    }
    return out;
}

}  // namespace qv::SVGCodeExporter::internal
