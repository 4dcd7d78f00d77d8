// An export read back by import gives the bytes it came from: a phone
// book's its own, a directory's those its converter writes; and each value
// a layout cannot hold is an error that names the input, the row, the field
// and the limit, with nothing made.
#include "examine/import.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "examine/export.hpp"
#include "examine/export_reading.hpp"
#include "examine/import_rows.hpp"
#include "examine/records.hpp"
#include "examine/workbook.hpp"
#include "formats/characters.hpp"
#include "run/directory_conversion.hpp"
#include "run/menu.hpp"

#include "support/directory_builder.hpp"

namespace vantel2lumaro::examine {
namespace {

using test::ByteVector;

struct Exported {
    std::string text;
    ExportFormat format;
    CsvOptions csv;
    std::optional<Workbook> workbook = std::nullopt;  // its sheets, for an .xlsx
};

// Every way export writes a file: JSON, JSON lines, a workbook's sheets, and
// CSV in each dialect.
std::vector<Exported> every_export(const Document& document, bool all) {
    std::vector<Exported> out = {
        {export_json("in", document, all), ExportFormat::json, {}},
        {export_jsonl(document, all), ExportFormat::jsonl, {}},
        {"", ExportFormat::xlsx, {}, export_workbook(document, all)},
    };
    for (const char delimiter : {',', ';', '\t'}) {
        for (const bool raw : {false, true}) {
            CsvOptions csv{.delimiter = delimiter, .byte_order_mark = raw, .raw = raw};
            out.push_back({export_csv(document, all, csv), ExportFormat::csv, csv});
        }
        // For spreadsheets: the guard against formulas, which a text that
        // itself begins with ' gets too, read back by --spreadsheet.
        CsvOptions guarded{.delimiter = delimiter, .byte_order_mark = true, .guard_formulas = true};
        out.push_back({export_csv(document, all, guarded), ExportFormat::csv, guarded});
    }
    return out;
}

ImportSource source_of(const Exported& exported, std::string name = "in") {
    ImportSource source{std::move(name), exported.text, exported.format, exported.csv, std::nullopt};
    if (exported.workbook) source.workbook = &*exported.workbook;
    return source;
}

// A directory whose first `used` entries are used ones (a name or a number)
// and whose others are empty, as a directory filled from the top is: an
// export without --all lists those, each in its place.
ByteVector directory_used_up_to(EntryVersion version, std::uint32_t seed, std::size_t used) {
    // The varied directory supplies the header and the entries; its used entries are packed to the
    // front here. If it has fewer used entries than asked for, the result has fewer too.
    const ByteVector varied = test::varied_directory(version, seed);
    const std::size_t size = entry_size(version);
    // Zero bytes everywhere make the places that are not filled below empty ones.
    ByteVector directory(directory_size(version), 0);
    std::copy_n(varied.begin(), header_size, directory.begin());
    std::size_t kept = 0;
    // i walks the places of the varied directory and kept those of the result. For example, if
    // places 0 and 2 are used and place 1 is not, the entry at 2 is copied to place 1.
    for (std::size_t i = 0; i < directory_entry_count && kept < used; ++i) {
        const Bytes entry = Bytes(varied).subspan(header_size + i * size, size);
        const SourceEntry decoded = decode_entry(entry, version);
        // An entry with neither name nor number counts as unused. Copied along, it would leave a
        // gap that an export without --all does not show, and the entries after it would come back
        // one place too early.
        if (decoded.name.empty() && decoded.number.empty()) continue;
        std::copy(entry.begin(), entry.end(),
                  directory.begin() + static_cast<std::ptrdiff_t>(header_size + kept * size));
        ++kept;
    }
    return directory;
}

// Collects the protocol letters that this converter's menu offers and draws one of them, since a
// letter it does not offer is an import error. The menu must offer at least one, or the remainder
// would divide by zero. Each call advances the shared generator, so the order of the draws decides
// which letters and sizes the tests see.
char some_offered_letter(const ConverterVariant& variant, std::mt19937& random) {
    std::string letters;
    for (const MenuLine& line : menu_lines) {
        if (can_be_default_protocol(variant.menu_list, line.letter)) letters += line.letter;
    }
    return letters[random() % letters.size()];
}

// Where two books first differ, for the failure message.
std::string first_difference(const std::vector<Byte>& a, const std::vector<Byte>& b, std::size_t entry_size) {
    // The sizes must be equal before std::mismatch runs, because it reads b as far as a goes.
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    const auto at = std::mismatch(a.begin(), a.end(), b.begin());
    if (at.first == a.end()) return "none";
    const auto offset = static_cast<std::size_t>(at.first - a.begin());
    // Entries count from 1 and bytes within an entry from 0: with entries of 100 bytes, offset 250
    // is entry 3 byte 50.
    return "entry " + std::to_string(offset / entry_size + 1) + " byte " + std::to_string(offset % entry_size) + ": " +
           std::to_string(*at.first) + " against " + std::to_string(*at.second);
}

// Returning a text instead of a flag lets ASSERT_EQ against "(none)" show the first error when an
// import fails.
std::string first_error(const Imported& imported) {
    return imported.errors.empty() ? std::string("(none)") : imported.errors.front().text();
}

// Two ways lead from one directory to a phone book and must meet: convert_directory does it
// directly, and the other way goes through read_document, an export and import_exports. Six seeds,
// two versions, two layouts, three encodings, all on and off, and eight exports make 1152 imports.
TEST(Import, ADirectorysExportGivesWhatItsConverterWrites) {
    std::mt19937 random(7);
    for (std::uint32_t seed = 0; seed < 6; ++seed) {
        for (const EntryVersion version : {EntryVersion::v2_0, EntryVersion::v1_1b}) {
            for (const PhoneBookLayout layout : {PhoneBookLayout::a, PhoneBookLayout::b}) {
                const ConverterVariant& variant = variant_for(version, layout).variant;
                const char letter = some_offered_letter(variant, random);
                // Seed 0 asks for a full directory; the others ask for 0 to 200 used entries, so
                // an empty directory is possible too.
                const std::size_t used = seed == 0 ? 200 : random() % 201;
                const ByteVector directory = directory_used_up_to(version, seed, used);
                // The reference result, made without any export. Its prefix file also serves as
                // input for the CSV imports below, so it has to live through the loops.
                const ConvertedDirectory expected = convert_directory(directory, variant, letter);
                const FileKind kind = version == EntryVersion::v2_0 ? FileKind::dir20 : FileKind::dir11;
                for (const Encoding encoding : {Encoding::cp437, Encoding::cp850, Encoding::raw}) {
                    // The same encoding goes into the import settings below. Read with one code
                    // page and written back with another, a byte above 0x7F could come back as a
                    // different one.
                    const Document document = read_document(directory, kind, encoding);
                    // With all off the export leaves out the empty places, and import has to fill
                    // them just as the converter does for this version.
                    for (const bool all : {true, false}) {
                        for (const Exported& exported : every_export(document, all)) {
                            SCOPED_TRACE(::testing::Message()
                                         << "version " << static_cast<int>(version) << " layout "
                                         << static_cast<int>(layout) << " seed " << seed << " used " << used
                                         << " letter " << letter << " all " << all << " format "
                                         << static_cast<int>(exported.format) << " delimiter "
                                         << static_cast<int>(exported.csv.delimiter) << " raw " << exported.csv.raw
                                         << " encoding " << static_cast<int>(encoding));
                            ImportSettings settings{.layout = layout, .letter = letter, .encoding = encoding};
                            if (exported.format == ExportFormat::csv) {
                                // A CSV holds no header strings.
                                settings.prefix_name = "in.pre";
                                // For CSV the comparison of prefix files at the end thus checks
                                // that import passes the given file on unchanged; for the JSON
                                // forms it checks that import builds the file from the exported
                                // header strings.
                                settings.prefix_file = expected.prefix_file;
                            }
                            const Imported imported = import_exports({source_of(exported)}, settings);
                            // After an error nothing is made, so comparing the bytes would add no
                            // information; the assertion ends the test here.
                            ASSERT_EQ(first_error(imported), "(none)");
                            EXPECT_EQ(first_difference(imported.phone_book, expected.phone_book,
                                                       phone_book_entry_size(layout)),
                                      "none");
                            EXPECT_TRUE(imported.prefix_file == expected.prefix_file);
                        }
                    }
                }
            }
        }
    }
}

// Here the phone book itself is exported. A converted directory supplies a realistic book, and the
// import must return that book byte for byte, so each byte has to be carried by some field of the
// export or be restored by the import.
TEST(Import, APhoneBooksExportGivesItsOwnBytes) {
    std::mt19937 random(11);
    for (std::uint32_t seed = 0; seed < 6; ++seed) {
        for (const EntryVersion version : {EntryVersion::v2_0, EntryVersion::v1_1b}) {
            for (const PhoneBookLayout layout : {PhoneBookLayout::a, PhoneBookLayout::b}) {
                const ConverterVariant& variant = variant_for(version, layout).variant;
                const char letter = some_offered_letter(variant, random);
                const ByteVector directory = directory_used_up_to(version, seed, random() % 201);
                const ConvertedDirectory book = convert_directory(directory, variant, letter);
                const FileKind kind = layout == PhoneBookLayout::a ? FileKind::book_a : FileKind::book_b;
                // The settings below name no encoding, so their default has to be the cp437 used
                // here.
                const Document document = read_document(book.phone_book, kind, Encoding::cp437);
                // Without --all the empty places are filled as a 2.0
                // directory's converter fills them.
                for (const bool all : {true, false}) {
                    // A book made from a 1.1b directory is therefore compared only when the export
                    // lists all its places.
                    if (!all && version != EntryVersion::v2_0) continue;
                    for (const Exported& exported : every_export(document, all)) {
                        SCOPED_TRACE(::testing::Message() << "seed " << seed << " letter " << letter << " all " << all
                                                          << " format " << static_cast<int>(exported.format));
                        ImportSettings settings{.layout = layout, .letter = letter};
                        settings.prefix_name = "in.pre";
                        // A phone book has no header strings, so the JSON forms need the prefix
                        // file here as well, unlike those of a directory.
                        settings.prefix_file = book.prefix_file;
                        const Imported imported = import_exports({source_of(exported)}, settings);
                        ASSERT_EQ(first_error(imported), "(none)");
                        EXPECT_EQ(first_difference(imported.phone_book, book.phone_book, phone_book_entry_size(layout)),
                                  "none");
                        EXPECT_TRUE(imported.prefix_file == book.prefix_file);
                    }
                }
            }
        }
    }
}

// Two exports merged: the first's entries, then the second's, and a book's
// entries in layout B numbered by their new places.
TEST(Import, InputsFollowEachOtherInTheOrderGiven) {
    // The first input is a directory with three used entries and the second a book with four, so
    // the merge has to convert the one and restore the other in a single result.
    const ByteVector first = directory_used_up_to(EntryVersion::v2_0, 1, 3);
    const ConvertedDirectory book = convert_directory(directory_used_up_to(EntryVersion::v2_0, 2, 4),
                                                      variant_for(EntryVersion::v2_0, PhoneBookLayout::b).variant, 'X');
    const std::string directory_json = export_json("a", read_document(first, FileKind::dir20, Encoding::cp437), false);
    const std::string book_csv = export_csv(read_document(book.phone_book, FileKind::book_b, Encoding::cp437), false);
    // The sources view directory_json and book_csv, which is why both are named variables that
    // outlive the call. Only the JSON text carries header strings.
    const Imported imported = import_exports({{"a.json", directory_json, ExportFormat::json, {}, std::nullopt},
                                              {"b.csv", book_csv, ExportFormat::csv, {}, std::nullopt}},
                                             {.layout = PhoneBookLayout::b, .letter = 'X'});
    ASSERT_EQ(first_error(imported), "(none)");
    // Three and four entries make seven. The comparisons below index by these counts, so a wrong
    // total has to stop the test.
    ASSERT_EQ(imported.entries, 7u);
    // The first input converted by itself gives the expected bytes for places 1 to 3 and the
    // expected prefix file.
    const ConvertedDirectory alone =
        convert_directory(first, variant_for(EntryVersion::v2_0, PhoneBookLayout::b).variant, 'X');
    const std::size_t size = layout_b::entry_size;
    EXPECT_TRUE(std::equal(alone.phone_book.begin(), alone.phone_book.begin() + 3 * size, imported.phone_book.begin()));
    for (std::size_t i = 0; i < 4; ++i) {
        ByteVector expected(book.phone_book.begin() + static_cast<std::ptrdiff_t>(i * size),
                            book.phone_book.begin() + static_cast<std::ptrdiff_t>((i + 1) * size));
        // Layout B stores an entry's own number, counted from 1, so that byte has to follow the
        // move: the book's first entry (i = 0) held 1 and now holds 4. The other bytes of the
        // entry must stay as they were.
        expected[layout_b::entry_number] = static_cast<Byte>(4 + i);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(),
                               imported.phone_book.begin() + static_cast<std::ptrdiff_t>((3 + i) * size)))
            << "entry " << 4 + i;
    }
    EXPECT_TRUE(imported.prefix_file == alone.prefix_file) << "the header strings of the first input that has them";
}

