#ifndef QUORVEL_VEC_VERSION_H
#define QUORVEL_VEC_VERSION_H

/* The vectorizer library's version, the text qv_vec_version returns. A header of its own so that
 * the command line can print it without loading the library. */
#define QV_VEC_VERSION_TEXT "0.1.0"

#endif
