/*
 * quorvel-vec: the vectorizer library's C interface.
 *
 * Every work function returns a status (QV_VEC_STATUS_OK, _FAILURE or
 * _INTERNAL below). `out_err` is always the last argument; when it is not null
 * it is cleared on entry and, on failure, receives an owned message. Result
 * outputs are written only on success. No function throws, calls exit or keeps
 * a pointer it was given.
 *
 * Input texts are NUL-terminated UTF-8; invalid UTF-8 fails the call. Every
 * returned text (results and messages) is released with qv_vec_free_string;
 * every returned byte buffer with qv_vec_free_bytes, passing the length
 * received. A byte result of length 0 comes back as a non-null pointer that
 * must not be read. The text of qv_vec_version is static and never released.
 * Flags are 0 (off) or any other value (on).
 *
 * SVG results are complete documents whose root has a view box starting at 0 0.
 * RGBA pixels are 4 bytes a pixel (red, green, blue, alpha, straight alpha),
 * rows top to bottom with no padding.
 */
#ifndef QUORVEL_VEC_H
#define QUORVEL_VEC_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Statuses of the work functions. */
#define QV_VEC_STATUS_OK 0       /* success: the outputs hold the result */
#define QV_VEC_STATUS_FAILURE 1  /* a bad argument or input; *out_err says which */
#define QV_VEC_STATUS_INTERNAL 2 /* a fault inside the library; *out_err is
                                    "Unexpected panic inside <function>" */

/* Traces `width` x `height` RGBA pixels into SVG text in *out_svg, its view box
 * the image's pixel grid.
 *   filter_speckle    patches smaller than filter_speckle x filter_speckle
 *                     pixels are dropped; 0 keeps every patch; negative counts
 *                     as 0. Usual: 4.
 *   color_precision   significant bits kept of each colour channel, 1 to 8
 *                     (values outside are clamped); more keeps finer colour
 *                     steps apart. Usual: 6.
 *   layer_difference  least colour difference, 1 to 255 (clamped), between
 *                     layers that stay apart. Usual: 16.
 *   path_precision    decimals of the path coordinates, 0 or more; negative
 *                     means the engine's default of 2.
 * `rgba` must hold exactly width * height * 4 bytes; a zero side fails. */
int32_t qv_vec_trace_facetor_rgba(const uint8_t* rgba, uint32_t width, uint32_t height,
                                  int32_t filter_speckle, int32_t color_precision, int32_t layer_difference,
                                  int32_t path_precision, char** out_svg, char** out_err);

/* Renders SVG text, its view box stretched over `width` x `height` pixels, into
 * *out_rgba (*out_len bytes), with the size drawn in *out_width and
 * *out_height. A side of 0 takes the document's own size on that side, rounded
 * up; a side above 32767 fails. `background_hex_or_null` is "rgb" or
 * "rrggbb" in hexadecimal, with or without a leading "#", painted under the
 * drawing; null or blank leaves the background transparent. */
int32_t qv_vec_render_svg_rgba(const char* svg_utf8, uint32_t width, uint32_t height,
                               const char* background_hex_or_null, uint8_t** out_rgba, size_t* out_len,
                               uint32_t* out_width, uint32_t* out_height, char** out_err);

/* As qv_vec_render_svg_rgba; a non-zero `crisp_edges` draws every shape without
 * anti-aliasing. */
int32_t qv_vec_render_svg_rgba_ex(const char* svg_utf8, uint32_t width, uint32_t height,
                                  const char* background_hex_or_null, int32_t crisp_edges, uint8_t** out_rgba,
                                  size_t* out_len, uint32_t* out_width, uint32_t* out_height, char** out_err);

/* Draws SVG text as a one-page vector PDF of `page_width` x `page_height`
 * points into *out_pdf (*out_len bytes). The outer svg element fills the page
 * as it fills a box of that many CSS pixels: its view box fitted by its own
 * preserveAspectRatio, content without one in user units from the top-left,
 * everything outside the page clipped, no background. Paths, gradients,
 * patterns and clip paths stay vector; masks and embedded images become
 * images. Equal input gives equal bytes (no dates or identifiers). A side of 0
 * or above 32767 fails, and so does a document the renderer refuses, with the
 * message qv_vec_render_svg_rgba gives. */
int32_t qv_vec_render_svg_pdf(const char* svg_utf8, uint32_t page_width, uint32_t page_height, uint8_t** out_pdf,
                              size_t* out_len, char** out_err);

