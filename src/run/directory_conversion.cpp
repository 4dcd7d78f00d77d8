#include "run/directory_conversion.hpp"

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
    // Each entry is cleared and filled on its own and then appended, as a run
    // writes it: the book is never cleared whole first.
    converted.phone_book.reserve(phone_book_entry_count * book_size);
    const EntryConverter convert = entry_converter(variant);
    std::array<Byte, max_phone_book_entry_size> book_entry_storage{};
    const MutableBytes book_entry = MutableBytes(book_entry_storage).first(book_size);
    for (std::size_t index = 0; index < phone_book_entry_count; ++index) {
        // An entry the directory holds whole is read where it is; one cut by
        // its end is copied out and completed with zero bytes.
        const std::size_t offset = header_size + index * source_size;
        Bytes source = source_bytes;
        if (offset + source_size <= directory.size()) {
            source = directory.subspan(offset, source_size);
        } else {
            copy_zero_padded(directory, offset, source_bytes);
        }
        book_entry_storage.fill(0);
        convert(variant, source, book_entry, index, default_letter);
        converted.phone_book.insert(converted.phone_book.end(), book_entry.begin(), book_entry.end());
    }
    return converted;
}

}  // namespace vantel2lumaro
