#include "examine/import.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <array>
#include <cstdint>
#include <limits>
#include <set>
#include <utility>
#include <variant>

#include "formats/characters.hpp"
#include "formats/directory.hpp"
#include "examine/export_reading.hpp"
#include "examine/preview.hpp"
#include "examine/records.hpp"
#include "examine/settings.hpp"
#include "run/directory_conversion.hpp"
#include "run/menu.hpp"

namespace vantel2lumaro::examine {

namespace {

// ---- Fields of each kind ------------------------------------------------------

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

// ---- One entry ---------------------------------------------------------------

// Where each row goes and what it becomes.
struct Entry {
    FileKind kind;
    std::size_t input;  // index of its source
    const Row* row;
    std::array<Byte, max_entry_size> source{};  // a directory's entry, in its version
    std::array<Byte, max_phone_book_entry_size> book{};
};

struct RowReader {
    const ImportSource& source;
    const ImportSettings& settings;
    const Row& row;
    Errors& errors;
    bool ok = true;

    void fail(std::string_view field, std::string rule) {
        errors.add(source.name, row.place, field, std::move(rule));
        ok = false;
    }

    const Cell* cell(std::string_view key) const {
        for (const auto& [name, value] : row.fields) {
            if (name == key) return &value;
        }
        return nullptr;
    }

    // A text's bytes in the code page, at most `room` of them.
    std::optional<std::string> text(std::string_view key, std::size_t room, bool nul_ends_it) {
        const Cell* value = cell(key);
        if (value == nullptr) return std::string();  // told as missing already
        if (value->type != Cell::Type::text) {
            fail(key, "is no text");
            return std::nullopt;
        }
        std::string decoded = value->text;
        if (value->from_csv && !source.csv.raw && settings.encoding != Encoding::raw) {
            Result<std::string> unescaped = unescape_text(decoded);
            if (!unescaped) {
                fail(key, unescaped.why());
                return std::nullopt;
            }
            decoded = std::move(*unescaped);
        }
        const Result<std::string> bytes = encode_text(decoded, settings.encoding);
        if (!bytes) {
            fail(key, bytes.why());
            return std::nullopt;
        }
        if (nul_ends_it && bytes->find('\0') != std::string::npos) {
            fail(key, "holds a NUL character, which would end the text there");
            return std::nullopt;
        }
        if ((*bytes).size() > room) {
            fail(key, fmt::format("{} characters, more than the {} its field holds", (*bytes).size(), room));
            return std::nullopt;
        }
        return std::move((*bytes));
    }

