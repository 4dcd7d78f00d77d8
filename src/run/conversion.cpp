/*
 * Converts a whole directory in memory: the header yields the prefix file, then each entry slot is
 * converted into its place in a phone book of fixed size. Input that ends early is completed with
 * zero bytes, so the book always has phone_book_entry_count entries.
 */
#include "run/conversion.hpp"

#include <array>

#include "formats/directory.hpp"
#include "formats/phone_book.hpp"

namespace vantel2lumaro {

ConvertedDirectory convert_directory(Bytes directory, const ConverterVariant& variant, char default_letter) {
    ConvertedDirectory converted;
    converted.bytes_used = std::min(directory.size(), directory_size(variant.source_version));

    std::array<Byte, header_size> header{};
    copy_zero_padded(directory, 0, header);
    for (const PrefixLine& line : prefix_lines(decode_header(header))) {
        const Bytes bytes = line.bytes();
        converted.prefix_file.insert(converted.prefix_file.end(), bytes.begin(), bytes.end());
    }

    const std::size_t source_size = entry_size(variant.source_version);
    const std::size_t book_size = phone_book_entry_size(variant.phone_book_layout);
    std::array<Byte, max_entry_size> source_entry{};
    const MutableBytes source_bytes = MutableBytes(source_entry).first(source_size);
    // Sized once before the loop, because book_entry views this storage and a later reallocation
    // would leave it dangling.
    converted.phone_book.assign(phone_book_entry_count * book_size, 0);
    for (std::size_t index = 0; index < phone_book_entry_count; ++index) {
        // Source and book entries differ in stride: index 2 is read at header_size + 2 *
        // source_size and written at 2 * book_size.
        copy_zero_padded(directory, header_size + index * source_size, source_bytes);
        const MutableBytes book_entry = MutableBytes(converted.phone_book).subspan(index * book_size, book_size);
        convert_entry(variant, source_bytes, book_entry, index, default_letter);
    }
    return converted;
}

}  // namespace vantel2lumaro
