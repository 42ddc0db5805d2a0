/*
 * Writes a DxfDrawing as ASCII DXF text in one of two releases. GroupWriter formats each
 * group-code/value pair and refuses non-finite numbers. dxf_write sizes the buffer with
 * estimated_size, then runs R12Writer, a single pass with no handles, or R2000Writer. R2000Writer
 * writes every body section first and prepends the HEADER last, because $HANDSEED must be the
 * first handle nobody took. Handles are handed out in writing order, so the block-record handles
 * must be reserved in the tables before the blocks and entities name them as owners. An entity
 * kind that the release does not support throws DxfWriteError.
 */
#include "vec/fabrication/dxf_document.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <tuple>
#include <utility>

namespace qv::fabrication {
namespace {

// Group codes and values, one per line, codes right-aligned in three characters.
class GroupWriter {
  public:
    // The capacity is only a reservation; the output grows past it as needed.
    explicit GroupWriter(std::size_t capacity) { out_.reserve(capacity); }

    void text(int code, std::string_view value) {
        write_code(code);
        out_.append(value);
        out_.append("\r\n");
    }
    void integer(int code, long long value) {
        char buffer[24];
        // 24 bytes hold any long long, which needs at most 20 characters.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        text(code, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
    }
    void number(int code, double value) {
        // Throwing here stops the writer partway, so no partial drawing is returned.
        if (!std::isfinite(value)) throw DxfWriteError("a coordinate is not a finite number");
        // shortest round-trip digits, with a point so every reader sees a real
        char buffer[32];
        // std::to_chars without a format gives the shortest digits that read back as the same
        // double, always in the C locale.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        std::string_view digits(buffer, static_cast<std::size_t>(end - buffer));
        write_code(code);
        out_.append(digits);
        // For example, 12 becomes "12.0", while "0.5" and "1e+20" are left as they are.
        if (digits.find_first_of(".e") == std::string_view::npos) out_.append(".0");
        out_.append("\r\n");
    }
    void point(int code, const DxfPoint& p) {
        // DXF coordinate codes go in steps of ten: code 10 writes 10, 20 and 30, and code 210
        // writes 210, 220 and 230.
        number(code, p.x);
        number(code + 10, p.y);
        number(code + 20, p.z);
    }
    // Moves the text out, leaving the writer empty.
    std::string take() { return std::move(out_); }

  private:
    void write_code(int code) {
        char buffer[8];
        // The code is right-aligned in three characters: 0 becomes "  0" and 330 stays "330".
        std::snprintf(buffer, sizeof buffer, "%3d\r\n", code);
        out_.append(buffer);
    }
    std::string out_;
};

std::string hex_handle(unsigned value) {
    char buffer[16];
    // Uppercase hex without a prefix; 26 becomes "1A".
    std::snprintf(buffer, sizeof buffer, "%X", value);
    return buffer;
}

// Hands out the drawing's object handles in writing order.
class Handles {
  public:
    // Returns the current handle and advances; seed reports the next unused handle without using
    // it up.
    std::string next() { return hex_handle(next_++); }
    std::string seed() const { return hex_handle(next_); }

  private:
    // Numbering starts at 1, so "0" never names an object; it is written as the owner of the
    // tables and of the root dictionary.
    unsigned next_ = 1;
};

class R2000Writer {
  public:
    R2000Writer(const DxfDrawing& drawing, std::size_t capacity) : drawing_(drawing), body_(capacity) {}

    // Every section takes handles as it writes, so this order fixes each object's handle.
    std::string write() {
        write_classes();
        write_tables();
        write_blocks();
        write_entities();
        write_objects();
        body_.text(0, "EOF");
        // the header carries the handle seed, known only once everything else has a handle
        GroupWriter header(1024);
        header.text(0, "SECTION");
        header.text(2, "HEADER");
        header.text(9, "$ACADVER");
        header.text(1, "AC1015");
        header.text(9, "$DWGCODEPAGE");
        header.text(3, "ANSI_1252");
        header.text(9, "$HANDSEED");
        header.text(5, handles_.seed());
        header.text(9, "$INSUNITS");
        header.integer(70, drawing_.insunits);
        header.text(9, "$MEASUREMENT");
        header.integer(70, drawing_.measurement);
        header.text(9, "$EXTMIN");
        header.point(10, drawing_.extmin);
        header.text(9, "$EXTMAX");
        header.point(10, drawing_.extmax);
        header.text(0, "ENDSEC");
        return header.take() + body_.take();
    }

