// The companion's seam to the machine: everything a converter's run uses
// (run/platform.hpp), and the calls that only the companion makes, which no
// converter sees or carries: its two standard streams as they are, the
// terminal, the system's reasons, folders, and files written whole under no
// name before they get one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "examine/result.hpp"
#include "run/platform.hpp"

namespace vantel2lumaro::companion {

using examine::Done;
using examine::Failure;
using examine::Result;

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

using FolderHandle = int;

// What stands under a name in a folder, a link not followed.
enum class EntryType { nothing, file, folder, link, other };

// Why a name can never be a file of its own on this system.
enum class NameProblem {
    none,
    device,  // Windows keeps it for a device in every folder (NUL, CON:, COM1.TXT)
    stream,  // a colon past the drive: Windows takes the rest for a stream inside a file
};

// What an opened input is, as the system tells: a file, or one of the
// things that a name can open in its place.
enum class OpenedAs { file, console, character_device, pipe, other };

// What the system says of a file without reading it: which file it is (its
// volume and its number there), its size and what it is. An input whose
// facts when it is read differ from those its batch was planned by is
// another file than the one planned.
struct FileFacts {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    std::uint64_t size = 0;
    EntryType type = EntryType::nothing;

    bool operator==(const FileFacts&) const = default;
};

// A temporary that another run (or this process before) left in a folder:
// its name, and the name of the output it stands for.
struct Temporary {
    std::string name;
    std::string leaf;
};

// What became of give_name.
enum class Naming {
    named,   // the file has its name
    exists,  // the name was taken meanwhile (another run); nothing was touched
    failed,  // any other failure; error_reason() tells why
};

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

    // Whether `name` is a folder (following a symbolic link).
    virtual bool is_folder(const FileName& name) = 0;
    // Whether the name can never be a file of its own here (Windows' NUL,
    // CON:, AUX.TXT, notes:stream and the like), and why.
    virtual NameProblem problem_with_name(const FileName& name) const = 0;
    // What the input opened by open_read is: on Windows, where a name in
    // many spellings opens a device, the console or a pipe, the system says;
    // elsewhere every input is read as a file, pipes included.
    virtual OpenedAs opened_as(FileHandle file) = 0;
    // The files that an argument with wildcards (`*`, `?`) stands for, in
    // order, where the program is to expand them (Windows, whose shells leave
    // that to each program); none may match. Nothing where the argument is a
    // name as it stands: it has no wildcard, or the shell has expanded them.
    virtual std::optional<std::vector<std::string>> files_matching(const std::string& argument) = 0;
    // A name as this system compares names in one folder: two names name
    // one file there where their keys are equal (on Windows, names equal but
    // for the case of their letters).
    virtual std::string name_key(std::string_view name) const = 0;
    bool same_name(std::string_view a, std::string_view b) const { return name_key(a) == name_key(b); }
    // The facts of the file a name names (a link followed), or of one open;
    // nothing where there is none or the system cannot tell (error_reason).
    virtual std::optional<FileFacts> facts_of(const FileName& name) = 0;
    virtual std::optional<FileFacts> facts_of_open(FileHandle file) = 0;

    // The outputs that `files` are (of create_new, or named by give_name)
    // are finished, all in one step: from now on neither an interrupt nor a
    // failure deletes them, and an interrupt meanwhile takes all or none.
    virtual void keep(std::span<const FileHandle> files) = 0;

    // ---- Files written whole in one folder, then named ----
    //
    // A folder is opened once, and every later call about its files goes
    // through the handle: a folder renamed or replaced meanwhile cannot send
    // a file elsewhere.
    virtual std::optional<FolderHandle> open_folder(const FileName& name) = 0;
    virtual void close_folder(FolderHandle folder) = 0;
    // Whether `name` still names the folder opened as `folder`.
    virtual bool still_names(FolderHandle folder, const FileName& name) = 0;
    // What stands under `leaf` in the folder; a link is not followed.
    virtual EntryType entry_in(FolderHandle folder, std::string_view leaf) = 0;
    // Every temporary in the folder that another run (or this process
    // before) left: create_unnamed's, whose names say whose and what they
    // are. The folder is read once for all of them.
    virtual std::vector<Temporary> temporaries_in(FolderHandle folder) = 0;
    // A new file for writing that has no name yet, to be `leaf` in `folder`:
    // it appears there only through give_name, once it is whole, so that
    // under its name a file is complete or absent even after a kill or a
    // power cut. Where the file system cannot hold a file without a name, it
    // has a temporary one beside `leaf` until then, which an interrupt
    // deletes and a kill may leave behind. Closed before give_name, the file
    // goes.
    virtual std::optional<FileHandle> create_unnamed(FolderHandle folder, std::string_view leaf) = 0;
    // Gives the file of create_unnamed its name, by whatever means the file
    // system has (a link, or a rename that never replaces), and never in
    // place of a file that has the name. From then on the file is this run's
    // output under that name until keep: a failure or an interrupt deletes it.
    virtual Naming give_name(FileHandle file) = 0;
    // Deletes the output that give_name named, unless its name now names
    // another file; false only when the deletion itself fails.
    virtual bool remove_named(FileHandle file) = 0;
    // Waits until the folder's names (those give_name gave) have reached the
    // storage.
    virtual bool sync_folder(FolderHandle folder) = 0;

    // ---- A library that writes only to a name of its own ----
    //
    // Gives `write` the name of a new, empty file that no other name or
    // process reaches (on Linux a file in memory alone), then takes what it
    // wrote and the file goes: so that those bytes too reach their output
    // as every other does, through the program's own writing. Why not,
    // where the system has no such file or the writing failed.
    virtual Result<std::string> written_under_own_name(const std::function<Done(const std::string& name)>& write) = 0;

    // ---- A library loaded only where it is used ----
    //
    // The address of `symbol` in the shared library named `library` (its
    // file name as the system's loader finds it), which the first call
    // loads: a library that only one command uses costs no other command
    // its loading. Why not, where the library or the symbol is missing.
    virtual Result<void*> library_symbol(const std::string& library, const std::string& symbol) = 0;

    // ---- Several directories written at once ----
    //
    // How many directories' outputs may be written at the same time, each
    // by a thread of its own: 1 where they are written one after another.
    // Every call above may then come from any of the threads.
    virtual unsigned parallel_writes() const = 0;
    // While those threads run: the interrupts that end the program are held
    // off every thread started after hold_interrupts, and the thread that
    // called it takes them in take_interrupt, which waits for one up to
    // `milliseconds` and ends the program by it as an interrupt always does
    // (every output of the run deleted first); release_interrupts, once the
    // threads have ended, lets them come as before.
    virtual void hold_interrupts() = 0;
    virtual void take_interrupt(int milliseconds) = 0;
    virtual void release_interrupts() = 0;
};

}  // namespace vantel2lumaro::companion
