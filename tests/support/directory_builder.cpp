/*
 * Lays out directories byte by byte: a 250-byte header of ten 25-byte slots, then entries of 74 or
 * 114 bytes. Two small writers put texts and 16-bit words into buffers zeroed beforehand, so
 * whatever is not written stays zero. On top of them, varied_directory draws a complete directory
 * from one seeded generator, but takes some codes from the entry's index so that their coverage
 * does not depend on chance. The generator is passed along by reference, so an added or removed
 * draw changes the values drawn after it.
 */
#include "support/directory_builder.hpp"

#include <algorithm>
#include <stdexcept>

namespace vantel2lumaro::test {

namespace {

// The bytes after a shorter text keep what the buffer held, which is zero for the callers here. A
// text that is too long throws instead of running over into the next field.
void put_text(ByteVector& bytes, std::size_t offset, std::size_t width, const std::string& text) {
    if (text.size() > width) {
        throw std::invalid_argument("text longer than its slot: " + text);
    }
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Low byte first: 0x1234 is stored as 0x34, 0x12.
void put_le16(ByteVector& bytes, std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<Byte>(value & 0xFFu);
    bytes[offset + 1] = static_cast<Byte>(value >> 8);
}

}  // namespace

ByteVector make_entry(EntryVersion version, const EntryFields& f) {
    // A 2.0 entry has the same first 74 bytes and adds 40 more; byte 74 and bytes 105 to 113 are
    // left zero here.
    ByteVector bytes(version == EntryVersion::v2_0 ? 114 : 74, 0);
    put_text(bytes, 0, 25, f.name);
    put_text(bytes, 25, 21, f.number);
    put_le16(bytes, 46, f.baud);
    bytes[48] = f.parity;
    bytes[49] = f.data_bits;
    bytes[50] = f.stop_bits;
    bytes[51] = f.duplex;
    put_text(bytes, 52, 9, f.short_text_1);
    put_text(bytes, 61, 9, f.date);
    put_le16(bytes, 70, f.carried_word);
    bytes[72] = f.protocol;
    bytes[73] = f.class_code;
    if (version == EntryVersion::v2_0) {
        put_text(bytes, 75, 20, f.long_text);
        put_text(bytes, 95, 9, f.short_text_2);
        bytes[104] = f.selector;
    }
    return bytes;
}

ByteVector make_header(const std::array<std::string, 10>& strings) {
    ByteVector bytes(250, 0);
    for (std::size_t slot = 0; slot < strings.size(); ++slot) {
        put_text(bytes, slot * 25, 25, strings[slot]);
    }
    return bytes;
}

ByteVector make_directory(const ByteVector& header, const std::vector<ByteVector>& entries) {
    ByteVector bytes = header;
    for (const ByteVector& entry : entries) {
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    }
    return bytes;
}

ByteVector random_bytes(std::mt19937& random, std::size_t size) {
    std::uniform_int_distribution<int> byte(0, 255);
    ByteVector bytes(size);
    for (Byte& b : bytes) {
        b = static_cast<Byte>(byte(random));
    }
    return bytes;
}

namespace {

// Lengths run from 0 to max_length inclusive, so a text may fill its slot completely. Zero is not
// drawn as a character, since it would look like the end of the text.
std::string random_text(std::mt19937& random, std::size_t max_length) {
    std::uniform_int_distribution<std::size_t> length(0, max_length);
    std::uniform_int_distribution<int> character(1, 255);
    std::string text(length(random), ' ');
    for (char& c : text) {
        c = static_cast<char>(character(random));
    }
    return text;
}

std::string random_date(std::mt19937& random, std::size_t index) {
    static const std::array<std::string, 8> odd_dates = {
        "", "   ", "12/31", "x/1/91", "1 /2/91", "13/1/91", "0/0/0", "-1/-1/-1",
    };
    // Indexes 4, 9, 14 and so on take the odd dates in turn: 4 gives the empty one, 39 gives
    // "-1/-1/-1" and 44 starts over. Over 200 entries each odd date comes up five times.
    if (index % 5 == 4) {
        return odd_dates[(index / 5) % odd_dates.size()];
    }
    std::uniform_int_distribution<int> month(1, 12);
    std::uniform_int_distribution<int> day(1, 31);
    std::uniform_int_distribution<int> year(0, 99);
    std::string date =
        std::to_string(month(random)) + "/" + std::to_string(day(random)) + "/" + std::to_string(year(random));
    return date.substr(0, 9);
}

}  // namespace

ByteVector varied_directory(EntryVersion version, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    auto any_byte = [&] { return static_cast<std::uint8_t>(byte(random)); };

    std::array<std::string, 10> header_strings;
    for (std::string& s : header_strings) {
        s = random_text(random, 25);
    }
    std::vector<ByteVector> entries;
    for (std::size_t i = 0; i < 200; ++i) {
        EntryFields f;
        f.name = random_text(random, 25);
        f.number = random_text(random, 21);
        // For 2.0 the field cycles through 0 to 10; otherwise it takes any 16-bit value.
        f.baud = version == EntryVersion::v2_0 ? static_cast<std::uint16_t>(i % 11)
                                               : static_cast<std::uint16_t>(random() & 0xFFFFu);
        f.parity = static_cast<std::uint8_t>(i % 7);
        f.data_bits = any_byte();
        f.stop_bits = any_byte();
        f.duplex = static_cast<std::uint8_t>(i % 3);
        f.short_text_1 = random_text(random, 9);
        f.date = random_date(random, i);
        f.carried_word = static_cast<std::uint16_t>(random() & 0xFFFFu);
        // Counting up first guarantees protocols 0 to 19 and, on the next line, class codes 0 to
        // 31; later entries draw any byte.
        f.protocol = static_cast<std::uint8_t>(i < 20 ? i : any_byte());
        f.class_code = static_cast<std::uint8_t>(i < 32 ? i : any_byte());
        f.long_text = random_text(random, 20);
        f.short_text_2 = random_text(random, 9);
        f.selector = static_cast<std::uint8_t>(i % 12);
        ByteVector entry = make_entry(version, f);
        if (version == EntryVersion::v2_0) {
            // Bytes no converter reads.
            entry[74] = any_byte();
            for (std::size_t b = 105; b < 114; ++b) {
                entry[b] = any_byte();
            }
        }
        entries.push_back(entry);
    }
    return make_directory(make_header(header_strings), entries);
}

std::string to_string(const ByteVector& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

ByteVector to_bytes(const std::string& text) {
    return ByteVector(text.begin(), text.end());
}

}  // namespace vantel2lumaro::test
