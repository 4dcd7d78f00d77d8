// Exports carry every text exactly and every field under its own name.
#include "examine/export.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "examine/records.hpp"

#include "support/directory_builder.hpp"

namespace vantel2lumaro::examine {
namespace {

using test::ByteVector;
using test::EntryFields;

// A directory whose two entries hold the texts that CSV and JSON must carry.
ByteVector awkward_directory() {
    // Two of the directory's 200 places are filled, so an export without the unused ones holds two
    // entries. The first entry has what a writer must quote or escape (a comma, quotes, a CR LF
    // pair) and bytes above 0x7F that need a code page to become characters. The second has an
    // escape byte in its name and codes that no table names, such as baud 40 and parity 9, for the
    // cases where the decoded value is empty but the number is kept.
    return test::make_directory(
        test::make_header({"ATDT", "a,b", "say \"hi\"", "", "", "", "", "", "", ""}),
        {test::make_entry(EntryVersion::v2_0, {.name = "Comma, Inc.",
                                               .number = "555 \"1\"",
                                               .baud = 4,
                                               .short_text_1 = "two\r\nlns",
                                               .date = "1/2/91",
                                               .protocol = 17,
                                               .long_text = "Caf\x82 \xC9\xCD\xBB"}),
         test::make_entry(
             EntryVersion::v2_0,
             {.name = "\x1b[31mred", .number = "1", .baud = 40, .parity = 9, .duplex = 7, .protocol = 3})});
}

// A small RFC 4180 reader of our own, to read the export back.
std::vector<std::vector<std::string>> parse_csv(const std::string& text) {
    // One empty row stands ready from the start, so rows.back() is valid at the first character;
    // each CR LF outside quotes appends the next row.
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // The doubled quote must be tested before the single one: in "say ""hi""" the first
            // quote of each pair is kept and the second skipped, while a quote without a twin ends
            // the quoted part. The length check comes first, so a quote at the end of the text
            // reads nothing past it.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                // Inside quotes a comma, CR or LF is plain text, so a text of two lines stays one
                // field.
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().push_back(field);
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // The last field of a row has no comma after it, so the line end has to store it. A CR
            // or LF alone ends no row and is kept as text.
            rows.back().push_back(field);
            field.clear();
            rows.emplace_back();
            ++i;
        } else {
            field += c;
        }
    }
    // A text without that final line end would lose its last row here, so the row counts in the
    // tests also check that the export ends its last row.
    rows.pop_back();  // after the last CR LF
    return rows;
}

// Raw mode leaves control bytes as they are, so what parse_csv reads must equal the decoded texts
// themselves, with no escapes to undo.
TEST(Export, CsvReadsBackToEveryText) {
    const Document document = read_document(awkward_directory(), FileKind::dir20, Encoding::cp437);
    CsvOptions raw;
    raw.raw = true;
    const auto rows = parse_csv(export_csv(document, false, raw));
    ASSERT_EQ(rows.size(), 3u);  // the header row and the two used entries
    // Finds a column by its key, so the checks do not depend on the column order. The key must
    // exist: an unknown one gives rows[0].size(), an index past the last field.
    const auto column = [&](const std::string& key) {
        return static_cast<std::size_t>(std::find(rows[0].begin(), rows[0].end(), key) - rows[0].begin());
    };
    EXPECT_EQ(rows[1][column("name")], "Comma, Inc.");
    EXPECT_EQ(rows[1][column("number")], "555 \"1\"");
    EXPECT_EQ(rows[1][column("short_text_1")], "two\r\nlns");
    // In cp437 byte 0x82 is an e with an acute accent, and 0xC9 0xCD 0xBB draw the top of a
    // double-line box; the export writes them as UTF-8.
    EXPECT_EQ(rows[1][column("long_text")], "Caf\u00e9 \u2554\u2550\u2557");
    EXPECT_EQ(rows[1][column("protocol")], "ZMODEM");
    EXPECT_EQ(rows[1][column("protocol_code")], "17");
    // Data is data: the escape sequence is kept exactly, as characters.
    EXPECT_EQ(rows[2][column("name")], "\x1b[31mred");
    EXPECT_EQ(rows[2][column("speed")], "");  // index 40 is past the rate table
    EXPECT_EQ(rows[2][column("baud")], "40");
    // Parity 9 has no name, so the named column is empty and the code column alone keeps the
    // value.
    EXPECT_EQ(rows[2][column("parity")], "");
    EXPECT_EQ(rows[2][column("parity_code")], "9");
    // A comma or line end left unquoted would split a field and change the width of its row.
    for (const auto& row : rows) EXPECT_EQ(row.size(), rows[0].size());
}

