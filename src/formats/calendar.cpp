// The calendar behind the day number rule: what a date text names and what a
// day number counts to. The converters never ask; the reports of what a
// conversion does with a date do, so this stands apart from the rules.
#include "formats/conversions.hpp"

namespace vantel2lumaro {

namespace {

constexpr bool is_leap_year(long year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr int days_in_month(long year, int month) {
    return month == 2 && is_leap_year(year) ? 29 : month_lengths[static_cast<std::size_t>(month - 1)];
}

// Days from 1 January 1970 to a date of the proleptic Gregorian calendar,
// and back (H. Hinnant's algorithms, which count in eras of 400 years).
constexpr long days_from_civil(long year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long year_of_era = year - era * 400;
    const long day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

constexpr CalendarDate civil_from_days(long days) {
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long day_of_era = days - era * 146097;
    const long year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const long shifted_month = (5 * day_of_year + 2) / 153;
    const int day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    const int month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    const long year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    return {static_cast<int>(year), month, day, 0};
}

constexpr long first_day = days_from_civil(1900, 1, 1);
static_assert(days_from_civil(1991, 6, 15) - first_day == 33402);

}  // namespace

CalendarDate calendar_date_of_day(std::uint16_t day_number) {
    CalendarDate date = civil_from_days(first_day + day_number);
    date.days_since_1900 = day_number;
    return date;
}

std::optional<CalendarDate> date_the_text_says(Text text) {
    const DateNumbers numbers = read_date_numbers(text);
    if (numbers.count < 3 || numbers.year < 0 || numbers.month < 1 || numbers.month > 12 || numbers.day < 1) {
        return std::nullopt;
    }
    const int year = numbers.year < 100 ? 1900 + numbers.year : numbers.year;
    if (numbers.day > days_in_month(year, numbers.month)) return std::nullopt;
    return CalendarDate{year, numbers.month, numbers.day,
                        days_from_civil(year, numbers.month, numbers.day) - first_day};
}

DateOutcome date_outcome(Text date) {
    DateOutcome outcome;
    if (date.empty()) return outcome;
    outcome.numbers = read_date_numbers(date);
    outcome.day_number = day_number_of(date);
    outcome.said = date_the_text_says(date);
    if (outcome.numbers.count < 3) {
        outcome.fate = DateFate::no_three_numbers;
    } else if (outcome.numbers.month > 12) {
        outcome.fate = DateFate::month_past_december;
    } else if (outcome.said && outcome.day_number != 0 && outcome.said->days_since_1900 == outcome.day_number) {
        outcome.fate = DateFate::kept;
    } else {
        outcome.fate = outcome.day_number == 0 ? DateFate::day_number_zero : DateFate::moved;
    }
    return outcome;
}

}  // namespace vantel2lumaro