/* Parses SVG text and writes it back canonically in *out_svg: styles resolved
 * into attributes, basic shapes as paths, references expanded, live text kept
 * in place. */
int32_t qv_vec_normalize_svg(const char* svg_utf8, char** out_svg, char** out_err);

/* Moves the drawing into a view box at 0 0 of the document's size. A non-zero
 * `preserve_text` keeps text as live text where it stood; 0 turns it into glyph
 * outlines. */
int32_t qv_vec_normalize_viewbox_svg(const char* svg_utf8, int32_t preserve_text, char** out_svg,
                                     char** out_err);

/* Cuts the clip rectangle out of the parent drawing and places the region
 * drawing, scaled to fit, in the placement rectangle, as a group of the given
 * id. Each rectangle is x, y, width, height in 0..1 canvas units (fractions of
 * the parent's width and height), clamped into the canvas. A null or blank
 * group id means "region-retrace-1". */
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

/* The document rebuilt for cutting, in a view box starting at 0 0, in *out_svg.
 * Options (key: JSON type, default):
 *   "close_open_paths": bool, true    close open subpaths
 *   "simplify_tolerance": number, 0   simplification tolerance in document
 *                                     units; 0 or less: none
 *   "strip_background": bool, false   remove a background rectangle
 *   "expand_strokes": bool, false     turn strokes into filled outlines
 *   "weld_same_color": bool, false    merge overlapping shapes of one colour
 *   "knockout_overlaps": bool, false  cut the overlaps between shapes away
 *   "normalize_viewbox": bool, true   accepted; the view box always starts
 *                                     at 0 0
 *   "outline_text": bool, false       turn live text into shapes that take
 *                                     part; false carries it over as its
 *                                     markup
 * Fails like the audit. */
int32_t qv_vec_prepare_cut_ready(const char* svg_utf8, const char* options_json, char** out_svg,
                                 char** out_err);

/* A DXF file in *out_bytes. Options (key: JSON type, default):
 *   "physical_width": number or null, null  drawing width in "units"
 *   "units": string, "mm"                   the units the file declares
 *   "version": string, "R2000"              "R12" or "R2000"
 *   "use_splines": bool, false              write curves as splines */
int32_t qv_vec_export_dxf(const char* svg_utf8, const char* options_json, uint8_t** out_bytes,
                          size_t* out_len, char** out_err);

/* An EPS file in *out_bytes. Options (key: JSON type, default):
 *   "cmyk": bool, false   colours as CMYK instead of RGB */
int32_t qv_vec_export_eps(const char* svg_utf8, const char* options_json, uint8_t** out_bytes,
                          size_t* out_len, char** out_err);

/* Applies a production preset: the bundle as JSON in *out_json and its files
 * as a ZIP archive in *out_zip (*out_zip_len bytes). Options (key: JSON type,
 * default):
 *   "preset_id": string, "cricut_vinyl"    "cricut_vinyl", "lightburn_laser",
 *                "screenprint_dtf", "embroidery_prep" or "journal_patent"
 *   "physical_width": number or null, null output width in "units"
 *   "units": string, "in"                  units of the physical width
 *   "max_colors": integer >= 0 or null, null  colour limit
 *   "strip_background": bool or null, null    remove a background rectangle
 *   "include_underbase": bool, true        add an underbase plate
 *   "choke_pt": number, 0.5                choke in points
 *   "trap_pt": number, 0                   trap in points
 *   "include_registration_marks": bool, true  add registration marks
 *   "variant": string, "journal"           "journal" or "patent" for
 *                                          "journal_patent" */
int32_t qv_vec_apply_preset(const char* svg_utf8, const char* options_json, char** out_json,
                            uint8_t** out_zip, size_t* out_zip_len, char** out_err);

/* The presets as a JSON array in *out_json. */
int32_t qv_vec_list_presets(char** out_json, char** out_err);

/* The library's version, a static text. */
const char* qv_vec_version(void);

/* Releases a text the library returned; null does nothing. */
void qv_vec_free_string(char* ptr);

/* Releases a byte buffer the library returned, with the length it came with;
 * null or a length of 0 does nothing. */
void qv_vec_free_bytes(uint8_t* ptr, size_t len);

#ifdef __cplusplus
}
#endif

#endif /* QUORVEL_VEC_H */
