#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/conversion/conversion_defaults.h"

// The parsed values of the conversion commands, kept exactly as typed: the actions trim, lowercase
// and check them.
namespace qv {

// Flag groups in which the last spelling given wins; absent when none was given.
enum class DaemonPreference { useDaemon, noDaemon, noUseDaemon };
enum class UnderbasePreference { underbase, noUnderbase };

inline bool resolvesToUseDaemon(std::optional<DaemonPreference> daemon) {
    return !daemon || *daemon == DaemonPreference::useDaemon;
}
inline bool resolvesToIncludeUnderbase(std::optional<UnderbasePreference> preference) {
    return !preference || *preference == UnderbasePreference::underbase;
}

// The conversion flags that convert, batch and trace share, bound once (conversion_commands.cpp);
// trace binds only those its chain reads.
struct ConversionFlags {
    std::string mode = kDefaultModeName;
    std::string precision = kDefaultPrecision;
    std::optional<std::string> preset;
    std::optional<UnderbasePreference> underbasePref;
    std::string variant = kDefaultPresetVariant;
    std::optional<std::string> palette;
    std::optional<int64_t> maxColors;
    bool currentColor = false;
    bool retype = false;
    bool outlineText = false;
    bool stripBackground = false;
    bool noColorSnap = false;
    bool cutReady = false;
    bool weld = false;
    bool knockout = false;
    bool expandStrokes = false;
    std::optional<double> widthMm;
    std::optional<double> widthIn;
    std::string dxfVersion = "r12";  // the default version as a user types it
    bool cmyk = false;
    int64_t maxTokens = kDefaultMaxTokens;
    std::optional<double> minSsim;
    bool autoFallback = false;

    bool includeUnderbase() const { return resolvesToIncludeUnderbase(underbasePref); }
};

struct ConvertCommand : ConversionFlags {
    std::string input;
    std::string output;
    std::optional<DaemonPreference> daemon;

    bool useDaemon() const { return resolvesToUseDaemon(daemon); }
};

struct BatchCommand : ConversionFlags {
    std::vector<std::string> inputs;
    std::string outDir = "./quorvel_out";
    bool recursive = false;
    bool watch = false;
    std::string formats = "svg";
    bool skipExisting = false;
    std::optional<std::string> report;
    std::optional<DaemonPreference> daemon;
    bool json = false;
    bool dryRun = false;

    bool useDaemon() const { return resolvesToUseDaemon(daemon); }
};

struct TraceCommand : ConversionFlags {
    std::string input;
    std::string output;
};

struct ServeNativeCommand {
    uint16_t port = 47821;
    bool noToken = false;
    std::string precision = "q8";
};

struct MCPCommand {
    std::string precision = "q8";
    bool noDaemon = false;
};

}  // namespace qv
