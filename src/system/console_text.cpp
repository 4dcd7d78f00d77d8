// SystemPlatform's console text: CR LF line ends out, CR LF answers in.
#include "system/console_text.hpp"

#include <algorithm>
#include <cstring>

namespace vantel2lumaro {

void ConsoleOutput::put(std::string_view text) {
    while (!text.empty()) {
        if (size_ == buffer_.size()) {
            flush();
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