// A small book of layout A, exported as CSV with one field edited.
std::string book_csv_with(const std::string& key, const std::string& value, std::size_t entry = 0) {
    // Entry 0 of this book ends up in row 2 of the CSV, after the header row, which is why the
    // expected errors name row 2.
    const ConvertedDirectory book = convert_directory(directory_used_up_to(EntryVersion::v2_0, 3, 2),
                                                      variant_for(EntryVersion::v2_0, PhoneBookLayout::a).variant, 'X');
    Document document = read_document(book.phone_book, FileKind::book_a, Encoding::cp437, false);
    // The edit is made in the document after reading, so the value never has to fit the book's
    // bytes. It is stored as a text even in a number field, which looks the same in a CSV: "256"
    // is written as 256. A key that matches no field changes nothing.
    for (Field& field : document.entries[entry].fields) {
        if (field.key == key) field.value = value;
    }
    return export_csv(document, false);
}

std::string replaced(std::string text, const std::string& what, const std::string& with) {
    // Changes the first occurrence only. The text must contain what: if it does not, find gives
    // npos and std::string::replace throws.
    text.replace(text.find(what), what.size(), with);
    return text;
}

// One faulty input with the settings to import it under. Other errors may be listed beside the
// expected one.
struct BadCase {
    std::string title;
    std::vector<ImportSource> sources;
    ImportSettings settings;
    std::string error;  // one of the errors listed, or its start
};

