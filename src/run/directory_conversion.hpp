// A whole conversion in memory: the bytes of a dialing directory in, the
// bytes of the phone book and the prefix file out, exactly as a converter run
// writes them with the same default letter. For tools that convert without a
// dialogue (many files from a script, a check of a finished conversion, a
// web page); the converters themselves stream entry by entry.
#pragma once

#include <cstddef>
#include <vector>

#include "formats/bytes.hpp"
#include "run/variant.hpp"

namespace vantel2lumaro {

struct ConvertedDirectory {
    std::vector<Byte> phone_book;
    std::vector<Byte> prefix_file;
    // How much of a full directory the input gave; a converter run warns
    // when it is less than directory_size of the variant's version.
    std::size_t bytes_used = 0;
};

// A directory shorter than its full size is read as the converters read it:
// the missing bytes are zero. Bytes past the full size are not looked at.
ConvertedDirectory convert_directory(Bytes directory, const ConverterVariant& variant, char default_letter);

}  // namespace vantel2lumaro
