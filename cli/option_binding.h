#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

// Small helpers for declaring options whose value may be absent and flag groups whose last
// spelling wins, which the argument parser has no direct form for.
namespace qv::cli {

// The argument parser reads a 64-bit integer that does not fit as the nearest one it can hold;
// such a value is a rejected command line like any other text that is not a number.
inline const CLI::Validator& fitsInt64() {
    static const CLI::Validator validator(
        [](std::string& text) {
            errno = 0;
            char* end = nullptr;
            (void)std::strtoll(text.c_str(), &end, 0);
            return errno == ERANGE ? "Value " + text + " is out of range" : std::string();
        },
        "");
    return validator;
}

template <typename T>
CLI::Option* addOptionalOption(CLI::App& app, const std::string& name, std::optional<T>& target,
                               const std::string& help) {
    CLI::Option* option = app.add_option_function<T>(
        name, [&target](const T& value) { target = value; }, help);
    if constexpr (std::is_same_v<T, std::int64_t>)
        option->check(fitsInt64());
    return option;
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
