#include "companion/usage_errors.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "companion/help_format.hpp"

namespace vantel2lumaro::companion {

namespace {

// The edits (a letter put in, left out, changed, or two swapped) that make
// `a` into `b`.
std::size_t edits_between(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// The command's option closest to what was typed, where one is close: a
// few letters off, or what was typed is how it begins.
std::optional<std::string> nearest_option(const CLI::App& command, std::string_view typed) {
    std::optional<std::string> nearest;
    std::size_t best = std::max<std::size_t>(2, typed.size() / 4) + 1;
    for (const CLI::Option* option : command.get_options()) {
        for (const std::string& name : option->get_lnames()) {
            const std::string full = "--" + name;
            const std::size_t edits = typed.size() > 3 && full.starts_with(typed) ? 1 : edits_between(typed, full);
            if (edits < best) {
                best = edits;
                nearest = full;
            }
        }
    }
    return nearest;
}

const CLI::Option* long_option(const CLI::App& command, std::string_view name) {
    for (const CLI::Option* option : command.get_options()) {
        const std::vector<std::string>& names = option->get_lnames();
        if (std::find(names.begin(), names.end(), name) != names.end()) return option;
    }
    return nullptr;
}

const CLI::Option* short_option(const CLI::App& command, char letter) {
    for (const CLI::Option* option : command.get_options()) {
        const std::vector<std::string>& names = option->get_snames();
        if (std::find(names.begin(), names.end(), std::string(1, letter)) != names.end()) return option;
    }
    return nullptr;
}

bool takes_a_value(const CLI::Option* option) {
    return option->get_expected_max() > 0;
}

std::string no_option_of(const CLI::App& command, const std::string& typed, std::string_view as_option) {
    if (const std::optional<std::string> nearest = nearest_option(command, as_option)) {
        return fmt::format("{} is no option of {}; did you mean {}?", typed, command.get_name(), *nearest);
    }
    return fmt::format("{} is no option of {}; a file whose name begins with - goes after --", typed,
                       command.get_name());
}

}  // namespace

std::optional<std::string> unknown_option(const CLI::App& command, const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") return std::nullopt;
        if (argument.size() < 2 || argument[0] != '-') continue;
        if (argument[1] == '-') {
            const std::string_view typed = std::string_view(argument).substr(0, argument.find('='));
            const CLI::Option* option = long_option(command, typed.substr(2));
            if (option == nullptr) return no_option_of(command, argument, typed);
            if (takes_a_value(option) && typed.size() == argument.size()) ++i;
            continue;
        }
        // One letter, or letters of flags together ("-nq"), or a letter
        // with its value ("-j8").
        for (std::size_t at = 1; at < argument.size(); ++at) {
            const CLI::Option* option = short_option(command, argument[at]);
            if (option == nullptr) return no_option_of(command, argument, argument);
            if (takes_a_value(option)) {
                if (at + 1 == argument.size()) ++i;
                break;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> missing_argument(const CLI::App& command) {
    const HelpFormatter names;
    for (const CLI::Option* option : command.get_options()) {
        if (!option->get_required() || option->count() > 0) continue;
        const std::string name =
            option->get_positional() ? names.make_option_name(option, true) : "--" + option->get_lnames().front();
        return name + " is required";
    }
    return std::nullopt;
}

}  // namespace vantel2lumaro::companion
