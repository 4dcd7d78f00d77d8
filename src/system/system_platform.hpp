// The platform seam on the real system. One class for every system: the
// console handling is shared (system_console.cpp); the file system, the
// standard streams and the process set-up come from posix_platform.cpp or
// windows_platform.cpp, whichever the build picks.
#pragma once

#include <array>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "system/console_text.hpp"
#include "run/platform.hpp"

namespace vantel2lumaro {

// Which file a name or a handle leads to: device and file number on POSIX,
// volume serial and file index on Windows.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The longest name the system takes, in bytes, with the NUL that ends it:
// Windows' long names count up to 32,767 UTF-16 units, each at most three
// bytes here.
#ifdef _WIN32
inline constexpr std::size_t max_path_bytes = 3 * 32767 + 1;
#else
inline constexpr std::size_t max_path_bytes = PATH_MAX;
#endif

// A name written out whole and ended by a NUL, as the system calls take it.
// A name longer than any the system takes does not fit, and every call made
// with it fails, as the system would fail it.
class PathText {
public:
    PathText() { text_[0] = '\0'; }
    explicit PathText(const FileName& name) { fits_ = assign(name); }
    bool fits() const { return fits_; }
    const char* c_str() const { return text_.data(); }
    std::string_view view() const { return {text_.data(), size_}; }

    // False, and an empty text, when `name` does not fit.
    bool assign(const FileName& name) {
        size_ = 0;
        text_[0] = '\0';
        if (name.size() >= text_.size()) return false;
        for (const std::string_view piece : name.pieces()) {
            std::memcpy(text_.data() + size_, piece.data(), piece.size());
            size_ += piece.size();
        }
        text_[size_] = '\0';
        return true;
    }

private:
    // Not cleared: the bytes up to the NUL are all that is ever read.
    std::array<char, max_path_bytes> text_;
    std::size_t size_ = 0;
    bool fits_ = false;
};

// The outputs this process has created, kept where an interrupt can find
// them. A slot's name is copied in before its file exists, so nothing is
// done between the creation and the moment the slot counts; a slot counts
// from the moment the file exists until it is deleted.
struct CreatedOutput {
    PathText name;
    FileIdentity identity;
    FileHandle handle = -1;  // while open; Windows must close it to delete it
    volatile std::sig_atomic_t active = 0;
};
// A run creates two outputs.
inline constexpr std::size_t created_output_slots = 2;
using CreatedOutputs = std::array<CreatedOutput, created_output_slots>;

// A file of create_unnamed until it has its name: the name it is made for,
// and the temporary one it has meanwhile where the file system holds no
// file without a name.
struct UnnamedOutput {
    FileHandle handle = -1;
    PathText final_name;
    bool has_temporary_name = false;
};
using UnnamedOutputs = std::array<UnnamedOutput, created_output_slots>;

// The slot that holds the output created under `name`, or nothing.
inline CreatedOutput* created_output_named(CreatedOutputs& outputs, const FileName& name) {
    for (CreatedOutput& output : outputs) {
        if (output.active != 0 && name == output.name.view()) return &output;
    }
    return nullptr;
}

class SystemPlatform final : public Platform {
public:
    SystemPlatform();
    SystemPlatform(const SystemPlatform&) = delete;
    SystemPlatform& operator=(const SystemPlatform&) = delete;
    ~SystemPlatform() override;

    void write(std::string_view message) override;
    void flush() override;
    std::optional<Byte> read_char() override;
    std::optional<std::size_t> terminal_width() const override;
    StreamWrite write_standard_output(std::string_view bytes) override;
    StreamWrite write_standard_error(std::string_view bytes) override;
    const char* error_reason() const override;
    std::string_view text_line_end() const override;

    bool exists(const FileName& name) override;
    std::optional<FileHandle> create_new(const FileName& name) override;
    std::optional<FileHandle> open_read(const FileName& name) override;
    bool may_be_same_file(FileHandle a, FileHandle b) override;
    std::optional<std::size_t> read_block(FileHandle file, MutableBytes buffer) override;
    bool write_block(FileHandle file, Bytes bytes) override;
    bool sync(FileHandle file) override;
    bool close(FileHandle file) override;
    bool remove_created(const FileName& name) override;
    void keep_created(const FileName& name) override;
    bool is_folder(const FileName& name) override;
    std::optional<FileHandle> create_unnamed(const FileName& name) override;
    bool give_name(FileHandle file) override;

    char path_separator() const override;
    NameEncoding name_encoding() const override;
    bool names_a_device(const FileName& name) const override;

private:
    ConsoleOutput output_;
    TextInput input_;
    // The system's code for the last failure (errno, or on Windows the
    // last error), kept at the failing call.
    mutable int last_error_ = 0;
    mutable std::array<char, 256> reason_{};
};

// What differs between the systems around a run; posix_platform.cpp or
// windows_platform.cpp defines each of these.

// The standard streams as each system reaches them. A write to standard
// output (1) or standard error (2) says what became of it, with the system's
// code in `error` where it failed.
inline constexpr int standard_output_stream = 1;
inline constexpr int standard_error_stream = 2;
StreamWrite write_to_standard_stream(int stream, const char* data, std::size_t size, int& error);
// The companion's text (UTF-8) to a standard stream: as it is, except to a
// Windows console, which gets it as UTF-16, so that it shows right whatever
// the console's code page.
StreamWrite write_text_to_standard_stream(int stream, std::string_view text, int& error);
std::optional<Byte> read_standard_input();

// Sets up the process before the run: the standard streams, and the signals
// that must not end it halfway or must end it without leaving an output
// behind. False when no harmless descriptor can be put in place of a closed
// standard stream: the program must then end before it creates any file.
bool prepare_process();

// Deletes every output that this process created and that its name still
// names. Safe to call from an interrupt, and on any thread.
void delete_created_outputs();

// The command line as the run sees it, with at most `views.size()` of its
// arguments, put into `views`. The texts live as long as the process.
CommandLine system_command_line(int argc, char** argv, std::span<std::string_view> views);

}  // namespace vantel2lumaro
