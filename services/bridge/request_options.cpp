/*
 * Reads the options several routes share from a request's JSON: the source image from base64 or a
 * file path, a candidate's display title, a region's box and the id inside a job path. Each reader
 * returns a value, returns nothing for malformed input, or throws an HTTPBridgeError carrying the
 * status the route answers with.
 */
#include "services/bridge/request_options.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

#include "base/files/home_folder.h"
#include "services/bridge/http_message.h"
#include "base/encoding/base64.h"
#include "base/imaging/image_codec.h"
#include "base/strings/strings.h"

namespace qv::BridgeOptions {
namespace {

// Absent and empty count the same, so an empty image_b64 falls through to image_path.
bool isNonEmpty(const std::optional<std::string>& text) {
    return text && !text->empty();
}

}  // namespace

RGBAImage decodeOrigRGBA(const std::optional<std::string>& imageB64, const std::optional<std::string>& imagePath,
                         ImagePathAccess pathAccess) {
    if (isNonEmpty(imageB64)) {
        const auto bytes = Base64::decode(*imageB64, Base64::Strictness::strict);
        if (!bytes)
            throw HTTPBridgeError(400, "Invalid image_b64 base64 payload.");
        return ImageCodec::loadStraightRGBA(*bytes, "image_b64");
    }
    if (isNonEmpty(imagePath)) {
        // Checked before the path is expanded or looked at, so a request without the token learns
        // nothing about which files exist.
        if (pathAccess == ImagePathAccess::refused)
            throw HTTPBridgeError(401, "Invalid or missing X-Quorvel-Token.");
        // Example: "~/a.png" becomes a.png in the home folder; "a.png" alone resolves against the
        // working directory.
        const std::filesystem::path path = std::filesystem::absolute(HomeFolder::expandingTilde(*imagePath));
        // The error_code form makes a missing or unreadable path give false, and so the 404,
        // instead of throwing.
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            throw HTTPBridgeError(404, "Image not found: " + path.string());
        return ImageCodec::loadStraightRGBA(path);
    }
    throw HTTPBridgeError(400, "Provide either image_path or image_b64.");
}

RGBAImage loadOrigRGBA(const nlohmann::json& object, ImagePathAccess pathAccess) {
    return decodeOrigRGBA(readString(object, "image_b64"), readString(object, "image_path"), pathAccess);
}

std::string candidateDisplayTitle(const std::string& name) {
    static const std::map<std::string, std::string> kTitles{
        {"fast_greedy", "Crisp"}, {"greedy", "Crisp"},          {"low_temp", "Precision"},
        {"balanced", "Smooth"},   {"facetor", "Vurur Arizu"}, {"facetor_recovery", "Recovery"}};
    // The name is lower-cased only for the lookup, so "Greedy" finds "Crisp" while an unknown name
    // keeps its own case.
    const auto found = kTitles.find(strings::toLower(name));
    return found == kTitles.end() ? name : found->second;
}

std::optional<NormalizedRect> parseNormalizedBBox(const nlohmann::json& object) {
    const auto* box = member(object, "bbox");
    if (!box)
        return std::nullopt;
    std::optional<NormalizedRect> rect;
    if (box->is_array()) {
        // A list of any other length, or with any element that is not a number, leaves rect empty
        // and the result absent.
        if (box->size() == 4 && std::all_of(box->begin(), box->end(), [](const auto& v) { return v.is_number(); }))
            rect = NormalizedRect{(*box)[0].get<double>(), (*box)[1].get<double>(), (*box)[2].get<double>(),
                                  (*box)[3].get<double>()};
    } else if (box->is_object()) {
        // The full key wins whenever it is present, even if its value is not a number; the short
        // key is read only when the full one is missing.
        const auto side = [&](const char* full, const char* shortName) -> std::optional<double> {
            const bool hasFull = box->contains(full);
            const auto& value = hasFull ? (*box)[full] : box->value(shortName, nlohmann::json());
            return value.is_number() ? std::optional(value.get<double>()) : std::nullopt;
        };
        const auto x = box->value("x", nlohmann::json()), y = box->value("y", nlohmann::json());
        const auto width = side("width", "w"), height = side("height", "h");
        if (x.is_number() && y.is_number() && width && height)
            rect = NormalizedRect{x.get<double>(), y.get<double>(), *width, *height};
    }
    if (!rect || !rect->isValidRegion())
        return std::nullopt;
    return rect->clamped();
}

std::optional<std::string> extractJobID(const std::string& path, const std::string& action) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // The <= bound takes the piece after the last slash; start then passes the end and the loop
    // stops. Example: "/jobs/ab/cancel" and "//jobs//ab/cancel/" both give jobs, ab, cancel.
    while (start <= path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        if (end > start)
            pieces.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    if (pieces.size() != 3 || pieces[0] != "jobs" || pieces[2] != action)
        return std::nullopt;
    return pieces[1];
}

}  // namespace qv::BridgeOptions
