#include "examine/export_reading.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <span>

#include "examine/records.hpp"
#include "formats/characters.hpp"
#include "formats/directory.hpp"
#include "examine/wording.hpp"

namespace vantel2lumaro::examine {

namespace {

using Json = nlohmann::ordered_json;

// ---- CSV --------------------------------------------------------------------

// One record of a CSV, and its row as a spreadsheet counts them (from 1).
struct CsvRecord {
    // Goes up by one for each record, blank lines included, but not for a line break inside
    // quotes: a first record that spans two lines is row 1, and the next one is row 2.
    std::size_t row;
    std::vector<std::string> fields;
};

// RFC 4180, as export writes it: records end in CR LF (or LF), a field in
// quotes may hold the delimiter, quotes (doubled) and line breaks.
// Each record goes to `take` as it ends, which returns false to read no
// further.
Done read_csv_records(std::string_view text, char delimiter, const std::function<bool(CsvRecord&)>& take) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::size_t row = 1;
    std::vector<std::string> record;
    std::string field;
    std::size_t at = 0;
    // A blank line (as spreadsheets leave at the end) holds no record.
    bool taking = true;
    const auto end_record = [&] {
        const bool blank = record.empty() && field.empty();
        record.push_back(std::move(field));
        field.clear();
        if (!blank) {
            CsvRecord ended{row, std::move(record)};
            taking = take(ended);
        }
        record.clear();
        ++row;
    };
    while (taking && at < text.size()) {
        if (text[at] == '"') {
            ++at;
            for (;;) {
                if (at >= text.size()) {
                    return Failure{fmt::format("row {}: a quoted field does not end", row)};
                }
                if (text[at] == '"') {
                    if (at + 1 < text.size() && text[at + 1] == '"') {
                        field += '"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                field += text[at++];
            }
            if (at < text.size() && text[at] != delimiter && text[at] != '\r' && text[at] != '\n') {
                return Failure{fmt::format("row {}: text after a closing quote", row)};
            }
        }
        while (at < text.size() && text[at] != delimiter && text[at] != '\r' && text[at] != '\n') {
            if (text[at] == '"') {
                return Failure{fmt::format("row {}: a quote inside a field that is not quoted", row)};
            }
            field += text[at++];
        }
        if (at == text.size()) break;
        if (text[at] == delimiter) {
            record.push_back(std::move(field));
            field.clear();
            ++at;
            continue;
        }
        if (text[at] == '\r') {
            if (at + 1 >= text.size() || text[at + 1] != '\n') {
                return Failure{fmt::format("row {}: a CR that is not followed by LF", row)};
            }
            ++at;
        }
        ++at;  // the LF
        end_record();
    }
    if (taking && (!field.empty() || !record.empty())) end_record();
    return {};
}

// Where `text` nests arrays and objects deeper than json_depth_limit: "at
// line 1, column 17", or nothing. A scan without recursion, so that no file
// can drive the parser's.
std::optional<std::string> too_deep(std::string_view text) {
    std::size_t depth = 0;
    std::size_t line = 1;
    std::size_t line_start = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > json_depth_limit) {
                return fmt::format("is nested deeper than {} levels, at line {}, column {}", json_depth_limit, line,
                                   i - line_start + 1);
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
        if (c == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return std::nullopt;
}

Cell cell_of_json(const Json& value) {
    Cell cell;
    if (value.is_null()) {
        cell.type = Cell::Type::null;
    } else if (value.is_number_unsigned()) {
        // Tested before is_number_integer(), which is true for unsigned numbers too. nlohmann
        // holds an integer without a minus sign as unsigned; one above 9223372036854775807 does
        // not fit the cell and becomes `other`, and its `integer` then means nothing.
        const auto n = value.get<std::uint64_t>();
        cell.type = n > static_cast<std::uint64_t>(std::numeric_limits<long long>::max()) ? Cell::Type::other
                                                                                          : Cell::Type::integer;
        cell.integer = static_cast<long long>(n);
    } else if (value.is_number_integer()) {
        cell.type = Cell::Type::integer;
        cell.integer = value.get<long long>();
    } else if (value.is_string()) {
        cell.type = Cell::Type::text;
        cell.text = value.get<std::string>();
    } else {
        // Booleans, arrays, objects and floating-point numbers end here, 1.0 among them, as
        // nlohmann does not read it as an integer.
        cell.type = Cell::Type::other;
    }
    return cell;
}

Row row_of_json(std::string place, const Json& object) {
    Row row{std::move(place), {}};
    // ordered_json keeps the keys in the order of the input, so the row's fields have that order
    // too.
    for (const auto& [key, value] : object.items()) row.fields.emplace_back(key, cell_of_json(value));
    return row;
}

// Parses JSON, telling each key that one object holds twice (nlohmann would
// keep the last without a word): by the count of objects begun at `depth`
// (from 1), and the key.
Json parse_json(std::string_view text, int depth, std::vector<std::pair<std::size_t, std::string>>& twice) {
    // One set of keys for each object still open, the innermost last, so that a key of a nested
    // object does not count as a repeat of its parent's.
    std::vector<std::set<std::string>> open;
    std::size_t objects_at_depth = 0;
    const Json::parser_callback_t callback = [&](int at, nlohmann::json::parse_event_t event, Json& parsed) {
        using Event = nlohmann::json::parse_event_t;
        if (event == Event::object_start) {
            open.emplace_back();
            if (at == depth) ++objects_at_depth;
        } else if (event == Event::object_end) {
            if (!open.empty()) open.pop_back();
        } else if (event == Event::key && !open.empty()) {
            const std::string key = parsed.get<std::string>();
            // nlohmann reports an object's start at the depth of what encloses it, 0 for the root,
            // and its keys one deeper. With `depth` 2, {"entries":[{"a":1,"a":2}]} starts its
            // inner object at 2 and has that object's keys at 3, so the second a is told as (1,
            // "a").
            if (!open.back().insert(key).second && at == depth + 1) twice.emplace_back(objects_at_depth, key);
        }
        // True keeps the value just parsed: the callback watches and leaves nothing out.
        return true;
    };
    // With exceptions off, a text that is no JSON gives a discarded value, which the callers test
    // for before they use the result.
    return Json::parse(text, callback, false);
}

// Reads JSON for nothing but its first error, as the parser words it.
struct FirstError : nlohmann::json_sax<Json> {
    std::string message;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    // The other handlers return true to read on; false here stops the parser, so the message kept
    // is that of the first error.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        message = error.what();
        return false;
    }
};

std::string json_error(std::string_view text) {
    FirstError sax;
    Json::sax_parse(text, &sax);
    // "[json.exception.parse_error.101] parse error at line 3, column 5: ..."
    const std::size_t at = sax.message.find("parse error");
    // Cuts off the library's bracketed prefix. Not every message holds these words: a number too
    // large for a double is told as out of range, and then the whole message is kept.
    return "is no JSON: " + (at == std::string::npos ? sax.message : sax.message.substr(at));
}

constexpr std::string_view no_entry_kind = "is no kind whose export holds entries (dir20, dir11, book-a, book-b)";

// The kind a JSON value names, where it is one whose exports hold entries.
std::optional<FileKind> entry_kind_of(const Json& value) {
    const std::optional<FileKind> kind = value.is_string() ? kind_named(value.get<std::string>()) : std::nullopt;
    if (!kind || std::find(entry_kinds.begin(), entry_kinds.end(), *kind) == entry_kinds.end()) return std::nullopt;
    return kind;
}

// An empty list gives an empty vector; nullopt stands for a value that is no list or holds
// something other than texts.
std::optional<std::vector<std::string>> header_of_json(const Json& header) {
    if (!header.is_array()) return std::nullopt;
    std::vector<std::string> strings;
    for (const Json& string : header) {
        if (!string.is_string()) return std::nullopt;
        strings.push_back(string.get<std::string>());
    }
    return strings;
}

void parse_json_document(const ImportSource& source, ReadExport& parsed, Errors& errors) {
    if (const std::optional<std::string> deep = too_deep(source.text)) {
        errors.add(source.name, "", "", *deep);
        return;
    }
    std::vector<std::pair<std::size_t, std::string>> twice;
    const Json document = parse_json(source.text, 2, twice);
    if (document.is_discarded()) {
        errors.add(source.name, "", "", json_error(source.text));
        return;
    }
    if (!document.is_object() || !document.contains("entries") || !document["entries"].is_array()) {
        errors.add(source.name, "", "", "is no export: a JSON object with \"entries\" is expected");
        return;
    }
    if (document.contains("kind")) {
        parsed.kind = entry_kind_of(document["kind"]);
        if (!parsed.kind) {
            errors.add(source.name, "", "kind", std::string(no_entry_kind));
            return;
        }
    }
    if (document.contains("header")) {
        parsed.header = header_of_json(document["header"]);
        if (!parsed.header) errors.add(source.name, "", "header", "is no list of texts");
    }
    std::size_t index = 0;
    for (const Json& entry : document["entries"]) {
        const std::string place = fmt::format("entry {}", ++index);
        if (!entry.is_object()) {
            errors.add(source.name, place, "", "is no JSON object");
            continue;
        }
        keep_row(parsed, row_of_json(place, entry));
    }
    for (const auto& [object, key] : twice) {
        errors.add(source.name, fmt::format("entry {}", object), key, "is given twice");
    }
}

void parse_json_lines(const ImportSource& source, ReadExport& parsed, Errors& errors) {
    std::size_t line_number = 0;
    NoExportWatch form(source.name, errors);
    for (std::size_t at = 0; at < source.text.size();) {
        std::size_t end = source.text.find('\n', at);
        if (end == std::string_view::npos) end = source.text.size();
        std::string_view line = source.text.substr(at, end - at);
        at = end + 1;
        ++line_number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        const std::string place = fmt::format("line {}", line_number);
        if (const std::optional<std::string> deep = too_deep(line)) {
            errors.add(source.name, place, "", *deep);
            if (!form.bad()) return;
            continue;
        }
        std::vector<std::pair<std::size_t, std::string>> twice;
        const Json value = parse_json(line, 0, twice);
        if (value.is_discarded() || !value.is_object()) {
            errors.add(source.name, place, "", value.is_discarded() ? json_error(line) : "is no JSON object");
            if (!form.bad()) return;
            continue;
        }
        form.good();
        for (const auto& [object, key] : twice) errors.add(source.name, place, key, "is given twice");
        // A directory's first line: its header strings, and its kind (an
        // export of an earlier version holds the header strings alone).
        const bool kind_and_header = value.size() == 2 && value.contains("kind");
        if ((value.size() == 1 || kind_and_header) && value.contains("header") && parsed.rows.empty() &&
            !parsed.header) {
            parsed.header = header_of_json(value["header"]);
            if (!parsed.header) errors.add(source.name, place, "header", "is no list of texts");
            if (kind_and_header) {
                parsed.kind = entry_kind_of(value["kind"]);
                if (!parsed.kind) errors.add(source.name, place, "kind", std::string(no_entry_kind));
            }
            continue;
        }
        keep_row(parsed, row_of_json(place, value));
    }
}

void parse_csv(const ImportSource& source, ReadExport& parsed, Errors& errors) {
    bool header_read = !source.csv.header_row;
    if (header_read) {
        if (!source.kind) {
            errors.add(source.name, "", "", "a CSV without a header row needs --as to name its fields");
            return;
        }
        for (const std::string_view key : keys_of(*source.kind)) parsed.keys.emplace_back(key);
    }
    NoExportWatch form(source.name, errors);
    const auto take = [&](CsvRecord& record) {
        if (!header_read) {
            header_read = true;
            // A header row of one cell that another delimiter splits: the
            // file was saved with that delimiter, and every row would say so.
            if (record.fields.size() == 1) {
                for (const char other : {';', ',', '\t'}) {
                    if (other == source.csv.delimiter || record.fields[0].find(other) == std::string::npos) continue;
                    errors.add(source.name, "row 1", "",
                               fmt::format("the header row is split by '{}', not by '{}': give --delimiter {}",
                                           other == '\t' ? std::string("\\t") : std::string(1, other),
                                           std::string(1, source.csv.delimiter),
                                           other == '\t' ? std::string("tab") : std::string(1, other)));
                    parsed.unreadable = true;
                    return false;
                }
            }
            parsed.keys = std::move(record.fields);
            std::set<std::string> seen;
            for (const std::string& key : parsed.keys) {
                if (!seen.insert(key).second) {
                    errors.add(source.name, fmt::format("row {}", record.row), key, "is given twice");
                }
            }
            return true;
        }
        std::string place = fmt::format("row {}", record.row);
        if (record.fields.size() != parsed.keys.size()) {
            errors.add(
                source.name, place, "",
                fmt::format("has {}, not {}", count_of(record.fields.size(), "field", "fields"), parsed.keys.size()));
            return form.bad();
        }
        form.good();
        Row row{std::move(place), {}};
        for (std::size_t k = 0; k < parsed.keys.size(); ++k) {
            Cell cell;
            cell.type = Cell::Type::text;
            cell.from_csv = true;
            cell.text = std::move(record.fields[k]);
            if (is_guarded(cell.text)) {
                if (source.csv.guard_formulas) {
                    cell.text.erase(0, 1);
                } else if (!parsed.guarded_cell) {
                    parsed.guarded_cell = ReadExport::Place{row.place, parsed.keys[k]};
                }
            }
            row.fields.emplace_back(parsed.keys[k], std::move(cell));
        }
        keep_row(parsed, std::move(row));
        return true;
    };
    if (const Done read = read_csv_records(source.text, source.csv.delimiter, take); !read) {
        errors.add(source.name, "", "", "is no CSV: " + read.why());
        parsed.rows.clear();
        parsed.rows_not_kept = 0;
        parsed.unreadable = true;
        return;
    }
    if (!header_read) errors.add(source.name, "", "", "is empty: a header row naming the fields is expected");
}

// ---- A workbook -------------------------------------------------------------

const Sheet* sheet_named(const Workbook& workbook, std::string_view name) {
    for (const Sheet& sheet : workbook.sheets) {
        if (equal_ignoring_ascii_case(sheet.name, name)) return &sheet;
    }
    return nullptr;
}

// The sheet of entries: by its name, else the first that is not the header
// strings' (a workbook whose sheet was renamed, or saved as one sheet).
const Sheet* entries_sheet_of(const Workbook& workbook) {
    for (const std::string_view name : {entries_sheet, lines_sheet}) {
        if (const Sheet* sheet = sheet_named(workbook, name)) return sheet;
    }
    for (const Sheet& sheet : workbook.sheets) {
        if (!equal_ignoring_ascii_case(sheet.name, header_sheet)) return &sheet;
    }
    return nullptr;
}

bool is_blank(const SheetCell& cell) {
    return cell.type == SheetCell::Type::empty || (cell.type == SheetCell::Type::text && cell.value.empty());
}

bool is_blank(const SheetRow& row) {
    return std::all_of(row.cells.begin(), row.cells.end(), [](const SheetCell& cell) { return is_blank(cell); });
}

// A cell as import reads it: a text (an empty cell an empty one) as a CSV's
// text, a whole number as one, anything else as what it is, which no field
// takes.
Cell cell_of_sheet(const SheetCell& given, std::string name) {
    Cell cell;
    cell.sheet_cell = std::move(name);
    const std::optional<long long> whole =
        given.type == SheetCell::Type::number ? whole_number_in(given.value) : std::nullopt;
    if (given.type == SheetCell::Type::empty || given.type == SheetCell::Type::text) {
        cell.type = Cell::Type::text;
        cell.from_csv = true;
        cell.text = given.value;
    } else if (whole) {
        cell.type = Cell::Type::integer;
        cell.integer = *whole;
        cell.text = given.value;
    } else {
        cell.type = Cell::Type::other;
        cell.text = described_cell(given);
    }
    return cell;
}

// The ten header strings: column A under the sheet's title row, an empty
// cell an empty string.
void read_header_sheet(const ImportSource& source, const Sheet& sheet, ReadExport& parsed, Errors& errors) {
    std::vector<std::string> strings(header_slot_count);
    bool ok = true;
    for (const SheetRow& row : sheet.rows) {
        if (row.index == 0) continue;
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            const SheetCell& cell = row.cells[c];
            if (is_blank(cell)) continue;
            const std::string name = cell_name(row.index, c);
            if (c > 0 || row.index > header_slot_count) {
                errors.add(
                    source.name, "sheet header", name,
                    fmt::format("holds {}, but the ten header strings are cells A2 to A11", described_cell(cell)));
                ok = false;
            } else if (cell.type != SheetCell::Type::text) {
                errors.add(source.name, "sheet header", name,
                           fmt::format("holds {}, not a text: format the column as Text and type it again",
                                       described_cell(cell)));
                ok = false;
            } else {
                strings[row.index - 1] = cell.value;
            }
        }
    }
    if (!ok) return;
    parsed.header = std::move(strings);
    parsed.header_escaped = true;
}

// The keys of the entries' first row; false where a cell there is no text.
bool read_key_row(const ImportSource& source, const SheetRow& first, ReadExport& parsed, Errors& errors) {
    std::size_t width = first.cells.size();
    while (width > 0 && is_blank(first.cells[width - 1])) --width;
    bool ok = true;
    for (std::size_t c = 0; c < width; ++c) {
        const SheetCell& key = first.cells[c];
        if (key.type != SheetCell::Type::text && key.type != SheetCell::Type::empty) {
            errors.add(source.name, "row 1", cell_name(0, c),
                       fmt::format("holds {}, not a field's name", described_cell(key)));
            ok = false;
        }
        parsed.keys.push_back(key.value);
    }
    std::set<std::string> seen;
    for (const std::string& key : parsed.keys) {
        if (!seen.insert(key).second) errors.add(source.name, "row 1", key, "is given twice");
    }
    return ok;
}

// The sheet of entries as a CSV with a header row: row 1 names the fields,
// each later row that holds anything is an entry (a row left empty is
// none), its place the row's number as the spreadsheet shows it.
void parse_workbook(const ImportSource& source, ReadExport& parsed, Errors& errors) {
    const Sheet* sheet = source.workbook != nullptr ? entries_sheet_of(*source.workbook) : nullptr;
    if (sheet == nullptr || sheet->rows.empty() || sheet->rows.front().index != 0 || is_blank(sheet->rows.front())) {
        errors.add(source.name, "", "",
                   sheet == nullptr ? std::string("holds no sheet of entries")
                                    : fmt::format("sheet {}: row 1 is empty: it is to name the fields", sheet->name));
        parsed.unreadable = true;
        return;
    }
    if (const Sheet* header = sheet_named(*source.workbook, header_sheet); header != nullptr && header != sheet) {
        read_header_sheet(source, *header, parsed, errors);
    }
    if (!read_key_row(source, sheet->rows.front(), parsed, errors)) {
        parsed.unreadable = true;
        return;
    }
    const std::size_t width = parsed.keys.size();
    NoExportWatch form(source.name, errors);
    for (const SheetRow& cells : std::span(sheet->rows).subspan(1)) {
        if (is_blank(cells)) continue;
        Row row{fmt::format("row {}", cells.index + 1), {}};
        bool beside = false;
        for (std::size_t c = width; c < cells.cells.size(); ++c) {
            if (is_blank(cells.cells[c])) continue;
            errors.add(
                source.name, row.place, cell_name(cells.index, c),
                fmt::format("holds {}, but row 1 names no field for its column", described_cell(cells.cells[c])));
            beside = true;
        }
        if (beside) {
            if (!form.bad()) return;
            continue;
        }
        form.good();
        for (std::size_t c = 0; c < width; ++c) {
            row.fields.emplace_back(parsed.keys[c], cell_of_sheet(c < cells.cells.size() ? cells.cells[c] : SheetCell{},
                                                                  cell_name(cells.index, c)));
        }
        keep_row(parsed, std::move(row));
    }
    parsed.rows_not_kept += sheet->rows_not_kept;
}

}  // namespace

void keep_row(ReadExport& parsed, Row&& row) {
    if (parsed.rows.size() < rows_kept_per_input) {
        parsed.rows.push_back(std::move(row));
    } else {
        ++parsed.rows_not_kept;
    }
}

bool has_header_row(const ImportSource& source) {
    return source.format == ExportFormat::xlsx || (source.format == ExportFormat::csv && source.csv.header_row);
}

std::optional<ExportFormat> export_format_named(std::string_view name) {
    if (name == "csv") return ExportFormat::csv;
    if (name == "json") return ExportFormat::json;
    if (name == "jsonl") return ExportFormat::jsonl;
    if (name == "xlsx") return ExportFormat::xlsx;
    return std::nullopt;
}

std::optional<ExportFormat> export_format_of_name(std::string_view name) {
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view extension = name.substr(dot + 1);
    if (equal_ignoring_ascii_case(extension, "ndjson")) return ExportFormat::jsonl;
    for (const std::string_view format : {"csv", "json", "jsonl", "xlsx"}) {
        if (equal_ignoring_ascii_case(extension, format)) return export_format_named(format);
    }
    return std::nullopt;
}

std::string ImportError::text() const {
    std::string out;
    for (const std::string* part : {&input, &place, &field}) {
        if (!part->empty()) out += *part + ": ";
    }
    return out + rule;
}

void Errors::add(const std::string& input, const std::string& place, std::string_view field, std::string rule) {
    ++count_;
    auto of_input =
        std::find_if(by_input_.begin(), by_input_.end(),
                     [&](const std::pair<std::string, std::size_t>& counted) { return counted.first == input; });
    if (of_input == by_input_.end()) of_input = by_input_.insert(by_input_.end(), {input, 0});
    if (of_input->second++ < listed_per_input) list_.push_back({input, place, std::string(field), std::move(rule)});
}

bool NoExportWatch::bad() {
    if (any_good_ || ++bad_ < rows_that_tell_no_export) return true;
    errors_.add_listed(input_,
                       fmt::format("is no export: none of its first {} rows is an entry's; the rest is not read",
                                   rows_that_tell_no_export));
    return false;
}

void Errors::add_listed(const std::string& input, std::string rule) {
    add(input, "", "", rule);
    if (count_of(input) > listed_per_input) list_.push_back({input, "", "", std::move(rule)});
}

std::size_t Errors::count_of(const std::string& input) const {
    for (const auto& [name, count] : by_input_) {
        if (name == input) return count;
    }
    return 0;
}

void Errors::list_the_rest() {
    for (const auto& [input, count] : by_input_) {
        if (count <= listed_per_input) continue;
        list_.push_back({input, "", "",
                         fmt::format("{} more {} not listed", count - listed_per_input,
                                     count - listed_per_input == 1 ? "error is" : "errors are")});
    }
}

const std::vector<std::string_view>& keys_of(FileKind kind) {
    // Made once, on the first call, by reading empty bytes as each kind. The keys come from the
    // same `keys` that export_csv writes as its header row, so the two cannot drift apart.
    static const std::array<std::vector<std::string_view>, 4> keys = [] {
        std::array<std::vector<std::string_view>, 4> all;
        for (std::size_t i = 0; i < entry_kinds.size(); ++i) {
            all[i] = read_document(Bytes{}, entry_kinds[i], Encoding::cp437, false).keys;
        }
        return all;
    }();
    // `kind` has to be one of entry_kinds: for another, find() gives the end, and the index 4 lies
    // past the array.
    return keys[static_cast<std::size_t>(std::find(entry_kinds.begin(), entry_kinds.end(), kind) -
                                         entry_kinds.begin())];
}

std::optional<InputEncoding> input_encoding_named(std::string_view name) {
    if (name == "utf-8") return InputEncoding::utf8;
    if (name == "windows-1252") return InputEncoding::windows1252;
    return std::nullopt;
}

namespace {

// Windows-1252's characters for 0x80 to 0x9F; its other bytes are Latin-1's
// (the five it leaves out stand for the control characters of those codes,
// as Windows reads them).
constexpr std::array<char16_t, 32> windows1252_high = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The row of a byte offset, as a spreadsheet counts them, for a message.
std::size_t row_at(std::string_view text, std::size_t at) {
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// The input as UTF-8 text in `text`: UTF-16 by its byte order mark,
// Windows-1252 where asked, else as it is once it is found to be UTF-8. A
// UTF-8 byte order mark says UTF-8 as surely as UTF-16's says UTF-16 (a
// spreadsheet's "CSV UTF-8", export's --spreadsheet), so it wins over
// --input-encoding too. Why not, told once, with the option that reads it.
Done as_utf8(const ImportSource& source, std::string& text) {
    const std::string_view bytes = source.text;
    const bool little = bytes.starts_with("\xFF\xFE");
    if (little || bytes.starts_with("\xFE\xFF")) {
        if (bytes.size() % 2 != 0) return Failure{"is UTF-16 cut in the middle of a character; save it again"};
        std::u16string units;
        for (std::size_t at = 2; at + 1 < bytes.size(); at += 2) {
            const auto first = static_cast<unsigned char>(bytes[at]);
            const auto second = static_cast<unsigned char>(bytes[at + 1]);
            units += static_cast<char16_t>(little ? first | (second << 8) : (first << 8) | second);
        }
        text = utf8_from_utf16(units, Surrogates::refused);
        return {};
    }
    if (source.input_encoding == InputEncoding::windows1252 && !bytes.starts_with("\xEF\xBB\xBF")) {
        for (const char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            append_utf8(text, byte >= 0x80 && byte <= 0x9F ? windows1252_high[byte - 0x80] : byte);
        }
        return {};
    }
    for (std::size_t at = 0; at < bytes.size();) {
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        const Utf8Character c = decode_utf8(bytes, at);
        if (!c.valid) {
            return Failure{fmt::format(
                "is no UTF-8 text (row {}, byte {}): a spreadsheet on Windows saves CSV as Windows-1252; give "
                "--input-encoding windows-1252, or save it as UTF-8",
                row_at(bytes, at), at + 1)};
        }
        at += c.size;
    }
    text = bytes;
    return {};
}

}  // namespace

namespace {

// The input's text as UTF-8, then its rows by `parse`.
template <typename Parse>
ReadExport read_text(const ImportSource& given, Errors& errors, Parse parse) {
    ReadExport parsed;
    std::string text;
    if (const Done decoded = as_utf8(given, text); !decoded) {
        errors.add(given.name, "", "", decoded.why());
        parsed.unreadable = true;
        return parsed;
    }
    ImportSource source = given;
    source.text = text;
    parse(source, parsed, errors);
    return parsed;
}

}  // namespace

ReadExport read_export(const ImportSource& given, Errors& errors) {
    switch (given.format) {
        case ExportFormat::csv:
            return read_text(given, errors, parse_csv);
        case ExportFormat::json:
            return read_text(given, errors, parse_json_document);
        case ExportFormat::jsonl:
            return read_text(given, errors, parse_json_lines);
        case ExportFormat::xlsx:
            break;
    }
    ReadExport parsed;
    parse_workbook(given, parsed, errors);
    return parsed;
}

ReadExport read_csv_export(const ImportSource& source, Errors& errors) {
    return read_text(source, errors, parse_csv);
}

// The kind of an input's rows: as --as or the input says, else as its
// fields (the CSV's header row, the first entry's keys) come nearest.

}  // namespace vantel2lumaro::examine
