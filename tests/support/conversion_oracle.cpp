/*
 * Rebuilds the two files a run should write from the directory's bytes: the phone book entry by
 * entry, each decoded and filled into a record of its own, and the prefix file from lines made out
 * of the decoded header.
 */
#include "support/conversion_oracle.hpp"

#include <algorithm>

namespace vantel2lumaro::test {

ByteVector expected_phone_book(const ByteVector& directory, const ConverterVariant& variant, char letter,
                               std::size_t entries) {
    const std::size_t in_size = entry_size(variant.source_version);
    const std::size_t out_size = phone_book_entry_size(variant.phone_book_layout);
    ByteVector book;
    for (std::size_t i = 0; i < entries; ++i) {
        ByteVector source(in_size, 0);
        // Entries follow the 250-byte header without gaps: with 74-byte entries, entry 2 starts at
        // 250 + 2 * 74 = 398.
        const std::size_t start = 250 + i * in_size;
        for (std::size_t b = 0; b < in_size && start + b < directory.size(); ++b) {
            source[b] = directory[start + b];
        }
        ByteVector entry(out_size, 0);
        fill_entry(variant, entry, decode_entry(source, variant.source_version), i, letter);
        book.insert(book.end(), entry.begin(), entry.end());
    }
    return book;
}

ByteVector expected_prefix_file(const ByteVector& directory, std::size_t lines) {
    // decode_header is given a span of exactly 250 bytes, so a shorter directory is first copied
    // into a zeroed header.
    ByteVector header(250, 0);
    std::copy_n(directory.begin(), std::min<std::size_t>(250, directory.size()), header.begin());
    ByteVector prefix;
    const PrefixLines all = prefix_lines(decode_header(std::span<const Byte, 250>(header.data(), 250)));
    for (std::size_t i = 0; i < lines && i < all.size(); ++i) {
        prefix.insert(prefix.end(), all[i].bytes().begin(), all[i].bytes().end());
    }
    return prefix;
}

}  // namespace vantel2lumaro::test
