/* A plain C program using the library through its public header alone. */

#include <stdio.h>
#include <string.h>

#include "vec/include/quorvel_vec.h"

/* Counts failed checks; main turns any nonzero count into exit status 1. */
static int failures = 0;

static void check(int condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

/* Builds an opaque 8 by 8 image whose left four columns are reddish and right four bluish, then
   traces it. */
static void traces_a_two_colour_image(void) {
    enum { kSide = 8 };
    uint8_t rgba[kSide * kSide * 4];
    for (int i = 0; i < kSide * kSide; ++i) {
        const int left = (i % kSide) < kSide / 2;
        rgba[i * 4 + 0] = left ? 230 : 20;
        rgba[i * 4 + 1] = 30;
        rgba[i * 4 + 2] = left ? 20 : 220;
        rgba[i * 4 + 3] = 255;
    }
    char* svg = NULL;
    char* err = NULL;
    const int32_t status = qv_vec_trace_facetor_rgba(rgba, kSide, kSide, 4, 6, 16, 2, &svg, &err);
    check(status == QV_VEC_STATUS_OK, "trace succeeds");
    check(err == NULL, "a successful trace leaves no message");
    if (err != NULL) fprintf(stderr, "message: %s\n", err);
    /* Each check also tests svg for NULL, so a failed trace reports failures instead of passing
       NULL to strncmp or strstr. */
    check(svg != NULL && strncmp(svg, "<?xml", 5) == 0, "the SVG starts with the XML declaration");
    check(svg != NULL && strstr(svg, " viewBox=\"0 0 8 8\">") != NULL, "the root carries the view box");
    check(svg != NULL && strstr(svg, "<path") != NULL, "the drawing has paths");
    /* Both strings are released whatever the outcome; freeing NULL is accepted, as main shows. */
    qv_vec_free_string(svg);
    qv_vec_free_string(err);
}

static void reports_a_failure_through_out_err(void) {
    char* out = NULL;
    char* err = NULL;
    /* A NULL input text must fail with status 1, leave out untouched and set a message naming the
       argument. */
    check(qv_vec_normalize_svg(NULL, &out, &err) == QV_VEC_STATUS_FAILURE, "a null input text gives status 1");
    check(out == NULL, "a failed call writes no result");
    check(err != NULL && strcmp(err, "Null pointer passed for svg_utf8") == 0, "the message names the argument");
    qv_vec_free_string(err);
    /* With a NULL error slot the call still fails through its status alone. */
    check(qv_vec_normalize_svg(NULL, &out, NULL) == QV_VEC_STATUS_FAILURE, "without an error slot the status still tells");
}

int main(void) {
    check(strcmp(qv_vec_version(), "0.1.0") == 0, "version text");
    traces_a_two_colour_image();
    reports_a_failure_through_out_err();
    /* Releasing NULL must be harmless for both free functions. */
    qv_vec_free_bytes(NULL, 0);
    qv_vec_free_string(NULL);
    return failures == 0 ? 0 : 1;
}
