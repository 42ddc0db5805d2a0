#pragma once
// Colour text as the toolkit's colours: what swatches, chips and wells draw, and the text a picked
// colour gives back.

#include <optional>
#include <string>
#include <string_view>

#include <QColor>

namespace qv::app::inspector {

// The display colour of hex text (see colorFromHex); none when the text is no colour.
std::optional<QColor> colorFromHexText(std::string_view text);
// "#rrggbb" of a picked colour in sRGB, opacity dropped; none for an invalid colour.
std::optional<std::string> hexTextOf(const QColor& color);

}  // namespace qv::app::inspector
