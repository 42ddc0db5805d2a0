/*
 * Pins down the React TSX and Vue single-file components the code exporter writes around an SVG,
 * and the helpers behind them: JSX attribute names and style objects, escaping, text spacing,
 * which elements and attributes are dropped, the style sheet filter and the web options. Most
 * tests print a whole component and search it for one expected line, so the indentation inside
 * each expected string is checked too. The helpers under internal are also called directly, one
 * input per case.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/export/code_export_p.h"
#include "engine/export/svg_code_exporter.h"
#include "engine/export/well_formed_css.h"
#include "base/svg/svg_repair_error.h"
#include "base/svg/xml_helpers.h"

namespace qv {
namespace {

using namespace SVGCodeExporter;

// The baseline options; tests copy them and switch on only the option they check.
const SVGCodeExportOptions kPlain{std::nullopt, 2, false, false, false};

SVGCodeExportOptions withForwardRef() {
    SVGCodeExportOptions options = kPlain;
    options.forwardRef = true;
    return options;
}

constexpr const char* kSimpleSVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><path d="M0 0L24 24"/></svg>)";

// "my-icon" becomes the PascalCase MyIcon; the props spread comes after the root's own attributes,
// and the markup sits four spaces in.
TEST(WebComponentsTest, ReactComponentFollowsItsTemplateLineByLine) {
    EXPECT_EQ(toReactTSX(kSimpleSVG, "my-icon", kPlain),
              "import type { SVGProps } from \"react\";\n"
              "\n"
              "export function MyIcon(props: SVGProps<SVGSVGElement>) {\n"
              "  return (\n"
              "    <svg width=\"24\" height=\"24\" viewBox=\"0 0 24 24\" {...props}>\n"
              "      <path d=\"M0 0L24 24\" />\n"
              "    </svg>\n"
              "  );\n"
              "}\n");
    // With forwardRef the function is wrapped in forwardRef, the markup moves to six spaces and
    // ref comes first on the root; "3 logo" comes out as the default name TracedGraphic.
    EXPECT_EQ(toReactTSX(kSimpleSVG, "3 logo", withForwardRef()),
              "import { forwardRef, type SVGProps } from \"react\";\n"
              "\n"
              "export const TracedGraphic = forwardRef<SVGSVGElement, SVGProps<SVGSVGElement>>(\n"
              "  function TracedGraphic(props, ref) {\n"
              "    return (\n"
              "      <svg ref={ref} width=\"24\" height=\"24\" viewBox=\"0 0 24 24\" {...props}>\n"
              "        <path d=\"M0 0L24 24\" />\n"
              "      </svg>\n"
              "    );\n"
              "  }\n"
              ");\n");
}

TEST(WebComponentsTest, VueComponentFollowsItsTemplateLineByLine) {
    // The root binds $attrs itself while inheritAttrs is false, so a caller's attributes land on
    // the svg; the name appears both in the comment line and in defineOptions.
    EXPECT_EQ(toVueSFC(kSimpleSVG, "logo", kPlain),
              "<template>\n"
              "  <svg width=\"24\" height=\"24\" viewBox=\"0 0 24 24\" v-bind=\"$attrs\">\n"
              "    <path d=\"M0 0L24 24\" />\n"
              "  </svg>\n"
              "</template>\n"
              "\n"
              "<script setup lang=\"ts\">\n"
              "// Quorvel Vue SFC: Logo\n"
              "defineOptions({\n"
              "  name: \"Logo\",\n"
              "  inheritAttrs: false,\n"
              "});\n"
              "</script>\n");
}

TEST(WebComponentsTest, JSXAttributeNamesFollowReactsProps) {
    // Hyphenated names become camelCase React props, matched without regard to case, while data-
    // and aria- names stay hyphenated in lower case and class becomes className.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"fill-rule", "fillRule"},           {"data-Layer", "data-layer"}, {"ARIA-label", "aria-label"},
        {"stroke-LineCap", "strokeLinecap"}, {"foo-bar-baz", "fooBarBaz"}, {"class", "className"},
        {"mix-blend-mode", "mixBlendMode"},  {"viewBox", "viewBox"},
    };
    for (const auto& [svgName, jsxName] : cases) {
        SCOPED_TRACE(svgName);
        EXPECT_EQ(internal::jsxAttrName({svgName, svgName, "", "v"}), jsxName);
    }
    // Namespaced names map to the props React declares; foreign prefixes have none.
    EXPECT_EQ(internal::jsxAttrName({"xlink:href", "href", std::string(kXLinkNamespace), "#a"}), "xlinkHref");
    // The namespace, not the written prefix, decides the prop: x:title in the XLink namespace
    // still becomes xlinkTitle.
    EXPECT_EQ(internal::jsxAttrName({"x:title", "title", std::string(kXLinkNamespace), "t"}), "xlinkTitle");
    EXPECT_EQ(
        internal::jsxAttrName({"xml:space", "space", "http://www.w3.org/XML/1998/namespace", "preserve"}),
        "xmlSpace");
    EXPECT_EQ(internal::jsxAttrName(
                  {"inkscape:label", "label", "http://www.inkscape.org/namespaces/inkscape", "L"}),
              std::nullopt);
    EXPECT_EQ(internal::jsxAttrName({"xlink:foo", "foo", std::string(kXLinkNamespace), "x"}), std::nullopt);
}

TEST(WebComponentsTest, StylesBecomeTypedObjects) {
    const std::string typed = R"( } as import("react").CSSProperties)";
    // Declarations are split and trimmed, their names camelCased and every value written as a
    // JavaScript string, the whole cast to CSSProperties.
    EXPECT_EQ(internal::jsxStyleObject("fill: red; stroke-width:2"), R"({ fill: "red", strokeWidth: "2")" + typed);
    // A repeated property keeps only its last value, whatever its case.
    EXPECT_EQ(internal::jsxStyleObject("fill:red;FILL:blue"), R"({ fill: "blue")" + typed);
    // A custom property keeps its name as a quoted key; -webkit- gives WebkitMask but -ms- gives
    // the lower-case msFilter.
    EXPECT_EQ(internal::jsxStyleObject("--Brand: #fff; -webkit-mask: none; -ms-filter: x"),
              R"({ "--Brand": "#fff", WebkitMask: "none", msFilter: "x")" + typed);
    EXPECT_EQ(internal::jsxStyleObject(R"(font-family: "A \ B")"), R"({ fontFamily: "\"A \\ B\"")" + typed);
    // Only empty or nameless declarations yield no object, and the element then loses its style
    // attribute, as the bare <g /> below shows.
    EXPECT_EQ(internal::jsxStyleObject(" ; nothing ;:x"), std::nullopt);

    const std::string tsx = toReactTSX(
        R"(<svg xmlns="http://www.w3.org/2000/svg"><path style="fill:red" d="M0 0"/><g style=" "/></svg>)",
        "A", kPlain);
    EXPECT_NE(tsx.find(R"(<path style={{ fill: "red" } as import("react").CSSProperties} d="M0 0" />)"),
              std::string::npos)
        << tsx;
    EXPECT_NE(tsx.find("      <g />"), std::string::npos) << tsx;
}

TEST(WebComponentsTest, ValuesAreEscapedOnce) {
    const std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg"><g id="a &amp; b &lt; c" class='say "hi"'><g>  </g></g></svg>)";
    // The id's &amp; and &lt; come out as they went in, not as &amp;amp;, and the single-quoted
    // value's double quotes become &quot; so it fits between double quotes; a group holding only
    // blanks closes itself.
    const std::string tsx = toReactTSX(svg, "A", kPlain);
    EXPECT_NE(tsx.find(R"(<g id="a &amp; b &lt; c" className="say &quot;hi&quot;">)"), std::string::npos)
        << tsx;
    EXPECT_NE(tsx.find("        <g />\n"), std::string::npos) << tsx;
    const std::string vue = toVueSFC(svg, "A", kPlain);
    EXPECT_NE(vue.find(R"(<g id="a &amp; b &lt; c" class="say &quot;hi&quot;">)"), std::string::npos) << vue;
}

// Text and the elements inside it stay in document order with their spaces, on one line, so
// that neither JSX nor Vue drops the blanks between words.
TEST(WebComponentsTest, TextKeepsItsOrderAndSpaces) {
    // Line breaks in text become spaces and other blanks stay: "\n  " before each tspan turns into
    // three spaces, the final newline into one.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<text><tspan>Hello</tspan> <tspan>World</tspan></text>",
         "<text><tspan>Hello</tspan> <tspan>World</tspan></text>"},
        {"<text>Hi <tspan>there</tspan> &amp; &lt;you&gt;</text>", "<text>Hi <tspan>there</tspan> &amp; &lt;you&gt;</text>"},
        {"<text>Hello <tspan>World</tspan>!</text>", "<text>Hello <tspan>World</tspan>!</text>"},
        {"<text>\n  <tspan>A</tspan>\n  <tspan>B</tspan>\n</text>",
         "<text>   <tspan>A</tspan>   <tspan>B</tspan> </text>"},
        {"<text x=\"1\"><tspan/></text>", "<text x=\"1\"><tspan /></text>"},
        {"<text>   </text>", "<text>   </text>"},
        {"<text/>", "<text />"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg">)" + text + "</svg>";
        const std::string tsx = toReactTSX(svg, "A", kPlain);
        // The text is a child of the root, so it sits two spaces deeper than the root: six in TSX,
        // four in Vue.
        EXPECT_NE(tsx.find("\n      " + expected + "\n"), std::string::npos) << tsx;
        const std::string vue = toVueSFC(svg, "A", kPlain);
        EXPECT_NE(vue.find("\n    " + expected + "\n"), std::string::npos) << vue;
    }
}

// Props React's SVG types do not declare, and values they do not accept, pass through an
// untyped spread under their SVG names; CSS keywords are spelled as the types spell them.
TEST(WebComponentsTest, UntypedPropsGoThroughATypedEscape) {
    const std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" style="enable-background:new 0 0 10 10">)"
        R"(<path title="t" mix-blend-mode="multiply" fill-rule="EvenOdd" stroke-linecap="Bogus" d="M0 0"/>)"
        R"(<g aria-hidden="TRUE" aria-label="x" tabindex="0" data-x="1" key="k" children="c" ref="r"/>)"
        R"(<g aria-live="loud"/></svg>)";
    // Root style becomes a typed object; EvenOdd and TRUE are lowered to values the types accept;
    // title, the mix-blend-mode attribute, the unknown stroke-linecap value, tabindex and the
    // unaccepted aria-live value go into the untyped spread, while key, children and ref are gone
    // from the expected line.
    const std::string tsx = toReactTSX(svg, "A", kPlain);
    EXPECT_NE(tsx.find(R"(<svg style={{ enableBackground: "new 0 0 10 10" } as import("react").CSSProperties} {...props}>)"),
              std::string::npos)
        << tsx;
    EXPECT_NE(tsx.find(R"(<path fillRule="evenodd" d="M0 0" {...({ "title": "t", "mix-blend-mode": "multiply", )"
                       R"("stroke-linecap": "Bogus" } as {})} />)"),
              std::string::npos)
        << tsx;
    EXPECT_NE(tsx.find(R"(<g aria-hidden="true" aria-label="x" data-x="1" {...({ "tabindex": "0" } as {})} />)"),
              std::string::npos)
        << tsx;
    EXPECT_NE(tsx.find(R"(<g {...({ "aria-live": "loud" } as {})} />)"), std::string::npos) << tsx;
}

// Only elements both frameworks render natively reach a component; the rest is named in its
// comment. A tag that is a member expression or a capitalised name would be code in JSX.
TEST(WebComponentsTest, ElementsNoFrameworkRendersAreLeftOutAndNamed) {
    const std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd">)"
        R"(<sodipodi:namedview pagecolor="#fff"/><globalThis.console.log/><Path d="M0 0"/><hatch/>)"
        R"(<g sodipodi:type="x"><path d="M1 1"/></g></svg>)";
    // Names are listed by local name in byte order, capitals first; the group loses its foreign
    // sodipodi:type attribute but is printed with its path.
    const std::string note =
        "// Left out, as neither React nor Vue renders them natively: <Path>, <globalThis.console.log>, "
        "<hatch>, <namedview>\n";
    const std::string tsx = toReactTSX(svg, "A", kPlain);
    // The note sits between the import's blank line and the function; in Vue it follows the name
    // comment inside the script block.
    EXPECT_NE(tsx.find("\n\n" + note + "export function A("), std::string::npos) << tsx;
    EXPECT_NE(tsx.find("    <svg {...props}>\n      <g>\n        <path d=\"M1 1\" />\n      </g>\n    </svg>\n"),
              std::string::npos)
        << tsx;
    const std::string vue = toVueSFC(svg, "A", kPlain);
    EXPECT_NE(vue.find("// Quorvel Vue SFC: A\n" + note + "defineOptions({"), std::string::npos) << vue;
    EXPECT_NE(vue.find("  <svg v-bind=\"$attrs\">\n    <g>\n      <path d=\"M1 1\" />\n    </g>\n  </svg>\n"),
              std::string::npos)
        << vue;
    // A root that is not a component element leaves nothing to print, so the writer throws instead
    // of returning text.
    EXPECT_THROW(toReactTSX(R"(<Svg xmlns="http://www.w3.org/2000/svg"/>)", "A", kPlain), SVGRepairError);
}

// A template may not hold <style>: the sheet becomes the component's own, scoped, and no sheet
// can end the markup around it early.
TEST(WebComponentsTest, StyleSheetsMoveIntoTheVueStyleBlockAndCannotEndTheirElement) {
    // The second sheet's CDATA holds a closing style tag and a script as plain text.
    const std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg"><style>.a{fill:red}</style>)"
        R"(<style><![CDATA[ .b>p{fill:blue} </style><script>x()</script> ]]></style><path class="a" d="M0 0"/></svg>)";
    const std::string vue = toVueSFC(svg, "A", kPlain);
    EXPECT_EQ(vue.find("<style>"), std::string::npos) << vue;
    // Vue gathers both sheets into one scoped block after the script, dropping the tag and script
    // text, which form no rule.
    EXPECT_NE(vue.find("</script>\n\n<style scoped>\n.a{fill:red;}\n.b>p{fill:blue;}\n</style>\n"),
              std::string::npos)
        << vue;
    const std::string tsx = toReactTSX(svg, "A", kPlain);
    // React keeps each sheet inline, its braces as character references so JSX does not read them
    // as expressions, and each < written as the CSS escape \3c so the text cannot close the
    // element.
    EXPECT_NE(tsx.find("<style>.a&#123;fill:red&#125;</style>"), std::string::npos) << tsx;
    EXPECT_NE(tsx.find("\\3c /style&gt;\\3c script&gt;x()"), std::string::npos) << tsx;
}

// What a browser skips when it recovers from an error in a sheet, a CSS compiler refuses.
TEST(WebComponentsTest, StyleSheetsKeepOnlyWellFormedRules) {
    // Each kept rule gets a semicolon after every declaration and a newline after itself; a stray
    // token or empty declaration is dropped alone, while an unclosed block, a string broken by a
    // newline, or text with no rule leaves an empty sheet.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {".a{fill:red} garbage {", ".a{fill:red;}\n"},
        {"@media print{.a{fill:red}} @import url(x.css);", "@media print{.a{fill:red;}\n}\n@import url(x.css);\n"},
        {".a{fill:red; garbage; b:;}", ".a{fill:red;}\n"},
        {"/* c */ .a{content:\"}{\"}", ".a{content:\"}{\";}\n"},
        {"stray ; .b{x:1}", ".b{x:1;}\n"},
        {"@font-face{font-family:A;src:url(a.woff)}", "@font-face{font-family:A;src:url(a.woff);}\n"},
        {".a{fill:red", ""},
        {".a{x:'broken\n} .b{y:2}", ""},
        {"\\3c /style>\\3c script>alert(1)", ""},
    };
    for (const auto& [css, expected] : cases) {
        SCOPED_TRACE(css);
        EXPECT_EQ(internal::wellFormedStyleSheet(css), expected);
    }
}