ImportSource csv(std::string text) {
    // A deque does not move its elements when one is added at the end, so the views in earlier
    // sources stay valid. In a vector that grows the strings would move, and a short string keeps
    // its characters inside itself. Being static, the deque also keeps the texts after the
    // function returns.
    static std::deque<std::string> kept;  // the sources view their texts, which stay where they are
    kept.push_back(std::move(text));
    return {"in.csv", kept.back(), ExportFormat::csv, {}, std::nullopt};
}

ImportSource json(std::string text, ExportFormat format = ExportFormat::json) {
    static std::deque<std::string> kept;
    kept.push_back(std::move(text));
    // The input's name follows the format, and the expected errors begin with it.
    return {format == ExportFormat::json ? "in.json" : "in.jsonl", kept.back(), format, {}, std::nullopt};
}

// Ten header strings, A, B and eight empty ones, each followed by CR LF. Being a namespace
// constant, it outlives the settings that view it.
const std::string prefix_file = "A\r\nB\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";

ImportSettings settings_of(PhoneBookLayout layout = PhoneBookLayout::a, char letter = 'X', bool strict = false) {
    ImportSettings settings;
    settings.layout = layout;
    settings.letter = letter;
    settings.strict = strict;
    return settings;
}

// Needed for inputs without header strings, such as a CSV or a book; without a prefix file the
// import would report that as an error as well.
ImportSettings with_prefix(ImportSettings settings = settings_of()) {
    settings.prefix_name = "in.pre";
    settings.prefix_file = Bytes(reinterpret_cast<const Byte*>(prefix_file.data()), prefix_file.size());
    return settings;
}

// Exports a directory with one entry and edits the JSON instead of the document, so that a value
// of the wrong type or a missing key can be written. entry_changes is a JSON object whose keys
// replace or add fields in that entry.
std::string dir20_json(const std::string& entry_changes, const std::string& header = "") {
    ByteVector directory = directory_used_up_to(EntryVersion::v2_0, 4, 1);
    nlohmann::ordered_json document = nlohmann::ordered_json::parse(
        export_json("x", read_document(directory, FileKind::dir20, Encoding::cp437), false));
    const nlohmann::ordered_json changes = nlohmann::ordered_json::parse(entry_changes);
    for (const auto& [key, value] : changes.items()) {
        // The text (remove) stands for deleting the key: {"date": "(remove)"} leaves an entry
        // without a date.
        if (value.is_string() && value == "(remove)") {
            document["entries"][0].erase(key);
        } else {
            document["entries"][0][key] = value;
        }
    }
    // An empty argument keeps the directory's own header strings; otherwise it is a JSON array
    // that takes their place.
    if (!header.empty()) document["header"] = nlohmann::ordered_json::parse(header);
    return document.dump(2);
}

