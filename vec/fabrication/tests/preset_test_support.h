#pragma once
// Small documents, requests and read-back helpers shared by the preset tests.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "external_tool.h"
#include "vec/fabrication/presets.h"
#include "vec/fabrication/shape_collect.h"

namespace qv::fabrication::testing {

inline std::string svg_doc(const std::string& body, double width = 100, double height = 100,
                           const std::string& extra_attributes = "") {
    auto number = [](double v) {
        std::string text = std::to_string(v);
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
        return text;
    };
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width) + "\" height=\"" + number(height) +
           "\"" + extra_attributes + ">" + body + "</svg>";
}

inline PresetSpec spec_for(const std::string& preset_id) {
    PresetSpec spec = presets_spec_default();
    spec.preset_id = preset_id;
    return spec;
}

// Writes the bundle's archive into a scratch folder and returns its path there.
inline std::filesystem::path write_archive(const ScratchFolder& folder, const PresetBundle& bundle,
                                           const std::string& name = "bundle.zip") {
    return folder.write(name, std::string(bundle.archive.begin(), bundle.archive.end()));
}

// One file of the bundle as the system's unzip reads it out of the archive.
inline std::string archive_entry(const PresetBundle& bundle, const std::string& name) {
    ScratchFolder folder;
    const auto zip = write_archive(folder, bundle);
    const ToolOutput result = run_tool("unzip -p '" + zip.string() + "' '" + name + "'");
    EXPECT_EQ(result.status, 0) << name;
    return result.out;
}

// The shapes of a written document in its view-box units (its physical size set aside),
// read back through the same reader the presets use.
inline ShapeList shapes_of(std::string svg_text) {
    const std::string marker = " viewBox=\"0.00 0.00 ";
    const auto view_box = svg_text.find(marker);
    const auto width = svg_text.find(" width=\"");
    if (view_box != std::string::npos && width != std::string::npos && width < view_box) {
        const auto sizes = view_box + marker.size();
        std::istringstream numbers(svg_text.substr(sizes, svg_text.find('"', sizes) - sizes));
        std::string w, h;
        numbers >> w >> h;
        svg_text.replace(width, view_box - width, " width=\"" + w + "\" height=\"" + h + "\"");
    }
    return svg_collect_tree_shapes(read_svg_document(svg_text, true));
}

// The EPS file's "%%HiResBoundingBox: ..." line.
inline std::string eps_bounding_box(const std::string& eps) {
    const auto start = eps.find("%%HiResBoundingBox: ");
    if (start == std::string::npos) return {};
    return eps.substr(start, eps.find('\n', start) - start);
}

inline const FabShape* shape_with_fill(const ShapeList& shapes, RGB color) {
    for (const auto& shape : shapes)
        if (shape.fill && shape.fill->color == color) return &shape;
    return nullptr;
}

}  // namespace qv::fabrication::testing
