// The colour-separation archive: one SVG plate per solid paint colour and a manifest,
// stored in a ZIP archive.

#include <cstdio>

#include "core/export/effective_view_box.h"
#include "core/export/native_exporters.h"
#include "core/export/registration_marks.h"
#include "core/export/separation_plates.h"
#include "core/export/stored_zip_writer.h"
#include "core/json/pretty_json.h"
#include "core/svg/svg_parse.h"
#include "core/svg/xml_helpers.h"

namespace qv::NativeExporters {
namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return {bytes, bytes + text.size()};
}

// "01_ff0000.svg": the plate number, at least two digits, and the colour's hex digits.
std::string plateFileName(std::size_t number, const std::string& hex) {
    char name[32];
    std::snprintf(name, sizeof name, "%02zu_%s.svg", number, hex.c_str() + 1);
    return name;
}

// A traced photo can have thousands of colours: refuse before building any plate.
void checkArchiveRoom(std::size_t colorCount) {
    const std::uint64_t entries = std::uint64_t{colorCount} + 1;  // and the manifest
    if (entries > StoredZipWriter::kMaxEntries) {
        throw StoredZipWriter::LimitError(
            "Too many colours to separate: " + std::to_string(colorCount) + " plates and the manifest need " +
            std::to_string(entries) + " entries, and a ZIP archive holds at most " +
            std::to_string(StoredZipWriter::kMaxEntries) + ".");
    }
}

}  // namespace

std::vector<std::uint8_t> exportColorSeparationsZIP(const std::string& svg, bool includeRegistrationMarks) {
    XMLDocument document = svgparse::parseWithRoot(svg);
    XMLElement root = document.root();
    if (XMLHelpers::localName(root) == "svg") XMLHelpers::ensureSVGNamespace(root);
    const std::string marks = includeRegistrationMarks
                                  ? separations::registrationMarksMarkup(root, SVGCodeExporter::effectiveViewBox(root))
                                  : std::string();

    separations::PlateLayout layout(root);
    const std::vector<std::string>& colors = layout.colors();
    checkArchiveRoom(colors.size());

    std::vector<StoredZipWriter::Entry> entries;
    entries.reserve(colors.size() + 1);
    // Ordered members cost fewer allocations; the writer sorts them either way.
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    std::vector<StoredZipWriter::EntrySize> sizes;
    std::uint64_t plateBytes = 0;
    for (std::size_t index = 0; index < colors.size(); ++index) {
        separations::Plate plate = layout.plate(index, marks);
        const std::string name = plateFileName(index + 1, colors[index]);
        nlohmann::ordered_json& file = files.emplace_back(nlohmann::ordered_json::object());
        file.emplace("index", index + 1);
        file.emplace("color", colors[index]);
        file.emplace("filename", name);
        file.emplace("elements", plate.shapeCount);
        sizes.push_back({name.size(), plate.markup.size()});
        // Plates alone past the format's reach: stop before holding more of them.
        plateBytes += name.size() + plate.markup.size();
        if (plateBytes > StoredZipWriter::kMaxOffset) StoredZipWriter::archiveLength(sizes);
        entries.push_back({name, bytesOf(plate.markup)});
    }

    const nlohmann::ordered_json manifest = {{"color_count", colors.size()},
                                     {"colors", colors},
                                     {"registration_marks", includeRegistrationMarks},
                                     {"files", std::move(files)}};
    entries.push_back({"manifest.json", bytesOf(PrettyJSON::write(manifest))});
    return StoredZipWriter::archive(entries);
}

}  // namespace qv::NativeExporters
