// `preview`: what a conversion will change, entry by entry, before it runs:
// every field that the chosen converter cannot carry over unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "examine/code_pages.hpp"
#include "formats/bytes.hpp"
#include "run/variant.hpp"

namespace vantel2lumaro::examine {

enum class ChangeKind {
    default_protocol,  // a protocol code without a letter in the target's table
    text_cut,          // a text longer than its field's room
    speed_zero,        // a speed index past the rate table
    date_zero,         // a date that gives day 0, "no date" in a phone book
    month_past_december,
    date_changed,      // a date stored as another calendar date than its text says
    class_fallback,    // a class code in the class table's catch-all band
    parity_unknown,    // a parity code that is no known one: N
    duplex_unknown,    // a duplex code that is no known one: F
    not_carried,       // a field the target layout has no place for
    selector_changed,  // a selector past 9, which is stored as a character that is no digit
};

struct ChangeKindInfo {
    ChangeKind kind;
    std::string_view name;     // in the JSON form
    std::string_view summary;  // "N entries ..." in the summary
};

inline constexpr std::array<ChangeKindInfo, 11> change_kinds = {{
    {ChangeKind::default_protocol, "default_protocol", "with the default protocol"},
    {ChangeKind::text_cut, "text_cut", "with a text cut to its room"},
    {ChangeKind::speed_zero, "speed_zero", "with the speed 0"},
    {ChangeKind::date_zero, "date_zero", "with the day number 0"},
    {ChangeKind::month_past_december, "month_past_december", "with a month above 12"},
    {ChangeKind::date_changed, "date_changed", "with another date than the text says"},
    {ChangeKind::class_fallback, "class_fallback", "with the fallback class"},
    {ChangeKind::parity_unknown, "parity_unknown", "with an unknown parity code"},
    {ChangeKind::duplex_unknown, "duplex_unknown", "with an unknown duplex code"},
    {ChangeKind::not_carried, "not_carried", "with a field the layout does not carry"},
    {ChangeKind::selector_changed, "selector_changed", "with a selector that is no digit"},
}};

struct Change {
    std::size_t position;  // from 1, as `show` counts
    std::string_view field;
    ChangeKind kind;
    std::string detail;  // UTF-8, with texts as decode_text gives them
};

std::vector<Change> changes_of_conversion(Bytes directory, const ConverterVariant& variant, Encoding encoding);

// A change's detail, and where the letter answered at the menu decides it
// (a protocol that takes the default), that letter with its protocol:
// "... takes the default protocol, X (XMODEM)".
std::string detail_with_letter(const Change& change, std::optional<char> letter);

// A directory shorter than its version's full size: the converters read the
// missing bytes as zero, so the entries they would hold come out empty.
struct ShortInput {
    std::size_t size;       // of the file
    std::size_t full_size;  // of a whole directory of its version
    std::size_t entry_size;

    // The first entry (from 1) that the file holds no byte of; past the last
    // entry when every entry has some.
    std::size_t first_empty_entry() const;
    // The entry (from 1) that the end of the file cuts, or 0 when it ends
    // between two entries.
    std::size_t cut_entry() const;
};
std::optional<ShortInput> short_input_of(Bytes directory, EntryVersion version);

// The summary: how many used entries change, those that come out empty,
// and the entries of each kind of change.
std::string preview_summary(const std::vector<Change>& changes, std::size_t used_entries,
                            const std::optional<ShortInput>& short_input);

std::string render_preview(const std::string& file_name, std::string_view program, const std::vector<Change>& changes,
                           std::size_t used_entries, bool dos_glyphs,
                           const std::optional<ShortInput>& short_input = std::nullopt,
                           Encoding encoding = Encoding::cp437);

// The whole preview of converting `directory`, read as `version`, to
// `layout`: what the `preview` command prints and the page shows.
std::string preview_conversion(const std::string& file_name, Bytes directory, EntryVersion version,
                               PhoneBookLayout layout, Encoding encoding, bool dos_glyphs);
// The same as one JSON document, for scripts.
std::string preview_conversion_json(const std::string& file_name, Bytes directory, EntryVersion version,
                                    PhoneBookLayout layout, Encoding encoding);

}  // namespace vantel2lumaro::examine
