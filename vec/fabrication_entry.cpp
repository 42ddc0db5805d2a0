// The fabrication, preset and CAD entry points: each reads its option record, runs the
// fabrication operation and hands its result over; an operation's message is status 1.
#include "vec/compact_json.h"
#include "vec/fabrication/audit.h"
#include "vec/fabrication/cut_ready.h"
#include "vec/fabrication/dxf_export.h"
#include "vec/fabrication/editability.h"
#include "vec/fabrication/eps_export.h"
#include "vec/fabrication/fabrication_document.h"
#include "vec/fabrication/presets.h"
#include "vec/ffi_frame.h"
#include "vec/include/quorvel_vec.h"
#include "vec/option_records.h"
#include "vec/preset_json.h"

using namespace qv::vec;
namespace fab = qv::fabrication;

namespace {

// Runs a fabrication operation, its one message becoming the call's failure.
template <class Operation>
auto fabrication_operation(Operation&& operation) {
    // Only FabricationError is translated; any other exception, such as std::bad_alloc, passes
    // through to ffi_guard, which reports it as status 2 with the "Unexpected panic" message.
    try {
        return operation();
    } catch (const fab::FabricationError& error) {
        // Rethrown as FfiFailure so ffi_guard writes the operation's own message to out_err and
        // returns status 1.
        throw FfiFailure(error.message());
    }
}

// Copies the raw bytes of a text result, without a terminating NUL, into a buffer of exactly its
// length; an empty text gives an empty buffer that release turns into the zero-length placeholder.
OwnedBytes file_bytes(const std::string& text) {
    return OwnedBytes::copy_of({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

}  // namespace

extern "C" int32_t qv_vec_analyze_fabrication(const char* svg_utf8, char** out_json, char** out_err) {
    return ffi_guard("qv_vec_analyze_fabrication", out_err, [&] {
        // The output pointer is checked before the input is read, so a null output fails with
        // status 1 before any parsing or work.
        fail_unless(out_json != nullptr, "Output string pointer must not be null");
        const auto svg = require_text(svg_utf8, "svg_utf8");
        // Only the audit itself is wrapped, so a FabricationError from it becomes status 1 with
        // its own message.
        const auto audit = fabrication_operation([&] { return fab::fabrication_audit_svg(svg); });
        const std::string json =
            write_compact_json(fab::fabrication_audit_to_json(audit), "Failed to serialize FabricationAudit JSON: ");
        // The JSON is written through out_json last, so on any failure above out_json is left
        // untouched.
        hand_over_text(json, out_json, "Output contains NUL byte: ");
    });
}

extern "C" int32_t qv_vec_compute_editability(const char* svg_utf8, char** out_json, char** out_err) {
    return ffi_guard("qv_vec_compute_editability", out_err, [&] {
        fail_unless(out_json != nullptr, "Output string pointer must not be null");
        const auto svg = require_text(svg_utf8, "svg_utf8");
        const auto metrics = fabrication_operation([&] { return fab::fabrication_compute_editability(svg); });
        const std::string json = write_compact_json(fab::editability_metrics_to_json(metrics),
                                                    "Failed to serialize EditabilityMetrics JSON: ");
        hand_over_text(json, out_json, "Output contains NUL byte: ");
    });
}

extern "C" int32_t qv_vec_prepare_cut_ready(const char* svg_utf8, const char* options_json, char** out_svg,
                                            char** out_err) {
    return ffi_guard("qv_vec_prepare_cut_ready", out_err, [&] {
        fail_unless(out_svg != nullptr, "Output string pointer must not be null");
        const auto svg = require_text(svg_utf8, "svg_utf8");
        // A null options text reaches the reader as an empty optional, which gives every option
        // its default; invalid UTF-8 in a given text fails the call first.
        const auto options = read_fabrication_options(optional_text(options_json, "options_json"));
        const std::string cut_ready =
            fabrication_operation([&] { return fab::fabrication_prepare_cut_ready(svg, options); });
        hand_over_text(cut_ready, out_svg, "Output contains NUL byte: ");
    });
}

extern "C" int32_t qv_vec_export_dxf(const char* svg_utf8, const char* options_json, uint8_t** out_bytes,
                                     size_t* out_len, char** out_err) {
    return ffi_guard("qv_vec_export_dxf", out_err, [&] {
        // Both byte outputs must be present, since the buffer pointer and its length are always
        // written together.
        fail_unless(out_bytes != nullptr && out_len != nullptr, "Output byte pointers must not be null");
        const auto svg = require_text(svg_utf8, "svg_utf8");
        const auto options = read_dxf_options(optional_text(options_json, "options_json"));
        const std::string dxf = fabrication_operation([&] { return fab::export_dxf(svg, options); });
        // DXF results go out as bytes with an explicit length rather than as a NUL-terminated
        // text, so they are released with qv_vec_free_bytes and the received length.
        hand_over_bytes(file_bytes(dxf), out_bytes, out_len);
    });
}

extern "C" int32_t qv_vec_export_eps(const char* svg_utf8, const char* options_json, uint8_t** out_bytes,
                                     size_t* out_len, char** out_err) {
    return ffi_guard("qv_vec_export_eps", out_err, [&] {
        fail_unless(out_bytes != nullptr && out_len != nullptr, "Output byte pointers must not be null");
        const auto svg = require_text(svg_utf8, "svg_utf8");
        const auto options = read_eps_options(optional_text(options_json, "options_json"));
        const std::string eps = fabrication_operation([&] { return fab::export_eps(svg, options); });
        hand_over_bytes(file_bytes(eps), out_bytes, out_len);
    });
}

extern "C" int32_t qv_vec_apply_preset(const char* svg_utf8, const char* options_json, char** out_json,
                                       uint8_t** out_zip, size_t* out_zip_len, char** out_err) {
    return ffi_guard("qv_vec_apply_preset", out_err, [&] {
        // All three outputs are checked up front because the success path writes each of them.
        fail_unless(out_json != nullptr && out_zip != nullptr && out_zip_len != nullptr,
                    "Output pointers must not be null");
        const auto svg = require_text(svg_utf8, "svg_utf8");
        const auto spec = read_preset_spec(optional_text(options_json, "options_json"));
        fab::PresetBundle bundle = fabrication_operation([&] { return fab::presets_apply(svg, spec); });
        const std::string json =
            write_compact_json(preset_bundle_to_json(bundle), "Failed to serialize PresetBundle JSON: ");
        // The JSON is finished into an owned text but not yet handed over, so a NUL byte failure
        // here leaves every output unwritten.
        OwnedText text = finish_text(json, "PresetBundle JSON contains NUL byte: ");
        // Copying the archive can throw std::bad_alloc (status 2); doing it before any output is
        // written keeps out_json from being set, and its text leaked, on a failed call.
        OwnedBytes archive = OwnedBytes::copy_of(bundle.archive);
        // all three outputs together, only once nothing can fail any more
        *out_json = text.release();
        hand_over_bytes(std::move(archive), out_zip, out_zip_len);
    });
}

extern "C" int32_t qv_vec_list_presets(char** out_json, char** out_err) {
    return ffi_guard("qv_vec_list_presets", out_err, [&] {
        fail_unless(out_json != nullptr, "Output string pointer must not be null");
        // Takes no input; the preset list is serialized and handed over as text like the other
        // JSON results.
        const std::string json =
            write_compact_json(preset_list_to_json(fab::presets_list()), "Failed to serialize PresetInfo list: ");
        hand_over_text(json, out_json, "Output contains NUL byte: ");
    });
}
