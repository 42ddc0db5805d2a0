#pragma once

#include <filesystem>
#include <string>

#include "engine/export/batch_output_format.h"

namespace qv::CLIActions {

// What convert writes, chosen by the output's extension before any work.
struct ConvertOutput {
    bool presetArchive = false;  // a machine preset's bundle; `format` is then unused
    BatchOutputFormat format = BatchOutputFormat::svg;
};

// No extension means SVG; "zip" is a machine preset's bundle, else the colour separations; every
// other extension must name a batch output format. Anything else would write one kind of file
// under another kind's name, so it throws CLIFailure::usage listing what is accepted.
ConvertOutput convertOutputFor(const std::filesystem::path& output, bool machinePreset);

}  // namespace qv::CLIActions
