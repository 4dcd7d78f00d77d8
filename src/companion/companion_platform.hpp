// The companion's seam to the machine: everything a converter's run uses
// (run/platform.hpp), and the calls that only the companion makes, which no
// converter sees or carries: its two standard streams as they are, the
// terminal, the system's reasons, folders, and files written whole under no
// name before they get one.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "run/platform.hpp"

namespace vantel2lumaro::companion {

// What became of a write to a standard stream.
enum class StreamWrite {
    written,      // every byte
    reader_gone,  // a pipe whose reader has closed it
    closed,       // the stream was closed when the program started
    failed,       // any other failure (a full disk); error_reason() tells why
};

// Standard input as a file to read ("-"): read_block takes it like any
// other handle, and it is never closed.
inline constexpr FileHandle standard_input_handle = 0;

class CompanionPlatform : public virtual Platform {
public:
    // The width in columns of the terminal that standard output goes to, or
    // nothing when it goes elsewhere (a file, a pipe).
    virtual std::optional<std::size_t> terminal_width() const = 0;
    // The companion's standard output is its product (a table, an export
    // with line ends of its own), unlike a converter's console, whose line
    // ends become CR LF and whose loss must not change a run: these write the
    // bytes as they are and say what became of them.
    virtual StreamWrite write_standard_output(std::string_view bytes) = 0;
    virtual StreamWrite write_standard_error(std::string_view bytes) = 0;
    // How a line of text ends on this system ("\n", or "\r\n" on Windows),
    // for the companion's text; its exports keep their formats' own.
    virtual std::string_view text_line_end() const = 0;
    // The system's reason for the last call of this platform that failed,
    // such as "No such file or directory"; "" where it gave none.
    virtual const char* error_reason() const = 0;

    // The file that create_new made under `name` is finished: from now on
    // neither an interrupt nor a failure deletes it.
    virtual void keep_created(const FileName& name) = 0;
    // Whether `name` is a folder (following a symbolic link).
    virtual bool is_folder(const FileName& name) = 0;
    // Whether the name opens a device of the system's in any folder, never
    // a file (Windows' NUL, CON, AUX.TXT and the like).
    virtual bool names_a_device(const FileName& name) const = 0;
    // Whether two names name one file wherever both stand in one folder:
    // equal, or on Windows equal but for the case of their letters, as the
    // system compares them.
    virtual bool same_name(std::string_view a, std::string_view b) const = 0;
    // A new file for writing that has no name yet, in the folder of `name`:
    // it appears under `name` only through give_name, once it is whole, so
    // that under its name a file is complete or absent even after a kill or
    // a power cut. Where the file system cannot hold a file without a name,
    // it has a temporary name beside `name` until then, which an interrupt
    // deletes and a kill may leave behind. Closed before give_name, the file
    // goes.
    virtual std::optional<FileHandle> create_unnamed(const FileName& name) = 0;
    // Gives the file of create_unnamed the name it was made for; fails,
    // touching nothing of another, when that name exists. From then on the
    // file is this run's output under that name, as one of create_new is.
    virtual bool give_name(FileHandle file) = 0;
};

}  // namespace vantel2lumaro::companion
