// Arbitrary names: the split keeps the drive and directory exactly as typed,
// the base name and extension within their limits, and every derived name
// stays in the directory that was typed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "run/file_names.hpp"
#include "run/run.hpp"

namespace {

using namespace vantel2lumaro;

// At most `count` characters, and the text ends on a character's end: the
// bytes of its first `count` characters are all of it.
bool within_characters(std::string_view text, std::size_t count, NameEncoding encoding) {
    return bytes_of_characters(text, count, encoding) == text.size();
}

bool starts_with(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

// What a rebuilt name must begin with: the typed drive and directory.
std::string location_of(const FileNameParts& parts, char separator) {
    return merge_file_name(parts.drive, parts.directory, "", "", separator).str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    for (const NameEncoding encoding : {NameEncoding::utf8, NameEncoding::wtf8}) {
        const FileNameParts cut = split_file_name(name, encoding);
        FUZZ_CHECK(within_characters(cut.base_name, max_base_name, encoding));
        FUZZ_CHECK(within_characters(cut.extension, max_extension, encoding));
        // Every byte of the name counts: the parts are the name's own bytes.
        FUZZ_CHECK(starts_with(name, std::string(cut.drive) + std::string(cut.directory) + std::string(cut.base_name)));
    }
    const FileNameParts parts = split_file_name(name);
    FUZZ_CHECK(parts.extension.empty() || parts.extension[0] == '.');
    FUZZ_CHECK(parts.drive.empty() || (parts.drive.size() == 2 && parts.drive[1] == ':'));
    FUZZ_CHECK(starts_with(name, std::string(parts.drive) + std::string(parts.directory)));

    for (const char separator : {'/', '\\'}) {
        // The name as phone book, and as input with the default phone book.
        const std::string_view arguments[] = {"in", name};
        const RunNames as_book = derive_names({"conv20a", std::span(arguments)}, separator);
        const std::string location = location_of(parts, separator);
        const std::string base_name(parts.base_name);
        FUZZ_CHECK(starts_with(as_book.prefix_file.str(), location));
        FUZZ_CHECK(as_book.prefix_file.str() == location + base_name + ".pre");
        FUZZ_CHECK(as_book.phone_book == name || as_book.phone_book.str() == location + base_name + ".fon");

        const RunNames as_input = derive_names({"conv20a", std::span(arguments).subspan(1)}, separator);
        FUZZ_CHECK(as_input.input == name || as_input.input.str() == location + base_name + ".dir");
        FUZZ_CHECK(as_input.phone_book == "lumaro.fon" && as_input.prefix_file == "lumaro.pre");
    }
    return 0;
}
