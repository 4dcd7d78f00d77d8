// SystemPlatform's console text: CR LF line ends out, CR LF answers in.
#include "system/console_text.hpp"

#include <algorithm>
#include <cstring>

#include "formats/characters.hpp"

namespace vantel2lumaro {

void ConsoleOutput::put(std::string_view text) {
    while (!text.empty()) {
        if (size_ == buffer_.size()) {
            flush_whole_characters();
        }
        const std::size_t count = std::min(text.size(), buffer_.size() - size_);
        std::memcpy(buffer_.data() + size_, text.data(), count);
        size_ += count;
        text.remove_prefix(count);
    }
}

void ConsoleOutput::write(std::string_view message) {
    for (;;) {
        const std::size_t line_end = message.find('\n');
        if (line_end == std::string_view::npos) {
            put(message);
            return;
        }
        put(message.substr(0, line_end));
        put("\r\n");
        message.remove_prefix(line_end + 1);
    }
}

// A full buffer goes out up to its last whole character: a console that
// shows characters, not bytes, gets none of them in two pieces.
void ConsoleOutput::flush_whole_characters() {
    const std::size_t whole = whole_characters_length(std::string_view(buffer_.data(), size_));
    if (whole == 0) {
        flush();
        return;
    }
    sink_(buffer_.data(), whole);
    std::memmove(buffer_.data(), buffer_.data() + whole, size_ - whole);
    size_ -= whole;
}

void ConsoleOutput::flush() {
    if (size_ > 0) {
        sink_(buffer_.data(), size_);
        size_ = 0;
    }
}

std::optional<Byte> TextInput::read_char() {
    std::optional<Byte> c = pending_ ? pending_ : source_();
    pending_.reset();
    if (c == Byte{'\r'}) {
        // Piped answers with CR LF line ends read like typed ones.
        const std::optional<Byte> next = source_();
        if (next == Byte{'\n'}) {
            return next;
        }
        pending_ = next;
    }
    return c;
}

}  // namespace vantel2lumaro