std::vector<BadCase> bad_cases() {
    const std::string header_row = book_csv_with("name", "x").substr(0, book_csv_with("name", "x").find("\r\n") + 2);
    std::string many = header_row;
    const std::string row = book_csv_with("name", "Full").substr(header_row.size());
    const std::string one_row = row.substr(0, row.find("\r\n") + 2);
    for (int i = 0; i < 201; ++i) many += one_row;
    return {
        {"a text longer than its room",
         {csv(book_csv_with("name", std::string(28, 'n')))},
         with_prefix(),
         "in.csv: row 2: name: 28 characters, more than the 27 its field holds"},
        {"a room that differs by layout",
         {csv(book_csv_with("number", std::string(20, '5')))},
         with_prefix(),
         "in.csv: row 2: number: 20 characters, more than the 19 its field holds"},
        {"a number past its field",
         {csv(book_csv_with("data_bits", "256"))},
         with_prefix(),
         "in.csv: row 2: data_bits: 256 does not fit its field (0 to 255)"},
        {"a day number past 16 bits",
         {csv(book_csv_with("day_number", "65536"))},
         with_prefix(),
         "in.csv: row 2: day_number: 65536 does not fit its field (0 to 65535)"},
        {"no number at all",
         {csv(book_csv_with("speed", "fast"))},
         with_prefix(),
         "in.csv: row 2: speed: is no whole number"},
        {"a letter the layout does not know",
         {csv(book_csv_with("parity_letter", "Q"))},
         with_prefix(),
         "in.csv: row 2: parity_letter: \"Q\" is no value that layout A holds there"},
        {"a class above 3",
         {csv(book_csv_with("class", "4"))},
         with_prefix(),
         "in.csv: row 2: class: 4 is no value that layout A holds there"},
        {"two letters for one",
         {csv(book_csv_with("duplex_letter", "FH"))},
         with_prefix(),
         "in.csv: row 2: duplex_letter: 2 characters, more than the 1 its field holds"},
        {"a character the code page lacks",
         {csv(book_csv_with("name", "5 \xE2\x82\xAC"))},
         with_prefix(),
         "in.csv: row 2: name: holds U+20AC, which no byte of cp437 stands for"},
        {"a backslash that starts no escape",
         {csv(replaced(book_csv_with("name", "a@q"), "a@q", "a\\q"))},
         with_prefix(),
         "in.csv: row 2: name: a backslash at character 2 starts no escape (\\\\ is a backslash)"},
        {"a description that disagrees with its field",
         {csv(book_csv_with("parity", "odd"))},
         with_prefix(),
         "in.csv: row 2: parity: says \"odd\", but parity_letter gives \"none\"; edit parity_letter, which parity "
         "follows"},
        {"a field named twice", {csv("name,name\r\n")}, with_prefix(), "in.csv: row 1: name: is given twice"},
        {"a field of no kind, told once at the header row",
         {csv(book_csv_with("name", "x").replace(0, 8, "colour"))},
         with_prefix(),
         "in.csv: row 1: colour: is no field of a book-a export"},
        {"a quoted field that never ends",
         {csv("name,number\r\n\"abc,1\r\n")},
         with_prefix(),
         "in.csv: is no CSV: row 2: a quoted field does not end"},
        {"a quote inside a field",
         {csv("name,number\r\nab\"c,1\r\n")},
         with_prefix(),
         "in.csv: is no CSV: row 2: a quote inside a field that is not quoted"},
        {"text after a closing quote",
         {csv("name,number\r\n\"ab\"c,1\r\n")},
         with_prefix(),
         "in.csv: is no CSV: row 2: text after a closing quote"},
        {"a row of another width", {csv(header_row + "1,2\r\n")}, with_prefix(), "in.csv: row 2: has 2 fields, not 21"},
        {"more than 200 entries", {csv(many)}, with_prefix(), "the inputs hold 201 entries; a phone book holds 200"},
        {"no JSON",
         {json("{\"entries\": [")},
         with_prefix(),
         "in.json: is no JSON: parse error at line 1, column 14: syntax error while parsing value - unexpected "
         "end of input; expected '[', '{', or a literal"},
        {"JSON without entries",
         {json("[1, 2]")},
         with_prefix(),
         "in.json: is no export: a JSON object with \"entries\" is expected"},
        {"a kind without entries",
         {json("{\"kind\": \"prefix\", \"entries\": []}")},
         with_prefix(),
         "in.json: kind: is no kind whose export holds entries (dir20, dir11, book-a, book-b)"},
        {"a JSON key given twice",
         {json("{\"entries\": [{\"name\": \"a\", \"name\": \"b\"}]}")},
         with_prefix(),
         "in.json: entry 1: name: is given twice"},
        {"a text where a number goes",
         {json(dir20_json(R"({"baud": "4"})"))},
         settings_of(),
         "in.json: entry 1: baud: is no whole number"},
        {"a negative number",
         {json(dir20_json(R"({"carried_word": -1})"))},
         settings_of(),
         "in.json: entry 1: carried_word: -1 does not fit its field (0 to 65535)"},
        {"a missing field",
         {json(dir20_json(R"j({"date": "(remove)"})j"))},
         settings_of(),
         "in.json: entry 1: date: is missing"},
        {"a NUL inside a directory's text",
         {json(dir20_json(R"({"name": "a\u0000b"})"))},
         settings_of(),
         "in.json: entry 1: name: holds a NUL character, which would end the text there"},
        {"a header string too long",
         {json(dir20_json("{}", "[\"" + std::string(26, 'h') + "\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"]"))},
         settings_of(),
         "in.json: header 1: 26 characters, more than the 25 a header string holds"},
        {"a JSON line that is no object",
         {json("[1]\n", ExportFormat::jsonl)},
         with_prefix(),
         "in.jsonl: line 1: is no JSON object"},
        {"no header strings",
         {csv(book_csv_with("name", "x"))},
         settings_of(),
         "no input holds a directory's header strings (a CSV never does, a phone book has none): give them with "
         "--prefix FILE"},
        {"a prefix file that is none",
         {csv(book_csv_with("name", "x"))},
         [] {
             ImportSettings settings;
             settings.prefix_name = "bad.pre";
             static const std::string text = "one line\r\n";
             settings.prefix_file = Bytes(reinterpret_cast<const Byte*>(text.data()), text.size());
             return settings;
         }(),
         "bad.pre: is no prefix file: ten header strings of at most 25 characters, each followed by CR LF"},
        {"a letter the converter does not offer",
         {json(dir20_json("{}"))},
         settings_of(PhoneBookLayout::b, 'K'),
         "conv20b offers no default protocol K (it offers "},
        {"a field layout B has no place for, with --strict",
         {csv(book_csv_with("short_text_2", "kept"))},
         with_prefix(settings_of(PhoneBookLayout::b, 'X', true)),
         "in.csv: row 2: short_text_2: layout B has no place for it (--strict)"},
        {"a JSON nested deeper than an export ever is (and deep enough to overflow a recursive reader)",
         {json("{\"entries\": [" + std::string(150000, '[') + std::string(150000, ']') + "], \"kind\": \"book-a\"}")},
         with_prefix(),
         "in.json: is nested deeper than 16 levels, at line 1, column 28"},
        {"a JSON line nested too deep",
         {json("{\"header\": []}\n{\"name\": " + std::string(100000, '[') + "\n", ExportFormat::jsonl)},
         with_prefix(),
         "in.jsonl: line 2: is nested deeper than 16 levels, at line 1, column 25"},
        {"a text a conversion cuts, with --strict",
         {json(dir20_json(R"({"number": "123456789012345678901"})"))},
         settings_of(PhoneBookLayout::a, 'X', true),
         "in.json: entry 1: number: "},
    };
}

TEST(Import, EveryValueTheLayoutCannotHoldIsAnErrorAndNothingIsMade) {
    for (const BadCase& c : bad_cases()) {
        SCOPED_TRACE(c.title);
        // import_exports reports its errors in the result, so the same call yields both the list
        // and the books that must be empty.
        const Imported imported = import_exports(c.sources, c.settings);
        const bool listed = std::any_of(imported.errors.begin(), imported.errors.end(), [&](const ImportError& e) {
            // Compares the beginning only, so a case can leave out the end of a long message.
            // substr cuts at the length of a shorter text, which then simply does not match.
            return e.text().substr(0, c.error.size()) == c.error;
        });
        // The lambda gathers all the errors that were reported, so a failure shows what came
        // instead of the expected one.
        EXPECT_TRUE(listed) << c.title << ": errors: " << ::testing::PrintToString([&] {
            std::vector<std::string> texts;
            for (const ImportError& e : imported.errors) texts.push_back(e.text());
            return texts;
        }());
        // Both results must be empty: a part of the entries, or a prefix file without its book,
        // would count as something made.
        EXPECT_TRUE(imported.phone_book.empty());
        EXPECT_TRUE(imported.prefix_file.empty());
    }
}

// A directory with no used entry exports its header strings alone (and as
// JSON lines, its kind beside them): its import is still its own
// converter's, a 1.1b directory's conv11a's or conv11b's, not a 2.0 one's.
TEST(Import, AnEmptyDirectoryKeepsItsKind) {
    for (const EntryVersion version : {EntryVersion::v2_0, EntryVersion::v1_1b}) {
        for (const auto& [layout, letter] : {std::pair{PhoneBookLayout::a, 'X'}, std::pair{PhoneBookLayout::b, 'K'}}) {
            const ConverterVariant& variant = variant_for(version, layout).variant;
            if (!can_be_default_protocol(variant.menu_list, letter)) continue;
            const ByteVector directory = directory_used_up_to(version, 5, 0);
            const ConvertedDirectory expected = convert_directory(directory, variant, letter);
            const FileKind kind = version == EntryVersion::v2_0 ? FileKind::dir20 : FileKind::dir11;
            const Document document = read_document(directory, kind, Encoding::cp437);
            for (const Exported& exported : every_export(document, false)) {
                if (exported.format == ExportFormat::csv) continue;  // an empty CSV tells no kind, and says so
                SCOPED_TRACE(::testing::Message()
                             << "version " << static_cast<int>(version) << " layout " << static_cast<int>(layout)
                             << " format " << static_cast<int>(exported.format) << ":\n"
                             << exported.text);
                const Imported imported =
                    import_exports({source_of(exported)}, ImportSettings{.layout = layout, .letter = letter});
                ASSERT_EQ(first_error(imported), "(none)");
                EXPECT_EQ(first_difference(imported.phone_book, expected.phone_book, phone_book_entry_size(layout)),
                          "none");
            }
        }
    }
    // JSON lines as earlier versions wrote them, the header strings alone,
    // still import as they did.
    const std::string old_lines = "{\"header\":[\"A\",\"B\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"]}\n";
    const Imported old = import_exports({json(old_lines, ExportFormat::jsonl)}, settings_of());
    ASSERT_EQ(first_error(old), "(none)");
    EXPECT_TRUE(old.phone_book ==
                convert_directory(directory_used_up_to(EntryVersion::v2_0, 5, 0), conv20a_variant, 'X').phone_book);
}

