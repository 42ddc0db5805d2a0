#pragma once
// What the clipboard holds, as the studio takes and gives it.

#include <memory>
#include <string>

#include "app/services/desktop_outcomes.h"

class QMimeData;

namespace qv::app {

// The first copied local file whose extension (in any case) is an image type the studio opens,
// handed over unchanged; else image data, decoded and written as a new "quorvel-paste-" PNG in
// the private image folder. Text, other files and nothing at all give IncomingImage::none();
// image data that does not decode, or a PNG that cannot be written, give a warning.
IncomingImage takeClipboardImage(const QMimeData* data);

// One clipboard entry with the SVG as "image/svg+xml" (UTF-8 bytes) and as plain text.
std::unique_ptr<QMimeData> designToolMimeData(const std::string& svgText);

// Plain text marked as a secret with "x-kde-passwordManagerHint: secret", which clipboard
// managers honour by keeping it out of their history.
std::unique_ptr<QMimeData> secretTextMimeData(const std::string& secret);

}  // namespace qv::app
