#pragma once
// Which installed family and weight draws a line of lettering in a raster image, in which colour,
// at which size, where and with how much letter spacing. The text is rendered in every plausible
// installed face through the vectorizer library and each rendering is scored against the ink.

#include <string_view>

#include "base/imaging/rgba_image.h"
#include "engine/text/font_match_result.h"
#include "engine/text/recognized_text_box.h"

namespace qv::FontMatcher {

// Never throws: an unusable image (no pixels, or fewer bytes than width x height x 4), a box too
// small to judge, text no installed face covers and renderer failures all end in the fallback
// answer (the catalogue's first family, weight 600, size 1.35 ink heights). Safe from any thread.
FontMatchResult match(std::string_view text, const RGBAImage& image, const RecognizedTextBox& ocrBox);

}  // namespace qv::FontMatcher