// Without --raw no control byte reaches the file: each is written as it is
// shown on a terminal, and a backslash doubled, so the escape reads back.
TEST(Export, CsvEscapesControlCharactersUnlessRaw) {
    const Document document = read_document(awkward_directory(), FileKind::dir20, Encoding::cp437);
    const std::string csv = export_csv(document, false);
    const auto rows = parse_csv(csv);
    const auto column = [&](const std::string& key) {
        return static_cast<std::size_t>(std::find(rows[0].begin(), rows[0].end(), key) - rows[0].begin());
    };
    // The two bytes CR and LF became the eight characters \x0d\x0a, so this field has no line end
    // left.
    EXPECT_EQ(rows[1][column("short_text_1")], "two\\x0d\\x0alns");
    EXPECT_EQ(rows[2][column("name")], "\\x1b[31mred");
    // This goes over the exported bytes rather than the parsed rows, because the line ends between
    // rows have to be told from stray control bytes.
    for (std::size_t i = 0; i < csv.size(); ++i) {
        // Without the cast a UTF-8 byte such as 0xC3 would be negative where char is signed, and
        // would fail the comparison with 0x20.
        const auto c = static_cast<unsigned char>(csv[i]);
        const bool line_end = c == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n';
        // Steps over the LF of the pair, which would fail by itself as 0x0A.
        if (line_end) ++i;
        EXPECT_TRUE(line_end || (c >= 0x20 && c != 0x7F)) << "byte " << i;
    }
    // Raw bytes are escaped already, and not twice.
    const Document raw = read_document(awkward_directory(), FileKind::dir20, Encoding::raw);
    // Row 2 is the second entry and column 1 its name, after position. A second escaping would
    // double the backslash.
    EXPECT_EQ(parse_csv(export_csv(raw, false))[2][1], "\\x1b[31mred");
}

