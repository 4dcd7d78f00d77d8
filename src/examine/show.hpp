// `show`: a file as a readable table, safe for any terminal.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "examine/records.hpp"

namespace vantel2lumaro::examine {

// How the entries are shown: a table, one record per block, or (the
// default) the table where it fits the terminal and records where not.
enum class ShowView { automatic, table, records };

struct ShowOptions {
    bool all_entries = false;
    bool dos_glyphs = false;
    // The terminal's width when the output goes to one; piped, the table is
    // never cut and always a table unless records are asked for.
    std::optional<std::size_t> width;
    ShowView view = ShowView::automatic;
};

std::string show_document(const std::string& file_name, const Document& document, const ShowOptions& options);

// The entries of a directory or a phone book as `show` lists them: the
// columns of the file's kind, each cell already safe for a terminal.
struct EntryTable {
    std::vector<std::string> headings;
    std::vector<std::vector<std::string>> rows;
    std::vector<bool> may_cut;  // for each column: a text, not a number
    // For each column, the field under which `preview` tells a change of it.
    std::vector<std::string> fields;
};
EntryTable entry_table(const Document& document, bool all_entries, bool dos_glyphs);

// Columns aligned by display width, each cell already safe for a terminal.
// With a width, the widest of the columns that `may_cut` allows (all when it
// is empty) are cut with an ellipsis until the table fits.
std::string render_table(const std::vector<std::string>& headings, const std::vector<std::vector<std::string>>& rows,
                         std::optional<std::size_t> width, const std::vector<bool>& may_cut = {});

// The width of the table uncut.
std::size_t table_width(const std::vector<std::string>& headings, const std::vector<std::vector<std::string>>& rows);

// The number of terminal columns a UTF-8 text takes (every character the
// code pages give is one column wide).
std::size_t display_width(std::string_view text);

}  // namespace vantel2lumaro::examine
