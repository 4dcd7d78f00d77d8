// `check`: converts a directory in memory and compares the result with a
// phone book (and a prefix file) that a conversion is said to have made, in
// three steps: the default letter the book was made with, the differences,
// and the report of them.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "formats/bytes.hpp"
#include "examine/code_pages.hpp"
#include "examine/records.hpp"
#include "examine/result.hpp"
#include "run/variant.hpp"

namespace vantel2lumaro::examine {

struct CheckInput {
    std::string directory_name;
    Bytes directory;
    std::string book_name;
    Bytes book;
    std::optional<std::string> prefix_name;
    Bytes prefix_file;
    std::string_view program;
    const ConverterVariant* variant = nullptr;
    std::optional<char> default_letter;  // inferred from the book when not given
    Encoding encoding = Encoding::cp437;
};

// Step 1: the letter the menu was answered with, as given or as the book
// shows it at the entries that take the default; with where it comes from.
struct DefaultLetter {
    char letter = 0;
    std::string source;  // "as given", "inferred from ...", ...
    // Said beside the result where the book alone cannot vouch for the
    // letter (one entry shows it, and a damaged letter there would pass).
    std::optional<std::string> note;
};
// Why not, where the book shows no letter that one answer explains.
Result<DefaultLetter> default_letter_of(const CheckInput& input);

// Step 2: one way the files differ from the conversion.
struct Difference {
    enum class Kind {
        size,         // the book is cut short or too long
        field,        // a field holds another value
        length_byte,  // a text's length byte says more than its field has room for
        past_text,    // bytes of a text field past its text
        unnamed,      // bytes that no field holds
        prefix_line,  // a line of the prefix file
    } kind = Kind::field;
    std::size_t entry = 0;  // from 1; the line for a prefix line; 0 for the file as a whole
    std::string field;      // the field's name in the records, where the bytes are a field's
    Value expected;         // typed: numbers as numbers, texts as texts
    Value found;
    std::vector<std::size_t> entry_offsets;  // of the differing bytes, within the entry
    std::vector<std::size_t> file_offsets;   // the same, within the file
    std::string text;                        // the report's line, without the entry it belongs to
};
std::vector<Difference> differences_of(const CheckInput& input, char letter);

// The same for any two books of one layout: `found` against `want`, and
// their prefix files where both have one.
struct BookPair {
    std::string book_name;
    Bytes book;
    std::optional<Bytes> prefix_file;
};
std::vector<Difference> differences_between(const BookPair& want, const BookPair& found, PhoneBookLayout layout,
                                            Encoding encoding);

// The differences, those of each entry under its number ("entry 3:"), a
// line each.
std::string differences_listed(const std::vector<Difference>& differences);
// As check --json lists them.
nlohmann::ordered_json json_of_differences(const std::vector<Difference>& differences);

// Step 3: the report for standard output.
std::string check_report(const CheckInput& input, const DefaultLetter& letter,
                         const std::vector<Difference>& differences);

struct CheckResult {
    enum class Outcome { same, different, undecidable } outcome = Outcome::same;
    std::string report;  // for standard output
    std::string error;   // why it cannot be decided
    DefaultLetter default_letter;
    std::vector<Difference> differences;
};

// The three steps in turn.
CheckResult check_conversion(const CheckInput& input);

}  // namespace vantel2lumaro::examine
