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
    open_folder,
    entry_in,
    sync_folder,
    remove_named,
    keep,
    facts,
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
    // Runs at the call of that index in `calls`, before it is made, as
    // another program might act meanwhile (move a folder, plant a file).
    std::optional<std::size_t> act_at;
    std::function<void(FakePlatform&)> act;

    // What the file system can do, as the one a batch writes into: hold a
    // file without a name (Linux's O_TMPFILE), and give a file a second name
    // (a hard link). Without them, a file is written under a temporary name
    // and renamed without replacing (FAT, exFAT).
    bool unnamed_files = true;
    bool hard_links = true;

    // A file that is not this run's, made now under `name` (a file of that
    // name is replaced, as when the user removes ours and another program
    // makes a new one).
    void add_file(const std::string& name, ByteVector bytes);
    void add_directory(const std::string& name);
    // Renames a folder and everything in it, as `mv` would.
    void move_folder(const std::string& from, const std::string& to);
    bool has_open_files() const { return !handles_.empty(); }
    bool has_open_folders() const { return !folders_.empty(); }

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
    // An interrupt at this call still takes the outputs; after it, none does.
    void keep_created() override;
    void keep(std::span<const FileHandle> files) override;
    std::optional<std::size_t> terminal_width() const override { return width; }
    StreamWrite write_standard_output(std::string_view bytes) override;
    StreamWrite write_standard_error(std::string_view bytes) override;
    const char* error_reason() const override { return reason_.c_str(); }
    std::string_view text_line_end() const override { return line_end; }
    // How text lines end, as on the system it plays.
    std::string line_end = "\n";
    bool is_folder(const FileName& name) override;

    std::optional<companion::FolderHandle> open_folder(const FileName& name) override;
    void close_folder(companion::FolderHandle folder) override { folders_.erase(folder); }
    bool still_names(companion::FolderHandle folder, const FileName& name) override;
    companion::EntryType entry_in(companion::FolderHandle folder, std::string_view leaf) override;
    std::vector<companion::Temporary> temporaries_in(companion::FolderHandle folder) override;
    std::optional<FileHandle> create_unnamed(companion::FolderHandle folder, std::string_view leaf) override;
    companion::Naming give_name(FileHandle file) override;
    bool remove_named(FileHandle file) override;
    bool sync_folder(companion::FolderHandle folder) override;
    // The fake writes one directory at a time, so that every call is made
    // in an order a test can count.
    unsigned parallel_writes() const override { return 1; }
    // A real file of the test's own, which the library writes to and the
    // fake reads back; fails where `fail_own_name` says so.
    companion::Result<std::string> written_under_own_name(
        const std::function<companion::Done(const std::string& name)>& write) override;
    bool fail_own_name = false;
    // The real library, loaded as the system's platform loads it (none on
    // Windows, whose build uses none).
    companion::Result<void*> library_symbol(const std::string& library, const std::string& symbol) override;
    void hold_interrupts() override {}
    void take_interrupt(int) override {}
    void release_interrupts() override {}

    char path_separator() const override { return '/'; }
    NameEncoding name_encoding() const override { return NameEncoding::utf8; }
    companion::NameProblem problem_with_name(const FileName& name) const override {
        if (!windows_names) return companion::NameProblem::none;
        if (is_windows_device_name(name.str())) return companion::NameProblem::device;
        return has_stream_colon(name.str()) ? companion::NameProblem::stream : companion::NameProblem::none;
    }
    companion::OpenedAs opened_as(FileHandle file) override;
    std::optional<std::vector<std::string>> files_matching(const std::string& argument) override;
    std::string name_key(std::string_view name) const override {
        std::string key(name);
        if (names_fold_case) {
            for (char& c : key) c = ascii_upper(c);
        }
        return key;
    }
    std::optional<companion::FileFacts> facts_of(const FileName& name) override;
    std::optional<companion::FileFacts> facts_of_open(FileHandle file) override;
    // Whether names follow Windows' rules: NUL and the like name devices, a
    // colon past the drive names a stream, and the program expands wildcards.
    bool windows_names = false;
    // What open_read opened under a name, where it is no file (a device or a
    // pipe that a name opens in another spelling).
    std::map<std::string, companion::OpenedAs> opened_as_by_name;
    // Whether names that differ only in case name one file, as on Windows.
    bool names_fold_case = false;

private:
    struct Handle {
        std::string name;
        std::size_t position = 0;
        // A file of create_unnamed before give_name: the folder and the name
        // it is made for, and its bytes while it has no name; or its
        // temporary name, where the file system holds no file without one.
        bool unnamed = false;
        std::uint64_t folder = 0;
        std::string leaf = {};
        bool temporary = false;
        ByteVector pending = {};
        // Of a file open for reading: which file it was, its size and its
        // bytes when it was opened, which it reads whatever its name names
        // later, as a real descriptor does.
        std::uint64_t identity = 0;
        std::size_t size = 0;
        ByteVector contents = {};
    };

    // The name of the folder with that identity now ("" for the current
    // folder, which never moves), and the name of a leaf in it.
    std::string folder_name(std::uint64_t identity) const;
    std::string in_folder(std::uint64_t identity, std::string_view leaf) const;

    // Records the call and tells whether it is the one to fail; throws
    // Interrupted when it is the one to interrupt.
    bool record(CallKind kind, const std::string& name = {});
    bool still_ours(const std::string& name) const;

    std::map<FileHandle, Handle> handles_;
    // Which file each name names, as a file number, and the ones this run
    // created.
    std::map<std::string, std::uint64_t> identities_;
    std::map<std::string, std::uint64_t> created_;
    // The open folders, by the identity of the folder each was opened on.
    std::map<companion::FolderHandle, std::uint64_t> folders_;
    std::uint64_t next_identity_ = 1;
    FileHandle next_handle_ = 3;
    std::size_t input_position_ = 0;
    std::string reason_;
};

}  // namespace vantel2lumaro::test
