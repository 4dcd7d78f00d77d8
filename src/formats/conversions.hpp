// The rules that turn the fields of a directory entry into phone-book values,
// with the tables they use. Every code outside a table takes the rule's
// fallback, so no conversion rejects a value.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "formats/directory.hpp"

namespace vantel2lumaro {

// ---- Tables ---------------------------------------------------------------

// Line speeds in bits per second, indexed by the baud field of a 2.0 entry.
inline constexpr std::array<std::uint32_t, 9> rate_table = {
    300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200,
};

// The phone book's parity letters, indexed by a directory's parity code:
// none, odd, even, mark, space.
inline constexpr std::array<char, 5> parity_letters = {'N', 'O', 'E', 'M', 'S'};

struct ProtocolRow {
    std::uint8_t code;
    char letter;
};

// A protocol table as a lookup by code, made at compile time from its rows;
// 0 marks a code the table does not list.
struct ProtocolTable {
    std::array<char, 256> letter_of_code{};
};

template <std::size_t N>
constexpr ProtocolTable make_protocol_table(const std::array<ProtocolRow, N>& rows) {
    ProtocolTable table;
    for (const ProtocolRow& row : rows) {
        table.letter_of_code[row.code] = row.letter;
    }
    return table;
}

// code  letter      protocol
inline constexpr std::array<ProtocolRow, 7> wide_protocol_rows = {{
    {2, 'O'},   // 1K XMODEM
    {4, 'X'},   // XMODEM
    {5, 'Y'},   // YMODEM
    {7, 'A'},   // ASCII
    {10, 'K'},  // 1K XMODEM/G
    {11, 'G'},  // YMODEM/G
    {17, 'Z'},  // ZMODEM
}};
// The narrow table is the wide one without ZMODEM.
inline constexpr std::array<ProtocolRow, 6> narrow_protocol_rows = {{
    {2, 'O'},
    {4, 'X'},
    {5, 'Y'},
    {7, 'A'},
    {10, 'K'},
    {11, 'G'},
}};

// A code stands in a table at most once, and always with a letter.
template <std::size_t N>
constexpr bool rows_list_each_code_once(const std::array<ProtocolRow, N>& rows) {
    for (std::size_t i = 0; i < N; ++i) {
        if (rows[i].letter == 0) return false;
        for (std::size_t j = i + 1; j < N; ++j) {
            if (rows[i].code == rows[j].code) return false;
        }
    }
    return true;
}
static_assert(rows_list_each_code_once(wide_protocol_rows));
static_assert(rows_list_each_code_once(narrow_protocol_rows));

inline constexpr ProtocolTable wide_protocol_table = make_protocol_table(wide_protocol_rows);
inline constexpr ProtocolTable narrow_protocol_table = make_protocol_table(narrow_protocol_rows);

struct ClassBand {
    std::uint8_t first_code;
    std::uint8_t last_code;
    std::uint8_t entry_class;
};

// A class table as a lookup by code, made at compile time from its bands.
// A code no band covers takes the class 1.
struct ClassTable {
    std::array<std::uint8_t, 256> class_of_code{};
};

template <std::size_t N>
constexpr ClassTable make_class_table(const std::array<ClassBand, N>& bands) {
    ClassTable table;
    table.class_of_code.fill(1);
    for (const ClassBand& band : bands) {
        for (int code = band.first_code; code <= band.last_code; ++code) {
            table.class_of_code[static_cast<std::size_t>(code)] = band.entry_class;
        }
    }
    return table;
}

// first  last  class
inline constexpr std::array<ClassBand, 7> class_bands_2_0 = {{
    {0, 0, 0},
    {1, 5, 2},
    {6, 10, 1},
    {11, 11, 3},
    {12, 24, 1},
    {25, 30, 3},
    {31, 255, 1},
}};
inline constexpr std::array<ClassBand, 6> class_bands_1_1b = {{
    {0, 1, 2},
    {2, 6, 1},
    {7, 11, 3},
    {12, 14, 1},
    {15, 15, 0},
    {16, 255, 1},
}};

// Each band starts where the one before ended, the last ends at 255, and every
// class is one the phone book knows (0 to 3).
template <std::size_t N>
constexpr bool bands_cover_every_code_once(const std::array<ClassBand, N>& bands) {
    int next = 0;
    for (const ClassBand& band : bands) {
        if (band.first_code != next || band.first_code > band.last_code || band.entry_class > 3) {
            return false;
        }
        next = band.last_code + 1;
    }
    return next == 256;
}
static_assert(bands_cover_every_code_once(class_bands_2_0));
static_assert(bands_cover_every_code_once(class_bands_1_1b));

inline constexpr ClassTable class_table_2_0 = make_class_table(class_bands_2_0);
inline constexpr ClassTable class_table_1_1b = make_class_table(class_bands_1_1b);
// Layout B has no class; its programs carry this table, which no fill reads.
inline constexpr ClassTable no_class_table = make_class_table(std::array<ClassBand, 0>{});

// February counts 28; the day number adds the leap day on its own.
inline constexpr std::array<int, 12> month_lengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The days of the months before each month, made from the lengths: entry m
// counts the first m months, and entry 12 the whole year.
inline constexpr std::array<int, 13> days_before_month = [] {
    std::array<int, 13> days{};
    for (std::size_t m = 0; m < month_lengths.size(); ++m) days[m + 1] = days[m] + month_lengths[m];
    return days;
}();
static_assert(days_before_month[2] == 59 && days_before_month[12] == 365);

// ---- Rules ----------------------------------------------------------------

inline constexpr std::size_t no_cap = std::numeric_limits<std::size_t>::max();

// A text as it stands in a phone book: a length byte, then that many bytes.
struct LengthPrefixedText {
    std::uint8_t length = 0;
    Text characters;
};

// The rules are small and run for every entry: they are defined here so that
// they inline into the fills.

inline LengthPrefixedText text_transfer(Text text, std::size_t cap) {
    // Slot texts are at most 25 bytes, so the length always fits its byte;
    // the clamp to 255 only keeps a longer view from wrapping it.
    const std::size_t length = std::min({text.size(), cap, std::size_t{255}});
    return {static_cast<std::uint8_t>(length), text.first(length)};
}

// A 2.0 index past the rate table gives no speed: 0.
inline std::uint32_t baud_rate(std::uint16_t baud, EntryVersion version) {
    if (version == EntryVersion::v1_1b) {
        return baud;
    }
    return baud < rate_table.size() ? rate_table[baud] : 0;
}

// A code that is no known parity gives none.
inline char parity_letter(std::uint8_t parity) {
    return parity < parity_letters.size() ? parity_letters[parity] : parity_letters[0];
}

inline char duplex_letter(std::uint8_t duplex) {
    return duplex == 1 ? 'H' : 'F';
}

inline char protocol_letter(std::uint8_t protocol, const ProtocolTable& table, char default_letter) {
    const char letter = table.letter_of_code[protocol];
    return letter != 0 ? letter : default_letter;
}

inline std::uint8_t class_of_code(std::uint8_t class_code, const ClassTable& table) {
    return table.class_of_code[class_code];
}

inline Byte character_of_selector(EntryVersion version, std::uint8_t selector) {
    if (version == EntryVersion::v1_1b || selector == 0) {
        return 'C';
    }
    return static_cast<Byte>('0' + selector);
}

// The numbers a date text gives, read the way C's "%d/%d/%d" reads them and
// each reduced to a signed 16-bit value. `count` tells how many were read.
struct DateNumbers {
    int count = 0;
    std::int16_t month = 0;
    std::int16_t day = 0;
    std::int16_t year = 0;
};

DateNumbers read_date_numbers(Text date);

// The usual date, two digits for each number ("06/15/91"), read as
// read_date_numbers reads it; false, with `numbers` untouched, for any other
// form. Its eight bytes are tested at once as one little-endian word. Less
// '0' or '/', each digit is 0 to 9 and each slash 0; adding 0x76 to a byte's
// low seven bits sets its top bit exactly when it is 10 or more, and no byte
// carries into the next.
inline bool read_two_digit_date(Text date, DateNumbers& numbers) {
    if (date.size() < 8 || (date.size() > 8 && date[8] >= '0' && date[8] <= '9')) {
        return false;
    }
    constexpr std::uint64_t pattern = 0x30302F30302F3030u;  // "00/00/00", first byte lowest
    constexpr std::uint64_t slashes = 0x0000FF0000FF0000u;
    constexpr std::uint64_t high_bits = 0x8080808080808080u;
    const std::uint64_t x = read_le64(date, 0) ^ pattern;
    const std::uint64_t over_nine = (((x & ~high_bits) + 0x7676767676767676u) | x) & high_bits;
    if ((over_nine & ~slashes) != 0 || (x & slashes) != 0) {
        return false;
    }
    const auto number_at = [x](int first) {
        const auto digit = [x](int place) { return static_cast<int>((x >> (8 * place)) & 0xFFu); };
        return static_cast<std::int16_t>(digit(first) * 10 + digit(first + 1));
    };
    numbers = {3, number_at(0), number_at(3), number_at(6)};
    return true;
}

// Days since 1 January 1900 for the years 1901 to 1999 written as 1 to 99;
// 0 for a text that does not give all three numbers.
inline std::uint16_t day_number_of(Text date) {
    // Most entries of a directory are unused, with an empty date.
    if (date.empty()) {
        return 0;
    }
    DateNumbers numbers;
    if (!read_two_digit_date(date, numbers)) {
        numbers = read_date_numbers(date);
    }
    if (numbers.count < 3) {
        return 0;
    }
    const int year = numbers.year;
    const int month = numbers.month;
    const int base = year * 365;
    const int leap_days = (year - 1) / 4;
    // A month before the first counts no days, one past the twelfth a year.
    const int months = days_before_month[static_cast<std::size_t>(std::clamp(month - 1, 0, 12))];
    int n = base + leap_days + months + numbers.day - 1;
    if (year % 4 == 0 && month > 2) {
        n += 1;
    }
    // Every step above is taken modulo 65536; doing it once at the end gives
    // the same low 16 bits.
    return static_cast<std::uint16_t>(static_cast<unsigned>(n) & 0xFFFFu);
}

}  // namespace vantel2lumaro