  private:
    void write_classes() {
        body_.text(0, "SECTION");
        body_.text(2, "CLASSES");
        body_.text(0, "ENDSEC");
    }

    // Starts a symbol table; returns its handle, the owner of its records.
    std::string begin_table(std::string_view name, std::size_t count) {
        // The table's handle is taken before its records, so each record can name the table as its
        // 330 owner.
        const std::string handle = handles_.next();
        body_.text(0, "TABLE");
        body_.text(2, name);
        body_.text(5, handle);
        body_.text(330, "0");
        body_.text(100, "AcDbSymbolTable");
        body_.integer(70, static_cast<long long>(count));
        return handle;
    }

    // Most records put their handle under code 5; DIMSTYLE passes 105.
    void begin_record(std::string_view type, std::string_view subclass, const std::string& table, int handle_code = 5) {
        body_.text(0, type);
        body_.text(handle_code, handles_.next());
        body_.text(330, table);
        body_.text(100, "AcDbSymbolTableRecord");
        body_.text(100, subclass);
    }

    void write_tables() {
        body_.text(0, "SECTION");
        body_.text(2, "TABLES");

        // An empty table still carries its own handle and a count of 0.
        begin_table("VPORT", 0);
        body_.text(0, "ENDTAB");

        const std::string ltypes = begin_table("LTYPE", 3);
        for (const char* name : {"ByBlock", "ByLayer", "Continuous"}) {
            begin_record("LTYPE", "AcDbLinetypeTableRecord", ltypes);
            body_.text(2, name);
            body_.integer(70, 0);
            // Only Continuous gets a description; the other two line types get an empty one.
            body_.text(3, std::string_view(name) == "Continuous" ? "Solid line" : "");
            body_.integer(72, 65);
            body_.integer(73, 0);
            body_.number(40, 0);
        }
        body_.text(0, "ENDTAB");

        // The count includes the default layer "0", which is written ahead of the drawing's own
        // layers.
        const std::string layers = begin_table("LAYER", drawing_.layers.size() + 1);
        write_layer(layers, {"0", 7});
        for (const auto& layer : drawing_.layers) write_layer(layers, layer);
        body_.text(0, "ENDTAB");

        const std::string styles = begin_table("STYLE", 1);
        begin_record("STYLE", "AcDbTextStyleTableRecord", styles);
        body_.text(2, "Standard");
        body_.integer(70, 0);
        body_.number(40, 0);
        body_.number(41, 1);
        body_.number(50, 0);
        body_.integer(71, 0);
        body_.number(42, 2.5);
        body_.text(3, "txt");
        body_.text(4, "");
        body_.text(0, "ENDTAB");

        begin_table("VIEW", 0);
        body_.text(0, "ENDTAB");
        begin_table("UCS", 0);
        body_.text(0, "ENDTAB");

        const std::string appids = begin_table("APPID", 1);
        begin_record("APPID", "AcDbRegAppTableRecord", appids);
        body_.text(2, "ACAD");
        body_.integer(70, 0);
        body_.text(0, "ENDTAB");

        const std::string dimstyles = begin_table("DIMSTYLE", 1);
        // DIMSTYLE carries a second subclass marker on the table itself, ahead of its record.
        body_.text(100, "AcDbDimStyleTable");
        begin_record("DIMSTYLE", "AcDbDimStyleTableRecord", dimstyles, 105);
        body_.text(2, "Standard");
        body_.integer(70, 0);
        body_.text(0, "ENDTAB");

        const std::string block_records = begin_table("BLOCK_RECORD", 2);
        // Reserved here, before the records are written, because the BLOCK entries and every
        // entity refer to these handles as owners.
        model_space_ = handles_.next();
        paper_space_ = handles_.next();
        for (const auto& [handle, name] : {std::pair{model_space_, "*Model_Space"}, std::pair{paper_space_, "*Paper_Space"}}) {
            body_.text(0, "BLOCK_RECORD");
            body_.text(5, handle);
            body_.text(330, block_records);
            body_.text(100, "AcDbSymbolTableRecord");
            body_.text(100, "AcDbBlockTableRecord");
            body_.text(2, name);
        }
        body_.text(0, "ENDTAB");

        body_.text(0, "ENDSEC");
    }

    void write_layer(const std::string& table, const DxfLayer& layer) {
        begin_record("LAYER", "AcDbLayerTableRecord", table);
        body_.text(2, layer.name);
        body_.integer(70, 0);
        body_.integer(62, layer.color);
        body_.text(6, "Continuous");
    }

