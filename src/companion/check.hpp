// `check`: converts a directory in memory and compares the result with a
// phone book (and a prefix file) that a conversion is said to have made.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "companion/code_pages.hpp"
#include "formats/bytes.hpp"
#include "run/variant.hpp"

namespace vantel2lumaro::companion {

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

// One way the files differ from the conversion.
struct Difference {
    enum class Kind { size, field, length_byte, unnamed_bytes, prefix_line } kind = Kind::field;
    std::size_t entry = 0;  // from 1; 0 for the file as a whole, the line for a prefix line
    std::string field;      // the field's name, for a field or a length byte
    std::string expected;   // as the report shows them: texts quoted, values without a name by their code
    std::string found;
    std::string text;  // the report's line, without the entry it belongs to
};

struct CheckResult {
    enum class Outcome { same, different, undecidable } outcome = Outcome::same;
    std::string report;  // for standard output
    std::string error;   // why it cannot be decided
    char default_letter = 0;
    std::string default_letter_source;  // "as given", "inferred from ...", ...
    std::vector<Difference> differences;
};

CheckResult check_conversion(const CheckInput& input);

// The default letter the book shows at the entries whose protocol code has no
// letter in the variant's table; with how many of them agree. Nothing when
// no entry takes the default.
struct InferredLetter {
    char letter = 0;
    std::size_t agreeing = 0;
    std::size_t entries = 0;
};
std::optional<InferredLetter> infer_default_letter(Bytes directory, Bytes book, const ConverterVariant& variant);

}  // namespace vantel2lumaro::companion
