#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

// Small helpers for declaring options whose value may be absent and flag groups whose last
// spelling wins, which the argument parser has no direct form for.
namespace qv::cli {

template <typename T>
CLI::Option* addOptionalOption(CLI::App& app, const std::string& name, std::optional<T>& target,
                               const std::string& help) {
    return app.add_option_function<T>(
        name, [&target](const T& value) { target = value; }, help);
}

template <typename Enum>
struct FlagGroup {
    std::vector<std::pair<CLI::Option*, Enum>> spellings;

    void add(CLI::App& app, const std::string& flag, Enum value, const std::string& help = "") {
        spellings.emplace_back(app.add_flag(flag, help), value);
    }

    // The value of the group's spelling that came last on the command line.
    std::optional<Enum> lastGiven(const CLI::App& app) const {
        std::optional<Enum> last;
        for (const CLI::Option* parsed : app.parse_order()) {
            for (const auto& [option, value] : spellings) {
                if (option == parsed)
                    last = value;
            }
        }
        return last;
    }
};

}  // namespace qv::cli
