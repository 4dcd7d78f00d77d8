// Every command of the companion, its text and its JSON, its errors and its
// usage errors, on random files with random names and random option values,
// driven through the whole program onto a terminal (the fake platform with a
// width): nothing that reaches the terminal, on standard output or standard
// error, holds a raw C0 control but its line ends, DEL, a C1 or a
// bidirectional control, or a byte of no UTF-8. The first byte chooses the
// command; the next, up to a NUL, are the file's name (and an option's
// value); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "companion/companion.hpp"
#include "fuzz_check.hpp"
#include "support/command_line.hpp"
#include "support/fake_platform.hpp"
#include "support/terminal_safety.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantel2lumaro;
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t name_end = std::min(input.find('\0'), std::size_t{64});
    const std::string name = input.substr(0, std::min(name_end, input.size())).empty()
                                 ? std::string("x")
                                 : std::string(input.substr(0, std::min(name_end, input.size())));
    const std::string_view bytes = name_end < input.size() ? input.substr(name_end + 1) : std::string_view();
    test::FakePlatform platform;
    platform.width = 80;
    platform.add_file(name, test::ByteVector(bytes.begin(), bytes.end()));
    platform.add_directory("books");
    const std::vector<std::vector<std::string>> commands = {
        {"what", name},
        {"what", "--json", name},
        {"show", name},
        {"show", "--as", "dir20", name},
        {"show", "--as", "book-b", "--encoding", "raw", name},
        {"export", "--as", "dir11", name},
        {"export", "--format", "json", "--as", "book-a", name},
        {"export", "--format", "jsonl", "--as", "prefix", name},
        {"preview", "--as", "dir20", name},
        {"preview", "--json", "--as", "dir11", "--layout", "b", name},
        {"check", "--as", "dir20", "--layout", "a", name, name},
        {"check", "--json", "--as", "dir20", "--layout", "b", "--protocol", "x", name, name, name},
        {"convert", "--dry-run", "--layout", "a", "--protocol", "x", "-o", "books", name},
        {"convert", "--json", "--as", "dir20", "--layout", "b", "--protocol", "x", "-o", "books", name},
        {"export", "--format", name, name},
        {"check", "--protocol", name, name, name},
        {name},
        {"--" + name},
    };
    const std::vector<std::string>& arguments = commands[data[0] % commands.size()];
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    (void)companion::companion_main(test::OwnedCommandLine("vantel2lumaro", views), platform);
    FUZZ_CHECK(test::raw_for_a_terminal(platform.standard_output).empty());
    FUZZ_CHECK(test::raw_for_a_terminal(platform.standard_error).empty());
    return 0;
}
