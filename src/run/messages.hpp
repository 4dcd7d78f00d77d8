// Every message a run prints besides the banner and the menu, in one place,
// so that the manual page can be checked against the very same texts. "%s"
// stands for a file name, "%lu" for a number.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vantel2lumaro::message {

inline constexpr std::string_view usage = "Usage: %s [<VANTELdir>] [<LUMAROdir>]\n";
inline constexpr std::string_view defaults_assumed = "Default file names being assumed...\n";
inline constexpr std::string_view converting = "\nConverting %s into %s and %s.\n\n";
inline constexpr std::string_view already_exists = "Warning: %s already exists!\n";
inline constexpr std::string_view rename_first = "Please rename before continuing.\n\n";
inline constexpr std::string_view unable_to_open = "unable to open %s.\n";
inline constexpr std::string_view read_error = "error reading input file.\n";
inline constexpr std::string_view write_error = "error writing output file.\n";
inline constexpr std::string_view unable_to_delete = "unable to delete %s.\n";
inline constexpr std::string_view input_ended_early =
    "Warning: %s ends after %lu of %lu bytes; the missing part was converted as empty.\n";

inline constexpr std::array all = {
    usage,          defaults_assumed, converting,  already_exists,   rename_first,
    unable_to_open, read_error,       write_error, unable_to_delete, input_ended_early,
};

// The text with each "%s" or "%lu" replaced by the next of `values`, which
// the caller has written out as text.
inline std::string format(std::string_view text, std::initializer_list<std::string_view> values) {
    std::string result;
    auto value = values.begin();
    for (std::size_t at = 0; at < text.size(); ++at) {
        const std::size_t placeholder = text.compare(at, 2, "%s") == 0 ? 2 : text.compare(at, 3, "%lu") == 0 ? 3 : 0;
        if (placeholder > 0 && value != values.end()) {
            result += *value++;
            at += placeholder - 1;
        } else {
            result += text[at];
        }
    }
    return result;
}

}  // namespace vantel2lumaro::message
