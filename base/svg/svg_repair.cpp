/*
 * Turns raw SVG text into a repaired root element in a fixed order: repairSVG cuts out the root,
 * strips control markers, closes a truncated tail, drops duplicate attributes, parses the result,
 * and renames duplicate ids in the parsed tree before serialising only the root. Parse errors are
 * caught locally, so a failed first parse can be retried once on a recovered tail. Every other
 * failure leaves as an SVGRepairError, and the report counts each kind of change.
 */
#include "base/svg/svg_repair.h"

#include <set>

#include "base/svg/xml_helpers.h"

namespace qv::SVGRepair {

namespace {

struct RecordedId {
    XMLElement element;
    std::string id;
    bool insideDefs;
};

// Collects every element that carries an id attribute, depth first in document order. A defs
// element, and anything beneath one, is marked insideDefs.
void walk(const XMLElement& element, bool insideDefs, std::vector<RecordedId>& recorded) {
    bool inDefs = insideDefs || XMLHelpers::localName(element) == "defs";
    if (auto id = element.attribute("id")) recorded.push_back({element, *id, inDefs});
    for (const XMLElement& child : element.childElements()) walk(child, inDefs, recorded);
}

// Turns the parser's exception into none plus its message, so repairSVG can choose between
// retrying and throwing.
std::optional<XMLDocument> tryParse(const std::string& text, std::string& description) {
    try {
        return XMLDocument::parse(text);
    } catch (const XMLParseError& error) {
        description = error.what();
        return std::nullopt;
    }
}

} // namespace

std::int64_t deduplicateIDs(XMLElement& root) {
    std::vector<RecordedId> recorded;
    walk(root, false, recorded);
    std::set<std::string> used;
    std::vector<bool> kept(recorded.size(), false);
    // Definitions claim their ids first, so references keep pointing at them.
    for (bool definitionsPass : {true, false}) {
        for (std::size_t i = 0; i < recorded.size(); ++i) {
            if (recorded[i].insideDefs != definitionsPass) continue;
            // Empty ids are never kept. Example: id a outside defs, then a inside defs, then a
            // outside again. The defs pass keeps the second one, and the first and third are left
            // to be renamed.
            if (!recorded[i].id.empty() && used.insert(recorded[i].id).second) kept[i] = true;
        }
    }
    std::int64_t renamed = 0;
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        if (kept[i]) continue;
        std::string base = recorded[i].id.empty() ? "item" : recorded[i].id;
        std::string candidate;
        // Suffixes start at 2 and skip any name already used, including names given earlier in
        // this loop. The example therefore gives a__2 and a__3, and empty ids become item__2 and
        // onward.
        for (long n = 2;; ++n) {
            candidate = base + "__" + std::to_string(n);
            if (!used.count(candidate)) break;
        }
        XMLHelpers::setAttribute(recorded[i].element, "id", candidate);
        used.insert(candidate);
        ++renamed;
    }
    return renamed;
}

RepairResult repairSVG(std::string_view text) {
    ExtractedRoot extracted = extractSVGRoot(text);
    if (!extracted.svg) throw SVGRepairError::missingRoot();

    RepairReport report;
    StrippedMarkers stripped = stripControlMarkers(*extracted.svg);
    report.strippedMarkers = stripped.count;
    std::string working = std::move(stripped.cleaned);
    if (extracted.isTruncated) {
        working = recoverTruncatedSVG(working);
        report.warnings.emplace_back(kTruncatedWarning);
        report.recoveredTruncated = true;
    }
    DeduplicatedAttributes deduplicated = repairDuplicateAttributes(working);
    report.removedDuplicateAttrs = deduplicated.removed;
    working = std::move(deduplicated.cleaned);

    std::string description;
    std::optional<XMLDocument> document = tryParse(working, description);
    // Text already treated as truncated gets no second chance. Otherwise the tail is recovered,
    // attributes are deduplicated again with that count added, and the parse is tried once more.
    if (!document) {
        if (extracted.isTruncated) throw SVGRepairError::xmlParseFailed(description);
        DeduplicatedAttributes retried = repairDuplicateAttributes(recoverTruncatedSVG(working));
        report.removedDuplicateAttrs += retried.removed;
        report.warnings.emplace_back(kRecoveredTailWarning);
        document = tryParse(retried.cleaned, description);
        if (!document) throw SVGRepairError::xmlParseFailed(description);
        report.recoveredTruncated = true;
    }

    XMLElement root = document->root();
    if (!root) throw SVGRepairError::missingRoot();
    if (XMLHelpers::localName(root) != "svg") throw SVGRepairError::invalidRoot(root.name());
    XMLHelpers::ensureSVGNamespace(root);
    report.renamedIDs = deduplicateIDs(root);
    // repaired is true whenever any count is positive or a truncated tail was recovered.
    report.repaired = report.strippedMarkers > 0 || report.removedDuplicateAttrs > 0 || report.renamedIDs > 0 ||
                      report.recoveredTruncated;
    return {root.serialize(), std::move(report)};
}

} // namespace qv::SVGRepair
