// `show`: a file as a readable table, safe for any terminal.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "companion/records.hpp"

namespace vantel2lumaro::companion {

struct ShowOptions {
    bool all_entries = false;
    bool dos_glyphs = false;
    // The terminal's width when the output goes to one: the table is then
    // cut to fit; piped, it is never cut.
    std::optional<std::size_t> width;
};

std::string show_document(const std::string& file_name, const Document& document, const ShowOptions& options);

// The entries of a directory or a phone book as `show` lists them: the
// columns of the file's kind, each cell already safe for a terminal.
struct EntryTable {
    std::vector<std::string> headings;
    std::vector<std::vector<std::string>> rows;
};
EntryTable entry_table(const Document& document, bool all_entries, bool dos_glyphs);

// Columns aligned by display width, each cell already safe for a terminal.
std::string render_table(const std::vector<std::string>& headings, const std::vector<std::vector<std::string>>& rows,
                         std::optional<std::size_t> width);

// The number of terminal columns a UTF-8 text takes (every character the
// code pages give is one column wide).
std::size_t display_width(std::string_view text);

}  // namespace vantel2lumaro::companion