TEST(WebComponentsTest, HiddenDescendantsAreDroppedButTheRootIsAlwaysPrinted) {
    const std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" display="none"><path d="M0 0" visibility="hidden"/>)"
        R"(<g data-retype-backup="true"><path d="M1 1"/></g><!-- note --><path d="M2 2"/></svg>)";
    // The root's display="none" is printed, while the hidden path, the data-retype-backup group
    // with its path, and the comment all go, leaving only M2 2.
    const std::string vue = toVueSFC(svg, "A", kPlain);
    EXPECT_NE(vue.find("  <svg display=\"none\" v-bind=\"$attrs\">\n    <path d=\"M2 2\" />\n  </svg>\n"),
              std::string::npos)
        << vue;
}

TEST(WebComponentsTest, NothingOfAHostileDocumentStaysLive) {
    const std::string svg =
        R"X(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" onload="alert(1)">)X"
        R"X(<script>alert(2)</script><foreignObject><div xmlns="http://www.w3.org/1999/xhtml">x</div></foreignObject>)X"
        R"X(<IFRAME/><a xlink:href=" JaVa&#10;Script:alert(3)" href="javascript:alert(4)"><text ONCLICK="x()">{{ 6*7 }} {globalThis.x}</text></a>)X"
        R"X(<set attributeName="href" to="javascript:alert(5)"/>)X"
        R"X(<path v-html="x" V-ON:click="q" d="M0 0"/>)X"
        R"X(<component is="script">alert(6)</component><g is="vue:script"><path d="M3 3"/></g>)X"
        R"X(<TEMPLATE><path d="M4 4"/></TEMPLATE><keep-alive/><Teleport to="body">alert(7)</Teleport>)X"
        R"X(<transition-group><path d="M5 5"/></transition-group><slot/><suspense/></svg>)X";
    // Both writers must drop the same things: handlers in any case, script, foreignObject, Vue
    // directives, Vue's built-in elements with their content, and javascript: links.
    for (const std::string& code : {toReactTSX(svg, "A", kPlain), toVueSFC(svg, "A", kPlain)}) {
        SCOPED_TRACE(code);
        for (const char* live : {"alert", "<script>", "foreignObject", "IFRAME", "onload", "ONCLICK", "{{",
                                 "{globalThis", "v-html", "V-ON", "is=", "component", "TEMPLATE", "keep-alive",
                                 "Teleport", "transition", "slot", "suspense", "M4 4", "M5 5"}) {
            EXPECT_EQ(code.find(live), std::string::npos) << live;
        }
        // Mustache and JSX braces in text survive only as &#123; and &#125;, so neither framework
        // evaluates them.
        EXPECT_NE(code.find("&#123;&#123; 6*7 &#125;&#125; &#123;globalThis.x&#125;"), std::string::npos);
        EXPECT_NE(code.find("<path d=\"M0 0\" />"), std::string::npos);
        EXPECT_NE(code.find("<g>\n"), std::string::npos);
        // The set element stays but loses to, whose value is a javascript: URL.
        EXPECT_NE(code.find("<set attributeName=\"href\" />"), std::string::npos);
    }
    EXPECT_THROW(toReactTSX("<script>alert(1)</script>", "A", kPlain), SVGRepairError);
}

