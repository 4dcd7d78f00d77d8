#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "formats/conversions.hpp"

namespace vantel2lumaro {
namespace {

Text text_of(const std::string& s) {
    return Text(reinterpret_cast<const Byte*>(s.data()), s.size());
}

TEST(DayNumber, ExamplesOfTheFormat) {
    const std::vector<std::pair<std::string, std::uint16_t>> cases = {
        {"1/1/00", 0},         {"2/28/00", 58},    {"3/1/00", 60},       {"12/31/00", 365},
        {"1/1/01", 365},       {"1/1/90", 32872},  {"6/15/91", 33402},   {"08/09/91", 33457},
        {"2/29/92", 33661},    {"3/1/92", 33662},  {"12/31/99", 36523},  {"2/30/91", 33297},
        {"3/2/91", 33297},     {"1/1/1990", 5951}, {" 6/ 15/91", 33402}, {"\t6/\n15/\v91", 33402},
        {"+6/+15/+91", 33402},
    };
    for (const auto& [date, expected] : cases) {
        EXPECT_EQ(day_number_of(text_of(date)), expected) << date;
    }
}

TEST(DayNumber, TextsWithoutThreeNumbersGiveZero) {
    for (const std::string date : {"", "   ", "x/1/91", "6", "6/15", "6/15/", "6 /15/91", "6/15 /91", "6-15-91",
                                   "/6/15/91", "+/1/1", "6/-/91"}) {
        EXPECT_EQ(day_number_of(text_of(date)), 0) << '"' << date << '"';
    }
}

TEST(DayNumber, MonthsPastTwelveCountTheWholeYear) {
    // 13/1/91: the twelve months' 365 days, and no leap step in 1991.
    EXPECT_EQ(day_number_of(text_of("13/1/91")), day_number_of(text_of("12/31/91")) + 1);
    EXPECT_EQ(day_number_of(text_of("99/1/91")), day_number_of(text_of("13/1/91")));
    // 1992 is a leap year: a month above 12 is above 2, so the leap day counts.
    EXPECT_EQ(day_number_of(text_of("13/1/92")), day_number_of(text_of("12/31/92")) + 1);
}

TEST(DayNumber, ArithmeticWrapsModulo65536) {
    const struct {
        std::string date;
        std::uint16_t expected;
    } cases[] = {
        // base 65535*365 is never reached: the year is reduced to 16 bits first.
        {"1/1/65536", 0},  // year 0
        {"1/1/-1", 0xFFFF & (-365 + (-2 / 4))},
        {"0/0/0", 0xFFFF},        // day 0 of January of year 0: -1
        {"-5/1/4", 4 * 365 + 0},  // a month below 1 sums no months; no leap step
        {"3/1/-4", 0xFFFF & (-4 * 365 + (-5 / 4) + 59 + 1)},
        {"1/32767/32767", 0xFFFF & (32767 * 365 + 32766 / 4 + 32766)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(day_number_of(text_of(c.date)), c.expected) << c.date;
    }
}

// The format's day number is the count of days since 1 January 1900 for
// every date of 1901 to 1999.
TEST(DayNumber, MatchesTheCalendarFrom1901To1999) {
    using namespace std::chrono;
    const sys_days epoch = year{1900} / January / 1;
    for (sys_days day = year{1901} / January / 1; day <= sys_days{year{1999} / December / 31}; day += days{1}) {
        const year_month_day date{day};
        const std::string text = std::to_string(static_cast<unsigned>(date.month())) + "/" +
                                 std::to_string(static_cast<unsigned>(date.day())) + "/" +
                                 std::to_string(static_cast<int>(date.year()) - 1900);
        ASSERT_EQ(day_number_of(text_of(text)), (day - epoch).count()) << text;
    }
}

// The date reader must read exactly what C's sscanf reads with "%hd/%hd/%hd".
void expect_reads_like_sscanf(const std::string& text) {
    short month = 0;
    short day = 0;
    short year = 0;
    const int scanned = std::sscanf(text.c_str(), "%hd/%hd/%hd", &month, &day, &year);
    const DateNumbers numbers = read_date_numbers(text_of(text));
    const int expected_count = scanned < 0 ? 0 : scanned;  // EOF means none
    ASSERT_EQ(numbers.count, expected_count) << '"' << text << '"';
    if (expected_count >= 1) {
        ASSERT_EQ(numbers.month, month) << '"' << text << '"';
    }
    if (expected_count >= 2) {
        ASSERT_EQ(numbers.day, day) << '"' << text << '"';
    }
    if (expected_count >= 3) {
        ASSERT_EQ(numbers.year, year) << '"' << text << '"';
    }
}

TEST(DateReader, ReadsLikeScanfOnGeneratedTexts) {
    const std::string alphabet = "0123456789/ +-\t\n\v\f\rx9/a\x80\xff/\x01";
    std::mt19937 random(1991);
    std::uniform_int_distribution<std::size_t> length(0, 9);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (int i = 0; i < 200000; ++i) {
        std::string text(length(random), ' ');
        for (char& c : text) {
            c = alphabet[pick(random)];
        }
        expect_reads_like_sscanf(text);
    }
}

// Two digits for each number is the usual form, which is read by place: any
// other byte in any place of it must send it to the general reading.
TEST(DateReader, ReadsLikeScanfWithEveryByteInEveryPlaceOfATwoDigitDate) {
    for (const std::string base : {"12/31/99", "06/15/910", "00/00/00"}) {
        for (std::size_t place = 0; place < base.size(); ++place) {
            for (int byte = 1; byte < 256; ++byte) {  // a NUL ends a text before it is read
                std::string text = base;
                text[place] = static_cast<char>(byte);
                expect_reads_like_sscanf(text);
            }
        }
    }
}

TEST(DateReader, ReadsLikeScanfOnChosenTexts) {
    for (const std::string text :
         {"",         " ",         "1",         "1/",         "1/2",        "1/2/",      "1/2/3",
          "01/02/03", "65535/1/1", "99999/1/1", "-32768/1/1", "-32769/1/1", "123456789", "1/-/1",
          "+-1/1/1",  "- 1/1/1",   "1/ +2/ -3", "1//2/3",     "1/2/3/4",    "1/2/3x"}) {
        expect_reads_like_sscanf(text);
    }
}

}  // namespace
}  // namespace vantel2lumaro