// What the spreadsheet options change, one at a time.
TEST(Export, CsvForSpreadsheets) {
    // The texts begin with =, +, - and @, at which a spreadsheet may take a cell for a formula,
    // and one name holds a semicolon, which has to be quoted when that is the delimiter.
    const ByteVector directory = test::make_directory(
        test::make_header({}),
        {test::make_entry(EntryVersion::v2_0, {.name = "=HYPERLINK(1)", .number = "+44 20 7946 0958"}),
         test::make_entry(EntryVersion::v2_0, {.name = "Caf\x82; bar", .number = "-1", .short_text_1 = "@x"})});
    const Document document = read_document(directory, FileKind::dir20, Encoding::cp437);
    CsvOptions semicolons;
    semicolons.delimiter = ';';
    const std::string with_semicolons = export_csv(document, false, semicolons);
    // The 21 characters are position, name and number with a semicolon after each: 9 + 5 + 7.
    EXPECT_EQ(with_semicolons.substr(0, 21), "position;name;number;");
    EXPECT_NE(with_semicolons.find("2;\"Caf\u00e9; bar\";-1;"), std::string::npos) << with_semicolons;
    CsvOptions tabs;
    tabs.delimiter = '\t';
    tabs.header_row = false;
    // With no header row the text starts at the first entry: position and tab make 2 characters,
    // name and tab 14.
    EXPECT_EQ(export_csv(document, false, tabs).substr(0, 16), "1\t=HYPERLINK(1)\t");
    CsvOptions spreadsheet;
    spreadsheet.byte_order_mark = true;
    spreadsheet.guard_formulas = true;
    const std::string guarded = export_csv(document, false, spreadsheet);
    // The UTF-8 byte order mark has to come before everything else, the header row included.
    EXPECT_EQ(guarded.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(guarded.find(",'=HYPERLINK(1),'+44 20 7946 0958,"), std::string::npos) << guarded;
    EXPECT_NE(guarded.find(",'-1,"), std::string::npos) << guarded;
    EXPECT_NE(guarded.find(",'@x,"), std::string::npos) << guarded;
    // No input text has an apostrophe, so one found here could only come from the guard, which
    // must be off unless asked for.
    EXPECT_EQ(export_csv(document, false).find('\''), std::string::npos);
}

TEST(Export, JsonParsesBackToEveryField) {
    const Document document = read_document(awkward_directory(), FileKind::dir20, Encoding::cp437);
    // ordered_json keeps the keys in the order they were written, which the comparison with the
    // CSV header row below relies on; plain nlohmann::json would sort them.
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(export_json("in.dir", document, false));
    EXPECT_EQ(json["kind"], "dir20");
    EXPECT_EQ(json["header"][1], "a,b");
    EXPECT_EQ(json["header"][2], "say \"hi\"");
    ASSERT_EQ(json["entries"].size(), 2u);
    const nlohmann::ordered_json& first = json["entries"][0];
    EXPECT_EQ(first["position"], 1);
    EXPECT_EQ(first["name"], "Comma, Inc.");
    // Baud index 4 gives the number 9600, while index 40 in the second entry gives null where the
    // CSV has an empty field.
    EXPECT_EQ(first["speed"], 9600);
    EXPECT_EQ(first["date"], "1/2/91");
    EXPECT_EQ(first["long_text"], "Caf\u00e9 \u2554\u2550\u2557");
    const nlohmann::ordered_json& second = json["entries"][1];
    EXPECT_EQ(second["name"], "\x1b[31mred");
    EXPECT_TRUE(second["speed"].is_null());
    EXPECT_TRUE(second["protocol"].is_null());
    EXPECT_EQ(second["protocol_code"], 3);
    EXPECT_EQ(second["duplex_code"], 7);
    // The same keys in the same order as the CSV header row.
    const auto rows = parse_csv(export_csv(document, false));
    std::vector<std::string> keys;
    for (const auto& item : first.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, rows[0]);
}

// The calendar date a directory's date text names, by the Gregorian rule:
// 1900 has no 29 February, 2000 has one.
TEST(Export, CalendarDatesFollowTheCenturyRule) {
    const std::vector<std::pair<std::string, nlohmann::ordered_json>> dates = {
        {"02/29/00", nullptr},       {"2/29/1900", nullptr},    {"3/1/00", "1900-03-01"},
        {"2/29/2000", "2000-02-29"}, {"2/29/96", "1996-02-29"},
    };
    std::vector<ByteVector> entries;
    for (const auto& [text, date] : dates) {
        entries.push_back(test::make_entry(EntryVersion::v2_0, {.name = "E", .number = "1", .date = text}));
    }
    const Document document =
        read_document(test::make_directory(test::make_header({}), entries), FileKind::dir20, Encoding::cp437);
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(export_json("in.dir", document, false));
    ASSERT_EQ(json["entries"].size(), dates.size());
    for (std::size_t i = 0; i < dates.size(); ++i) {
        EXPECT_EQ(json["entries"][i]["calendar_date"], dates[i].second) << dates[i].first;
    }
}

TEST(Export, JsonLinesHoldOneEntryEach) {
    const Document document = read_document(awkward_directory(), FileKind::dir20, Encoding::cp437);
    const std::string lines = export_jsonl(document, true);
    // The header strings first, then the 200 entries.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 201);
    const std::size_t first_end = lines.find('\n');
    EXPECT_EQ(nlohmann::json::parse(lines.substr(0, first_end))["header"][1], "a,b");
    // Cuts out the second line without its newline: it starts one past first_end and runs up to
    // the next newline.
    EXPECT_EQ(
        nlohmann::json::parse(lines.substr(first_end + 1, lines.find('\n', first_end + 1) - first_end - 1))["name"],
        "Comma, Inc.");
}

TEST(Export, RawTextsAreTheBytesWrittenOut) {
    const Document document = read_document(awkward_directory(), FileKind::dir20, Encoding::raw);
    const nlohmann::json json = nlohmann::json::parse(export_json("in.dir", document, false));
    // Byte 0x82 is written as the four characters \x82. JSON doubles the backslash and the parser
    // undoes that, so one is left here.
    EXPECT_EQ(json["entries"][0]["long_text"], "Caf\\x82 \\xc9\\xcd\\xbb");
    EXPECT_EQ(json["entries"][1]["name"], "\\x1b[31mred");
}

// A comma, a quote or a bare LF calls for quotes, and a quote inside is doubled as well. An empty
// text stays empty, without a pair of quotes.
TEST(Export, CsvFieldsAreQuotedOnlyWhenTheyMustBe) {
    EXPECT_EQ(csv_field("plain text"), "plain text");
    EXPECT_EQ(csv_field("a,b"), "\"a,b\"");
    EXPECT_EQ(csv_field("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(csv_field("two\nlines"), "\"two\nlines\"");
    EXPECT_EQ(csv_field(""), "");
}

// The exports are written as they are made; nlohmann's own serializer,
// given the same values as a tree, must write the very same bytes: over
// random files of every kind (texts with control characters, quotes and
// backslashes; bytes that decode to anything), read with each code page,
// and file names that are no UTF-8.
nlohmann::ordered_json reference_of(const Value& value) {
    // A value that is neither a whole number nor a text becomes null.
    if (const auto* number = std::get_if<long long>(&value)) return *number;
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    return nullptr;
}

// Assigning a new key appends it to an ordered_json, so the keys keep the order of the record's
// fields, which a comparison byte for byte needs.
nlohmann::ordered_json reference_of(const Record& record) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const Field& field : record.fields) object[std::string(field.key)] = reference_of(field.value);
    return object;
}