TEST(WebComponentsTest, LiveAttributesAreKnownByPrefixAndByJavascriptURLs) {
    // Live means an on prefix in any case, a Vue binding prefix (:, @, #, v-), an is attribute
    // given vue:script, or a javascript: scheme found once control characters, blanks and case are
    // ignored, even inside a semicolon list; javascript with no colon, opacity and offset are not
    // live.
    const std::vector<std::pair<XMLAttribute, bool>> cases = {
        {{"onload", "onload", "", "x"}, true},
        {{"OnClick", "OnClick", "", "x"}, true},
        {{":d", ":d", "", "x"}, true},
        {{"@click", "@click", "", "x"}, true},
        {{"#default", "#default", "", "x"}, true},
        {{"v-if", "v-if", "", "x"}, true},
        {{"IS", "IS", "", "vue:script"}, true},
        {{"href", "href", "", "\tjava\nscript:x"}, true},
        {{"href", "href", "", std::string("\x01JAVA\0script :x", 15)}, true},
        {{"values", "values", "", "#a;javascript:x"}, true},
        {{"href", "href", "", "#frag"}, false},
        {{"href", "href", "", "javascript"}, false},
        {{"opacity", "opacity", "", "1"}, false},
        {{"offset", "offset", "", "0.5"}, false},
    };
    for (const auto& [attribute, live] : cases) {
        SCOPED_TRACE(attribute.name + "=" + attribute.value);
        EXPECT_EQ(internal::isLiveAttribute(attribute), live);
    }
}

