/*
 * Parses the comma-separated formats option into an ordered list of distinct formats, falling back
 * to svg alone.
 */
#include "services/batch/batch_format_list.h"

#include <algorithm>
#include <string>

#include "base/strings/strings.h"
#include "services/batch/batch_runner_error.h"

namespace qv::BatchOutputFormats {

std::vector<BatchOutputFormat> parseList(std::string_view text) {
    std::vector<BatchOutputFormat> formats;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view piece = strings::trim(text.substr(0, comma));
        // Text without a comma is taken whole; "png,,svg" and a trailing comma leave empty pieces,
        // which are skipped.
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        if (piece.empty())
            continue;
        const auto format = parse(piece);
        if (!format) {
            throw BatchRunnerError::invalidOption("Unsupported format '" + std::string(piece) +
                                                  "'. Expected one of: " + rawValueList() + ".");
        }
        // A repeat keeps its first position: "svg, png, svg" gives svg, then png.
        if (std::find(formats.begin(), formats.end(), *format) == formats.end())
            formats.push_back(*format);
    }
    if (formats.empty())
        formats.push_back(BatchOutputFormat::svg);
    return formats;
}

}  // namespace qv::BatchOutputFormats
