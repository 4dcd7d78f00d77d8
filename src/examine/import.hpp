// `import`: one phone book and its prefix file from exports of directories
// and phone books (CSV, JSON or JSON lines, as `export` writes them, edited
// or not), their entries in the order given. Every value is checked against
// the layout before anything is made, and every error is told: the input,
// the row or entry, the field and the rule (the first ones of each input).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/bytes.hpp"
#include "formats/phone_book.hpp"
#include "examine/check.hpp"
#include "examine/code_pages.hpp"
#include "examine/export.hpp"
#include "examine/export_reading.hpp"
#include "examine/file_kinds.hpp"

namespace vantel2lumaro::examine {

struct ImportSettings {
    PhoneBookLayout layout = PhoneBookLayout::a;
    // The default protocol letter: directories' entries take it as their
    // converter's menu does, and so do the places no input fills.
    char letter = 'X';
    Encoding encoding = Encoding::cp437;
    // A value that the phone book cannot keep as it is (a field the layout
    // has no place for, a text a conversion cuts, a date it changes) is an
    // error, not taken as the converters take it.
    bool strict = false;
    // A prefix file whose ten header strings the new prefix file holds,
    // instead of the first input's; no name for none.
    std::string prefix_name{};
    Bytes prefix_file{};
};

struct ImportedInput {
    std::string name;
    FileKind kind = FileKind::dir20;
    std::size_t entries = 0;
};

struct Imported {
    // Where there is any, nothing is to be written. The first errors of each
    // input are listed (then a line of how many more it has), and
    // error_count counts them all.
    std::vector<ImportError> errors;
    std::size_t error_count = 0;
    // What the user should know of the inputs though nothing is wrong with
    // them ("a cell looks guarded: did you mean --spreadsheet?").
    std::vector<std::string> notes;
    std::vector<ImportedInput> inputs;
    std::size_t entries = 0;
    std::vector<Byte> phone_book;
    std::vector<Byte> prefix_file;
};

// Entries of a directory's export become the bytes its converter (of the
// entry's version and `layout`) writes for them with the letter; entries of
// a phone book's export the bytes they stand for, in the new book's layout,
// layout B's entry number their new place. The places after the last entry
// are filled as the converter of the first directory input fills an empty
// entry; without one, as a 2.0 directory's converter does (a 1.1b one's
// where only it offers the letter).
Imported import_exports(const std::vector<ImportSource>& sources, const ImportSettings& settings);

// The same for one input whose rows are read already, as a JSON export's
// (the page's list, which it holds as values, not as a file): every rule
// of a value applies as it does to a file's.
Imported import_read(const std::string& name, const ReadExport& rows, const ImportSettings& settings);

// Every change of the new book against a file the exports came from (a
// directory or a phone book, in `file`): each field whose value differs
// from what that file itself imports to with the same settings, which for
// a directory is its conversion, for a phone book its own entries; the
// prefix files compared where the file is a directory. Why not, where the
// file is neither or does not import as it is.
Result<std::vector<Difference>> changes_against(const std::string& name, Bytes file, const Imported& imported,
                                                const ImportSettings& settings);

}  // namespace vantel2lumaro::examine
