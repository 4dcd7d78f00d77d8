// The platform seam on Windows: the C runtime's descriptors in binary mode,
// wide-character file calls, and names carried as WTF-8 (see wide_names.hpp).
#pragma once

#include <cstddef>
#include <optional>

#include "run/console_text.hpp"
#include "run/platform.hpp"

namespace vantel2lumaro {

class WindowsPlatform final : public Platform {
public:
    WindowsPlatform();
    WindowsPlatform(const WindowsPlatform&) = delete;
    WindowsPlatform& operator=(const WindowsPlatform&) = delete;
    ~WindowsPlatform() override;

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

    char path_separator() const override { return '\\'; }

private:
    ConsoleOutput output_;
    TextInput input_;
};

}  // namespace vantel2lumaro
