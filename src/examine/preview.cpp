/*
 * Compares the used entries of a directory with what a converter variant can carry, and reports
 * the differences as text or as JSON. changes_of_conversion decodes the entries in order and
 * changes_of_entry appends one Change for each difference it finds, so the list is grouped by
 * position, which render_preview needs for its headings. Counts of entries go through sets of
 * positions, since one entry can have several changes. ShortInput works out from sizes alone which
 * entries a short file leaves empty or cut. preview_conversion and preview_conversion_json run all
 * these steps on the same bytes.
 */
#include "examine/preview.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>

#include "formats/conversions.hpp"
#include "formats/directory.hpp"
#include "formats/phone_book.hpp"
#include "examine/records.hpp"
#include "examine/wording.hpp"

namespace vantel2lumaro::examine {

namespace {

// A text from the file between quotes, for a change's detail; the detail is
// escaped whole where it is shown.
std::string in_quotes(Text text, Encoding encoding) {
    return '"' + decode_text(text, encoding) + '"';
}

// A date is carried over when its day number is the calendar date its text
// names; every other date is listed with what it becomes.
template <typename Add>
void changes_of_date(Text date, Encoding encoding, Add add) {
    // Calls `add` at most once. The switch has no default, so a new DateFate would be listed as no
    // change until it gets a case here.
    const DateOutcome outcome = date_outcome(date);
    const std::string text = in_quotes(date, encoding);
    switch (outcome.fate) {
        case DateFate::kept:
            return;
        case DateFate::no_three_numbers:
            add("date", ChangeKind::date_zero, text + " gives no month, day and year: day number 0");
            return;
        case DateFate::month_past_december:
            add("date", ChangeKind::month_past_december,
                fmt::format("{} has the month {}: it counts the whole year", text, outcome.numbers.month));
            return;
        case DateFate::day_number_zero:
        // Both fates tell the old date and the new one. `said` is empty when the text names no
        // calendar date, which picks the second wording; day number 0 is never turned into a
        // calendar date.
        case DateFate::moved: {
            const bool zero = outcome.fate == DateFate::day_number_zero;
            const std::string becomes =
                zero ? std::string("no date (day number 0)") : iso_date(calendar_date_of_day(outcome.day_number));
            add("date", zero ? ChangeKind::date_zero : ChangeKind::date_changed,
                outcome.said ? fmt::format("{} ({}) becomes {}", text, iso_date(*outcome.said), becomes)
                             : fmt::format("{} is no calendar date: it becomes {}", text, becomes));
            return;
        }
    }
}

// The checks do not depend on each other, so one entry can add several changes, and their order
// here is the order of the lines in the preview. `position` counts from 1.
void changes_of_entry(std::size_t position, const SourceEntry& e, const ConverterVariant& variant, Encoding encoding,
                      std::vector<Change>& changes) {
    // The field's name is kept as a view, not copied, so it has to outlive the list of changes.
    // The calls below pass literals or the names held in carried_texts.
    const auto add = [&](std::string_view field, ChangeKind kind, std::string detail) {
        changes.push_back({position, field, kind, std::move(detail)});
    };
    const PhoneBookLayout layout = variant.phone_book_layout;
    const std::string_view layout_name = layout == PhoneBookLayout::a ? "layout A" : "layout B";

    if (takes_default_protocol(e.protocol, variant.protocol_table)) {
        // A code can stand for a known protocol and still have no letter in this variant's table.
        // The detail then names the protocol, otherwise it gives the code alone.
        const std::optional<char> known = known_protocol_letter(e.protocol);
        add("protocol", ChangeKind::default_protocol,
            known ? fmt::format("{} (code {}) has no letter here: it takes the default protocol",
                                protocol_name(*known).value_or(""), e.protocol)
                  : fmt::format("code {} has no letter: it takes the default protocol", e.protocol));
    }
    // `carried.text` is a pointer to a member of SourceEntry, so one loop body serves all the
    // listed texts. `carried.in` gives the text's place in the layout, or nothing where the layout
    // has none.
    for (const CarriedText& carried : carried_texts) {
        const Text text = e.*(carried.text);
        const std::optional<TextField> field = carried.in(layout);
        if (!field) {
            // An empty text loses nothing, so a layout without a place for it is no change.
            if (!text.empty()) {
                add(carried.field, ChangeKind::not_carried,
                    fmt::format("{} is not carried by {}", in_quotes(text, encoding), layout_name));
            }
        } else if (text_is_cut(text, field->room)) {
            // The text is shown whole, then the part past the room: 12 characters in a room of 10
            // lose the last 2. subspan needs a text at least as long as the room, which holds for
            // one that is cut.
            add(carried.field, ChangeKind::text_cut,
                fmt::format("{} is cut to {} characters, losing {}", in_quotes(text, encoding), field->room,
                            in_quotes(text.subspan(field->room), encoding)));
        }
    }
    if (!speed_is_known(e.baud, e.version)) {
        add("speed", ChangeKind::speed_zero, fmt::format("index {} is past the rate table: speed 0", e.baud));
    }
    changes_of_date(e.date, encoding, add);
    // Where the layout has a class, only a code that falls to the catch-all counts as a change;
    // where it has none, any code but 0 is lost. The selector below follows the same pattern.
    if (layout_has_class(layout)) {
        if (class_is_catch_all(e.class_code, variant.class_table)) {
            add("class", ChangeKind::class_fallback,
                fmt::format("code {} has no class of its own: class {}", e.class_code,
                            class_of_code(e.class_code, variant.class_table)));
        }
    } else if (e.class_code != 0) {
        add("class", ChangeKind::not_carried, fmt::format("code {} is not carried by {}", e.class_code, layout_name));
    }
    if (!layout_has_selector(layout)) {
        if (e.selector != 0) {
            add("selector", ChangeKind::not_carried, fmt::format("{} is not carried by {}", e.selector, layout_name));
        }
    } else if (selector_is_no_digit(e.version, e.selector)) {
        // An array of one byte lets decode_text show the stored character in the same code page as
        // the other texts.
        const Byte stored[1] = {character_of_selector(e.version, e.selector)};
        add("selector", ChangeKind::selector_changed,
            fmt::format("{} becomes \"{}\", which is no digit", e.selector, decode_text(stored, encoding)));
    }
    if (!parity_is_known(e.parity)) {
        add("parity", ChangeKind::parity_unknown,
            fmt::format("code {} is no known parity: {}", e.parity, parity_letter(e.parity)));
    }
    if (!duplex_is_known(e.duplex)) {
        add("duplex", ChangeKind::duplex_unknown,
            fmt::format("code {} is no known duplex: {}", e.duplex, duplex_letter(e.duplex)));
    }
}

}  // namespace

// Walks the fixed number of entries whatever the length of the file. Bytes past its end are read
// as zero, so a short directory needs no special case here.
std::vector<Change> changes_of_conversion(Bytes directory, const ConverterVariant& variant, Encoding encoding) {
    std::vector<Change> changes;
    const std::size_t size = entry_size(variant.source_version);
    for (std::size_t index = 0; index < directory_entry_count; ++index) {
        std::vector<Byte> bytes(size);
        copy_zero_padded(directory, header_size + index * size, bytes);
        const SourceEntry entry = decode_entry(bytes, variant.source_version);
        // An entry is used when it has a name or a number. read_directory sets its `used` flags by
        // the same test, and the two must agree, or the summary could count more changed entries
        // than used ones.
        if (entry.name.empty() && entry.number.empty()) continue;
        changes_of_entry(index + 1, entry, variant, encoding, changes);
    }
    return changes;
}

// Only a change to the default protocol depends on the letter; other changes keep their detail
// even when a letter is given. A letter without a protocol name is still shown, with "no protocol"
// after it.
std::string detail_with_letter(const Change& change, std::optional<char> letter) {
    if (change.kind != ChangeKind::default_protocol || !letter) return change.detail;
    const std::optional<std::string_view> name = protocol_name(*letter);
    return fmt::format("{}, {} ({})", change.detail, *letter, name.value_or("no protocol"));
}

// Rounds up to the number of entries that the file reaches into, then takes the next one. With
// entries of 100 bytes, 250 bytes after the header reach into 3 entries, so the first empty one is
// 4; 200 bytes give 3. The early return also keeps the unsigned subtraction from wrapping.
std::size_t ShortInput::first_empty_entry() const {
    if (size <= header_size) return 1;
    return (size - header_size + entry_size - 1) / entry_size + 1;
}

// Rounds down instead: with entries of 100 bytes, 250 bytes after the header fill 2 and leave 50,
// so entry 3 is cut. A file that ends within its header cuts no entry.
std::size_t ShortInput::cut_entry() const {
    if (size <= header_size || (size - header_size) % entry_size == 0) return 0;
    return (size - header_size) / entry_size + 1;
}

// A file of full size or longer gives nothing, so `size` is less than `full_size` in the result.
std::optional<ShortInput> short_input_of(Bytes directory, EntryVersion version) {
    if (directory.size() >= directory_size(version)) return std::nullopt;
    return ShortInput{directory.size(), directory_size(version), entry_size(version)};
}

namespace {

// Counts from the first empty entry to the last. Were there 100 entries and the first empty one
// were 98, this gives 101 - 98 = 3. The minimum holds the result at 0, where an unsigned
// difference would wrap, when the first empty entry lies past the end.
std::size_t empty_entries(const ShortInput& input) {
    return directory_entry_count + 1 - std::min(input.first_empty_entry(), directory_entry_count + 1);
}

// What the end of a short directory costs, in the converters' terms.
std::string short_input_note(const std::string& shown_name, std::string_view program, const ShortInput& input) {
    // Built from up to three clauses: the header, the empty entries and the cut entry. A file
    // shorter than the header has no cut entry, so the "and" leads to the empty entries.
    std::string what;
    if (input.size < header_size) what = "the header strings it lacks are empty, and ";
    const std::size_t empty = empty_entries(input);
    if (empty == 1) {
        what += fmt::format("entry {} comes out empty", input.first_empty_entry());
    } else if (empty > 1) {
        what += fmt::format("{} entries from entry {} on come out empty", empty, input.first_empty_entry());
    }
    // When the file ends inside the last entry, no entry is empty and this clause stands alone,
    // without the semicolon. The remainder is what the entry keeps: 50 bytes for 250 after the
    // header and entries of 100.
    if (const std::size_t cut = input.cut_entry(); cut != 0) {
        what += fmt::format("{}entry {} keeps only its first {}", empty > 0 ? "; " : "", cut,
                            count_of((input.size - header_size) % input.entry_size, "byte", "bytes"));
    }
    // Relies on `size` being less than `full_size`, as short_input_of makes it.
    const std::size_t missing = input.full_size - input.size;
    return fmt::format("{} ends after {} of {} bytes: the {} missing {} converted as zero, so {}, as {} warns.\n",
                       shown_name, input.size, input.full_size, count_of(missing, "byte", "bytes"),
                       missing == 1 ? "is" : "are", what, program);
}

}  // namespace

std::string preview_summary(const std::vector<Change>& changes, std::size_t used_entries,
                            const std::optional<ShortInput>& short_input) {
    // An entry with three changes counts once.
    std::set<std::size_t> changed_entries;
    for (const Change& change : changes) changed_entries.insert(change.position);
    std::string out = fmt::format("Summary: {} of {} {}.\n", changed_entries.size(),
                                  count_of(used_entries, "used entry", "used entries"),
                                  changed_entries.size() == 1 ? "changes" : "change");
    if (short_input) {
        if (const std::size_t empty = empty_entries(*short_input); empty > 0) {
            out += fmt::format("  {} {} empty: the file ends early\n", empty,
                               empty == 1 ? "entry comes out" : "entries come out");
        }
    }
    // The lines follow the order of change_kinds, and a kind without entries gets none. An entry
    // counts under each kind it has, so the lines can add up to more than the total above them.
    for (const ChangeKindInfo& kind : change_kinds) {
        std::set<std::size_t> entries;
        for (const Change& change : changes) {
            if (change.kind == kind.kind) entries.insert(change.position);
        }
        if (!entries.empty()) {
            out += fmt::format("  {} {} {}\n", entries.size(), entries.size() == 1 ? "entry" : "entries", kind.summary);
        }
    }
    return out;
}

std::string render_preview(const std::string& file_name, std::string_view program, const std::vector<Change>& changes,
                           std::size_t used_entries, bool dos_glyphs, const std::optional<ShortInput>& short_input,
                           Encoding encoding) {
    const std::string& shown_name = file_name;
    std::string out = fmt::format("{}: what {} changes in the {}\n", shown_name, program,
                                  count_of(used_entries, "used entry", "used entries"));
    if (short_input) out += short_input_note(shown_name, program, *short_input);
    out += "\n";
    // No change has position 0, so the first one always starts a heading. A list not grouped by
    // position would repeat headings.
    std::size_t last_position = 0;
    for (const Change& change : changes) {
        if (change.position != last_position) {
            out += fmt::format("entry {}\n", change.position);
            last_position = change.position;
        }
        // The detail is escaped only here; the JSON form gives it as it was built.
        out += fmt::format("  {}: {}\n", change.field, escaped_text(change.detail, encoding, dos_glyphs));
    }
    if (changes.empty()) out += "Every field of every used entry is carried over unchanged.\n";
    out += "\n" + preview_summary(changes, used_entries, short_input);
    // Counted apart from the summary because this line is printed even when no entry takes the
    // default protocol.
    std::set<std::size_t> defaults;
    for (const Change& change : changes) {
        if (change.kind == ChangeKind::default_protocol) defaults.insert(change.position);
    }
    out += fmt::format("The letter answered at the menu decides the protocol of {} {}.\n", defaults.size(),
                       defaults.size() == 1 ? "entry" : "entries");
    return out;
}

std::string preview_conversion(const std::string& file_name, Bytes directory, EntryVersion version,
                               PhoneBookLayout layout, Encoding encoding, bool dos_glyphs) {
    const NamedVariant& named = variant_for(version, layout);
    // The document serves only for its `used` flags, which are set for all entries; the last
    // argument spares building records for unused ones.
    const Document document = read_document(directory, directory_kind(version), encoding, false);
    const auto used = static_cast<std::size_t>(std::count(document.used.begin(), document.used.end(), true));
    return render_preview(file_name, named.program, changes_of_conversion(directory, named.variant, encoding), used,
                          dos_glyphs, short_input_of(directory, version), encoding);
}

std::string preview_conversion_json(const std::string& file_name, Bytes directory, EntryVersion version,
                                    PhoneBookLayout layout, Encoding encoding) {
    using Json = nlohmann::ordered_json;
    const NamedVariant& named = variant_for(version, layout);
    const Document document = read_document(directory, directory_kind(version), encoding, false);
    const std::vector<Change> changes = changes_of_conversion(directory, named.variant, encoding);
    // The result of the search is used untested, so each ChangeKind needs its row in change_kinds.
    const auto name_of = [](ChangeKind kind) {
        return std::string(std::find_if(change_kinds.begin(), change_kinds.end(), [&](const ChangeKindInfo& info) {
                               return info.kind == kind;
                           })->name);
    };
    Json listed = Json::array();
    std::set<std::size_t> changed;
    Json by_kind = Json::object();
    std::map<ChangeKind, std::set<std::size_t>> entries_of_kind;
    for (const Change& change : changes) {
        listed.push_back({{"entry", change.position},
                          {"field", std::string(change.field)},
                          {"kind", name_of(change.kind)},
                          {"detail", change.detail}});
        changed.insert(change.position);
        entries_of_kind[change.kind].insert(change.position);
    }
    // Looking up a kind without changes creates an empty set, so each kind in the table appears in
    // the JSON, with 0 where it has no entries.
    for (const ChangeKindInfo& info : change_kinds) by_kind[std::string(info.name)] = entries_of_kind[info.kind].size();
    // Stays null for a directory of full size.
    Json short_input = nullptr;
    if (const std::optional<ShortInput> input = short_input_of(directory, version)) {
        short_input = {
            {"size", input->size},
            {"full_size", input->full_size},
            {"first_empty_entry", empty_entries(*input) == 0 ? Json(nullptr) : Json(input->first_empty_entry())},
            {"cut_entry", input->cut_entry() == 0 ? Json(nullptr) : Json(input->cut_entry())}};
    }
    const Json json = {
        {"file", file_name},
        {"program", std::string(named.program)},
        {"used_entries", std::count(document.used.begin(), document.used.end(), true)},
        {"short_input", short_input},
        {"changes", listed},
        {"changed_entries", changed.size()},
        {"entries_by_kind", by_kind},
    };
    // Bytes that are not valid UTF-8, which a file name may hold, are replaced by U+FFFD; the
    // default handler would throw.
    return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace vantel2lumaro::examine
