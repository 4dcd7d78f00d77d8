// `export`: every field of a file's entries as CSV (RFC 4180, with a header
// row), as one JSON document, or as JSON lines, one entry per line. The keys
// are the field names of the records, the same in all three; docs/schema/
// holds the JSON Schema of each kind's document and lines.
#pragma once

#include <string>
#include <string_view>

#include "examine/records.hpp"

namespace vantel2lumaro::examine {

struct CsvOptions {
    char delimiter = ',';
    bool byte_order_mark = false;  // for spreadsheets that guess the encoding otherwise
    bool header_row = true;
    // A cell that a spreadsheet would read as a formula (it begins with =,
    // +, -, @, TAB or CR) gets a leading ', as OWASP advises against CSV
    // injection; so does one that begins with ' itself, so that the guard
    // can always be undone (needs_formula_guard).
    bool guard_formulas = false;
    // Control characters as they are; by default each is written as \xNN
    // and a backslash as \\, so that no control byte reaches the file.
    bool raw = false;
};

// Whether a text gets the guard: it begins with a character that makes a
// spreadsheet's cell a formula, or with the guard itself. A guarded cell is
// read back by taking one ' off: the rule both ways, exactly invertible.
constexpr bool needs_formula_guard(std::string_view text) {
    return !text.empty() && std::string_view("=+-@\t\r'").find(text[0]) != std::string_view::npos;
}
// Whether a cell read from a CSV is such a guarded text.
constexpr bool is_guarded(std::string_view cell) {
    return cell.size() >= 2 && cell[0] == '\'' && needs_formula_guard(cell.substr(1));
}

std::string export_csv(const Document& document, bool all_entries, const CsvOptions& options = {});
std::string export_json(const std::string& file_name, const Document& document, bool all_entries);
// A directory's lines start with one that holds its header strings.
std::string export_jsonl(const Document& document, bool all_entries);

// The records an export lists, in order: every entry with `all_entries`,
// else the used ones.
template <typename Each>
void for_each_listed(const Document& document, bool all_entries, Each each) {
    for (std::size_t i = 0; i < document.entries.size(); ++i) {
        if (all_entries || document.used[i]) each(document.entries[i]);
    }
}

// One CSV field: quoted when it holds the delimiter, a quote or a line
// break, with each quote doubled.
std::string csv_field(const std::string& text, const CsvOptions& options = {});

// The unused entries (no name, no number) of a directory that hold other
// data all the same: an export without --all leaves them out.
std::size_t unused_entries_with_data(const Document& document);

}  // namespace vantel2lumaro::examine