    void write_blocks() {
        body_.text(0, "SECTION");
        body_.text(2, "BLOCKS");
        // Each of the two spaces gets a BLOCK/ENDBLK pair, each with its own handle and owned by
        // the matching block record; code 67 1 marks the paper-space pair.
        for (const auto& [owner, name, paper] :
             {std::tuple{model_space_, "*Model_Space", false}, std::tuple{paper_space_, "*Paper_Space", true}}) {
            body_.text(0, "BLOCK");
            body_.text(5, handles_.next());
            body_.text(330, owner);
            body_.text(100, "AcDbEntity");
            if (paper) body_.integer(67, 1);
            body_.text(8, "0");
            body_.text(100, "AcDbBlockBegin");
            body_.text(2, name);
            body_.integer(70, 0);
            body_.point(10, {});
            body_.text(3, name);
            body_.text(1, "");
            body_.text(0, "ENDBLK");
            body_.text(5, handles_.next());
            body_.text(330, owner);
            body_.text(100, "AcDbEntity");
            if (paper) body_.integer(67, 1);
            body_.text(8, "0");
            body_.text(100, "AcDbBlockEnd");
        }
        body_.text(0, "ENDSEC");
    }

    void begin_entity(std::string_view type, const DxfEntity& entity) {
        body_.text(0, type);
        body_.text(5, handles_.next());
        // Every entity is owned by model space.
        body_.text(330, model_space_);
        body_.text(100, "AcDbEntity");
        body_.text(8, entity.layer);
        body_.integer(62, entity.color);
    }

    void write_entities() {
        body_.text(0, "SECTION");
        body_.text(2, "ENTITIES");
        for (const auto& entity : drawing_.entities) {
            if (const auto* polyline = std::get_if<DxfLwPolyline>(&entity.geometry)) {
                begin_entity("LWPOLYLINE", entity);
                body_.text(100, "AcDbPolyline");
                // Code 90 is the vertex count and 70 the closed flag; vertices are written as x
                // and y only, so z is dropped.
                body_.integer(90, static_cast<long long>(polyline->vertices.size()));
                body_.integer(70, polyline->closed ? 1 : 0);
                for (const auto& v : polyline->vertices) {
                    body_.number(10, v.x);
                    body_.number(20, v.y);
                }
            } else if (const auto* spline = std::get_if<DxfSpline>(&entity.geometry)) {
                begin_entity("SPLINE", entity);
                body_.text(100, "AcDbSpline");
                body_.point(210, {0, 0, 1});
                constexpr int kPlanar = 8;
                // Flag 8 marks the spline as planar, with normal +z from code 210; a closed spline
                // adds 1, giving 9.
                body_.integer(70, kPlanar | (spline->closed ? 1 : 0));
                body_.integer(71, spline->degree);
                body_.integer(72, static_cast<long long>(spline->knots.size()));
                body_.integer(73, static_cast<long long>(spline->control_points.size()));
                body_.integer(74, 0);
                for (double knot : spline->knots) body_.number(40, knot);
                for (const auto& p : spline->control_points) body_.point(10, p);
            } else {
                // A DxfPolyline reaching the R2000 writer ends the write.
                throw DxfWriteError("POLYLINE entities are written only for release R12");
            }
        }
        body_.text(0, "ENDSEC");
    }

    void write_objects() {
        // Both dictionary handles are taken first, so the root can point to the group dictionary
        // (350) before it is written.
        const std::string root = handles_.next(), groups = handles_.next();
        body_.text(0, "SECTION");
        body_.text(2, "OBJECTS");
        body_.text(0, "DICTIONARY");
        body_.text(5, root);
        body_.text(330, "0");
        body_.text(100, "AcDbDictionary");
        body_.integer(281, 1);
        body_.text(3, "ACAD_GROUP");
        body_.text(350, groups);
        body_.text(0, "DICTIONARY");
        body_.text(5, groups);
        body_.text(330, root);
        body_.text(100, "AcDbDictionary");
        body_.integer(281, 1);
        body_.text(0, "ENDSEC");
    }

    const DxfDrawing& drawing_;
    GroupWriter body_;
    Handles handles_;
    std::string model_space_, paper_space_;
};

// No handles, owners or subclass markers: the header goes first and each section is written once,
// in order.
class R12Writer {
  public:
    R12Writer(const DxfDrawing& drawing, std::size_t capacity) : drawing_(drawing), out_(capacity) {}

