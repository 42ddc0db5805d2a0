/*
 * Implements the watch recipe's derived values and its JSON. A format goes to JSON as its table
 * raw value and is read back only from an exact raw value. The output folder is resolved from
 * trimmed typed text, and the command line is built as a list of words joined by spaces.
 * equivalentCLICommand reuses outputDirectoryURL and orderedBatchFormats, so with a watched folder
 * the line names the same folder and formats the studio uses.
 */
#include "app/model/watch_recipe.h"

#include <charconv>

#include <QDir>
#include <QString>
#include <nlohmann/json.hpp>

#include "base/encoding/shell_quote.h"
#include "base/json/record_codec.h"
#include "base/json/record_families.h"

namespace qv::app {
namespace {

constexpr const char* kDefaultOutputFolderName = "quorvel_out";
// Shown in the copied command when no folder is watched yet, for the user to replace.
constexpr const char* kWatchFolderPlaceholder = "/path/to/watch-folder";

std::string trimmed(const std::string& text) {
    // QString's trimmed() also removes line feeds and tabs, so "   \n" becomes empty.
    return QString::fromStdString(text).trimmed().toStdString();
}

std::filesystem::path expandedUserPath(const std::string& text) {
    // Only "~" alone or "~/…" is expanded: for "~", substr(1) is empty and gives the home folder
    // itself; "~/Exports" gives home/"Exports". Forms like "~name" go to absolute() like any other
    // relative text.
    if (text == "~" || text.rfind("~/", 0) == 0)
        return std::filesystem::path(QDir::homePath().toStdString()) / text.substr(std::min<size_t>(2, text.size()));
    return std::filesystem::absolute(text);
}

// Two decimals with a point whatever the process locale is.
std::string twoDecimals(double value) {
    char buffer[64];
    // std::to_chars does not use the locale, so 0.95 is always "0.95" and 1.0 is "1.00", never
    // with a comma.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return std::string(buffer, result.ptr);
}

std::string joined(const std::vector<std::string>& words, const char* separator) {
    std::string out;
    for (const auto& word : words) {
        // The separator goes only between words, so an empty list gives an empty string.
        if (!out.empty())
            out += separator;
        out += word;
    }
    return out;
}

}  // namespace

std::string batchFormatWord(WatchOutputFormat format) {
    switch (format) {
        case WatchOutputFormat::svg: return "svg";
        case WatchOutputFormat::cutSvg: return "cut-svg";
        case WatchOutputFormat::dxf: return "dxf";
        case WatchOutputFormat::eps: return "eps";
        case WatchOutputFormat::separationsZip: return "separations";
        case WatchOutputFormat::reactTSX: return "tsx";
        case WatchOutputFormat::png2x: return "png";
    }
    // Reached only for a value outside the seven enumerators.
    return "svg";
}

void to_json(nlohmann::json& json, WatchOutputFormat format) {
    json = rawValue(format);
}

void from_json(const nlohmann::json& json, WatchOutputFormat& format) {
    // The type is checked first so a non-string fails with RecordDecodingError, not with
    // nlohmann's own type error from get<std::string>().
    if (!json.is_string())
        throw RecordDecodingError("A watch output format must be a string.");
    const auto parsed = fromRawValue<WatchOutputFormat>(json.get<std::string>());
    // The raw value must match exactly, so "pdf" or "SVG" fail here.
    if (!parsed)
        throw RecordDecodingError("\"" + json.get<std::string>() + "\" is not a watch output format.");
    format = *parsed;
}

std::filesystem::path WatchRecipe::outputDirectoryURL(const std::filesystem::path& watchedFolder) const {
    if (outputDirectoryPath) {
        const std::string typed = trimmed(*outputDirectoryPath);
        // A typed folder that trims to empty is treated as no typed folder.
        if (!typed.empty())
            return expandedUserPath(typed);
    }
    return watchedFolder / kDefaultOutputFolderName;
}

std::vector<std::string> WatchRecipe::orderedBatchFormats() const {
    std::vector<std::string> words;
    // The table is walked rather than the set, so the order is the table's whatever was chosen.
    for (const auto format : allCases<WatchOutputFormat>())
        if (outputFormats.count(format) > 0)
            words.push_back(batchFormatWord(format));
    if (words.empty())
        words.push_back(batchFormatWord(WatchOutputFormat::svg));
    return words;
}

std::string WatchRecipe::equivalentCLICommand(const std::optional<std::filesystem::path>& watchedFolder,
                                              double minSSIM, bool autoFallback) const {
    const std::string watchPath = watchedFolder ? watchedFolder->string() : kWatchFolderPlaceholder;
    std::string outputPath;
    // With a watched folder, the studio's own resolution is used: trimmed, "~" expanded and made
    // absolute.
    if (watchedFolder)
        outputPath = outputDirectoryURL(*watchedFolder).string();
    else if (outputDirectoryPath && !trimmed(*outputDirectoryPath).empty())
        outputPath = *outputDirectoryPath;
    else
        outputPath = watchPath + "/" + kDefaultOutputFolderName;

    // Both paths are single-quoted, so spaces and quotes in them survive the shell.
    std::vector<std::string> words{"quorvel", "batch", ShellText::singleQuoted(watchPath), "--out-dir",
                                   ShellText::singleQuoted(outputPath)};
    if (watchSubfolders)
        words.push_back("-r");
    words.push_back("--watch");
    words.push_back("--mode");
    // The trace mode's raw value goes in unquoted.
    words.push_back(rawValue(traceMode));
    // Only an empty id is left out; an id of whitespace is kept and quoted.
    if (presetID && !presetID->empty()) {
        words.push_back("--preset");
        words.push_back(ShellText::singleQuoted(*presetID));
    }
    words.push_back("--formats");
    // The formats form one word joined by commas, e.g. "svg,dxf,png".
    words.push_back(joined(orderedBatchFormats(), ","));
    words.push_back("--min-ssim");
    words.push_back(twoDecimals(minSSIM));
    if (autoFallback)
        words.push_back("--auto-fallback");
    return joined(words, " ");
}

void to_json(nlohmann::json& json, const WatchRecipe& recipe) {
    // Writes each field listed in RecordTable<WatchRecipe> under its camelCase name.
    RecordJSON::write(json, recipe);
}
void from_json(const nlohmann::json& json, WatchRecipe& recipe) {
    // Reads the same fields, under the codec's decoding options.
    RecordJSON::read(json, recipe, recordDecoding());
}

}  // namespace qv::app