    // A whole number from 0 to the most `size` bytes hold.
    std::optional<std::uint32_t> number(std::string_view key, std::size_t size) {
        const Cell* value = cell(key);
        if (value == nullptr) return 0;
        long long n = 0;
        if (value->type == Cell::Type::integer) {
            n = value->integer;
        } else if (value->type == Cell::Type::text && value->from_csv && !value->text.empty() &&
                   value->text.size() <= 18 &&
                   std::all_of(value->text.begin(), value->text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            n = std::stoll(value->text);
        } else {
            fail(key, "is no whole number");
            return std::nullopt;
        }
        const long long most = size >= 4 ? 0xFFFFFFFFLL : (1LL << (8 * size)) - 1;
        if (n < 0 || n > most) {
            fail(key, fmt::format("{} does not fit its field (0 to {})", n, most));
            return std::nullopt;
        }
        return static_cast<std::uint32_t>(n);
    }
};

// The keys of the row against its kind's: each stored field there once, no
// field of another kind.
void check_keys(RowReader& reader, FileKind kind) {
    const std::vector<std::string_view>& own = keys_of(kind);
    for (const auto& [key, value] : reader.row.fields) {
        if (std::find(own.begin(), own.end(), key) == own.end()) {
            reader.fail(key, fmt::format("is no field of a {} export", kind_name(kind)));
        }
    }
    for (const std::string_view key : own) {
        const bool optional = is_unread(key) || described_field(kind, key).has_value();
        if (!optional && reader.cell(key) == nullptr) reader.fail(key, "is missing");
    }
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

// The ten header strings as the slots of a directory's header hold them.
std::optional<std::array<Byte, header_size>> header_bytes(const std::vector<std::string>& strings,
                                                          const ImportSettings& settings, const std::string& input,
                                                          Errors& errors) {
    if (strings.size() != header_slot_count) {
        errors.add(input, "", "header", fmt::format("holds {} texts, not {}", strings.size(), header_slot_count));
        return std::nullopt;
    }
    std::array<std::string, header_slot_count> bytes_of_strings;
    bool ok = true;
    for (std::size_t i = 0; i < strings.size(); ++i) {
        const std::string field = fmt::format("header {}", i + 1);
        const Result<std::string> bytes = encode_text(strings[i], settings.encoding);
        if (!bytes) {
            errors.add(input, "", field, bytes.why());
            ok = false;
        } else if ((*bytes).find('\0') != std::string::npos) {
            errors.add(input, "", field, "holds a NUL character, which would end the text there");
            ok = false;
        } else if ((*bytes).size() > header_slot_width) {
            errors.add(input, "", field,
                       fmt::format("{} characters, more than the {} a header string holds", (*bytes).size(),
                                   header_slot_width));
            ok = false;
        } else {
            bytes_of_strings[i] = std::move((*bytes));
        }
    }
    if (!ok) return std::nullopt;
    std::array<Text, header_slot_count> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        texts[i] = Text(reinterpret_cast<const Byte*>(bytes_of_strings[i].data()), bytes_of_strings[i].size());
    }
    std::array<Byte, header_size> header{};
    encode_header(header, texts);
    return header;
}

std::optional<std::array<Byte, header_size>> header_of_prefix_file(const ImportSettings& settings, Errors& errors) {
    const PrefixFileReading reading = read_prefix_file(settings.prefix_file);
    if (!reading.is_prefix_file) {
        errors.add(settings.prefix_name, "", "",
                   "is no prefix file: ten header strings of at most 25 characters, each followed by CR LF");
        return std::nullopt;
    }
    std::array<Text, header_slot_count> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = reading.lines[i].text;
    std::array<Byte, header_size> header{};
    encode_header(header, texts);
    return header;
}

std::optional<FileKind> kind_of_rows(const ImportSource& source, const ReadExport& parsed, Errors& errors) {
    std::optional<FileKind> kind = source.kind ? source.kind : parsed.kind;
    if (source.kind && parsed.kind && *source.kind != *parsed.kind) {
        errors.add(source.name, "", "kind",
                   fmt::format("is {}, not {} as --as says", kind_name(*parsed.kind), kind_name(*source.kind)));
        return std::nullopt;
    }
    if (kind) {
        if (std::find(entry_kinds.begin(), entry_kinds.end(), *kind) == entry_kinds.end()) {
            errors.add(source.name, "", "", "only exports of directories and phone books hold entries");
            return std::nullopt;
        }
        return kind;
    }
    if (!parsed.keys.empty()) return nearest_kind(parsed.keys);
    if (parsed.rows.empty()) return FileKind::dir20;  // no entry to make: any kind will do
    std::vector<std::string> keys;
    for (const auto& [key, value] : parsed.rows.front().fields) keys.push_back(key);
    return nearest_kind(keys);
}

}  // namespace

namespace {

void import_into(Imported& imported, const std::vector<ImportSource>& sources, const ImportSettings& settings,
                 Errors& errors) {
    const PhoneBookLayout layout = settings.layout;
    std::vector<ReadExport> parsed;
    parsed.reserve(sources.size());
    std::vector<Entry> entries;
    std::optional<std::array<Byte, header_size>> header;
    bool header_tried = false;
    bool unread_input = false;
    if (!settings.prefix_name.empty()) {
        header = header_of_prefix_file(settings, errors);
        header_tried = true;
    }
    std::optional<EntryVersion> first_version;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const ImportSource& source = sources[i];
        const std::size_t errors_before = imported.errors.size();
        parsed.push_back(read_export(source, errors));
        // An input that could not be read at all may have held the header
        // strings: their absence is then no error of its own.
        unread_input = unread_input ||
                       std::any_of(imported.errors.begin() + static_cast<std::ptrdiff_t>(errors_before),
                                   imported.errors.end(), [](const ImportError& error) { return error.place.empty(); });
        const ReadExport& input = parsed.back();
        const std::optional<FileKind> kind = kind_of_rows(source, input, errors);
        if (!kind) continue;
        if (!header_tried && input.header) {
            header = header_bytes(*input.header, settings, source.name, errors);
            header_tried = true;
        }
        if (is_directory(*kind) && !first_version) first_version = version_of(*kind);
        imported.inputs.push_back({source.name, *kind, input.rows.size()});
        NoExportWatch rows_read(source.name, errors);
        std::size_t rows_held = input.rows.size();
        if (!is_directory(*kind) && input.rows_not_kept == 0) {
            rows_held = zero_tail_of(source, settings, *kind, input);
            if (rows_held < input.rows.size()) {
                errors.add(source.name, input.rows[rows_held].place + " to " + input.rows.back().place, "",
                           fmt::format("entries of nothing but zero bytes, as an export with --all lists those past "
                                       "the end of a cut phone book (this one ends before entry {}); export it "
                                       "without --all, or remove those rows",
                                       rows_held + 1));
            }
        }
        for (const Row& row : std::span(input.rows).first(rows_held)) {
            Entry entry{*kind, i, &row};
            RowReader reader{source, settings, row, errors};
            check_keys(reader, *kind);
            // A row whose fields are an entry's counts as one, whatever its values.
            const bool fields_of_an_entry = reader.ok;
            const std::size_t place = entries.size();
            if (is_directory(*kind)) {
                read_directory_row(reader, entry);
                if (reader.ok) {
                    const EntryVersion version = version_of(*kind);
                    check_derived(
                        reader, *kind,
                        record_of_directory_entry(place, decode_entry(entry.source, version), settings.encoding));
                }
            } else {
                read_book_row(reader, entry, layout, place);
                const Bytes book = Bytes(entry.book).first(phone_book_entry_size(layout));
                if (reader.ok) check_book_values(reader, book, layout, place);
                if (reader.ok) {
                    check_derived(reader, *kind,
                                  record_of_book_entry(place, read_book_entry(book, layout), settings.encoding));
                }
            }
            entries.push_back(entry);
            if (fields_of_an_entry) {
                rows_read.good();
            } else if (!rows_read.bad()) {
                break;
            }
        }
    }
    std::size_t entries_given = entries.size();
    for (const ReadExport& input : parsed) entries_given += input.rows_not_kept;
    if (entries_given > phone_book_entry_count) {
        errors.add(
            "", "", "",
            fmt::format("the inputs hold {} entries; a phone book holds {}", entries_given, phone_book_entry_count));
    }
    if (!header_tried && !unread_input) {
        errors.add("", "", "",
                   "no input holds a directory's header strings (a CSV never does, a phone book has none): give "
                   "them with --prefix FILE");
    }
    // Each version's converter, and the letter it must offer.
    // Without a directory among the inputs, the 2.0 directory's converter
    // fills them, or the 1.1b one's where only it offers the letter.
    const EntryVersion filler_version =
        first_version ? *first_version
        : can_be_default_protocol(variant_for(EntryVersion::v2_0, layout).variant.menu_list, settings.letter)
            ? EntryVersion::v2_0
            : EntryVersion::v1_1b;
    std::array<bool, 2> versions_used{};
    versions_used[filler_version == EntryVersion::v2_0 ? 0 : 1] = true;
    for (const Entry& entry : entries) {
        if (is_directory(entry.kind)) versions_used[version_of(entry.kind) == EntryVersion::v2_0 ? 0 : 1] = true;
    }
    for (const EntryVersion version : {EntryVersion::v2_0, EntryVersion::v1_1b}) {
        if (!versions_used[version == EntryVersion::v2_0 ? 0 : 1]) continue;
        const NamedVariant& converter = variant_for(version, layout);
        if (!can_be_default_protocol(converter.variant.menu_list, settings.letter)) {
            errors.add("", "", "",
                       fmt::format("{} offers no default protocol {} (it offers {})", converter.program,
                                   settings.letter, offered_letters(converter.variant)));
        }
    }
    if (!imported.errors.empty() || !header) return;

