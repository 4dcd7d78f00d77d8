// The platform seam on the real system. One class for every system: the
// console handling is shared (system_console.cpp); the file system, the
// standard streams and the process set-up come from posix_platform.cpp or
// windows_platform.cpp, whichever the build picks.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "system/console_text.hpp"
#include "run/platform.hpp"

namespace vantel2lumaro {

class SystemPlatform final : public Platform {
public:
    SystemPlatform();
    SystemPlatform(const SystemPlatform&) = delete;
    SystemPlatform& operator=(const SystemPlatform&) = delete;
    ~SystemPlatform() override;

    void write(std::string_view message) override;
    void flush() override;
    std::optional<Byte> read_char() override;

    bool exists(const std::string& name) override;
    std::optional<FileHandle> create_new(const std::string& name) override;
    std::optional<FileHandle> open_read(const std::string& name) override;
    bool may_be_same_file(FileHandle a, FileHandle b) override;
    std::optional<std::size_t> read_block(FileHandle file, MutableBytes buffer) override;
    bool write_block(FileHandle file, Bytes bytes) override;
    bool close(FileHandle file) override;
    bool remove(const std::string& name) override;

    char path_separator() const override;

private:
    ConsoleOutput output_;
    TextInput input_;
};

// What differs between the systems around a run; posix_platform.cpp or
// windows_platform.cpp defines each of these.

// The standard streams as each system reaches them.
void write_to_standard_output(const char* data, std::size_t size);
std::optional<Byte> read_standard_input();

// Sets up the process before the run: the standard streams, and the signals
// that must not end it halfway.
void prepare_process();

// The command line as the run sees it. The views point into `argv` or into
// `storage`, which must outlive the result.
CommandLine system_command_line(int argc, char** argv, std::vector<std::string>& storage);

}  // namespace vantel2lumaro