// A cut phone book exported with --all lists the entries past its end as
// entries of zero bytes, which no converter writes: refused in one line that
// says where the book ends, not one line for each of their fields.
TEST(Import, ACutBookExportedWithAllIsToldInOneLine) {
    const ConvertedDirectory book = convert_directory(directory_used_up_to(EntryVersion::v2_0, 3, 200),
                                                      variant_for(EntryVersion::v2_0, PhoneBookLayout::a).variant, 'X');
    for (const std::size_t entries_held : {std::size_t{0}, std::size_t{1}, std::size_t{57}}) {
        const ByteVector cut(book.phone_book.begin(),
                             book.phone_book.begin() + static_cast<std::ptrdiff_t>(entries_held * 119));
        const Document document = read_document(cut, FileKind::book_a, Encoding::cp437);
        for (const Exported& exported : every_export(document, true)) {
            SCOPED_TRACE(::testing::Message()
                         << entries_held << " entries, format " << static_cast<int>(exported.format));
            ImportSettings settings = with_prefix();
            const Imported imported = import_exports({source_of(exported)}, settings);
            ASSERT_EQ(imported.error_count, 1u) << first_error(imported);
            EXPECT_NE(first_error(imported).find(fmt::format("this one ends before entry {}", entries_held + 1)),
                      std::string::npos)
                << first_error(imported);
        }
    }
}

// A layout B book imported into layout A: B holds no selector, so each
// entry gets the one a converter writes for an entry with none, as the
// places no input fills get; --strict tells each entry where it chose.
TEST(Import, ABookOfLayoutBGetsTheSelectorAConverterWrites) {
    const ConvertedDirectory book = convert_directory(directory_used_up_to(EntryVersion::v2_0, 8, 5),
                                                      variant_for(EntryVersion::v2_0, PhoneBookLayout::b).variant, 'X');
    Document document = read_document(book.phone_book, FileKind::book_b, Encoding::cp437);
    // Within layout A's room, which holds one character less there.
    for (Record& record : document.entries) {
        for (Field& field : record.fields) {
            if (field.key == "short_text_1") field.value = std::string("short");
        }
    }
    const std::string exported = export_json("in", document, false);
    const Imported imported = import_exports({json(exported)}, with_prefix());
    ASSERT_EQ(first_error(imported), "(none)");
    for (std::size_t entry = 0; entry < phone_book_entry_count; ++entry) {
        EXPECT_EQ(imported.phone_book[entry * layout_a::entry_size + layout_a::selector], Byte{'C'}) << entry;
    }
    ImportSettings strict = with_prefix();
    strict.strict = true;
    const Imported told = import_exports({json(exported)}, strict);
    EXPECT_EQ(told.error_count, 5u);
    EXPECT_EQ(first_error(told),
              "in.json: entry 1: selector_character: layout B holds none; the book would get C, as a converter "
              "writes for an entry with none (--strict)");
}

// The guard a spreadsheet export puts before a text that begins like a
// formula, or with ' itself, comes off exactly with --spreadsheet; without
// it, a guarded-looking cell is told once (an error with --strict), and a
// text that itself begins with ' is kept as it is.
TEST(Import, TheSpreadsheetGuardIsExactlyUndone) {
    for (const std::string name : {"'-5", "''x", "-5", "=1+1", "'plain", "@home"}) {
        SCOPED_TRACE(name);
        const std::string plain = book_csv_with("name", name);
        const ImportSource unguarded = csv(plain);
        const Imported wanted = import_exports({unguarded}, with_prefix());
        ASSERT_EQ(first_error(wanted), "(none)");
        // Exported with the guard, read back with --spreadsheet: the same book.
        const ConvertedDirectory book =
            convert_directory(directory_used_up_to(EntryVersion::v2_0, 3, 2),
                              variant_for(EntryVersion::v2_0, PhoneBookLayout::a).variant, 'X');
        Document document = read_document(book.phone_book, FileKind::book_a, Encoding::cp437, false);
        for (Field& field : document.entries[0].fields) {
            if (field.key == "name") field.value = name;
        }
        const CsvOptions guarded{.guard_formulas = true};
        ImportSource spreadsheet = csv(export_csv(document, false, guarded));
        spreadsheet.csv = guarded;
        const Imported back = import_exports({spreadsheet}, with_prefix());
        ASSERT_EQ(first_error(back), "(none)");
        EXPECT_TRUE(back.phone_book == wanted.phone_book);
    }
    const Imported noted = import_exports({csv(book_csv_with("name", "'+44 20 7946 0958"))}, with_prefix());
    ASSERT_EQ(first_error(noted), "(none)");
    ASSERT_EQ(noted.notes.size(), 1u);
    EXPECT_EQ(noted.notes[0],
              "in.csv: row 2: name: begins with ' before = + - @ or ', as --spreadsheet exports a text; without "
              "--spreadsheet the ' stays in the book; give --spreadsheet to read the cells as exported");
    ImportSettings strict = with_prefix();
    strict.strict = true;
    EXPECT_EQ(first_error(import_exports({csv(book_csv_with("name", "'+44 20 7946 0958"))}, strict)),
              "in.csv: row 2: name: begins with ' before = + - @ or ', as --spreadsheet exports a text; without "
              "--spreadsheet the ' stays in the book (--strict)");
    EXPECT_TRUE(import_exports({csv(book_csv_with("name", "'plain"))}, with_prefix()).notes.empty());
}