    // The directories' entries, each version's in a directory of its own at
    // their places, converted as their converter converts them.
    std::array<std::vector<Byte>, 2> converted;
    for (const EntryVersion version : {EntryVersion::v2_0, EntryVersion::v1_1b}) {
        const std::size_t v = version == EntryVersion::v2_0 ? 0 : 1;
        if (!versions_used[v]) continue;
        std::vector<Byte> directory(directory_size(version), 0);
        std::copy(header->begin(), header->end(), directory.begin());
        const std::size_t size = entry_size(version);
        for (std::size_t place = 0; place < entries.size(); ++place) {
            const Entry& entry = entries[place];
            if (!is_directory(entry.kind) || version_of(entry.kind) != version) continue;
            std::copy_n(entry.source.begin(), size,
                        directory.begin() + static_cast<std::ptrdiff_t>(header_size + place * size));
        }
        const ConverterVariant& variant = variant_for(version, layout).variant;
        if (settings.strict) {
            for (const Change& change : changes_of_conversion(directory, variant, settings.encoding)) {
                if (change.kind == ChangeKind::default_protocol || change.position > entries.size()) continue;
                const Entry& entry = entries[change.position - 1];
                if (!is_directory(entry.kind) || version_of(entry.kind) != version) continue;
                errors.add(sources[entry.input].name, entry.row->place, change.field,
                           escaped_text(change.detail) + " (--strict)");
            }
        }
        ConvertedDirectory conversion = convert_directory(directory, variant, settings.letter);
        converted[v] = std::move(conversion.phone_book);
        if (version == filler_version) imported.prefix_file = std::move(conversion.prefix_file);
    }
    if (!imported.errors.empty()) {
        imported.prefix_file.clear();
        return;
    }
    const std::size_t book_entry = phone_book_entry_size(layout);
    const std::vector<Byte>& filler = converted[filler_version == EntryVersion::v2_0 ? 0 : 1];
    imported.phone_book.reserve(phone_book_size(layout));
    for (std::size_t place = 0; place < phone_book_entry_count; ++place) {
        const auto from = [&](const Byte* bytes) {
            imported.phone_book.insert(imported.phone_book.end(), bytes, bytes + book_entry);
        };
        if (place >= entries.size()) {
            from(filler.data() + place * book_entry);
        } else if (is_directory(entries[place].kind)) {
            const std::size_t v = version_of(entries[place].kind) == EntryVersion::v2_0 ? 0 : 1;
            from(converted[v].data() + place * book_entry);
        } else {
            from(entries[place].book.data());
        }
    }
    imported.entries = entries.size();
    return;
}

}  // namespace

Imported import_exports(const std::vector<ImportSource>& sources, const ImportSettings& settings) {
    Imported imported;
    Errors errors(imported.errors);
    import_into(imported, sources, settings, errors);
    imported.error_count = errors.count();
    errors.list_the_rest();
    return imported;
}

}  // namespace vantel2lumaro::examine
