// Little CMS is opened the first time an image brings a profile, so the images that bring none
// never map it.
#include "base/imaging/icc_conversion.h"

#include <lcms2.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "base/loading/on_demand_library.h"

namespace qv::imaging_detail {

namespace {

// The Little CMS functions the conversions call.
struct LittleCMSLibrary {
    // Each member has the exact type of the lcms2.h function it is resolved from, so calls are
    // checked against that header.
    decltype(&cmsOpenProfileFromMem) openProfileFromMem;
    decltype(&cmsCloseProfile) closeProfile;
    decltype(&cmsCreate_sRGBProfile) createSRGBProfile;
    decltype(&cmsGetColorSpace) colorSpace;
    decltype(&cmsCreateTransform) createTransform;
    decltype(&cmsDeleteTransform) deleteTransform;
    decltype(&cmsDoTransform) doTransform;
};

// Little CMS, loaded on the first call from any thread; throws LibraryLoadError when it cannot be.
const LittleCMSLibrary& lcms() {
    // A function-local static is initialised once, even with concurrent callers. If the lambda
    // throws, nothing is stored and the next call tries again.
    static const LittleCMSLibrary library = [] {
        const OnDemandLibrary loaded("Little CMS", QV_LCMS2_SONAME);
        return LittleCMSLibrary{
            .openProfileFromMem = QV_RESOLVE(loaded, cmsOpenProfileFromMem),
            .closeProfile = QV_RESOLVE(loaded, cmsCloseProfile),
            .createSRGBProfile = QV_RESOLVE(loaded, cmsCreate_sRGBProfile),
            .colorSpace = QV_RESOLVE(loaded, cmsGetColorSpace),
            .createTransform = QV_RESOLVE(loaded, cmsCreateTransform),
            .deleteTransform = QV_RESOLVE(loaded, cmsDeleteTransform),
            .doTransform = QV_RESOLVE(loaded, cmsDoTransform),
        };
    }();
    return library;
}

// The deleters go through lcms(), which has already been loaded by the call that made the handle.
// unique_ptr never passes them null.
struct ProfileCloser {
    void operator()(void* profile) const { lcms().closeProfile(profile); }
};
struct TransformDeleter {
    void operator()(void* transform) const { lcms().deleteTransform(transform); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;
using Transform = std::unique_ptr<void, TransformDeleter>;

// An empty span returns before lcms() is touched, so images without a profile never load the
// library. Bytes Little CMS cannot parse also give a null Profile.
Profile openProfile(std::span<const std::uint8_t> icc) {
    if (icc.empty())
        return nullptr;
    return Profile(lcms().openProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
}

// The transform goes from the given profile to a fresh built-in sRGB profile with perceptual
// intent. The sRGB handle is closed on return, and a null result means either step failed.
Transform makeTransform(void* input, cmsUInt32Number inputFormat, cmsUInt32Number outputFormat,
                        cmsUInt32Number flags = 0) {
    const Profile srgb(lcms().createSRGBProfile());
    if (!srgb)
        return nullptr;
    return Transform(
        lcms().createTransform(input, inputFormat, srgb.get(), outputFormat, INTENT_PERCEPTUAL, flags));
}

// Rows of at most this many pixels go through lcms at once, so the grey path needs no full-size copy.
constexpr std::int64_t kChunkPixels = 4096;

}  // namespace

// Works in place. An unreadable profile, a failed transform or any colour space other than RGB and
// grey all return with the pixels unchanged.
void convertToSRGB(RGBAImage& image, std::span<const std::uint8_t> iccProfile) {
    const Profile profile = openProfile(iccProfile);
    if (!profile)
        return;
    // Assumes pixels holds 4 × width × height bytes.
    const std::int64_t count = image.width * image.height;
    std::uint8_t* pixels = image.pixels.data();
    const cmsColorSpaceSignature space = lcms().colorSpace(profile.get());
    if (space == cmsSigRgbData) {
        // cmsFLAGS_COPY_ALPHA makes the fourth byte of each input pixel pass through to the
        // output, which is the same buffer.
        const Transform transform =
            makeTransform(profile.get(), TYPE_RGBA_8, TYPE_RGBA_8, cmsFLAGS_COPY_ALPHA);
        if (!transform)
            return;
        // Chunks of kChunkPixels; 10000 pixels go as 4096, 4096 and 1808.
        for (std::int64_t done = 0; done < count; done += kChunkPixels) {
            const auto n = static_cast<cmsUInt32Number>(std::min(kChunkPixels, count - done));
            lcms().doTransform(transform.get(), pixels + done * 4, pixels + done * 4, n);
        }
    } else if (space == cmsSigGrayData) {
        const Transform transform = makeTransform(profile.get(), TYPE_GRAY_8, TYPE_RGB_8);
        if (!transform)
            return;
        // Allocated once and reused for every chunk.
        std::vector<std::uint8_t> grey(kChunkPixels);
        std::vector<std::uint8_t> rgb(kChunkPixels * 3);
        for (std::int64_t done = 0; done < count; done += kChunkPixels) {
            const std::int64_t n = std::min(kChunkPixels, count - done);
            // Byte 0 of each pixel is taken as the grey sample; the three colour bytes are written
            // back below and alpha is left alone.
            for (std::int64_t i = 0; i < n; ++i) grey[i] = pixels[(done + i) * 4];
            lcms().doTransform(transform.get(), grey.data(), rgb.data(), static_cast<cmsUInt32Number>(n));
            for (std::int64_t i = 0; i < n; ++i) {
                for (int c = 0; c < 3; ++c) pixels[(done + i) * 4 + c] = rgb[i * 3 + c];
            }
        }
    }
}

// Callers may pass the same buffer as cmyk and rgbaOut; both layouts use 4 bytes per pixel, and
// the formula reads s[3] before any byte is written.
void convertCMYKToSRGB(const std::uint8_t* cmyk, bool inverted, std::span<const std::uint8_t> iccProfile,
                       std::uint8_t* rgbaOut, std::int64_t pixelCount) {
    const Profile profile = openProfile(iccProfile);
    // Falls back to the formula when the profile is absent, unreadable, not CMYK, or no transform
    // can be built.
    if (profile && lcms().colorSpace(profile.get()) == cmsSigCmykData) {
        // TYPE_CMYK_8_REV tells Little CMS that samples hold 255 minus ink.
        const cmsUInt32Number inputFormat = inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8;
        if (const Transform transform = makeTransform(profile.get(), inputFormat, TYPE_RGBA_8)) {
            for (std::int64_t done = 0; done < pixelCount; done += kChunkPixels) {
                const auto n = static_cast<cmsUInt32Number>(std::min(kChunkPixels, pixelCount - done));
                lcms().doTransform(transform.get(), cmyk + done * 4, rgbaOut + done * 4, n);
            }
            // Alpha is forced opaque here rather than left to the transform.
            for (std::int64_t i = 0; i < pixelCount; ++i) rgbaOut[i * 4 + 3] = 255;
            return;
        }
    }
    for (std::int64_t i = 0; i < pixelCount; ++i) {
        const std::uint8_t* s = cmyk + i * 4;
        std::uint8_t* d = rgbaOut + i * 4;
        // Inverted samples hold 255 - ink, so the remaining light is a plain product.
        const unsigned k = inverted ? s[3] : 255u - s[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned ink = inverted ? s[c] : 255u - s[c];
            // Non-inverted C = 128 and K = 64 give ink 127 and k 191, and (127 × 191 + 127) / 255
            // = 95. The +127 rounds to nearest.
            d[c] = static_cast<std::uint8_t>((ink * k + 127u) / 255u);
        }
        d[3] = 255;
    }
}

}  // namespace qv::imaging_detail
