#include "vec/ffi_frame.h"
#include "vec/include/quorvel_vec.h"

using namespace qv::vec;

namespace {

[[noreturn]] void fabrication_unavailable() {
    throw FfiFailure("Fabrication, presets and CAD export are not available in this build");
}

}  // namespace

extern "C" int32_t qv_vec_analyze_fabrication(const char* svg_utf8, char** out_json, char** out_err) {
    return ffi_guard("qv_vec_analyze_fabrication", out_err, [&] {
        fail_unless(out_json != nullptr, "Output string pointer must not be null");
        require_text(svg_utf8, "svg_utf8");
        fabrication_unavailable();
    });
}

extern "C" int32_t qv_vec_compute_editability(const char* svg_utf8, char** out_json, char** out_err) {
    return ffi_guard("qv_vec_compute_editability", out_err, [&] {
        fail_unless(out_json != nullptr, "Output string pointer must not be null");
        require_text(svg_utf8, "svg_utf8");
        fabrication_unavailable();
    });
}

extern "C" int32_t qv_vec_prepare_cut_ready(const char* svg_utf8, const char* options_json, char** out_svg,
                                            char** out_err) {
    return ffi_guard("qv_vec_prepare_cut_ready", out_err, [&] {
        fail_unless(out_svg != nullptr, "Output string pointer must not be null");
        require_text(svg_utf8, "svg_utf8");
        optional_text(options_json, "options_json");
        fabrication_unavailable();
    });
}

extern "C" int32_t qv_vec_export_dxf(const char* svg_utf8, const char* options_json, uint8_t** out_bytes,
                                     size_t* out_len, char** out_err) {
    return ffi_guard("qv_vec_export_dxf", out_err, [&] {
        fail_unless(out_bytes != nullptr && out_len != nullptr, "Output byte pointers must not be null");
        require_text(svg_utf8, "svg_utf8");
        optional_text(options_json, "options_json");
        fabrication_unavailable();
    });
}

extern "C" int32_t qv_vec_export_eps(const char* svg_utf8, const char* options_json, uint8_t** out_bytes,
                                     size_t* out_len, char** out_err) {
    return ffi_guard("qv_vec_export_eps", out_err, [&] {
        fail_unless(out_bytes != nullptr && out_len != nullptr, "Output byte pointers must not be null");
        require_text(svg_utf8, "svg_utf8");
        optional_text(options_json, "options_json");
        fabrication_unavailable();
    });
}

extern "C" int32_t qv_vec_apply_preset(const char* svg_utf8, const char* options_json, char** out_json,
                                       uint8_t** out_zip, size_t* out_zip_len, char** out_err) {
    return ffi_guard("qv_vec_apply_preset", out_err, [&] {
        fail_unless(out_json != nullptr && out_zip != nullptr && out_zip_len != nullptr,
                    "Output pointers must not be null");
        require_text(svg_utf8, "svg_utf8");
        optional_text(options_json, "options_json");
        fabrication_unavailable();
    });
}

extern "C" int32_t qv_vec_list_presets(char** out_json, char** out_err) {
    return ffi_guard("qv_vec_list_presets", out_err, [&] {
        fail_unless(out_json != nullptr, "Output string pointer must not be null");
        fabrication_unavailable();
    });
}
