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

/*
 * Option records (options_json of the functions below). A null text, or one that is empty or
 * only Unicode white space, gives every member its default. Otherwise the text is one JSON
 * object: a member left out keeps its default, unknown members are ignored, and a member given
 * twice, a value of the wrong type or anything after the object fails with status 1 and
 * "Invalid options JSON: <fault> at line L column C".
 *
 * Result records (out_json) are compact JSON objects with their members in the order listed;
 * a number that is not finite is written as null.
 */

/* The fabrication audit of the document, as JSON with the members total_paths, total_nodes,
 * open_paths, open_path_ids, live_text_count, embedded_raster_count, color_count, colors,
 * has_background_rect, unexpanded_strokes, use_element_count, nonzero_viewbox_origin,
 * overlapping_same_color_pairs, ready_for_cut and issues. Fails with "SVG XML parse failed: ..."
 * (a document type declaration is refused) or "SVG parse failed: ...". */
int32_t qv_vec_analyze_fabrication(const char* svg_utf8, char** out_json, char** out_err);

/* The editability metrics of the document, as JSON with the members path_count,
 * anchor_node_count, cubic_curve_ratio, primitive_diversity, semantic_layer_count,
 * live_text_count, embedded_raster_count, open_paths, cricut_ready_pass, byte_size and
 * editability_score (0 to 1). Fails like the audit, and with "Missing root <svg> element". */
int32_t qv_vec_compute_editability(const char* svg_utf8, char** out_json, char** out_err);

/* The document rebuilt for cutting, in a view box starting at 0 0. options_json holds
 * close_open_paths (default true), simplify_tolerance (document units, default 0: none),
 * strip_background, expand_strokes, weld_same_color, knockout_overlaps, outline_text (default
 * false) and normalize_viewbox (accepted; the view box always starts at 0 0). Live text that
 * is not outlined is carried over as its markup. Fails like the audit. */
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
