// SystemPlatform's console part, shared by both systems: output gathered, flushed before every read.
#include "system/system_platform.hpp"

namespace vantel2lumaro {

namespace {

// Console text that cannot be written is dropped: a failing standard output
// must not change a converter's run.
void write_console_text(const char* data, std::size_t size) {
    int error = 0;
    (void)write_to_standard_stream(standard_output_stream, data, size, error);
}

}  // namespace

SystemPlatform::SystemPlatform() : output_(write_console_text), input_(read_standard_input) {}

SystemPlatform::~SystemPlatform() {
    flush();
}

void SystemPlatform::write(std::string_view message) {
    output_.write(message);
}

void SystemPlatform::flush() {
    output_.flush();
}

// Whatever was written before is visible while the program waits.
std::optional<Byte> SystemPlatform::read_char() {
    output_.flush();
    return input_.read_char();
}

}  // namespace vantel2lumaro
