/*
 * Traces a raster image into SVG with the facetor and saves it. The output path is checked against
 * the input before anything loads; the image is decoded as straight RGBA, its pixels and size go
 * to the tracer with fixed tuning values, and the SVG is written atomically before its byte count
 * is printed.
 */
#include <filesystem>
#include <iostream>

#include "base/files/atomic_file.h"
#include "cli/cli_actions.h"
#include "cli/output_path.h"
#include "base/imaging/image_codec.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv::CLIActions {

void runFacetor(const std::string& input, const std::string& output) {
    refuseOutputOverInput(input, output);
    const RGBAImage image = ImageCodec::loadStraightRGBA(std::filesystem::path(input));
    // The four tuning values are fixed here, so this command offers no way to change them.
    const std::string svg = FerroxVecBridge::traceFacetor(image.pixels, image.width, image.height,
                                                          /*filterSpeckle=*/4, /*colorPrecision=*/6,
                                                          /*layerDifference=*/16, /*pathPrecision=*/2);
    Files::writeFileAtomically(output, svg);
    std::cout << "Saved " << output << " (" << svg.size() << " bytes) via native Ferrox Facetor" << std::endl;
}

}  // namespace qv::CLIActions
