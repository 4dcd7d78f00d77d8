// An in-memory platform for driving a whole run: files in a map, console
// input from a string, console output into a string, and any one I/O call
// made to fail, or interrupted, on demand.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "companion/companion_platform.hpp"
#include "run/platform.hpp"
#include "formats/characters.hpp"
#include "support/directory_builder.hpp"

namespace vantel2lumaro::test {

enum class CallKind {
    console_write,
    console_read,
    exists,
    create,
    open,
    same_file,
    read,
    write,
    sync,
    close,
    remove,
    standard_output,
    standard_error,
    create_unnamed,
    give_name,
};

// Thrown by the call at which a test delivers an interrupt, after the fake
// has done what the system's interrupt handler does: delete every output
// this run created that its name still names. The real process ends there.
struct Interrupted {};

// Thrown by the call at which a test kills the process outright (SIGKILL, a
// power cut): nothing is cleaned up, and a file that has no name yet is gone.
struct Killed {};

struct Call {
    CallKind kind;
    std::string name;  // the file's name, the text of a console write, or empty

    bool operator==(const Call&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Call& call) {
        return out << "call " << static_cast<int>(call.kind) << " '" << call.name.substr(0, 40) << "'";
    }
};

using companion::StreamWrite;

// It plays the companion's platform, which holds the converters' as a part.
class FakePlatform final : public companion::CompanionPlatform {
public:
    struct Node {
        ByteVector bytes;
        bool is_directory = false;

        bool operator==(const Node&) const = default;
    };

    std::map<std::string, Node> files;
    // Standard input: the menu's answers, or the bytes a read of
    // standard_input_handle gives.
    std::string console_input;
    std::string console_output;
    // What write_standard_output and write_standard_error took.
    std::string standard_output;
    std::string standard_error;
    std::optional<std::size_t> width;
    // What every write to standard output gives, where not `written`: a
    // stream closed at start, a reader gone, a full disk.
    StreamWrite standard_output_state = StreamWrite::written;
    // What error_reason() says after a call that failed on demand.
    std::string injected_reason = "Input/output error";
    std::vector<Call> calls;
    // The index in `calls` of the one call that fails.
    std::optional<std::size_t> fail_at;
    // The index in `calls` of the call at which an interrupt arrives.
    std::optional<std::size_t> interrupt_at;
    // The index in `calls` of the call at which the process is killed.
    std::optional<std::size_t> kill_at;
    // Runs before every read of console input, as another program might
    // act while the run waits at the menu.
    std::function<void(FakePlatform&)> while_waiting;

    // A file that is not this run's, made now under `name` (a file of that
    // name is replaced, as when the user removes ours and another program
    // makes a new one).
    void add_file(const std::string& name, ByteVector bytes);
    void add_directory(const std::string& name);
    bool has_open_files() const { return !handles_.empty(); }

    void write(std::string_view message) override;
    void flush() override {}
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
    void keep_created(const FileName& name) override { created_.erase(name.str()); }
    std::optional<std::size_t> terminal_width() const override { return width; }
    StreamWrite write_standard_output(std::string_view bytes) override;
    StreamWrite write_standard_error(std::string_view bytes) override;
    const char* error_reason() const override { return reason_.c_str(); }
    std::string_view text_line_end() const override { return line_end; }
    // How text lines end, as on the system it plays.
    std::string line_end = "\n";
    bool is_folder(const FileName& name) override;
    std::optional<FileHandle> create_unnamed(const FileName& name) override;
    bool give_name(FileHandle file) override;

    char path_separator() const override { return '/'; }
    NameEncoding name_encoding() const override { return NameEncoding::utf8; }
    bool names_a_device(const FileName& name) const override {
        return windows_devices && is_windows_device_name(name.str());
    }
    bool same_name(std::string_view a, std::string_view b) const override {
        return names_fold_case ? equal_ignoring_ascii_case(a, b) : a == b;
    }
    // Whether names such as NUL name devices, as on Windows.
    bool windows_devices = false;
    // Whether names that differ only in case name one file, as on Windows.
    bool names_fold_case = false;

private:
    struct Handle {
        std::string name;
        std::size_t position = 0;
        // A file of create_unnamed before give_name: its bytes, and the name
        // it is made for.
        bool unnamed = false;
        ByteVector pending = {};
    };

    // Records the call and tells whether it is the one to fail; throws
    // Interrupted when it is the one to interrupt.
    bool record(CallKind kind, const std::string& name = {});
    bool still_ours(const std::string& name) const;

    std::map<FileHandle, Handle> handles_;
    // Which file each name names, as a file number, and the ones this run
    // created.
    std::map<std::string, std::uint64_t> identities_;
    std::map<std::string, std::uint64_t> created_;
    std::uint64_t next_identity_ = 1;
    FileHandle next_handle_ = 3;
    std::size_t input_position_ = 0;
    std::string reason_;
};

}  // namespace vantel2lumaro::test
