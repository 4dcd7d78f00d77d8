// The seam between the run and the system: console, file system and the
// command line. The run sees nothing else of the machine, so a test double
// can drive it and make any call fail.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "formats/bytes.hpp"
#include "run/file_names.hpp"

namespace vantel2lumaro {

// What became of a write to a standard stream.
enum class StreamWrite {
    written,      // every byte
    reader_gone,  // a pipe whose reader has closed it
    closed,       // the stream was closed when the program started
    failed,       // any other failure (a full disk); error_reason() tells why
};

class Console {
public:
    virtual ~Console() = default;
    // Messages use LF line ends; the console turns each into CR LF. A
    // failing standard output loses the message and nothing else.
    virtual void write(std::string_view message) = 0;
    virtual void flush() = 0;
    // One character of standard input read as text (a CR right before an LF
    // is dropped); nothing at end of input or on a read error.
    virtual std::optional<Byte> read_char() = 0;
    // The width in columns of the terminal that standard output goes to, or
    // nothing when it goes elsewhere (a file, a pipe).
    virtual std::optional<std::size_t> terminal_width() const = 0;

    // The companion's output, beside write() above. write() is the
    // converters' console: messages whose line ends become CR LF, and whose
    // loss must not change a run. The companion's standard output is its
    // product (a table, a CSV or JSON export with line ends of its own), so
    // these two write the bytes as they are and say what became of them.
    virtual StreamWrite write_standard_output(std::string_view bytes) = 0;
    virtual StreamWrite write_standard_error(std::string_view bytes) = 0;
    // How a line of text ends on this system ("\n", or "\r\n" on Windows),
    // for the companion's text; its exports keep their formats' own.
    virtual std::string_view text_line_end() const = 0;
    // The system's reason for the last call of this platform that failed,
    // such as "No such file or directory"; "" where it gave none.
    virtual const char* error_reason() const = 0;
};

using FileHandle = int;

// Standard input as a file to read (the companion's "-"): read_block takes
// it like any other handle, and it is never closed.
inline constexpr FileHandle standard_input_handle = 0;

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Any directory entry counts: a file, a directory, a device, a symbolic
    // link even when it points nowhere.
    virtual bool exists(const FileName& name) = 0;
    // A new file for writing; fails when the name exists in any form.
    virtual std::optional<FileHandle> create_new(const FileName& name) = 0;
    // An existing file for reading; a directory is refused.
    virtual std::optional<FileHandle> open_read(const FileName& name) = 0;
    // True when both handles may be the same file (also when that cannot be
    // told), so that a run never reads what it has just created.
    virtual bool may_be_same_file(FileHandle a, FileHandle b) = 0;
    // Fills `buffer` as far as the file goes; the count read, or nothing on
    // a read error.
    virtual std::optional<std::size_t> read_block(FileHandle file, MutableBytes buffer) = 0;
    // False unless every byte was written.
    virtual bool write_block(FileHandle file, Bytes bytes) = 0;
    // Waits until what was written to `file` has reached the storage; false
    // when the system reports that it could not get there.
    virtual bool sync(FileHandle file) = 0;
    virtual bool close(FileHandle file) = 0;
    // Deletes the file that create_new made under `name`, unless the name now
    // names another file or nothing at all: that is left alone and counts as
    // done. False only when the deletion itself fails.
    virtual bool remove_created(const FileName& name) = 0;
    // The file that create_new made under `name` is finished: from now on
    // neither an interrupt nor a failure deletes it.
    virtual void keep_created(const FileName& name) = 0;
    // Whether `name` is a folder (following a symbolic link).
    virtual bool is_folder(const FileName& name) = 0;
    // A new file for writing that has no name yet, in the folder of `name`:
    // it appears under `name` only through give_name, once it is whole, so
    // that under its name a file is complete or absent even after a kill or
    // a power cut. Where the file system cannot hold a file without a name,
    // it has a temporary name beside `name` until then, which an interrupt
    // deletes and a kill may leave behind.
    virtual std::optional<FileHandle> create_unnamed(const FileName& name) = 0;
    // Gives the file of create_unnamed the name it was made for; fails,
    // touching nothing of another, when that name exists. From then on the
    // file is this run's output under that name, as one of create_new is.
    virtual bool give_name(FileHandle file) = 0;
};

class Platform : public Console, public FileSystem {
public:
    // The separator this system puts between a directory and a file name.
    virtual char path_separator() const = 0;
    // How this system's names make characters, for the cuts of a name.
    virtual NameEncoding name_encoding() const = 0;
    // Whether the name opens a device of the system's in any folder, never
    // a file (Windows' NUL, CON, AUX.TXT and the like).
    virtual bool names_a_device(const FileName& name) const = 0;
};

// The views point into storage that the caller keeps for the run.
struct CommandLine {
    std::string_view program_path;
    std::span<const std::string_view> arguments;
};

}  // namespace vantel2lumaro
