// The rules that turn the fields of a directory entry into phone-book values,
// with the tables they use. Every code outside a table takes the rule's
// fallback, so no conversion rejects a value. Beside each rule stands its
// answer to "did this value take the fallback?" (speed_is_known,
// parity_is_known, ...): the one place that the reports of what a
// conversion changes, the exports and the checks ask.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

#include "formats/directory.hpp"

namespace vantel2lumaro {

// ---- Tables ---------------------------------------------------------------

// Line speeds in bits per second, indexed by the baud field of a 2.0 entry.
inline constexpr std::array<std::uint32_t, 9> rate_table = {
    300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200,
};

// The phone book's parity letters, indexed by a directory's parity code,
// with the parity each names.
inline constexpr std::array<char, 5> parity_letters = {'N', 'O', 'E', 'M', 'S'};
inline constexpr std::array<std::string_view, parity_letters.size()> parity_names = {"none", "odd", "even", "mark",
                                                                                     "space"};

// The phone book's duplex letters, indexed by a directory's duplex code,
// with the duplex each names.
inline constexpr std::array<char, 2> duplex_letters = {'F', 'H'};
inline constexpr std::array<std::string_view, duplex_letters.size()> duplex_names = {"full", "half"};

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
// A code no band covers takes the class 1. The last band is the one that
// catches every code from its first on: those have no class of their own.
struct ClassTable {
    std::array<std::uint8_t, 256> class_of_code{};
    int catch_all_from = 256;  // no code, where the table has no bands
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
    if constexpr (N > 0) table.catch_all_from = bands.back().first_code;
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

// Whether a field of `room` characters keeps only the start of the text.
constexpr bool text_is_cut(Text text, std::size_t room) {
    return text.size() > room;
}

// A 2.0 index past the rate table gives no speed: 0.
inline std::uint32_t baud_rate(std::uint16_t baud, EntryVersion version) {
    if (version == EntryVersion::v1_1b) {
        return baud;
    }
    return baud < rate_table.size() ? rate_table[baud] : 0;
}

// Whether the baud field gives a speed: a 1.1b entry holds the speed itself,
// a 2.0 entry an index that the rate table may not have.
constexpr bool speed_is_known(std::uint16_t baud, EntryVersion version) {
    return version == EntryVersion::v1_1b || baud < rate_table.size();
}

// A code that is no known parity gives none.
inline char parity_letter(std::uint8_t parity) {
    return parity < parity_letters.size() ? parity_letters[parity] : parity_letters[0];
}

constexpr bool parity_is_known(std::uint8_t parity) {
    return parity < parity_letters.size();
}

// A code that is no known duplex gives full duplex.
inline char duplex_letter(std::uint8_t duplex) {
    return duplex < duplex_letters.size() ? duplex_letters[duplex] : duplex_letters[0];
}

constexpr bool duplex_is_known(std::uint8_t duplex) {
    return duplex < duplex_letters.size();
}

inline char protocol_letter(std::uint8_t protocol, const ProtocolTable& table, char default_letter) {
    const char letter = table.letter_of_code[protocol];
    return letter != 0 ? letter : default_letter;
}

// Whether the protocol code has no letter in the table, so that the letter
// answered at the menu stands in for it.
constexpr bool takes_default_protocol(std::uint8_t protocol, const ProtocolTable& table) {
    return table.letter_of_code[protocol] == 0;
}

// The letter of a protocol code in the wide table, which holds every code
// that either table knows; nothing for a code that neither knows.
constexpr std::optional<char> known_protocol_letter(std::uint8_t protocol) {
    const char letter = wide_protocol_table.letter_of_code[protocol];
    return letter != 0 ? std::optional<char>(letter) : std::nullopt;
}

// Whether a table gives the letter to some protocol code (the wide table
// holds every letter of either).
constexpr bool is_table_letter(char letter) {
    for (const ProtocolRow& row : wide_protocol_rows) {
        if (row.letter == letter) return true;
    }
    return false;
}

inline std::uint8_t class_of_code(std::uint8_t class_code, const ClassTable& table) {
    return table.class_of_code[class_code];
}

// Whether the code has no class of its own and takes the class of the
// table's catch-all band.
constexpr bool class_is_catch_all(std::uint8_t class_code, const ClassTable& table) {
    return class_code >= table.catch_all_from;
}

inline Byte character_of_selector(EntryVersion version, std::uint8_t selector) {
    if (version == EntryVersion::v1_1b || selector == 0) {
        return 'C';
    }
    return static_cast<Byte>('0' + selector);
}

// Whether a selector is stored as a character that is no digit: one past 9
// (10 gives ':'). Selector 0, and every 1.1b entry, have none: 'C'.
constexpr bool selector_is_no_digit(EntryVersion version, std::uint8_t selector) {
    return version == EntryVersion::v2_0 && selector > 9;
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

// A day of the calendar, with its count of days since 1 January 1900 (below
// 0 or above 65535 where no day number can hold it).
struct CalendarDate {
    int year = 1900;
    int month = 1;
    int day = 1;
    long days_since_1900 = 0;
};

// The calendar date that a day number counts to, from 1 January 1900.
CalendarDate calendar_date_of_day(std::uint16_t day_number);

// The calendar date a date text names, as a person reads it: month/day/year,
// a year of 0 to 99 in the 1900s and a larger one as it is written; nothing
// when the text names no day of the calendar.
std::optional<CalendarDate> date_the_text_says(Text date);

// What the day number rule makes of a date text, against the date the text
// names.
enum class DateFate {
    kept,                 // the day number is the date the text names (or there is no text)
    no_three_numbers,     // the text gives no month, day and year: day number 0
    month_past_december,  // the month counts the whole year
    day_number_zero,      // three numbers that give day 0: no date in a phone book
    moved,                // another day than the text names, or a text that names none
};

struct DateOutcome {
    DateFate fate = DateFate::kept;
    DateNumbers numbers;
    std::uint16_t day_number = 0;
    std::optional<CalendarDate> said;  // the date the text names
};

DateOutcome date_outcome(Text date);

}  // namespace vantel2lumaro