// A header row's fault is told once, at row 1, naming the column; a header
// that another delimiter splits says which delimiter to give.
TEST(Import, AHeaderFaultIsToldOnceAtRowOne) {
    std::string empty_cell = book_csv_with("name", "x");
    empty_cell.replace(0, std::string("position").size(), "");
    const Imported empty = import_exports({csv(empty_cell)}, with_prefix());
    std::vector<std::string> texts;
    for (const ImportError& error : empty.errors) texts.push_back(error.text());
    EXPECT_EQ(texts, (std::vector<std::string>{"in.csv: row 1: column 1: is no field of a book-a export"}));

    const ConvertedDirectory book = convert_directory(directory_used_up_to(EntryVersion::v2_0, 3, 2),
                                                      variant_for(EntryVersion::v2_0, PhoneBookLayout::a).variant, 'X');
    const std::string semicolon = export_csv(read_document(book.phone_book, FileKind::book_a, Encoding::cp437, false),
                                             false, CsvOptions{.delimiter = ';'});
    texts.clear();
    for (const ImportError& error : import_exports({csv(semicolon)}, with_prefix()).errors) {
        texts.push_back(error.text());
    }
    EXPECT_EQ(
        texts,
        (std::vector<std::string>{"in.csv: row 1: the header row is split by ';', not by ',': give --delimiter ;"}));
}

// What a spreadsheet on Windows saves: CSV as Windows-1252 (read with its
// option, told once without it) and "Unicode text" as UTF-16 with its byte
// order mark and TABs (read as such).
TEST(Import, WhatASpreadsheetOnWindowsSaves) {
    // A book whose texts are plain but for the name's é and ƒ, which both
    // Windows-1252 and cp437 have.
    const ConvertedDirectory book = convert_directory(directory_used_up_to(EntryVersion::v2_0, 3, 2),
                                                      variant_for(EntryVersion::v2_0, PhoneBookLayout::a).variant, 'X');
    Document document = read_document(book.phone_book, FileKind::book_a, Encoding::cp437, false);
    for (Record& record : document.entries) {
        for (Field& field : record.fields) {
            for (const std::string_view text : {"name", "number", "long_text", "short_text_1", "short_text_2"}) {
                if (field.key == text) field.value = std::string("plain");
            }
        }
    }
    for (Field& field : document.entries[0].fields) {
        if (field.key == "name") field.value = std::string("Caf\xC3\xA9 \xC6\x92");  // Café ƒ
    }
    const std::string utf8 = export_csv(document, false);
    const Imported wanted = import_exports({csv(utf8)}, with_prefix());
    ASSERT_EQ(first_error(wanted), "(none)");

    std::string windows;
    for (std::size_t at = 0; at < utf8.size();) {
        const Utf8Character c = decode_utf8(utf8, at);
        windows += c.code_point == 0x192 ? '\x83' : static_cast<char>(c.code_point);
        at += c.size;
    }
    const Imported refused = import_exports({csv(windows)}, with_prefix());
    EXPECT_EQ(refused.error_count, 1u);
    EXPECT_EQ(first_error(refused).substr(0, 31), "in.csv: is no UTF-8 text (row 2");
    EXPECT_NE(first_error(refused).find("give --input-encoding windows-1252"), std::string::npos);
    ImportSource as_windows = csv(windows);
    as_windows.input_encoding = InputEncoding::windows1252;
    const Imported read = import_exports({as_windows}, with_prefix());
    ASSERT_EQ(first_error(read), "(none)");
    EXPECT_TRUE(read.phone_book == wanted.phone_book);
    // A UTF-8 byte order mark tells UTF-8, whatever --input-encoding says.
    ImportSource marked = csv("\xEF\xBB\xBF" + utf8);
    marked.input_encoding = InputEncoding::windows1252;
    const Imported from_marked = import_exports({marked}, with_prefix());
    ASSERT_EQ(first_error(from_marked), "(none)");
    EXPECT_TRUE(from_marked.phone_book == wanted.phone_book);

    std::string tabbed;
    for (const char c : utf8) tabbed += c == ',' ? '\t' : c;
    const std::u16string units = utf16_from_wtf8(tabbed);
    std::string unicode_text = "\xFF\xFE";
    for (const char16_t unit : units) {
        unicode_text += static_cast<char>(unit & 0xFF);
        unicode_text += static_cast<char>(unit >> 8);
    }
    ImportSource sixteen = csv(unicode_text);
    sixteen.csv.delimiter = '\t';
    const Imported from_sixteen = import_exports({sixteen}, with_prefix());
    ASSERT_EQ(first_error(from_sixteen), "(none)");
    EXPECT_TRUE(from_sixteen.phone_book == wanted.phone_book);
    EXPECT_EQ(first_error(import_exports({csv(unicode_text)}, with_prefix())),
              "in.csv: row 1: the header row is split by '\\t', not by ',': give --delimiter tab");
}

// Blank lines, as spreadsheets leave them, hold no entry, and the rows
// after one are still told by the numbers a spreadsheet shows.
TEST(Import, BlankLinesHoldNoEntry) {
    // The unchanged text holds two entries and ends in CR LF, so it serves as the reference for
    // the one with blank lines added.
    const std::string text = book_csv_with("name", "x");
    const std::size_t header_end = text.find("\r\n") + 2;
    // One blank line goes between the header row and the first entry and two after the last row,
    // where the text already ends in CR LF.
    const std::string blank_inside = text.substr(0, header_end) + "\r\n" + text.substr(header_end) + "\r\n\r\n";
    const Imported imported = import_exports({csv(blank_inside)}, with_prefix());
    ASSERT_EQ(first_error(imported), "(none)");
    EXPECT_EQ(imported.entries, 2u);
    // Besides the count, the bytes must equal those from the text without blank lines, so no place
    // is left empty for a blank one.
    EXPECT_TRUE(imported.phone_book == import_exports({csv(text)}, with_prefix()).phone_book);

    // The first CR LF ends the header row, so doubling it adds a blank row 2 and moves the first
    // entry to row 3. The error has to name 3, although the entry is still the first.
    const std::string edited = replaced(book_csv_with("data_bits", "300"), "\r\n", "\r\n\r\n");
    EXPECT_EQ(first_error(import_exports({csv(edited)}, with_prefix())),
              "in.csv: row 3: data_bits: 300 does not fit its field (0 to 255)");
}

// Every error of every row is listed, not the first alone.
TEST(Import, EveryErrorIsListed) {
    // Two inputs with one error each. An import that stopped at the first bad field or the first
    // bad input would list one text. Both inputs have the same name, and the row count starts
    // again in the second, so both errors say row 2.
    const Imported imported = import_exports(
        {csv(book_csv_with("name", std::string(30, 'n'))), csv(book_csv_with("data_bits", "300"))}, with_prefix());
    std::vector<std::string> texts;
    for (const ImportError& error : imported.errors) texts.push_back(error.text());
    // The count is asserted before the texts are indexed, and the errors must come in the order of
    // the inputs.
    ASSERT_EQ(texts.size(), 2u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[0], "in.csv: row 2: name: 30 characters, more than the 27 its field holds");
    EXPECT_EQ(texts[1], "in.csv: row 2: data_bits: 300 does not fit its field (0 to 255)");
}

