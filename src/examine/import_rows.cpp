#include "examine/import_rows.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <utility>
#include <variant>

#include "examine/settings.hpp"
#include "formats/characters.hpp"
#include "formats/directory.hpp"

namespace vantel2lumaro::examine {

namespace {

// What an entry is made of is its stored fields alone. The fields that say
// where it stood, or what no conversion writes there, are not read; those
// that tell what another field means (a directory's speed, by its baud
// code) are checked against it.
constexpr std::array<std::string_view, 3> unread_fields = {"position", "entry_number", "unexpected"};

struct Described {
    std::string_view key;
    std::string_view stored_key;
};
constexpr std::array<Described, 5> directory_descriptions = {{
    {"speed", "baud"},
    {"parity", "parity_code"},
    {"duplex", "duplex_code"},
    {"calendar_date", "date"},
    {"protocol", "protocol_code"},
}};

}  // namespace

// ---- Fields of each kind ------------------------------------------------------

bool is_unread(std::string_view key) {
    return std::find(unread_fields.begin(), unread_fields.end(), key) != unread_fields.end();
}

// The stored field that `key` describes in an export of `kind`, or nothing
// for a key that describes none; a phone book's, as its records tell them.
std::optional<std::string_view> described_field(FileKind kind, std::string_view key) {
    if (is_directory(kind)) {
        for (const Described& described : directory_descriptions) {
            if (described.key == key) return described.stored_key;
        }
        return std::nullopt;
    }
    for (const BookField& field : book_fields(layout_of(kind))) {
        if (meaning_of(field.name).key == key) return field.name;
    }
    return std::nullopt;
}

// The kind whose fields the keys are, or come nearest to.
FileKind nearest_kind(const std::vector<std::string>& keys) {
    FileKind best = FileKind::dir20;
    long best_score = -1000;
    for (const FileKind kind : entry_kinds) {
        const std::vector<std::string_view>& own = keys_of(kind);
        long score = 0;
        for (const std::string& key : keys) {
            score += std::find(own.begin(), own.end(), key) != own.end() ? 1 : -1;
        }
        score -= static_cast<long>(own.size());  // a field it lacks counts against it
        if (score > best_score) {
            best_score = score;
            best = kind;
        }
    }
    return best;
}

std::string kind_name(FileKind kind) {
    return std::string(info_of(kind).name);
}

void check_keys(RowReader& reader, FileKind kind) {
    const std::vector<std::string_view>& own = keys_of(kind);
    for (const auto& [key, value] : reader.row.fields) {
        if (std::find(own.begin(), own.end(), key) == own.end()) {
            reader.fail(key, fmt::format("is no field of a {} export", kind_name(kind)));
        }
    }
    for (const std::string_view key : own) {
        if (is_required(kind, key) && reader.cell(key) == nullptr) reader.fail(key, "is missing");
    }
}

bool is_required(FileKind kind, std::string_view key) {
    return !is_unread(key) && !described_field(kind, key).has_value();
}

std::optional<StoredMeaning> stored_value_meaning(FileKind kind, std::string_view key, std::string_view meaning) {
    const std::optional<std::string_view> stored = described_field(kind, key);
    if (!stored) return std::nullopt;
    // Each value the stored field can hold, the one typed first (a speed
    // that 1.1b stores as it is), until its record says `meaning`.
    std::size_t offset = 0;
    std::size_t size = 0;
    if (is_directory(kind)) {
        const auto field = std::find_if(source_fields.begin(), source_fields.end(),
                                        [&](const SourceField& f) { return f.name == *stored; });
        if (field == source_fields.end() || field->value != SourceValue::number) return std::nullopt;
        offset = field->offset;
        size = field->size;
    } else {
        const auto& fields = book_fields(layout_of(kind));
        const auto field =
            std::find_if(fields.begin(), fields.end(), [&](const BookField& f) { return f.name == *stored; });
        if (field == fields.end() || field->value == BookValue::text) return std::nullopt;
        offset = field->offset;
        size = field->size;
    }
    const auto record_with = [&](std::uint32_t value) {
        std::array<Byte, max_phone_book_entry_size + max_entry_size> bytes{};
        write_le(MutableBytes(bytes), offset, size, value);
        if (is_directory(kind))
            return record_of_directory_entry(0, decode_entry(bytes, version_of(kind)), Encoding::cp437);
        return record_of_book_entry(0, read_book_entry(bytes, layout_of(kind)), Encoding::cp437);
    };
    std::vector<std::uint32_t> candidates;
    const std::uint32_t most = size >= 2 ? 0xFFFF : 0xFF;
    if (!meaning.empty() && meaning.size() <= 5 &&
        std::all_of(meaning.begin(), meaning.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const auto typed = static_cast<std::uint32_t>(std::stoul(std::string(meaning)));
        if (typed <= most) candidates.push_back(typed);
    }
    for (std::uint32_t value = 0; value <= 0xFF; ++value) candidates.push_back(value);
    for (const std::uint32_t value : candidates) {
        const Record record = record_with(value);
        const Value* said = record.find(key);
        if (said != nullptr && !std::holds_alternative<std::monostate>(*said) && text_of(*said) == meaning) {
            return StoredMeaning{*stored, value};
        }
    }
    return std::nullopt;
}

bool check_header_row(const ImportSource& source, FileKind kind, const ReadExport& input, Errors& errors) {
    const std::vector<std::string_view>& own = keys_of(kind);
    const std::size_t errors_before = errors.count_of(source.name);
    for (std::size_t i = 0; i < input.keys.size(); ++i) {
        const std::string& key = input.keys[i];
        if (std::find(own.begin(), own.end(), key) != own.end()) continue;
        errors.add(source.name, "row 1", key.empty() ? fmt::format("column {}", i + 1) : key,
                   fmt::format("is no field of a {} export", kind_name(kind)));
    }
    for (const std::string_view key : own) {
        if (is_required(kind, key) && std::find(input.keys.begin(), input.keys.end(), key) == input.keys.end()) {
            errors.add(source.name, "row 1", key, "is missing from the header row");
        }
    }
    return errors.count_of(source.name) == errors_before;
}

void read_directory_row(RowReader& reader, Entry& entry) {
    const EntryVersion version = version_of(entry.kind);
    for (const SourceField& field : source_fields) {
        if (field.only_2_0 && version != EntryVersion::v2_0) continue;
        const MutableBytes bytes = MutableBytes(entry.source).subspan(field.offset, field.size);
        if (field.value == SourceValue::text) {
            if (const std::optional<std::string> text = reader.text(field.name, field.size, true)) {
                std::copy(text->begin(), text->end(), bytes.begin());
            }
        } else if (const std::optional<std::uint32_t> n = reader.number(field.name, field.size)) {
            write_le(bytes, 0, field.size, *n);
        }
    }
}

// A phone book's row in the new book's layout: the fields of that layout,
// those it has no place for left out (an error with --strict), those the
// row's layout lacks zero.
void read_book_row(RowReader& reader, Entry& entry, PhoneBookLayout layout, std::size_t place) {
    const MutableBytes book = MutableBytes(entry.book).first(phone_book_entry_size(layout));
    for (const BookField& field : book_fields(layout)) {
        const MutableBytes bytes = book.subspan(field.offset, field.size);
        if (field.name == "entry_number") {
            bytes[0] = static_cast<Byte>(place + 1);
            continue;
        }
        if (reader.cell(field.name) == nullptr) continue;
        if (field.value == BookValue::text) {
            if (const std::optional<std::string> text = reader.text(field.name, field.room(), false)) {
                bytes[0] = static_cast<Byte>(text->size());
                std::copy(text->begin(), text->end(), bytes.begin() + 1);
            }
        } else if (field.value == BookValue::character) {
            if (const std::optional<std::string> text = reader.text(field.name, 1, false)) {
                if (text->size() != 1) {
                    reader.fail(field.name, "is no single character");
                } else {
                    bytes[0] = static_cast<Byte>((*text)[0]);
                }
            }
        } else if (const std::optional<std::uint32_t> n = reader.number(field.name, field.size)) {
            write_le(bytes, 0, field.size, *n);
        }
    }
    const PhoneBookLayout own = layout_of(entry.kind);
    if (own == layout) return;
    // Layout B holds no selector: the entry gets the one a converter writes
    // for an entry that has none, as the places no input fills do.
    if (layout_has_selector(layout) && !layout_has_selector(own)) {
        book[layout_a::selector] = character_of_selector(EntryVersion::v2_0, 0);
        if (reader.settings.strict) {
            reader.fail("selector_character",
                        "layout B holds none; the book would get C, as a converter writes for an entry with none "
                        "(--strict)");
        }
    }
    for (const BookField& field : book_fields(own)) {
        const auto in_target = std::find_if(book_fields(layout).begin(), book_fields(layout).end(),
                                            [&](const BookField& f) { return f.name == field.name; });
        if (in_target != book_fields(layout).end() || field.name == "entry_number") continue;
        const Cell* value = reader.cell(field.name);
        const bool holds_nothing = value == nullptr || value->type == Cell::Type::null ||
                                   (value->type == Cell::Type::text && value->text.empty()) ||
                                   (value->type == Cell::Type::integer && value->integer == 0) ||
                                   (value->from_csv && value->text == "0");
        if (reader.settings.strict && !holds_nothing) {
            reader.fail(field.name, fmt::format("layout {} has no place for it (--strict)",
                                                layout == PhoneBookLayout::a ? "A" : "B"));
        }
    }
}

// Where a phone book's rows end in entries of nothing but zero bytes (what
// an export with --all lists past the end of a cut book), the index of the
// first of them; else the count of rows. No converter writes such an entry.
std::size_t zero_tail_of(const ImportSource& source, const ImportSettings& settings, FileKind kind,
                         const ReadExport& input) {
    const PhoneBookLayout own = layout_of(kind);
    std::vector<ImportError> unused;
    Errors quiet(unused);
    std::size_t first = input.rows.size();
    for (; first > 0; --first) {
        const Row& row = input.rows[first - 1];
        Entry entry{kind, 0, &row};
        RowReader reader{source, settings, row, quiet};
        check_keys(reader, kind);
        if (!reader.ok) break;
        read_book_row(reader, entry, own, 0);
        const Bytes book = Bytes(entry.book).first(phone_book_entry_size(own));
        const bool zero = std::all_of(book_fields(own).begin(), book_fields(own).end(), [&](const BookField& field) {
            const Bytes bytes = book.subspan(field.offset, field.size);
            return field.name == "entry_number" ||
                   std::all_of(bytes.begin(), bytes.end(), [](Byte b) { return b == 0; });
        });
        if (!reader.ok || !zero) break;
    }
    return first;
}

// The fields that describe another must say what it gives: an edit of
// one (a parity of "even" beside the code of "none") would otherwise be lost
// without a word.
void check_derived(RowReader& reader, FileKind kind, const Record& made) {
    for (const auto& [key, given] : reader.row.fields) {
        const std::optional<std::string_view> stored_key = described_field(kind, key);
        if (!stored_key) continue;
        const Value* value = made.find(key);
        if (value == nullptr) continue;
        const std::string made_text = text_of(*value);
        const bool is_null = std::holds_alternative<std::monostate>(*value);
        bool same = false;
        if (given.type == Cell::Type::null) {
            same = is_null;
        } else if (given.type == Cell::Type::integer) {
            same = !is_null && made_text == std::to_string(given.integer);
        } else if (given.type == Cell::Type::text) {
            same = given.from_csv ? given.text == made_text : !is_null && given.text == made_text;
        }
        if (!same) {
            reader.fail(key, fmt::format("says {}, but {} gives {}; edit {}, which {} follows",
                                         given.type == Cell::Type::null      ? "null"
                                         : given.type == Cell::Type::text    ? "\"" + given.text + "\""
                                         : given.type == Cell::Type::integer ? std::to_string(given.integer)
                                                                             : "a value of no use",
                                         *stored_key, is_null ? "null" : "\"" + made_text + "\"", *stored_key, key));
        }
    }
}

// A phone book's fields that hold what no conversion writes there (a letter
// the layout does not know, a class above 3): not a book Lumaro reads as
// one of its own.
void check_book_values(RowReader& reader, Bytes book, PhoneBookLayout layout, std::size_t place) {
    for (const std::string_view field : fields_no_conversion_writes(book, layout, place, every_default_letter())) {
        if (field == "other_bytes" || field == "entry_number") continue;
        const Cell* given = reader.cell(field);
        const bool digits =
            given != nullptr && !given->text.empty() &&
            std::all_of(given->text.begin(), given->text.end(), [](char c) { return c >= '0' && c <= '9'; });
        reader.fail(field, fmt::format("{} is no value that layout {} holds there",
                                       given == nullptr                     ? std::string("nothing")
                                       : given->type == Cell::Type::integer ? std::to_string(given->integer)
                                       : digits                             ? given->text
                                                                            : "\"" + given->text + "\"",
                                       layout == PhoneBookLayout::a ? "A" : "B"));
    }
}

}  // namespace vantel2lumaro::examine
