// Writes the bundled sample dialing directories: a small, realistic phone
// list of a dozen bulletin boards and services, the other entries empty.
// With --full, a directory for the benchmarks instead: all 200 entries used,
// every text filling its slot, every date valid, the codes running through
// their tables.
//
//   make_sample 2.0 samples/vantel.dir
//   make_sample 1.1b samples/vantel11.dir
//   make_sample --full 2.0 full.dir

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "formats/conversions.hpp"
#include "formats/directory.hpp"

namespace {

using namespace vantel2lumaro;

// One used entry of the small sample, with its values in the order in which the table below fills
// them by position, so a member moved here must move in every row. The views point at string
// literals and own nothing. long_text, short_text_2 and selector reach the file only for version
// 2.0.
struct SampleEntry {
    std::string_view name;
    std::string_view number;
    // The plain rate; make_directory turns it into what each version stores.
    std::uint32_t speed;
    std::uint8_t parity;
    std::uint8_t data_bits;
    std::uint8_t stop_bits;
    std::uint8_t duplex;
    std::string_view short_text_1;
    std::string_view date;
    std::uint16_t carried_word;
    std::uint8_t protocol;
    std::uint8_t class_code;
    std::string_view long_text;
    std::string_view short_text_2;
    std::uint8_t selector;
};

// Dial prefixes, as a modem of the early nineties wanted them.
constexpr std::array<std::string_view, header_slot_count> header_strings = {
    "ATDT", "ATDP", "ATDT9,", "ATDT*70,", "ATDT1", "ATX3DT", "", "ATDT0,", "ATM0DT", "",
};

// Fills entries 0 to 11 in this order. The rows vary on purpose-relevant points: dates with and
// without leading zeros, one without a date, a rate above 16 bits (115200) and a carried word
// using both bytes (0xBEEF).
constexpr std::array<SampleEntry, 12> sample_entries = {{
    {"Harbour Lights BBS", "555-0142", 9600, 0, 8, 1, 0, "HLB", "06/15/91", 3, 17, 11, "Sysop Mara", "MAIN", 1},
    {"The Data Cellar", "1-212-555-0199", 2400, 0, 8, 1, 0, "CELLAR", "02/29/92", 0, 4, 1, "Files & doors", "", 0},
    {"Northwind Fidonet Hub", "(415) 555-0107", 19200, 0, 8, 1, 0, "NWHUB", "12/31/99", 0x1234, 5, 25, "Node 1:125/7",
     "MAIL", 2},
    {"University VAX", "555-0123", 1200, 2, 7, 1, 0, "VAX", "9/3/90", 0, 7, 6, "VMS 5.4 login", "", 0},
    {"Mainframe Link", "9,555-0188", 300, 1, 7, 2, 1, "IBM", "1/1/90", 0, 0, 0, "3270 gateway", "TSO", 3},
    {"Pixel Gallery", "555-0176", 38400, 0, 8, 1, 0, "GIFS", "08/09/91", 7, 10, 30, "ANSI art daily", "", 0},
    {"Chess By Modem", "+44 20 7946 0958", 4800, 0, 8, 1, 0, "CHESS", "3/1/92", 0, 11, 12, "Ladder tonight", "", 0},
    {"Home Office", "555-0100", 57600, 0, 8, 1, 0, "WORK", "10/4/93", 0, 2, 31, "Backup server", "OFFICE", 4},
    {"Weather Service", "555-0111", 2400, 4, 8, 1, 0, "WX", "7/4/91", 0, 1, 15, "Forecasts", "", 0},
    {"Shareware Depot", "1-800-555-0134", 115200, 0, 8, 1, 0, "DEPOT", "11/11/94", 0, 3, 5, "Latest uploads", "", 9},
    {"Retro Games Board", "555-0163", 14400, 3, 8, 1, 0, "RETRO", "5/20/95", 0xBEEF, 17, 24, "Door games", "", 0},
    {"Test Line", "555-0000", 9600, 0, 8, 1, 1, "", "", 0, 6, 0, "", "", 0},
}};

// Gives the position of a rate in rate_table by a linear search, which is what a 2.0 entry stores.
// A rate that is not in the table gives 4.
std::uint16_t rate_index(std::uint32_t speed) {
    for (std::size_t i = 0; i < rate_table.size(); ++i) {
        if (rate_table[i] == speed) {
            return static_cast<std::uint16_t>(i);
        }
    }
    return 4;  // 14400 has no index: 9600
}

// Copies at most width - 1 bytes and writes no NUL itself: the terminator and the padding are the
// zeros already in the file, so each slot must still be zero when it is written. A longer text is
// cut without notice. The width must be at least 1, and `at` is the start of the record that
// slot.offset counts from.
void put_text(std::vector<Byte>& file, std::size_t at, directory_entry::Slot slot, std::string_view text) {
    std::memcpy(file.data() + at + slot.offset, text.data(), std::min(text.size(), slot.width - 1));
}

// Low byte first, whatever the host's byte order: 0x1234 is stored as 0x34, 0x12.
void put_le16(std::vector<Byte>& file, std::size_t at, std::uint16_t value) {
    file[at] = static_cast<Byte>(value & 0xFF);
    file[at + 1] = static_cast<Byte>(value >> 8);
}

std::vector<Byte> make_directory(EntryVersion version) {
    namespace at = directory_entry;
    const std::size_t size = entry_size(version);
    // The full size is allocated as zeros up front, so entries that are never filled stay empty
    // and every text slot is already terminated.
    std::vector<Byte> file(header_size + directory_entry_count * size, 0);
    for (std::size_t slot = 0; slot < header_slot_count; ++slot) {
        // The header slots lie end to end from the start of the file, so each is addressed as a
        // record of its own with its text at offset 0.
        put_text(file, slot * header_slot_width, {0, header_slot_width}, header_strings[slot]);
    }
    for (std::size_t i = 0; i < sample_entries.size(); ++i) {
        const SampleEntry& e = sample_entries[i];
        const std::size_t base = header_size + i * size;
        put_text(file, base, at::name, e.name);
        put_text(file, base, at::number, e.number);
        // The field is 16 bits wide: 115200 would wrap to 49664, so 57600 is stored instead. Only
        // the 1.1b branch below uses this value; 2.0 looks up the original rate.
        const std::uint32_t speed = e.speed > 65535 ? 57600 : e.speed;
        // The same word means different things by version: an index into rate_table for 2.0, the
        // rate itself for 1.1b. The 14400 entry therefore becomes 4 in one and stays 14400 in the
        // other.
        put_le16(file, base + at::baud,
                 version == EntryVersion::v2_0 ? rate_index(e.speed) : static_cast<std::uint16_t>(speed));
        file[base + at::parity] = e.parity;
        file[base + at::data_bits] = e.data_bits;
        file[base + at::stop_bits] = e.stop_bits;
        file[base + at::duplex] = e.duplex;
        put_text(file, base, at::short_text_1, e.short_text_1);
        put_text(file, base, at::date, e.date);
        put_le16(file, base + at::carried_word, e.carried_word);
        file[base + at::protocol] = e.protocol;
        file[base + at::class_code] = e.class_code;
        if (version == EntryVersion::v2_0) {
            put_text(file, base, at::long_text, e.long_text);
            put_text(file, base, at::short_text_2, e.short_text_2);
            file[base + at::selector] = e.selector;
        }
    }
    return file;
}

// A text of exactly `width` - 1 characters (the most a slot with its NUL
// holds), made of `seed` and the entry's number.
std::string filling(std::string_view seed, std::size_t index, std::size_t width) {
    // Numbers count from 1, and each added letter depends on its position: seed "S", index 0 and
    // width 6 give "S 1 ", then 'e' at position 4, so "S 1 e".
    std::string text = std::string(seed) + " " + std::to_string(index + 1) + " ";
    while (text.size() < width - 1) text += static_cast<char>('a' + text.size() % 26);
    // Cuts the text where seed and number alone are already too long: "S 200 " with width 6
    // becomes "S 200".
    return text.substr(0, width - 1);
}

// Same layout as make_directory, but every value is computed from the entry's index, so repeated
// runs give identical bytes.
std::vector<Byte> make_full_directory(EntryVersion version) {
    namespace at = directory_entry;
    const std::size_t size = entry_size(version);
    std::vector<Byte> file(header_size + directory_entry_count * size, 0);
    for (std::size_t slot = 0; slot < header_slot_count; ++slot) {
        put_text(file, slot * header_slot_width, {0, header_slot_width}, filling("ATDT", slot, header_slot_width));
    }
    constexpr std::array<std::uint8_t, 8> protocols = {2, 4, 5, 7, 10, 11, 17, 3};
    for (std::size_t i = 0; i < directory_entry_count; ++i) {
        const std::size_t base = header_size + i * size;
        put_text(file, base, at::name, filling("Board", i, at::name.width));
        put_text(file, base, at::number, filling("555", i, at::number.width));
        // 2.0 cycles through every index of the table; 1.1b stores rates and cycles through the
        // first seven only.
        put_le16(file, base + at::baud,
                 version == EntryVersion::v2_0 ? static_cast<std::uint16_t>(i % rate_table.size())
                                               : static_cast<std::uint16_t>(rate_table[i % 7]));
        file[base + at::parity] = static_cast<Byte>(i % 5);
        // Data bits, stop bits and duplex all follow i % 2, so they change together: 7, 1, 0 for
        // even entries and 8, 2, 1 for odd ones.
        file[base + at::data_bits] = static_cast<Byte>(7 + i % 2);
        file[base + at::stop_bits] = static_cast<Byte>(1 + i % 2);
        file[base + at::duplex] = static_cast<Byte>(i % 2);
        put_text(file, base, at::short_text_1, filling("S", i, at::short_text_1.width));
        // mm/dd/yy, eight characters, a real date of the nineties.
        char date[9];
        // Days stop at 28 so that they exist in every month, February included. Entry 0 gives
        // 01/01/90 and entry 199 gives 08/04/99.
        std::snprintf(date, sizeof date, "%02zu/%02zu/%02zu", 1 + i % 12, 1 + i % 28, 90 + i % 10);
        put_text(file, base, at::date, date);
        // The product passes 16 bits for the last two entries and wraps: 198 * 331 = 65538 is
        // stored as 2.
        put_le16(file, base + at::carried_word, static_cast<std::uint16_t>(i * 331));
        file[base + at::protocol] = protocols[i % protocols.size()];
        file[base + at::class_code] = static_cast<Byte>(i % 32);
        if (version == EntryVersion::v2_0) {
            put_text(file, base, at::long_text, filling("Long", i, at::long_text.width));
            put_text(file, base, at::short_text_2, filling("T", i, at::short_text_2.width));
            file[base + at::selector] = static_cast<Byte>(i % 10);
        }
    }
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    const bool full = argc == 4 && std::strcmp(argv[1], "--full") == 0;
    // Any other argument count leaves the name empty, which the check below turns into the usage
    // message.
    const char* const version_name = full ? argv[2] : argc == 3 ? argv[1] : "";
    const char* const output = full ? argv[3] : argc == 3 ? argv[2] : "";
    if (std::strcmp(version_name, "2.0") != 0 && std::strcmp(version_name, "1.1b") != 0) {
        std::cerr << "usage: make_sample [--full] 2.0|1.1b OUTPUT\n";
        return 2;
    }
    // Only the two accepted names get this far, so whatever is not 2.0 is 1.1b.
    const auto version = std::strcmp(version_name, "2.0") == 0 ? EntryVersion::v2_0 : EntryVersion::v1_1b;
    const std::vector<Byte> file = full ? make_full_directory(version) : make_directory(version);
    // Binary mode keeps bytes equal to a line feed from being translated on Windows; an existing
    // file is replaced.
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // Closing flushes what is still buffered, so the single test after it catches a failed open,
    // write or flush.
    out.close();
    if (!out) {
        std::cerr << "make_sample: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}
