#include "examine/import.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <utility>
#include <variant>

#include "formats/characters.hpp"
#include "formats/directory.hpp"
#include "examine/export_reading.hpp"
#include "examine/import_rows.hpp"
#include "examine/preview.hpp"
#include "examine/records.hpp"
#include "examine/settings.hpp"
#include "examine/wording.hpp"
#include "run/directory_conversion.hpp"
#include "run/menu.hpp"

namespace vantel2lumaro::examine {

namespace {

// The ten header strings as the slots of a directory's header hold them.
std::optional<std::array<Byte, header_size>> header_bytes(const std::vector<std::string>& strings, bool escaped,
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
        Result<std::string> unescaped = strings[i];
        if (escaped && settings.encoding != Encoding::raw) unescaped = unescape_text(strings[i]);
        if (!unescaped) {
            errors.add(input, "", field, unescaped.why());
            ok = false;
            continue;
        }
        const Result<std::string> bytes = encode_text(*unescaped, settings.encoding);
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
    // Unlike the strings of an export, these are taken as bytes, with no code page between, so the
    // encoding setting has no effect on them.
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
    // The kind given with the source comes first, then the one the export states itself, and only
    // without both are the keys compared. A contradiction between the two is an error, and the
    // caller then skips the input's rows.
    std::optional<FileKind> kind = source.kind ? source.kind : parsed.kind;
    if (source.kind && parsed.kind && *source.kind != *parsed.kind) {
        errors.add(source.name, "", "kind",
                   fmt::format("is {}, not {} as --as says", kind_name(*parsed.kind), kind_name(*source.kind)));
        return std::nullopt;
    }
    if (kind) {
        // A prefix file is a FileKind too, but its export has no rows that could become entries.
        if (std::find(entry_kinds.begin(), entry_kinds.end(), *kind) == entry_kinds.end()) {
            errors.add(source.name, "", "", "only exports of directories and phone books hold entries");
            return std::nullopt;
        }
        return kind;
    }
    // The keys of the export as a whole are preferred, as they are there even without a row.
    // Otherwise the first row decides for all, and later rows that differ get their errors from
    // check_keys.
    if (!parsed.keys.empty()) return nearest_kind(parsed.keys);
    if (parsed.rows.empty()) return FileKind::dir20;  // no entry to make: any kind will do
    std::vector<std::string> keys;
    for (const auto& [key, value] : parsed.rows.front().fields) keys.push_back(key);
    return nearest_kind(keys);
}

}  // namespace

namespace {

// The entries of one input's rows, each read and checked, appended to
// `entries`; an input whose first rows are no entries is read no further.
void read_rows(const ImportSource& source, std::size_t index, FileKind kind, const ReadExport& input,
               const ImportSettings& settings, Errors& errors, std::vector<Entry>& entries) {
    const PhoneBookLayout layout = settings.layout;
    if (has_header_row(source) && !check_header_row(source, kind, input, errors)) {
        return;
    }
    NoExportWatch rows_read(source.name, errors);
    std::size_t rows_held = input.rows.size();
    if (!is_directory(kind) && input.rows_not_kept == 0) {
        rows_held = zero_tail_of(source, settings, kind, input);
        if (rows_held < input.rows.size()) {
            errors.add(source.name, input.rows[rows_held].place + " to " + input.rows.back().place, "",
                       fmt::format("entries of nothing but zero bytes, as an export with --all lists those past "
                                   "the end of a cut phone book (this one ends before entry {}); export it "
                                   "without --all, or remove those rows",
                                   rows_held + 1));
        }
    }
    for (const Row& row : std::span(input.rows).first(rows_held)) {
        Entry entry{kind, index, &row};
        RowReader reader{source, settings, row, errors};
        check_keys(reader, kind);
        // A row whose fields are an entry's counts as one, whatever its values.
        const bool fields_of_an_entry = reader.ok;
        const std::size_t place = entries.size();
        if (is_directory(kind)) {
            read_directory_row(reader, entry);
            if (reader.ok) {
                const EntryVersion version = version_of(kind);
                check_derived(reader, kind,
                              record_of_directory_entry(place, decode_entry(entry.source, version), settings.encoding));
            }
        } else {
            read_book_row(reader, entry, layout, place);
            const Bytes book = Bytes(entry.book).first(phone_book_entry_size(layout));
            if (reader.ok) check_book_values(reader, book, layout, place);
            if (reader.ok) {
                check_derived(reader, kind,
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

// What input i's reading gives: its rows as the file holds them.
using InputReader = std::function<ReadExport(std::size_t input, Errors& errors)>;

// Every input's entries, and the header strings of the first that holds
// them (or of --prefix).
struct ReadInputs {
    std::vector<ReadExport> parsed;
    std::vector<Entry> entries;
    std::optional<std::array<Byte, header_size>> header;
    bool header_tried = false;
    bool unread_input = false;  // one could not be read at all
    std::optional<EntryVersion> first_version;
};

void read_inputs(const std::vector<ImportSource>& sources, const ImportSettings& settings, Imported& imported,
                 Errors& errors, ReadInputs& read, const InputReader& read_input) {
    read.parsed.reserve(sources.size());
    if (!settings.prefix_name.empty()) {
        read.header = header_of_prefix_file(settings, errors);
        read.header_tried = true;
    }
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const ImportSource& source = sources[i];
        const std::size_t errors_before = imported.errors.size();
        read.parsed.push_back(read_input(i, errors));
        // An input that could not be read at all may have held the header
        // strings: their absence is then no error of its own.
        read.unread_input =
            read.unread_input ||
            std::any_of(imported.errors.begin() + static_cast<std::ptrdiff_t>(errors_before), imported.errors.end(),
                        [](const ImportError& error) { return error.place.empty(); });
        const ReadExport& input = read.parsed.back();
        // What could not be read as an export has no rows to tell of.
        if (input.unreadable) continue;
        if (input.guarded_cell) {
            // A real text may begin with ', so this is only a note; --strict
            // takes no chance.
            const std::string why =
                "begins with ' before = + - @ or ', as --spreadsheet exports a text; without --spreadsheet the ' "
                "stays in the book";
            if (settings.strict) {
                errors.add(source.name, input.guarded_cell->row, input.guarded_cell->field, why + " (--strict)");
            } else {
                imported.notes.push_back(
                    fmt::format("{}: {}: {}: {}; give --spreadsheet to read the cells as "
                                "exported",
                                source.name, input.guarded_cell->row, input.guarded_cell->field, why));
            }
        }
        const std::optional<FileKind> kind = kind_of_rows(source, input, errors);
        if (!kind) continue;
        if (!read.header_tried && input.header) {
            read.header = header_bytes(*input.header, input.header_escaped, settings, source.name, errors);
            read.header_tried = true;
        }
        if (is_directory(*kind) && !read.first_version) read.first_version = version_of(*kind);
        imported.inputs.push_back({source.name, *kind, input.rows.size()});
        read_rows(source, i, *kind, input, settings, errors, read.entries);
    }
}

constexpr std::size_t slot_of(EntryVersion version) {
    return version == EntryVersion::v2_0 ? 0 : 1;
}

// The converters the book is made with: each version's of its directories,
// and the one whose filling the places after the last entry get (the first
// directory's; without one, the 2.0 directory's converter, or the 1.1b one's
// where only it offers the letter). Each must offer the letter.
struct Makers {
    EntryVersion filler = EntryVersion::v2_0;
    std::array<bool, 2> used{};
};

Makers makers_of(const ReadInputs& read, const ImportSettings& settings, Errors& errors) {
    const PhoneBookLayout layout = settings.layout;
    Makers makers;
    makers.filler =
        read.first_version ? *read.first_version
        : can_be_default_protocol(variant_for(EntryVersion::v2_0, layout).variant.menu_list, settings.letter)
            ? EntryVersion::v2_0
            : EntryVersion::v1_1b;
    makers.used[slot_of(makers.filler)] = true;
    for (const Entry& entry : read.entries) {
        if (is_directory(entry.kind)) makers.used[slot_of(version_of(entry.kind))] = true;
    }
    for (const EntryVersion version : {EntryVersion::v2_0, EntryVersion::v1_1b}) {
        if (!makers.used[slot_of(version)]) continue;
        const NamedVariant& converter = variant_for(version, layout);
        if (!can_be_default_protocol(converter.variant.menu_list, settings.letter)) {
            errors.add("", "", "",
                       fmt::format("{} offers no default protocol {} (it offers {})", converter.program,
                                   settings.letter, offered_letters(converter.variant)));
        }
    }
    return makers;
}

// The directories' entries, each version's in a directory of its own at
// their places, converted as their converter converts them; with --strict,
// every change the conversion makes is an error.
std::array<std::vector<Byte>, 2> converted_entries(const std::vector<ImportSource>& sources, const ReadInputs& read,
                                                   const Makers& makers, const ImportSettings& settings,
                                                   Imported& imported, Errors& errors) {
    std::array<std::vector<Byte>, 2> converted;
    for (const EntryVersion version : {EntryVersion::v2_0, EntryVersion::v1_1b}) {
        if (!makers.used[slot_of(version)]) continue;
        std::vector<Byte> directory(directory_size(version), 0);
        std::copy(read.header->begin(), read.header->end(), directory.begin());
        const std::size_t size = entry_size(version);
        for (std::size_t place = 0; place < read.entries.size(); ++place) {
            const Entry& entry = read.entries[place];
            if (!is_directory(entry.kind) || version_of(entry.kind) != version) continue;
            std::copy_n(entry.source.begin(), size,
                        directory.begin() + static_cast<std::ptrdiff_t>(header_size + place * size));
        }
        const ConverterVariant& variant = variant_for(version, settings.layout).variant;
        if (settings.strict) {
            for (const Change& change : changes_of_conversion(directory, variant, settings.encoding)) {
                if (change.kind == ChangeKind::default_protocol || change.position > read.entries.size()) continue;
                const Entry& entry = read.entries[change.position - 1];
                if (!is_directory(entry.kind) || version_of(entry.kind) != version) continue;
                errors.add(sources[entry.input].name, entry.row->place, change.field,
                           escaped_text(change.detail) + " (--strict)");
            }
        }
        ConvertedDirectory conversion = convert_directory(directory, variant, settings.letter);
        converted[slot_of(version)] = std::move(conversion.phone_book);
        if (version == makers.filler) imported.prefix_file = std::move(conversion.prefix_file);
    }
    return converted;
}

// The book: each place its entry's bytes (a directory's as converted, a
// book's as read), the places after the last the filler's.
void assemble_book(const ReadInputs& read, const Makers& makers, const std::array<std::vector<Byte>, 2>& converted,
                   PhoneBookLayout layout, Imported& imported) {
    const std::size_t book_entry = phone_book_entry_size(layout);
    const std::vector<Byte>& filler = converted[slot_of(makers.filler)];
    imported.phone_book.reserve(phone_book_size(layout));
    for (std::size_t place = 0; place < phone_book_entry_count; ++place) {
        const auto from = [&](const Byte* bytes) {
            imported.phone_book.insert(imported.phone_book.end(), bytes, bytes + book_entry);
        };
        if (place >= read.entries.size()) {
            from(filler.data() + place * book_entry);
        } else if (is_directory(read.entries[place].kind)) {
            from(converted[slot_of(version_of(read.entries[place].kind))].data() + place * book_entry);
        } else {
            from(read.entries[place].book.data());
        }
    }
    imported.entries = read.entries.size();
}

void import_into(Imported& imported, const std::vector<ImportSource>& sources, const ImportSettings& settings,
                 Errors& errors, const InputReader& read_input) {
    ReadInputs read;
    read_inputs(sources, settings, imported, errors, read, read_input);
    std::size_t entries_given = read.entries.size();
    for (const ReadExport& input : read.parsed) entries_given += input.rows_not_kept;
    if (entries_given > phone_book_entry_count) {
        errors.add(
            "", "", "",
            fmt::format("the inputs hold {} entries; a phone book holds {}", entries_given, phone_book_entry_count));
    }
    if (!read.header_tried && !read.unread_input) {
        errors.add("", "", "",
                   "no input holds a directory's header strings (a CSV never does, a phone book has none): give "
                   "them with --prefix FILE");
    }
    const Makers makers = makers_of(read, settings, errors);
    if (!imported.errors.empty() || !read.header) return;
    const std::array<std::vector<Byte>, 2> converted =
        converted_entries(sources, read, makers, settings, imported, errors);
    if (!imported.errors.empty()) {
        imported.prefix_file.clear();
        return;
    }
    assemble_book(read, makers, converted, settings.layout, imported);
}

Imported import_with(const std::vector<ImportSource>& sources, const ImportSettings& settings,
                     const InputReader& read_input) {
    Imported imported;
    Errors errors(imported.errors);
    import_into(imported, sources, settings, errors, read_input);
    imported.error_count = errors.count();
    errors.list_the_rest();
    return imported;
}

}  // namespace

Imported import_exports(const std::vector<ImportSource>& sources, const ImportSettings& settings) {
    return import_with(sources, settings,
                       [&](std::size_t i, Errors& errors) { return read_export(sources[i], errors); });
}

Imported import_read(const std::string& name, const ReadExport& rows, const ImportSettings& settings) {
    ImportSource source;
    source.name = name;
    source.format = ExportFormat::json;
    return import_with({source}, settings, [&](std::size_t, Errors&) { return rows; });
}

Result<std::vector<Difference>> changes_against(const std::string& name, Bytes file, const Imported& imported,
                                                const ImportSettings& settings) {
    const std::optional<FileKind> kind = recognise(file);
    if (!kind || (!is_directory(*kind) && !is_phone_book(*kind))) {
        return Failure{fmt::format("{}: is no dialing directory and no phone book to compare with ({}; {})", name,
                                   directory_sizes(), phone_book_sizes())};
    }
    // The file's own export, imported as it is: what the new book would be
    // without an edit. A phone book's lists its empty entries too, which
    // its own bytes fill; a directory's conversion fills them.
    const bool all = !is_directory(*kind);
    const Document document = read_document(file, *kind, settings.encoding, all);
    const std::string json = export_json(name, document, all);
    ImportSource source;
    source.name = name;
    source.text = json;
    source.format = ExportFormat::json;
    ImportSettings unedited = settings;
    unedited.strict = false;
    if (!is_directory(*kind)) {
        // A phone book has no header strings: the prefix files are not compared.
        unedited.prefix_name = "the new prefix file";
        unedited.prefix_file = imported.prefix_file;
    }
    const Imported expected = import_exports({source}, unedited);
    if (!expected.errors.empty()) {
        return Failure{fmt::format("{}: cannot be compared: as it is, it imports with {}: {}", name,
                                   count_of(expected.error_count, "error", "errors"), expected.errors.front().text())};
    }
    BookPair want{name, expected.phone_book, std::nullopt};
    BookPair found{"the new phone book", imported.phone_book, std::nullopt};
    if (is_directory(*kind)) {
        want.prefix_file = Bytes(expected.prefix_file);
        found.prefix_file = Bytes(imported.prefix_file);
    }
    return differences_between(want, found, settings.layout, settings.encoding);
}

}  // namespace vantel2lumaro::examine
