#pragma once
// How routes read their options from a request's JSON object (the lenient reading rule of
// base/json/lenient_members.h: what cannot be read counts as absent and the route's default
// applies), and the options several routes share: the source image, candidate titles, a region's
// box and the job id in a job path.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/imaging/rgba_image.h"
#include "base/json/lenient_members.h"
#include "engine/vec_bridge/normalized_rect.h"

namespace qv::BridgeOptions {

using LenientJSON::member;
using LenientJSON::readBool;
using LenientJSON::readInt;
using LenientJSON::readNumber;
using LenientJSON::readString;
using LenientJSON::readStringArray;

// Whether a request may name a file on this machine: a path is read only for a client that
// presented the bridge's real token, since any page allowed in without it could otherwise read
// the user's images through the bridge.
enum class ImagePathAccess { allowed, refused };

// The source image: "image_b64" (strict standard base64, no white space or data-URL prefix)
// wins when not empty; else "image_path" (a leading "~" is the home folder, a relative path
// resolves against the working directory). Throws HTTPBridgeError 400 "Invalid image_b64 base64
// payload.", 404 "Image not found: <path>", 401 for a path under ImagePathAccess::refused, 400
// "Provide either image_path or image_b64."; decoding errors propagate.
RGBAImage decodeOrigRGBA(const std::optional<std::string>& imageB64, const std::optional<std::string>& imagePath,
                         ImagePathAccess pathAccess);
RGBAImage loadOrigRGBA(const nlohmann::json& object, ImagePathAccess pathAccess);

// "Crisp", "Precision", "Smooth", "Vurur Arizu", "Recovery" for the known candidate names in any
// letter case; any other name unchanged.
std::string candidateDisplayTitle(const std::string& name);

// "bbox" as [x, y, w, h] or {"x","y","width"|"w","height"|"h"}, clamped to the unit square;
// absent when malformed or no wider and taller than 0.001.
std::optional<NormalizedRect> parseNormalizedBBox(const nlohmann::json& object);

// The <id> of "/jobs/<id>/cancel" and "/jobs/<id>/timelapse.gif": the path split at "/" with empty
// pieces dropped must give exactly those three pieces; the id is returned as written.
std::optional<std::string> extractJobID(const std::string& path, const std::string& action);
inline std::optional<std::string> extractCancelJobID(const std::string& path) {
    return extractJobID(path, "cancel");
}
inline std::optional<std::string> extractTimelapseJobID(const std::string& path) {
    return extractJobID(path, "timelapse.gif");
}

}  // namespace qv::BridgeOptions
