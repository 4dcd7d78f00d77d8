// Reading an export back: the rows of a CSV, a JSON document, JSON lines
// or a workbook's sheet as the file gives them, each field a cell, and every fault of form (a
// quote that does not end, a key given twice, a row of another width) told
// with its place. What the fields mean is import's.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "examine/file_kinds.hpp"
#include "examine/code_pages.hpp"
#include "examine/export.hpp"
#include "examine/workbook.hpp"

namespace vantel2lumaro::examine {

enum class ExportFormat { csv, json, jsonl, xlsx };

std::optional<ExportFormat> export_format_named(std::string_view name);
// The format a file's name says (.csv, .json, .jsonl or .ndjson, .xlsx, in
// any case), or nothing.
std::optional<ExportFormat> export_format_of_name(std::string_view name);

// How an input's bytes make text: UTF-8 (a byte order mark or not), as
// export writes it, or Windows-1252, as a spreadsheet on Windows saves a
// CSV. UTF-16 with its byte order mark (a spreadsheet's "Unicode text") is
// read as such whatever this says.
enum class InputEncoding { utf8, windows1252 };

std::optional<InputEncoding> input_encoding_named(std::string_view name);

struct ImportSource {
    std::string name;  // as given, for the errors
    std::string_view text;
    ExportFormat format = ExportFormat::csv;
    // The CSV's dialect, as export took it: the delimiter, whether a header
    // row names the fields, whether control characters are as they are
    // (raw) or escapes, whether a ' guards a cell a spreadsheet would take
    // for a formula. A byte order mark is skipped in any case.
    CsvOptions csv;
    // Whose export it is, where its fields do not tell (a CSV without a
    // header row); else it must agree with them.
    std::optional<FileKind> kind;
    InputEncoding input_encoding = InputEncoding::utf8;
    // An .xlsx input's sheets, as the companion (or the page) read them
    // from its container; `text` is then not read.
    const Workbook* workbook = nullptr;
};

// Whether an input's first row names its fields: a CSV's unless
// --no-header, always a workbook's.
bool has_header_row(const ImportSource& source);

struct ImportError {
    std::string input;  // empty for what concerns every input
    std::string place;  // "row 3", "entry 2", "line 4"; empty for the input as a whole
    std::string field;  // empty for the row or the input as a whole
    std::string rule;

    // "in.csv: row 3: name: 30 characters, more than the 27 ..."
    std::string text() const;
};

// A text as the whole number it writes (a CSV's cell, a workbook's number): nothing but digits, up to
// 18 of them.
inline std::optional<long long> whole_number_in(std::string_view text) {
    if (text.empty() || text.size() > 18 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return std::stoll(std::string(text));
}

// One value as an input gives it: a CSV cell is always a text; JSON also
// has numbers, null and values of no use here; a workbook's cell is a text
// (read as a CSV's), a whole number, or a value of no use (a date, a
// formula), which its text then describes.
struct Cell {
    enum class Type { null, integer, text, other } type = Type::null;
    long long integer = 0;
    std::string text;
    // A text as a CSV gives it: its escapes to be read, its digits a
    // number where the field is one.
    bool from_csv = false;
    // A workbook's cell: its name ("D5"), for the messages.
    std::string sheet_cell;
};

struct Row {
    std::string place;
    std::vector<std::pair<std::string, Cell>> fields;
};

// What one input holds: its rows, and its header strings where it has them.
struct ReadExport {
    std::optional<FileKind> kind;   // as the input says it ("kind" of a JSON document)
    std::vector<std::string> keys;  // of the CSV's header row
    std::optional<std::vector<std::string>> header;
    // The header strings are in the CSV's escapes (a workbook's).
    bool header_escaped = false;
    // The first rows_kept_per_input rows; the rest only counted, since no
    // book holds them.
    std::vector<Row> rows;
    std::size_t rows_not_kept = 0;
    // The first cell that looks guarded as --spreadsheet exports a text
    // (a ' before = + - @ or '), where the input is read without it.
    struct Place {
        std::string row;
        std::string field;
    };
    std::optional<Place> guarded_cell;
    // Its form is wrong as a whole (no CSV, a header split by another
    // delimiter): its rows are none to tell of.
    bool unreadable = false;
};

// The errors of an import, as each step finds them: the first ones of each
// input are listed, the rest only counted, so that what an import holds
// and prints stays small whatever its inputs hold.
class Errors {
public:
    static constexpr std::size_t listed_per_input = 20;

    explicit Errors(std::vector<ImportError>& list) : list_(list) {}
    void add(const std::string& input, const std::string& place, std::string_view field, std::string rule);
    // An error listed whatever came before: why an input was read no further.
    void add_listed(const std::string& input, std::string rule);
    // Every error so far, listed or not.
    std::size_t count() const { return count_; }
    std::size_t count_of(const std::string& input) const;
    // Lists, for each input with more errors than are listed, how many more
    // it has.
    void list_the_rest();

private:
    std::vector<ImportError>& list_;
    std::vector<std::pair<std::string, std::size_t>> by_input_;  // in the order first met
    std::size_t count_ = 0;
};

// The deepest nesting of arrays and objects a JSON input may hold: an
// export's is 3. Past it the input is refused before it is parsed.
inline constexpr std::size_t json_depth_limit = 16;

// Rows an input's reading keeps: one more than a phone book holds tells
// that it holds too many.
inline constexpr std::size_t rows_kept_per_input = 201;

// An input none of whose first rows is an entry (a CSV row of another
// width, a line that is no JSON object, a row whose fields are none of an
// entry's) is no export: after these many, the rest of it is not read.
inline constexpr std::size_t rows_that_tell_no_export = 10;

// Watches an input's rows in order until one is good: bad() is false once
// the first rows_that_tell_no_export are all bad, and the input is then told
// to be no export.
class NoExportWatch {
public:
    NoExportWatch(const std::string& input, Errors& errors) : input_(input), errors_(errors) {}
    void good() { any_good_ = true; }
    // False once the input is to be read no further.
    bool bad();

private:
    const std::string& input_;
    Errors& errors_;
    std::size_t bad_ = 0;
    bool any_good_ = false;
};

// The kinds whose exports hold entries, and the keys of each, in the order
// export writes them.
inline constexpr std::array<FileKind, 4> entry_kinds = {FileKind::dir20, FileKind::dir11, FileKind::book_a,
                                                        FileKind::book_b};
const std::vector<std::string_view>& keys_of(FileKind kind);

ReadExport read_export(const ImportSource& source, Errors& errors);
// The same for a CSV alone: for a reader that takes no other format (the
// page), which then carries no other format's code.
ReadExport read_csv_export(const ImportSource& source, Errors& errors);

// Keeps a row while the input has given fewer than rows_kept_per_input, and
// counts the others: for a reader of its own (the page's list).
void keep_row(ReadExport& parsed, Row&& row);

}  // namespace vantel2lumaro::examine