    std::string write() {
        out_.text(0, "SECTION");
        out_.text(2, "HEADER");
        out_.text(9, "$ACADVER");
        out_.text(1, "AC1009");
        out_.text(9, "$EXTMIN");
        out_.point(10, drawing_.extmin);
        out_.text(9, "$EXTMAX");
        out_.point(10, drawing_.extmax);
        out_.text(0, "ENDSEC");
        write_tables();
        out_.text(0, "SECTION");
        out_.text(2, "BLOCKS");
        out_.text(0, "ENDSEC");
        write_entities();
        out_.text(0, "EOF");
        return out_.take();
    }

  private:
    void write_tables() {
        out_.text(0, "SECTION");
        out_.text(2, "TABLES");
        out_.text(0, "TABLE");
        out_.text(2, "LTYPE");
        // The single line type CONTINUOUS, which every layer names.
        out_.integer(70, 1);
        out_.text(0, "LTYPE");
        out_.text(2, "CONTINUOUS");
        out_.integer(70, 0);
        out_.text(3, "Solid line");
        out_.integer(72, 65);
        out_.integer(73, 0);
        out_.number(40, 0);
        out_.text(0, "ENDTAB");
        out_.text(0, "TABLE");
        out_.text(2, "LAYER");
        // As in R2000, the count includes the default layer "0".
        out_.integer(70, static_cast<long long>(drawing_.layers.size() + 1));
        write_layer({"0", 7});
        for (const auto& layer : drawing_.layers) write_layer(layer);
        out_.text(0, "ENDTAB");
        out_.text(0, "TABLE");
        out_.text(2, "STYLE");
        out_.integer(70, 1);
        out_.text(0, "STYLE");
        out_.text(2, "STANDARD");
        out_.integer(70, 0);
        out_.number(40, 0);
        out_.number(41, 1);
        out_.number(50, 0);
        out_.integer(71, 0);
        out_.number(42, 2.5);
        out_.text(3, "txt");
        out_.text(4, "");
        out_.text(0, "ENDTAB");
        out_.text(0, "ENDSEC");
    }

    void write_layer(const DxfLayer& layer) {
        out_.text(0, "LAYER");
        out_.text(2, layer.name);
        out_.integer(70, 0);
        out_.integer(62, layer.color);
        out_.text(6, "CONTINUOUS");
    }

    void write_entities() {
        out_.text(0, "SECTION");
        out_.text(2, "ENTITIES");
        for (const auto& entity : drawing_.entities) {
            const auto* polyline = std::get_if<DxfPolyline>(&entity.geometry);
            // Only DxfPolyline can be written here; an LwPolyline or spline entity throws.
            if (polyline == nullptr) throw DxfWriteError("release R12 has only POLYLINE entities");
            out_.text(0, "POLYLINE");
            out_.text(8, entity.layer);
            out_.integer(62, entity.color);
            // 66 1 announces the VERTEX entities that follow; the entity's own point is the
            // origin.
            out_.integer(66, 1);
            out_.point(10, {});
            out_.integer(70, polyline->closed ? 1 : 0);
            for (const auto& v : polyline->vertices) {
                out_.text(0, "VERTEX");
                out_.text(8, entity.layer);
                // Each vertex keeps all three coordinates, unlike the R2000 LWPOLYLINE.
                out_.point(10, v);
            }
            // SEQEND ends the vertex list that 66 announced.
            out_.text(0, "SEQEND");
            out_.text(8, entity.layer);
        }
        out_.text(0, "ENDSEC");
    }

    const DxfDrawing& drawing_;
    GroupWriter out_;
};

// Room for the fixed sections and about one short line pair per vertex.
std::size_t estimated_size(const DxfDrawing& drawing) {
    std::size_t vertices = 0;
    for (const auto& entity : drawing.entities)
        std::visit([&](const auto& g) {
            // The requires-expression picks per type at compile time: both polyline kinds count
            // vertices, and a spline counts control points plus knots.
            if constexpr (requires { g.vertices; }) vertices += g.vertices.size();
            else vertices += g.control_points.size() + g.knots.size();
        }, entity.geometry);
    // For example, two entities with 100 vertices in all give 8192 + 240 + 4800 = 13232 bytes.
    return 8192 + 120 * drawing.entities.size() + 48 * vertices;
}

}  // namespace

std::string dxf_write(const DxfDrawing& drawing) {
    const std::size_t capacity = estimated_size(drawing);
    // Any release other than r12 is written as R2000.
    if (drawing.release == DxfRelease::r12) return R12Writer(drawing, capacity).write();
    return R2000Writer(drawing, capacity).write();
}

}  // namespace qv::fabrication
