// What a run should leave behind, computed from the library's own decoding
// and filling of each entry. End-to-end tests compare the programs' files
// against it; the unit tests check the filling itself byte by byte.
#pragma once

#include <cstddef>

#include "run/variant.hpp"
#include "support/directory_builder.hpp"

namespace vantel2lumaro::test {

// The phone book of a run over `directory`, cut after `entries` entries. The
// bytes of an input that ends early are zero from its end on.
ByteVector expected_phone_book(const ByteVector& directory, const ConverterVariant& variant, char letter,
                               std::size_t entries = 200);

// The prefix file's first `lines` lines (all ten by default).
ByteVector expected_prefix_file(const ByteVector& directory, std::size_t lines = 10);

}  // namespace vantel2lumaro::test
