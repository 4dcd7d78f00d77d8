// The names of convert's outputs, which the page's batch gives its files too.
#pragma once

#include <optional>
#include <string>

#include "run/file_names.hpp"

namespace vantel2lumaro::inspect {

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

}  // namespace vantel2lumaro::inspect