// What an import holds and tells stays small whatever its inputs hold: the
// first errors of each input are listed, then how many more it has; an input
// whose first rows are none of an export's is read no further.
TEST(Import, ErrorsAreBoundedWhateverTheInputs) {
    // A CSV whose header names no field: told at row 1, its rows not read.
    std::string flood;
    for (int i = 0; i < 100000; ++i) flood += "a\r\n";
    const Imported junk = import_exports({csv(flood)}, with_prefix());
    EXPECT_LT(junk.error_count, 30u);
    for (const ImportError& error : junk.errors) {
        if (error.input == "in.csv") {
            EXPECT_EQ(error.place, "row 1") << error.text();
        }
    }
    // JSON lines of no entry: the first errors, why it was read no further,
    // and how many more.
    std::string lines;
    for (int i = 0; i < 100000; ++i) lines += "[]\n";
    const Imported junk_lines = import_exports({json(lines, ExportFormat::jsonl)}, with_prefix());
    std::vector<std::string> junk_texts;
    for (const ImportError& error : junk_lines.errors) {
        if (error.input == "in.jsonl") junk_texts.push_back(error.text());
    }
    EXPECT_LT(junk_lines.error_count, 30u);
    EXPECT_NE(std::find(junk_texts.begin(), junk_texts.end(),
                        "in.jsonl: is no export: none of its first 10 rows is an entry's; the rest is not read"),
              junk_texts.end())
        << ::testing::PrintToString(junk_texts);

    // Rows of an export, each with a value its field cannot hold.
    const std::string one_bad = book_csv_with("data_bits", "300");
    const std::size_t header_end = one_bad.find("\r\n") + 2;
    const std::string row = one_bad.substr(header_end, one_bad.find("\r\n", header_end) + 2 - header_end);
    std::string many = one_bad.substr(0, header_end);
    for (int i = 0; i < 500; ++i) many += row;
    const Imported flooded = import_exports({csv(many)}, with_prefix());
    // Each row's up to one more than a book holds (the rest are counted
    // only), and the count of entries.
    EXPECT_EQ(flooded.error_count, 202u);
    std::vector<std::string> texts;
    for (const ImportError& error : flooded.errors) texts.push_back(error.text());
    ASSERT_EQ(texts.size(), Errors::listed_per_input + 2) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts.front(), "in.csv: row 2: data_bits: 300 does not fit its field (0 to 255)");
    EXPECT_EQ(texts[Errors::listed_per_input - 1], "in.csv: row 21: data_bits: 300 does not fit its field (0 to 255)");
    EXPECT_EQ(texts[Errors::listed_per_input], "the inputs hold 500 entries; a phone book holds 200");
    EXPECT_EQ(texts.back(), "in.csv: 181 more errors are not listed");
}

// A workbook's cells by their types: a text as a CSV's text, a whole
// number where a number belongs; any other cell where a field is read is an
// error that names the cell and what it holds, never a value changed.
struct WorkbookCase {
    std::string title;
    std::function<void(Workbook&)> edit;
    std::string error;  // "" where the book is the unedited one's
};

TEST(Import, AWorkbooksCellsAreReadByTheirTypes) {
    const ConvertedDirectory book = convert_directory(directory_used_up_to(EntryVersion::v2_0, 3, 2),
                                                      variant_for(EntryVersion::v2_0, PhoneBookLayout::a).variant, 'X');
    const Document document = read_document(book.phone_book, FileKind::book_a, Encoding::cp437, false);
    const Workbook exported = export_workbook(document, false);
    const std::vector<SheetCell>& keys = exported.sheets[0].rows[0].cells;
    const auto column = [&](std::string_view key) {
        return static_cast<std::size_t>(
            std::find_if(keys.begin(), keys.end(), [&](const SheetCell& cell) { return cell.value == key; }) -
            keys.begin());
    };
    // The entry in row 2's cell of `key`.
    const auto cell = [&](Workbook& workbook, std::string_view key) -> SheetCell& {
        return workbook.sheets[0].rows[1].cells[column(key)];
    };
    const std::string number_cell = cell_name(1, column("number"));
    const std::string speed_cell = cell_name(1, column("speed"));
    const std::vector<WorkbookCase> cases = {
        {"nothing edited", [](Workbook&) {}, ""},
        {"a number where the text of a number belongs",
         [&](Workbook& w) {
             cell(w, "number") = {SheetCell::Type::number, "1234567890"};
         },
         "in.xlsx: row 2: number: cell " + number_cell +
             " holds the number 1234567890, not a text: format the column as Text and type it again"},
        {"a date where a text belongs",
         [&](Workbook& w) {
             cell(w, "number") = {SheetCell::Type::date, "46023"};
         },
         "in.xlsx: row 2: number: cell " + number_cell +
             " holds a date or time (stored as the number 46023), not a text: format the column as Text and type it "
             "again"},
        {"a formula",
         [&](Workbook& w) {
             cell(w, "name") = {SheetCell::Type::formula, "A1&\"x\""};
         },
         "in.xlsx: row 2: name: cell " + cell_name(1, column("name")) +
             " holds the formula =A1&\"x\", not a text: format the column as Text and type it again"},
        {"a boolean where a number belongs",
         [&](Workbook& w) {
             cell(w, "speed") = {SheetCell::Type::boolean, "1"};
         },
         "in.xlsx: row 2: speed: cell " + speed_cell + " holds TRUE, not a whole number"},
        {"a fraction where a number belongs",
         [&](Workbook& w) {
             cell(w, "speed") = {SheetCell::Type::number, "2.5"};
         },
         "in.xlsx: row 2: speed: cell " + speed_cell + " holds the number 2.5, not a whole number"},
        {"a whole number where a number belongs is that number",
         [&](Workbook& w) {
             SheetCell& baud = cell(w, "speed");
             baud = {SheetCell::Type::number, baud.value};
         },
         ""},
        {"an empty row between entries holds none",
         [&](Workbook& w) {
             std::vector<SheetRow>& rows = w.sheets[0].rows;
             rows.insert(rows.begin() + 2, SheetRow{2, {SheetCell{}, SheetCell{SheetCell::Type::text, ""}}});
             for (std::size_t r = 3; r < rows.size(); ++r) rows[r].index = r;
         },
         ""},
        {"a value beside the fields",
         [&](Workbook& w) {
             w.sheets[0].rows[1].cells.resize(keys.size() + 2);
             w.sheets[0].rows[1].cells.back() = {SheetCell::Type::text, "note"};
         },
         "in.xlsx: row 2: " + cell_name(1, keys.size() + 1) +
             ": holds the text \"note\", but row 1 names no field for its column"},
        {"row 1 left empty",
         [&](Workbook& w) {
             for (SheetRow& row : w.sheets[0].rows) ++row.index;
         },
         "in.xlsx: sheet entries: row 1 is empty: it is to name the fields"},
        {"a field's name that is a number",
         [&](Workbook& w) {
             w.sheets[0].rows[0].cells[0] = {SheetCell::Type::number, "7"};
         },
         "in.xlsx: row 1: A1: holds the number 7, not a field's name"},
        {"no sheet of entries", [&](Workbook& w) { w.sheets[0].name = "header"; },
         "in.xlsx: holds no sheet of entries"},
    };
    ImportSource plain{"in.xlsx", "", ExportFormat::xlsx, {}, std::nullopt};
    plain.workbook = &exported;
    const Imported unedited = import_exports({plain}, with_prefix());
    ASSERT_EQ(first_error(unedited), "(none)");
    for (const WorkbookCase& c : cases) {
        SCOPED_TRACE(c.title);
        Workbook workbook = exported;
        c.edit(workbook);
        ImportSource source = plain;
        source.workbook = &workbook;
        const Imported imported = import_exports({source}, with_prefix());
        if (c.error.empty()) {
            ASSERT_EQ(first_error(imported), "(none)");
            EXPECT_TRUE(imported.phone_book == unedited.phone_book);
        } else {
            EXPECT_EQ(first_error(imported), c.error);
            EXPECT_TRUE(imported.phone_book.empty());
        }
    }
}

