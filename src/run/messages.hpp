// Every message a run prints besides the banner and the menu, in one place,
// so that the manual page can be checked against the very same texts. "%s"
// stands for a file name, "%lu" for a number.
#pragma once

#include <array>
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

// Goes through `text` in order: `on_text` takes each stretch of plain text,
// `on_value` the index of each "%s" or "%lu" in turn, for the first
// `value_count` of them; a placeholder past those stays as it is written.
template <typename OnText, typename OnValue>
void expand(std::string_view text, std::size_t value_count, OnText on_text, OnValue on_value) {
    const auto placeholder_at = [&](std::size_t at) -> std::size_t {
        const std::string_view rest(text.data() + at, text.size() - at);
        return rest.starts_with("%s") ? 2 : rest.starts_with("%lu") ? 3 : 0;
    };
    std::size_t next_value = 0;
    std::size_t plain_start = 0;
    for (std::size_t at = 0; at < text.size() && next_value < value_count; ++at) {
        if (const std::size_t placeholder = placeholder_at(at); placeholder > 0) {
            on_text(std::string_view(text.data() + plain_start, at - plain_start));
            on_value(next_value++);
            at += placeholder - 1;
            plain_start = at + 1;
        }
    }
    on_text(std::string_view(text.data() + plain_start, text.size() - plain_start));
}

}  // namespace vantel2lumaro::message
