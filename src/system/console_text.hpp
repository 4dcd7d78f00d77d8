// Console text as every platform writes and reads it: messages leave with
// CR LF line ends, gathered and written out before each read of standard
// input; answers arrive with a CR right before an LF dropped.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "formats/bytes.hpp"

namespace vantel2lumaro {

class ConsoleOutput {
public:
    // Writes the bytes as far as it can; a failing console loses them.
    using Sink = void (*)(const char* data, std::size_t size);

    explicit ConsoleOutput(Sink sink) : sink_(sink) {}

    void write(std::string_view message);
    void flush();

private:
    void put(std::string_view text);
    void flush_whole_characters();

    Sink sink_;
    // Not cleared: only the first size_ bytes are ever read.
    std::array<char, 4096> buffer_;
    std::size_t size_ = 0;
};

class TextInput {
public:
    // One byte of standard input, or nothing at its end or on an error.
    using Source = std::optional<Byte> (*)();

    explicit TextInput(Source source) : source_(source) {}

    std::optional<Byte> read_char();

private:
    Source source_;
    std::optional<Byte> pending_;
};

}  // namespace vantel2lumaro