// A directory's header strings: cells A2 to A11 of the sheet "header",
// each in the CSV's escapes; anything elsewhere there is an error.
TEST(Import, AWorkbooksHeaderSheetHoldsTheTenStrings) {
    const ByteVector directory = directory_used_up_to(EntryVersion::v2_0, 5, 3);
    const ConvertedDirectory expected =
        convert_directory(directory, variant_for(EntryVersion::v2_0, PhoneBookLayout::a).variant, 'X');
    const Workbook exported = export_workbook(read_document(directory, FileKind::dir20, Encoding::cp437), false);
    ASSERT_EQ(exported.sheets.size(), 2u);
    ASSERT_EQ(exported.sheets[1].name, "header");
    const auto imported_with = [&](const std::function<void(Sheet&)>& edit) {
        Workbook workbook = exported;
        edit(workbook.sheets[1]);
        ImportSource source{"in.xlsx", "", ExportFormat::xlsx, {}, std::nullopt};
        source.workbook = &workbook;
        return import_exports({source}, settings_of());
    };
    const Imported same = imported_with([](Sheet&) {});
    ASSERT_EQ(first_error(same), "(none)");
    EXPECT_TRUE(same.prefix_file == expected.prefix_file);
    // An empty string's cell may be left out, as spreadsheets leave it.
    const Imported emptied = imported_with([](Sheet& sheet) { sheet.rows.erase(sheet.rows.begin() + 4); });
    ASSERT_EQ(first_error(emptied), "(none)");
    EXPECT_EQ(read_prefix_file(emptied.prefix_file).lines.at(3).text.size(), 0u);
    EXPECT_EQ(first_error(imported_with([](Sheet& sheet) {
                  sheet.rows.push_back({11, {{SheetCell::Type::text, "eleventh"}}});
              })),
              "in.xlsx: sheet header: A12: holds the text \"eleventh\", but the ten header strings are cells A2 to "
              "A11");
    EXPECT_EQ(first_error(imported_with([](Sheet& sheet) {
                  sheet.rows[2].cells[0] = {SheetCell::Type::number, "12"};
              })),
              "in.xlsx: sheet header: A3: holds the number 12, not a text: format the column as Text and type it "
              "again");
    EXPECT_EQ(first_error(imported_with([](Sheet& sheet) { sheet.rows[2].cells[0].value = "\\x1"; })),
              "in.xlsx: header 2: a backslash at character 1 starts no escape (\\\\ is a backslash)");
}

// Rows read already (the page's list, which it holds as values) import as
// the file they were read from does, errors and all.
TEST(Import, RowsReadAlreadyImportAsTheirFileDoes) {
    const ByteVector directory = directory_used_up_to(EntryVersion::v2_0, 2, 9);
    const Document document = read_document(directory, FileKind::dir20, Encoding::cp437, false);
    std::string json = export_json("in", document, false);
    for (const bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "a name too long" : "as exported");
        if (broken) json.replace(json.find("\"name\": \"") + 9, 0, std::string(30, 'n'));
        const ImportSource source{"in", json, ExportFormat::json, {}, std::nullopt};
        std::vector<ImportError> unused;
        Errors errors(unused);
        const ReadExport rows = read_export(source, errors);
        const ImportSettings settings{.layout = PhoneBookLayout::b, .letter = 'Z'};
        const Imported from_file = import_exports({source}, settings);
        const Imported from_rows = import_read("in", rows, settings);
        EXPECT_EQ(first_error(from_rows), first_error(from_file));
        EXPECT_EQ(from_rows.error_count, from_file.error_count);
        EXPECT_TRUE(from_rows.phone_book == from_file.phone_book);
        EXPECT_TRUE(from_rows.prefix_file == from_file.prefix_file);
        EXPECT_EQ(from_file.errors.empty(), !broken);
    }
}

// A value typed as what it means finds the stored value that means it, as
// the records read meanings; what no stored value means finds none.
TEST(Import, AMeaningGivesTheStoredValueThatMeansIt) {
    struct Case {
        FileKind kind;
        std::string_view key;
        std::string_view meaning;
        std::optional<long long> value;
    };
    const std::vector<Case> cases = {
        {FileKind::dir20, "speed", "2400", 2},
        {FileKind::dir11, "speed", "2400", 2400},
        {FileKind::dir11, "speed", "300", 300},
        {FileKind::dir20, "speed", "12345", std::nullopt},
        {FileKind::dir20, "parity", "even", 2},
        {FileKind::book_a, "parity", "even", 'E'},
        {FileKind::book_b, "duplex", "full", 'F'},
        {FileKind::dir20, "name", "x", std::nullopt},
        {FileKind::dir20, "calendar_date", "1991-06-15", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::string(c.meaning));
        const std::optional<StoredMeaning> found = stored_value_meaning(c.kind, c.key, c.meaning);
        ASSERT_EQ(found.has_value(), c.value.has_value());
        if (found) {
            EXPECT_EQ(found->value, *c.value);
        }
    }
    // Every protocol a directory names is found again by its name.
    for (std::uint32_t code = 0; code <= 0xFF; ++code) {
        ByteVector entry(max_entry_size, 0);
        entry[directory_entry::protocol] = static_cast<Byte>(code);
        const Record record = record_of_directory_entry(0, decode_entry(entry, EntryVersion::v2_0), Encoding::cp437);
        if (std::holds_alternative<std::monostate>(*record.find("protocol"))) continue;
        const std::optional<StoredMeaning> found =
            stored_value_meaning(FileKind::dir20, "protocol", record.text("protocol"));
        ASSERT_TRUE(found) << code;
        EXPECT_EQ(record_of_directory_entry(
                      0,
                      [&] {
                          ByteVector again(max_entry_size, 0);
                          again[directory_entry::protocol] = static_cast<Byte>(found->value);
                          return decode_entry(again, EntryVersion::v2_0);
                      }(),
                      Encoding::cp437)
                      .text("protocol"),
                  record.text("protocol"));
    }
}

}  // namespace
}  // namespace vantel2lumaro::examine
