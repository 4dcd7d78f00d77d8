// Any standard input at the menu of either list: the menu always ends, with
// an offered letter or Q, after showing itself once per answer it read.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "run/menu.hpp"

namespace {

using namespace vantel2lumaro;

class ScriptedConsole final : public Console {
public:
    explicit ScriptedConsole(std::string_view input) : input_(input) {}

    void write(std::string_view message) override { output += message; }
    void flush() override {}
    std::optional<Byte> read_char() override {
        ++reads;
        if (position_ >= input_.size()) return std::nullopt;
        return static_cast<Byte>(input_[position_++]);
    }

    std::string output;
    std::size_t reads = 0;

private:
    std::string_view input_;
    std::size_t position_ = 0;
};

std::string menu_text(MenuList list) {
    std::string text;
    for (const MenuLine& line : menu_lines) {
        if (list == MenuList::full || line.in_short_list) {
            for_each_piece(line, [&](std::string_view piece) { text += piece; });
            text += "\n";
        }
    }
    return text + std::string(menu_prompt) + "\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    for (const MenuList list : {MenuList::full, MenuList::short_list}) {
        ScriptedConsole console(input);
        const char letter = choose_default_protocol(list, console);
        FUZZ_CHECK(menu_accepts(list, letter));
        // Two reads a pass, so the passes are bounded by the input.
        FUZZ_CHECK(console.reads <= size + 2);
        const std::string once = menu_text(list);
        FUZZ_CHECK(console.output.size() % once.size() == 0);
        for (std::size_t at = 0; at < console.output.size(); at += once.size()) {
            FUZZ_CHECK(console.output.compare(at, once.size(), once) == 0);
        }
    }
    return 0;
}
