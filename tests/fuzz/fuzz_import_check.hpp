// What the import fuzz targets share: settings whose header strings come
// from a prefix file of ten empty lines, and what every import must hold,
// whatever its input: its errors bounded, nothing made with one, a whole
// phone book and prefix file without.
#pragma once

#include <string>

#include "examine/import.hpp"
#include "fuzz_check.hpp"

namespace vantel2lumaro::fuzz {

inline const std::string empty_prefix_file = "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";

inline examine::ImportSettings settings_with_empty_prefix(PhoneBookLayout layout) {
    examine::ImportSettings settings;
    settings.layout = layout;
    settings.prefix_name = "in.pre";
    settings.prefix_file = Bytes(reinterpret_cast<const Byte*>(empty_prefix_file.data()), empty_prefix_file.size());
    return settings;
}

// The input's first errors and the import's own, each with why reading
// stopped and how many more there were: never one per row.
inline void check_import_holds(const examine::Imported& imported, const examine::ImportSettings& settings) {
    FUZZ_CHECK(imported.errors.size() <= 2 * (examine::Errors::listed_per_input + 2));
    if (!imported.errors.empty()) {
        FUZZ_CHECK(imported.phone_book.empty() && imported.prefix_file.empty());
        return;
    }
    FUZZ_CHECK(imported.phone_book.size() == phone_book_size(settings.layout));
    FUZZ_CHECK(imported.prefix_file.size() == empty_prefix_file.size());
}

}  // namespace vantel2lumaro::fuzz
