#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

struct ConvertCommand {
    std::string input;
    std::string output;
    std::string mode = "accurate";
    std::string precision = "q8";
    std::optional<std::string> preset;
    std::optional<UnderbasePreference> underbasePref;
    std::string variant = "journal";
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
    std::string dxfVersion = "r12";
    bool cmyk = false;
    int64_t maxTokens = 12000;
    std::optional<double> minSsim;
    bool autoFallback = false;
    std::optional<DaemonPreference> daemon;

    bool includeUnderbase() const { return resolvesToIncludeUnderbase(underbasePref); }
    bool useDaemon() const { return resolvesToUseDaemon(daemon); }
};

struct BatchCommand {
    std::vector<std::string> inputs;
    std::string outDir = "./quorvel_out";
    bool recursive = false;
    bool watch = false;
    std::string mode = "accurate";
    std::string precision = "q8";
    std::optional<std::string> preset;
    std::optional<UnderbasePreference> underbasePref;
    std::string variant = "journal";
    std::string formats = "svg";
    std::optional<double> minSsim;
    bool autoFallback = false;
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
    std::string dxfVersion = "r12";
    bool cmyk = false;
    int64_t maxTokens = 12000;
    bool skipExisting = false;
    std::optional<std::string> report;
    std::optional<DaemonPreference> daemon;
    bool json = false;
    bool dryRun = false;

    bool includeUnderbase() const { return resolvesToIncludeUnderbase(underbasePref); }
    bool useDaemon() const { return resolvesToUseDaemon(daemon); }
};

struct TraceCommand {
    std::string input;
    std::string output;
    std::string mode = "accurate";
    std::string precision = "q8";
    bool noColorSnap = false;
    int64_t maxTokens = 12000;
    bool retype = false;
    bool outlineText = false;
    bool weld = false;
    bool knockout = false;
    bool expandStrokes = false;
    std::optional<double> widthMm;
    std::optional<double> widthIn;
    std::string dxfVersion = "r12";
    bool cmyk = false;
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
