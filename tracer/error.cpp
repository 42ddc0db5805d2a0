/*
 * Builds Error values. Each named factory fixes a Kind together with its message, and the
 * text-only constructor delegates with Kind::Other, leaving what() as the given text.
 */
#include "tracer/error.h"

namespace qv::tracer {

Error::Error(const std::string& text) : Error(Kind::Other, text) {}

Error::Error(Kind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}

Error Error::empty_image() {
    return Error(Kind::EmptyImage, "input image is empty");
}

Error Error::no_key_color() {
    return Error(Kind::NoKeyColor, "unable to find an unused color in image to use as key");
}

Error Error::unsupported(const std::string& what) {
    return Error(Kind::Unsupported, "unsupported: " + what);
}

Error Error::cancelled() {
    return Error(Kind::Cancelled, "conversion cancelled");
}

}  // namespace qv::tracer
