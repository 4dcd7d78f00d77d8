// A spreadsheet's workbook as the exports and import see it: sheets of
// rows of cells, each cell with the type the workbook gives it. The export
// makes every cell a text, so that no spreadsheet turns a phone number into
// a number or a date; import reads a text cell as the CSV's text, and tells
// any other cell where a text belongs by its place and value. The container
// and its XML are the companion's (or the page's) to read and write.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "examine/records.hpp"

namespace vantel2lumaro::examine {

struct SheetCell {
    enum class Type { empty, text, number, boolean, date, error, formula };
    Type type = Type::empty;
    // A text as it is; a number, a date's serial number, a boolean (0 or 1)
    // or an error (#N/A) as the workbook stores it; a formula as written.
    std::string value;

    bool operator==(const SheetCell&) const = default;
};

// A row that holds anything: its index (from 0, row 1's), and its cells
// from column A up to its last that holds anything.
struct SheetRow {
    std::size_t index = 0;
    std::vector<SheetCell> cells;
};

struct Sheet {
    std::string name;
    // In order; a row that holds nothing may be left out.
    std::vector<SheetRow> rows;
    // Rows past those kept, only counted: no book holds them.
    std::size_t rows_not_kept = 0;
};

struct Workbook {
    std::vector<Sheet> sheets;
};

// The sheets' names: the entries (a prefix file's lines) and, for a
// directory, its ten header strings under a title row.
inline constexpr std::string_view entries_sheet = "entries";
inline constexpr std::string_view lines_sheet = "lines";
inline constexpr std::string_view header_sheet = "header";

// Every field as a text cell, under a row of the keys: numbers as their
// digits, texts as the CSV writes them (control characters as \xNN).
Workbook export_workbook(const Document& document, bool all_entries);

// "A1", "C12", "AA3": a cell's name as spreadsheets show it; row and
// column count from 0.
std::string cell_name(std::size_t row, std::size_t column);

// What a cell that is no text holds, for a message: "the number 1234567890",
// "the date 46023 (a date's serial number)", "TRUE", "the formula =A1+1".
std::string described_cell(const SheetCell& cell);

}  // namespace vantel2lumaro::examine
