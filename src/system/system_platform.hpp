// The platform seam on the real system. One class for every system: the
// console handling is shared (system_console.cpp); the file system, the
// standard streams and the process set-up come from posix_platform.cpp or
// windows_platform.cpp, whichever the build picks, and the outputs' slots
// from created_outputs.hpp.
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

#include "run/platform.hpp"
#include "system/console_text.hpp"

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

// What a converter's run uses of the machine. The companion's platform
// (companion_system_platform.hpp) extends it with the calls only the
// companion makes, so that no converter carries them.
class SystemPlatform : public virtual Platform {
public:
    SystemPlatform();
    SystemPlatform(const SystemPlatform&) = delete;
    SystemPlatform& operator=(const SystemPlatform&) = delete;
    ~SystemPlatform() override;

    void write(std::string_view message) override;
    void flush() override;
    std::optional<Byte> read_char() override;

    bool exists(const FileName& name) override;
    std::optional<FileHandle> create_new(const FileName& name) override;
    std::optional<FileHandle> open_read(const FileName& name) override;
    bool may_be_same_file(FileHandle a, FileHandle b) override;
    std::optional<std::size_t> read_block(FileHandle file, MutableBytes buffer) override;
    bool write_block(FileHandle file, Bytes bytes) override;
    bool sync(FileHandle file) override;
    bool close(FileHandle file) override;
    bool remove_created(const FileName& name) override;
    void keep_created() override;

    char path_separator() const override;
    NameEncoding name_encoding() const override;

protected:
    // The system's code for the last failure (errno, or on Windows the
    // last error), kept at the failing call; each thread's own, for the
    // threads that write a batch at once.
    static thread_local int last_error_;

private:
    ConsoleOutput output_;
    TextInput input_;
};

// What differs between the systems around a run; posix_platform.cpp or
// windows_platform.cpp defines each of these.

// The standard streams as each system reaches them. A write to standard
// output (1) or standard error (2) says how it went, with the system's code
// in `error` where it failed.
inline constexpr int standard_output_stream = 1;
inline constexpr int standard_error_stream = 2;
enum class StreamState { written, reader_gone, closed, failed };
StreamState write_to_standard_stream(int stream, const char* data, std::size_t size, int& error);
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

// An argument that this system's programs take as an option of their own,
// as the companion knows it: on Windows "/?" is "--help". Any other argument
// as it is.
std::string_view conventional_option(std::string_view argument);

// Just before the program ends. Started from the desktop (Windows' Explorer)
// a program has a console of its own, which closes the moment it ends and
// takes its last words with it: there it asks for Enter first. Anywhere else
// (a command prompt, a script, a pipe) nothing happens.
void before_program_ends();

}  // namespace vantel2lumaro
