// Reading an export back: the rows of a CSV, a JSON document or JSON lines
// as the file gives them, each field a cell, and every fault of form (a
// quote that does not end, a key given twice, a row of another width) told
// with its place. What the fields mean is import's.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "examine/file_kinds.hpp"
#include "examine/import.hpp"

namespace vantel2lumaro::examine {

// One value as an input gives it: a CSV cell is always a text; JSON also
// has numbers, null and values of no use here.
struct Cell {
    enum class Type { null, integer, text, other } type = Type::null;
    long long integer = 0;
    std::string text;
    bool from_csv = false;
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
    std::vector<Row> rows;
};

// The errors of an import, as each step finds them.
class Errors {
public:
    explicit Errors(std::vector<ImportError>& list) : list_(list) {}
    void add(const std::string& input, const std::string& place, std::string_view field, std::string rule) {
        list_.push_back({input, place, std::string(field), std::move(rule)});
    }

private:
    std::vector<ImportError>& list_;
};

// The kinds whose exports hold entries, and the keys of each, in the order
// export writes them.
inline constexpr std::array<FileKind, 4> entry_kinds = {FileKind::dir20, FileKind::dir11, FileKind::book_a,
                                                        FileKind::book_b};
const std::vector<std::string_view>& keys_of(FileKind kind);

ReadExport read_export(const ImportSource& source, Errors& errors);

}  // namespace vantel2lumaro::examine
