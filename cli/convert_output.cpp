/*
 * Turns convert's output path into what gets written. The extension, with its dot dropped and
 * lowercased, picks SVG, a machine preset's bundle, the colour separations or a parsed batch
 * format. Any other extension throws a usage failure.
 */
#include "cli/convert_output.h"

#include "cli/cli_failure.h"
#include "base/strings/strings.h"

namespace qv::CLIActions {

ConvertOutput convertOutputFor(const std::filesystem::path& output, bool machinePreset) {
    const std::string dotted = output.extension().string();
    // Example: "Logo.SVG" gives dotted ".SVG" and extension "svg". The error message quotes the
    // dotted form as it was typed.
    const std::string extension = strings::toLower(dotted.empty() ? dotted : dotted.substr(1));
    if (extension.empty())
        return {false, BatchOutputFormat::svg};
    if (extension == "zip")
        return machinePreset ? ConvertOutput{true, BatchOutputFormat::svg}
                             : ConvertOutput{false, BatchOutputFormat::separations};
    if (const auto format = BatchOutputFormats::parse(extension))
        return {false, *format};
    throw CLIFailure::usage("Unsupported output extension '" + dotted +
                            "'. Expected no extension (SVG), .zip or one of: " +
                            BatchOutputFormats::rawValueList() + ".");
}

}  // namespace qv::CLIActions