// An indent of -1 puts everything on one line. With replace, bytes that are no UTF-8 become
// U+FFFD, where the default handler would throw on a name such as \xff\xfe.dir.
std::string dumped(const nlohmann::ordered_json& json, int indent) {
    return json.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

TEST(Export, JsonAsNlohmannWritesTheSameValues) {
    std::mt19937 random(20261225);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> small(0, 3);
    const std::vector<std::string> names = {"book.fon", "a\"b\\c.dir", "\xff\xfe.dir", "caf\xc3\xa9\x01.pre", ""};
    for (int round = 0; round < 40; ++round) {
        for (const KindInfo& info : file_kinds) {
            const std::size_t size = info.kind == FileKind::prefix ? 65 : info.full_size;
            std::string bytes(size, '\0');
            // Mostly zero bytes and a few of any value, so that entries are used.
            for (char& b : bytes) b = small(random) == 0 ? static_cast<char>(byte(random)) : '\0';
            if (info.kind == FileKind::prefix) {
                for (std::size_t line = 0; line < 10; ++line) bytes.replace(line * 6 + 4, 2, "\r\n");
            }
            const Bytes file(reinterpret_cast<const Byte*>(bytes.data()), bytes.size());
            for (const Encoding encoding : {Encoding::cp437, Encoding::cp850, Encoding::raw}) {
                const bool all = round % 2 == 0;
                const Document document = read_document(file, info.kind, encoding, all);
                const std::string& name = names[static_cast<std::size_t>(round) % names.size()];
                nlohmann::ordered_json expected = nlohmann::ordered_json::object();
                expected["file"] = name;
                expected["kind"] = std::string(info.name);
                expected["description"] = std::string(info.description);
                expected["size"] = document.file_size;
                if (!document.header.empty()) expected["header"] = document.header;
                nlohmann::ordered_json entries = nlohmann::ordered_json::array();
                std::string lines;
                if (!document.header.empty()) {
                    nlohmann::ordered_json first = nlohmann::ordered_json::object();
                    first["kind"] = std::string(info.name);
                    first["header"] = document.header;
                    lines += dumped(first, -1) + "\n";
                }
                for (std::size_t i = 0; i < document.entries.size(); ++i) {
                    if (!all && !document.used[i]) continue;
                    entries.push_back(reference_of(document.entries[i]));
                    lines += dumped(reference_of(document.entries[i]), -1) + "\n";
                }
                expected[info.kind == FileKind::prefix ? "lines" : "entries"] = std::move(entries);
                ASSERT_EQ(export_json(name, document, all), dumped(expected, 2) + "\n") << info.name << round;
                ASSERT_EQ(export_jsonl(document, all), lines) << info.name << round;
            }
        }
    }
}

// A calendar date as ISO 8601, as "%04d-%02d-%02d" writes it, for every year
// a date can name, before the common era too.
TEST(Records, IsoDatesAsPrintfWritesThem) {
    // The width in %04d counts the minus sign: -5 gives -005, 5 gives 0005, and 10000 takes its
    // five digits.
    for (const int year : {-32768, -999, -5, 0, 5, 99, 1900, 1991, 2079, 9999, 10000, 32767}) {
        // Month 13 names no real date, nor does 29 February in most of these years; iso_date has
        // to write the numbers as given.
        for (const auto& [month, day] : std::vector<std::pair<int, int>>{{1, 1}, {2, 29}, {12, 31}, {13, 5}}) {
            char expected[32];
            std::snprintf(expected, sizeof expected, "%04d-%02d-%02d", year, month, day);
            EXPECT_EQ(iso_date(CalendarDate{year, month, day, 0}), expected);
        }
    }
}

}  // namespace
}  // namespace vantel2lumaro::examine
