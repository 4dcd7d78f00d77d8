// The names of convert's outputs, which the page's batch gives its files too.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "run/file_names.hpp"

namespace vantel2lumaro::examine {

// Where convert puts the outputs of `input`: the phone book named after the
// directory's base name (cut to 8 characters, as the converters cut one)
// with ".fon", and by the converters' own rule its prefix file beside it
// with the same base name, in `folder` or beside the directory. `separator`
// is the system's, as the converters add it.
struct OutputNames {
    std::string phone_book;
    std::string prefix_file;
    // The folder they go into, as a name that opens it ("books/", "." for
    // the current folder), and their names in it.
    std::string folder;
    std::string phone_book_leaf;
    std::string prefix_file_leaf;
};

// Nothing where the input's name gives no pair that keeps together.
std::optional<OutputNames> output_names(const std::string& input, const std::string& folder, char separator,
                                        NameEncoding encoding);

// The outputs of a converter given `phone_book` as its phone book's name:
// the book's as given (".fon" added where the name has no extension of two
// characters or more), its prefix file's by the converters' rule (the base
// name cut to 8 characters, ".pre"), beside it. Where both are one name (a
// book named "x.pre"), a converter fails to make the book: the caller
// refuses it. Nothing where the name has no base name.
std::optional<OutputNames> names_of_phone_book(const std::string& phone_book, char separator, NameEncoding encoding);

// Why a browser, or one of the file systems people save to (Windows',
// macOS's, Linux's), would save a file under another name than `name`, or
// refuse it: nothing where the name is kept as it is. A download's name
// holds no folder, no control or format character (bidi and zero-width
// marks among them), none of < > : " / \ | ? *, no space or dot at its
// start or end, is no name Windows keeps for a device, and has at most 255
// bytes.
std::optional<std::string> why_a_download_changes(std::string_view name);

// The name as Windows and macOS compare names in one folder: their letters
// in one case (those of the Latin, Greek and Cyrillic scripts), so that two
// names that fold alike cannot stand side by side there.
std::string folded_name(std::string_view name);

}  // namespace vantel2lumaro::examine
