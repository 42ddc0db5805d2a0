/*
 * Checks the repair pipeline applied to model output before it is parsed as SVG. It covers pulling
 * the svg root out of surrounding prose, stripping control markers outside protected spans,
 * closing truncated text, dropping repeated attributes and renaming duplicate ids. repairSVG
 * chains these steps and reports counts in a RepairReport, or throws an SVGRepairError whose kind
 * and message the tests pin down. The report's JSON form is checked for key order and for
 * round-tripping.
 */
#include "base/svg/svg_repair.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qv {
namespace {

const std::string kNs = "xmlns=\"http://www.w3.org/2000/svg\"";

// Runs a repair that must throw and returns the caught error. If nothing is thrown, the test is
// failed and a placeholder error is returned so the caller can still read it.
SVGRepairError repairError(const std::string& text) {
    try {
        SVGRepair::repairSVG(text);
    } catch (const SVGRepairError& error) {
        return error;
    }
    ADD_FAILURE() << "no error for " << text;
    return SVGRepairError::missingRoot();
}

TEST(SVGRepair, ExtractsTheRootElement) {
    struct Case {
        std::string text;
        std::optional<std::string> svg;
        bool truncated;
    } cases[] = {
        {"Here you go:\n```xml\n<svg><g/></svg>\n```\nEnjoy!", "<svg><g/></svg>", false},
        {"<svg/>", "<svg/>", false},
        {"<svg><svg><rect/></svg><circle/></svg> tail", "<svg><svg><rect/></svg><circle/></svg>", false},
        {"x <SVG></SVG> y", "<SVG></SVG>", false},
        {"<svg><!-- </svg> --><![CDATA[</svg>]]></svg>", "<svg><!-- </svg> --><![CDATA[</svg>]]></svg>", false},
        {"<svg><g><path d=\"M0", "<svg><g><path d=\"M0", true},
        {"no document", std::nullopt, false},
        {"<svgx/>", std::nullopt, false},
    };
    // The root may sit inside prose and a code fence. A nested svg does not end the outer one, the
    // tag name matches in any case, and an end tag inside a comment or CDATA does not count. Text
    // with no matching end tag is returned whole and flagged as truncated, while "svgx" is not an
    // svg root.
    for (const Case& c : cases) {
        auto extracted = SVGRepair::extractSVGRoot(c.text);
        EXPECT_EQ(extracted.svg, c.svg) << c.text;
        EXPECT_EQ(extracted.isTruncated, c.truncated) << c.text;
    }
}

TEST(SVGRepair, StripsMarkersOnlyOutsideProtectedSpans) {
    std::string text = "<svg title=\"<|det|>\"><|det|><!-- <|ref|> --><g>'<|ref|>'</g><|end\u2581of\u2581sentence|>"
                       "<\uFF5Cend\u2581of\u2581sentence\uFF5C><\uFF5Csft\u2581begin\uFF5C><|/det|><|/ref|></svg>"
                       "<\uFF5Csft\u2581end\uFF5C>";
    // Markers inside attribute values, comments and quoted text stay; the seven outside them, in
    // both the ASCII-bar and full-width-bar spellings, are removed and counted.
    auto stripped = SVGRepair::stripControlMarkers(text);
    EXPECT_EQ(stripped.cleaned, "<svg title=\"<|det|>\"><!-- <|ref|> --><g>'<|ref|>'</g></svg>");
    EXPECT_EQ(stripped.count, 7);
}

TEST(SVGRepair, RecoversTruncatedText) {
    // The unfinished tag after the last '>' is discarded, then every open element is closed
    // innermost first.
    EXPECT_EQ(SVGRepair::recoverTruncatedSVG("<svg a=\"1\"><g><path d=\"M0 0 L"), "<svg a=\"1\"><g></g></svg>");
    // The "<x>" inside a comment is not an open element, so only g and svg need closing.
    EXPECT_EQ(SVGRepair::recoverTruncatedSVG("<svg><g><rect/><text>hi</text><!-- <x> -->"), "<svg><g><rect/><text>hi</text><!-- <x> --></g></svg>");
    // An end tag deeper than the top closes everything above it; a stray one is ignored.
    EXPECT_EQ(SVGRepair::recoverTruncatedSVG("<svg><g><a><b></g></zz><c>"), "<svg><g><a><b></g></zz><c></c></svg>");
    // When no complete tag survives, the fixed blank document is the result.
    EXPECT_EQ(SVGRepair::recoverTruncatedSVG("<svg"), SVGRepair::kBlankDocument);
}

TEST(SVGRepair, DropsRepeatedAttributesKeepingTheFirst) {
    // Both quote styles are recognised, so fill appears three times and two are removed. Tags
    // inside comments and unquoted attribute values are not touched.
    auto result = SVGRepair::repairDuplicateAttributes(
        "<svg><path fill=\"red\" d='M0' fill=\"blue\" fill='x'/><!-- <g a=\"1\" a=\"2\"> --><g a=1 a=1></g></svg>");
    EXPECT_EQ(result.cleaned, "<svg><path fill=\"red\" d='M0'/><!-- <g a=\"1\" a=\"2\"> --><g a=1 a=1></g></svg>");
    EXPECT_EQ(result.removed, 2);
}

TEST(SVGRepair, RenamesRepeatedIdsLeavingDefinitionsAlone) {
    XMLDocument doc = XMLDocument::parse(
        "<svg><rect id=\"a\"/><defs><linearGradient id=\"a\"/></defs><g id=\"a\"/><path id=\"\"/><path id=\"item__2\"/></svg>");
    XMLElement root = doc.root();
    // Ids inside defs keep their names, so the rect that comes first still loses "a". Later copies
    // get __2, __3 and so on, skipping suffixes already in use. The empty id is given the "item"
    // stem and, since item__2 is taken, becomes item__3.
    EXPECT_EQ(SVGRepair::deduplicateIDs(root), 3);
    EXPECT_EQ(doc.serializeRoot(),
              "<svg><rect id=\"a__2\"/><defs><linearGradient id=\"a\"/></defs><g id=\"a__3\"/><path id=\"item__3\"/>"
              "<path id=\"item__2\"/></svg>");
}

TEST(SVGRepair, CleanDocumentIsOnlyReserialised) {
    // A document needing no repair loses only its XML declaration and has its empty group
    // self-closed, and the report stays all default.
    auto result = SVGRepair::repairSVG("<?xml version=\"1.0\"?>\n<svg " + kNs + " viewBox=\"0 0 10 10\"><g></g></svg>");
    EXPECT_EQ(result.svg, "<svg " + kNs + " viewBox=\"0 0 10 10\"><g/></svg>");
    EXPECT_EQ(result.report, RepairReport{});
}

TEST(SVGRepair, RepairsTruncatedModelOutput) {
    // One input exercises every step: prose before the root, one marker, a repeated fill, a
    // repeated id and an unfinished path.
    auto result = SVGRepair::repairSVG("Sure!<svg viewBox=\"0 0 10 10\"><|det|><g fill=\"#000\" fill=\"#fff\"><path id=\"p\"/>"
                                       "<path id=\"p\"/><path d=\"M0 0 L1");
    // The partial path after the last ">" is dropped; the namespace is declared first.
    EXPECT_EQ(result.svg, "<svg " + kNs + " viewBox=\"0 0 10 10\"><g fill=\"#000\"><path id=\"p\"/><path id=\"p__2\"/></g></svg>");
    RepairReport expected;
    expected.repaired = true;
    expected.strippedMarkers = 1;
    expected.removedDuplicateAttrs = 1;
    expected.renamedIDs = 1;
    expected.recoveredTruncated = true;
    expected.warnings = {std::string(SVGRepair::kTruncatedWarning)};
    EXPECT_EQ(result.report, expected);

    auto blank = SVGRepair::repairSVG("<svg");
    EXPECT_EQ(blank.svg, SVGRepair::kBlankDocument);
    // Even a document replaced by the blank one counts as repaired.
    EXPECT_TRUE(blank.report.repaired);
}

TEST(SVGRepair, Errors) {
    SVGRepairError missing = repairError("I cannot draw that.");
    EXPECT_EQ(missing.kind(), SVGRepairError::Kind::missingRoot);
    EXPECT_STREQ(missing.what(), "No <svg> root found in model output.");

    SVGRepairError capitals = repairError("<SVG><g/></SVG>");
    // The root's name is matched exactly here, though extraction above accepts any case.
    EXPECT_EQ(capitals.kind(), SVGRepairError::Kind::invalidRoot);
    EXPECT_STREQ(capitals.what(), "Expected <svg> root element, got <SVG>.");

    // The retry changes nothing (the root's end tag closes every open element) and fails again.
    SVGRepairError unbalanced = repairError("<svg><g><rect/></svg>");
    EXPECT_EQ(unbalanced.kind(), SVGRepairError::Kind::xmlParseFailed);
    EXPECT_EQ(std::string(unbalanced.what()).rfind("SVG XML parse failed: ", 0), 0u) << unbalanced.what();
    // The payload carries the parser's description of the failure.
    EXPECT_GT(unbalanced.payload().size(), 0u);

    // A truncated text is not retried: its parse error is final.
    EXPECT_EQ(repairError("<svg><g a=\"1\" b>").kind(), SVGRepairError::Kind::xmlParseFailed);
}

TEST(SVGRepair, ReportJson) {
    // Fields in order: repaired, strippedMarkers, removedDuplicateAttrs, renamedIDs,
    // recoveredTruncated, warnings.
    RepairReport report{true, 1, 2, 3, false, {"w"}};
    // ordered_json keeps keys in insertion order, which pins the order the serialiser writes them.
    nlohmann::ordered_json ordered = report;
    EXPECT_EQ(ordered.dump(), "{\"repaired\":true,\"strippedMarkers\":1,\"removedDuplicateAttrs\":2,\"renamedIDs\":3,"
                              "\"recoveredTruncated\":false,\"warnings\":[\"w\"]}");
    nlohmann::json plain = report;
    EXPECT_EQ(plain.get<RepairReport>(), report);
    plain.erase("warnings");
    // A missing warnings key makes reading fail instead of defaulting to an empty list.
    EXPECT_THROW(plain.get<RepairReport>(), nlohmann::json::exception);
}

} // namespace
} // namespace qv
