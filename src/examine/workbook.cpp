#include "examine/workbook.hpp"

#include <fmt/format.h>

#include <variant>

#include "examine/export.hpp"

namespace vantel2lumaro::examine {

namespace {

SheetCell text_cell(std::string text) {
    return SheetCell{SheetCell::Type::text, std::move(text)};
}

// A value as the CSV writes it: its escapes make every text one that a
// workbook's XML can hold.
SheetCell cell_of(const Value& value, Encoding encoding) {
    if (const auto* text = std::get_if<std::string>(&value)) return text_cell(escaped_text(*text, encoding));
    return text_cell(text_of(value));
}

}  // namespace

Workbook export_workbook(const Document& document, bool all_entries) {
    Workbook workbook;
    Sheet entries{std::string(document.kind == FileKind::prefix ? lines_sheet : entries_sheet), {}, 0};
    std::vector<SheetCell>& keys = entries.rows.emplace_back().cells;
    for (const std::string_view key : document.keys) keys.push_back(text_cell(std::string(key)));
    for_each_listed(document, all_entries, [&](const Record& record) {
        SheetRow& row = entries.rows.emplace_back(SheetRow{entries.rows.size(), {}});
        for (const Field& field : record.fields) row.cells.push_back(cell_of(field.value, document.encoding));
    });
    workbook.sheets.push_back(std::move(entries));
    if (!document.header.empty()) {
        Sheet header{std::string(header_sheet), {{0, {text_cell(std::string(header_sheet))}}}, 0};
        for (const std::string& line : document.header) {
            header.rows.push_back({header.rows.size(), {cell_of(line, document.encoding)}});
        }
        workbook.sheets.push_back(std::move(header));
    }
    return workbook;
}

std::string cell_name(std::size_t row, std::size_t column) {
    std::string letters;
    for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    }
    return letters + std::to_string(row + 1);
}

std::string described_cell(const SheetCell& cell) {
    switch (cell.type) {
        case SheetCell::Type::empty:
            return "nothing";
        case SheetCell::Type::text:
            return "the text \"" + cell.value + "\"";
        case SheetCell::Type::number:
            return "the number " + cell.value;
        case SheetCell::Type::boolean:
            return cell.value == "1" ? "TRUE" : "FALSE";
        case SheetCell::Type::date:
            return fmt::format("a date or time (stored as the number {})", cell.value);
        case SheetCell::Type::error:
            return "the error " + cell.value;
        case SheetCell::Type::formula:
            return "the formula =" + cell.value;
    }
    return "nothing";
}

}  // namespace vantel2lumaro::examine
