// The colour-separation archive: one SVG plate per solid paint colour and a manifest,
// stored in a ZIP archive.

#include <cstdio>

#include <nlohmann/json.hpp>

#include "engine/export/effective_view_box.h"
#include "engine/export/native_exporters.h"
#include "engine/export/registration_marks.h"
#include "engine/export/separation_plates.h"
#include "engine/export/stored_zip_writer.h"
#include "base/json/pretty_json.h"
#include "base/svg/svg_parse.h"
#include "base/svg/xml_helpers.h"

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

// The archive's entries and the manifest's "files", filled plate by plate.
class SeparationEntries {
  public:
    explicit SeparationEntries(std::size_t plates) { entries_.reserve(plates + 1); }

    void addPlate(std::size_t number, const std::string& color, const separations::Plate& plate) {
        const std::string name = plateFileName(number, color);
        nlohmann::ordered_json& file = files_.emplace_back(nlohmann::ordered_json::object());
        file.emplace("index", number);
        file.emplace("color", color);
        file.emplace("filename", name);
        file.emplace("elements", plate.shapeCount);
        sizes_.push_back({name.size(), plate.markup.size()});
        // Plates alone past the format's reach: stop before holding more of them.
        plateBytes_ += name.size() + plate.markup.size();
        if (plateBytes_ > StoredZipWriter::kMaxOffset) StoredZipWriter::archiveLength(sizes_);
        entries_.push_back({name, bytesOf(plate.markup)});
    }

    std::vector<StoredZipWriter::Entry> withManifest(const std::vector<std::string>& colors, bool marks,
                                                     std::int64_t unplacedShapes) && {
        nlohmann::ordered_json manifest = nlohmann::ordered_json::object();
        manifest.emplace("color_count", colors.size());
        manifest.emplace("colors", colors);
        manifest.emplace("registration_marks", marks);
        // Said, rather than left for the printer to find missing on the press.
        manifest.emplace("unplaced_shapes", unplacedShapes);
        manifest.emplace("files", std::move(files_));
        entries_.push_back({"manifest.json", bytesOf(PrettyJSON::write(manifest))});
        return std::move(entries_);
    }

  private:
    std::vector<StoredZipWriter::Entry> entries_;
    // Ordered members cost fewer allocations; the writer sorts them either way.
    nlohmann::ordered_json files_ = nlohmann::ordered_json::array();
    std::vector<StoredZipWriter::EntrySize> sizes_;
    std::uint64_t plateBytes_ = 0;
};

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

    SeparationEntries entries(colors.size());
    for (std::size_t index = 0; index < colors.size(); ++index)
        entries.addPlate(index + 1, colors[index], layout.plate(index, marks));
    return StoredZipWriter::archive(std::move(entries).withManifest(colors, includeRegistrationMarks, layout.unplacedShapeCount()));
}

}  // namespace qv::NativeExporters
