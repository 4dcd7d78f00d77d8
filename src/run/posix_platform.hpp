// The platform seam on POSIX systems, and the process set-up around a run.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "run/platform.hpp"
#include "run/variant.hpp"

namespace vantel2lumaro {

class PosixPlatform final : public Platform {
public:
    PosixPlatform() = default;
    PosixPlatform(const PosixPlatform&) = delete;
    PosixPlatform& operator=(const PosixPlatform&) = delete;
    ~PosixPlatform() override;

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

    char path_separator() const override { return '/'; }

private:
    std::optional<Byte> read_byte();
    void put(std::string_view text);

    // Console output is gathered here and written out before every read of
    // standard input and at the end, so a prompt is always visible while the
    // program waits.
    std::array<char, 4096> output_{};
    std::size_t output_size_ = 0;
    std::optional<Byte> pending_input_;
};

// Prepares the process (standard streams, SIGPIPE), runs the converter and
// gives the exit status for main to return.
int run_program(const ConverterVariant& variant, int argc, char** argv);

}  // namespace vantel2lumaro
