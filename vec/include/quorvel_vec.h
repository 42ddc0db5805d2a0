/*
 * quorvel-vec: the vectorizer library's C interface.
 *
 * Every work function returns a status: 0 success, 1 failure described by a
 * message, 2 internal failure. `out_err` is always the last argument; when it is
 * not null it is cleared on entry and, on failure, receives an owned message.
 * Result outputs are written only on success.
 *
 * Texts are NUL-terminated UTF-8. Every returned text (results and messages)
 * is released with qv_vec_free_string; every returned byte buffer with
 * qv_vec_free_bytes, passing the length received. A byte result of length 0
 * comes back as a non-null pointer that must not be read. The text of
 * qv_vec_version is static and never released. Flags are 0 (off) or any other
 * value (on).
 */
#ifndef QUORVEL_VEC_H
#define QUORVEL_VEC_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int32_t qv_vec_trace_facetor_rgba(const uint8_t* rgba, uint32_t width, uint32_t height,
                                  int32_t filter_speckle, int32_t color_precision, int32_t layer_difference,
                                  int32_t path_precision, char** out_svg, char** out_err);

int32_t qv_vec_render_svg_rgba(const char* svg_utf8, uint32_t width, uint32_t height,
                               const char* background_hex_or_null, uint8_t** out_rgba, size_t* out_len,
                               uint32_t* out_width, uint32_t* out_height, char** out_err);

int32_t qv_vec_render_svg_rgba_ex(const char* svg_utf8, uint32_t width, uint32_t height,
                                  const char* background_hex_or_null, int32_t crisp_edges, uint8_t** out_rgba,
                                  size_t* out_len, uint32_t* out_width, uint32_t* out_height, char** out_err);

int32_t qv_vec_normalize_svg(const char* svg_utf8, char** out_svg, char** out_err);

int32_t qv_vec_normalize_viewbox_svg(const char* svg_utf8, int32_t preserve_text, char** out_svg,
                                     char** out_err);

/* Each rectangle is x, y, width, height in 0..1 canvas units. A null group id
 * means "region-retrace-1". */
int32_t qv_vec_clip_replace_region(const char* parent_svg_utf8, const char* region_svg_utf8,
                                   const char* group_id_or_null, double clip_x, double clip_y,
                                   double clip_width, double clip_height, double placement_x,
                                   double placement_y, double placement_width, double placement_height,
                                   char** out_svg, char** out_err);

int32_t qv_vec_analyze_fabrication(const char* svg_utf8, char** out_json, char** out_err);

int32_t qv_vec_compute_editability(const char* svg_utf8, char** out_json, char** out_err);

/* A null options_json means every option takes its default. */
int32_t qv_vec_prepare_cut_ready(const char* svg_utf8, const char* options_json, char** out_svg,
                                 char** out_err);

int32_t qv_vec_export_dxf(const char* svg_utf8, const char* options_json, uint8_t** out_bytes,
                          size_t* out_len, char** out_err);

int32_t qv_vec_export_eps(const char* svg_utf8, const char* options_json, uint8_t** out_bytes,
                          size_t* out_len, char** out_err);

int32_t qv_vec_apply_preset(const char* svg_utf8, const char* options_json, char** out_json,
                            uint8_t** out_zip, size_t* out_zip_len, char** out_err);

int32_t qv_vec_list_presets(char** out_json, char** out_err);

const char* qv_vec_version(void);

void qv_vec_free_string(char* ptr);

void qv_vec_free_bytes(uint8_t* ptr, size_t len);

#ifdef __cplusplus
}
#endif

#endif /* QUORVEL_VEC_H */