TEST(WebComponentsTest, WebOptionsSizeInEmAndFollowTheTextColour) {
    SVGCodeExportOptions options = kPlain;
    options.emSizing = true;
    options.currentColor = true;
    const std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48">)"
        R"X(<path fill="#FF0000" d="M0 0"/><path fill="none" d="M1 1"/><path fill="url(#g)" d="M2 2"/>)X"
        R"(<path style="stroke:var(--c);fill:#ffffff" d="M3 3"/></svg>)";
    // With emSizing the 48-pixel sides become 1em; with currentColor the red fill turns, while
    // none and the url paint stay as written.
    const std::string vue = toVueSFC(svg, "A", options);
    EXPECT_NE(vue.find(R"(<svg width="1em" height="1em" v-bind="$attrs">)"), std::string::npos) << vue;
    EXPECT_NE(vue.find(R"(<path fill="currentColor" d="M0 0" />)"), std::string::npos) << vue;
    EXPECT_NE(vue.find(R"(<path fill="none" d="M1 1" />)"), std::string::npos) << vue;
    EXPECT_NE(vue.find(R"X(<path fill="url(#g)" d="M2 2" />)X"), std::string::npos) << vue;
    // A drawing of several colours keeps its white.
    EXPECT_NE(vue.find(R"(<path style="stroke:var(--c);fill:#ffffff" d="M3 3" />)"), std::string::npos)
        << vue;
}

TEST(WebComponentsTest, CurrentColorTurnsAnAllWhiteDrawingAndAPaintlessOne) {
    // In an all-white drawing every white turns, the style fill being stripped and set as an
    // attribute after d; with black present only black turns; when nothing is replaced the root
    // takes the fill, as in the last case, where the red stop inside defs stays as it is.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"(<svg xmlns="http://www.w3.org/2000/svg"><path fill="#ffffff" d="M0 0"/><path style="fill: #FFF" d="M1 1"/></svg>)",
         R"(<svg><path fill="currentColor" d="M0 0"/><path d="M1 1" fill="currentColor"/></svg>)"},
        {R"(<svg xmlns="http://www.w3.org/2000/svg"><path fill="#000" d="M0 0"/><path fill="#FFF" d="M1 1"/></svg>)",
         R"(<svg><path fill="currentColor" d="M0 0"/><path fill="#FFF" d="M1 1"/></svg>)"},
        {R"(<svg xmlns="http://www.w3.org/2000/svg"><path d="M0 0"/></svg>)",
         R"(<svg fill="currentColor"><path d="M0 0"/></svg>)"},
        {R"(<svg xmlns="http://www.w3.org/2000/svg"><defs><stop stop-color="red"/></defs><path d="M0 0"/></svg>)",
         R"(<svg fill="currentColor"><defs><stop stop-color="red"/></defs><path d="M0 0"/></svg>)"},
    };
    SVGCodeExportOptions options = kPlain;
    options.currentColor = true;
    for (const auto& [svg, expected] : cases) {
        SCOPED_TRACE(svg);
        std::string result = internal::applyWebExporterOptions(svg, options);
        // Strips the 35 characters of the namespace declaration on the serialized root, so the
        // expected strings can leave it out.
        result.erase(result.find(" xmlns=\"http://www.w3.org/2000/svg\""), 35);
        EXPECT_EQ(result, expected);
    }
}

}  // namespace
}  // namespace qv
