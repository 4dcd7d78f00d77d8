// The seam between a converter's run and the system: console, file system
// and the command line. The run sees nothing else of the machine, so a test
// double can drive it and make any call fail.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "formats/bytes.hpp"
#include "run/file_names.hpp"

namespace vantel2lumaro {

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
};

using FileHandle = int;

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
    // The run has succeeded: every file it created is whole and stays. From
    // here on nothing deletes them, and an interrupt ends the process with
    // success, since the run's work is done.
    virtual void keep_created() = 0;
};

// Everything of the machine that a converter's run uses, and nothing more:
// the companion's further calls extend it where only the companion sees them.
class Platform : public Console, public FileSystem {
public:
    // The separator this system puts between a directory and a file name.
    virtual char path_separator() const = 0;
    // How this system's names make characters, for the cuts of a name.
    virtual NameEncoding name_encoding() const = 0;
};

// The views point into storage that the caller keeps for the run.
struct CommandLine {
    std::string_view program_path;
    std::span<const std::string_view> arguments;
};

}  // namespace vantel2lumaro
