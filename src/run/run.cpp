#include "run/run.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "formats/directory.hpp"
#include "formats/phone_book.hpp"
#include "run/file_names.hpp"
#include "run/menu.hpp"
#include "run/messages.hpp"
#include "version.hpp"

namespace vantel2lumaro {

namespace {

constexpr std::string_view authorship_notice =
    "vantel2lumaro " VANTEL2LUMARO_VERSION ", free software under the MIT License.\n";

// An extension of fewer than two characters (none, or a dot alone) is
// replaced by the default one.
FileName with_default_extension(std::string_view name, std::string_view extension, char separator,
                                const FileNameParts& parts) {
    if (parts.extension.size() >= 2) {
        return name;
    }
    return merge_file_name(parts.drive, parts.directory, parts.base_name, extension, separator);
}

// `value` in decimal, written into `storage`.
std::string_view decimal_text(std::size_t value, std::array<char, 20>& storage) {
    const std::to_chars_result written = std::to_chars(storage.data(), storage.data() + storage.size(), value);
    return {storage.data(), static_cast<std::size_t>(written.ptr - storage.data())};
}

class Run {
public:
    Run(const ConverterVariant& variant, Platform& platform) : variant_(variant), platform_(platform) {}

    ExitStatus execute(const CommandLine& command_line);

private:
    bool report_existing_outputs();
    bool open_files();
    bool write_prefix_file();
    ExitStatus convert_entries(char default_letter);
    bool read_input(MutableBytes buffer);
    ExitStatus finish(ExitStatus status);
    ExitStatus abandon_after_write_error();
    bool close_if_open(std::optional<FileHandle>& file);
    void say(std::string_view message) { platform_.write(message); }
    // `message` with its placeholders filled by `values`, written piece by
    // piece: no name is ever copied to be printed.
    void say(std::string_view message, std::initializer_list<FileName> values) {
        message::expand(
            message, values.size(), [&](std::string_view plain) { say(plain); },
            [&](std::size_t index) {
                for (const std::string_view piece : values.begin()[index].pieces()) say(piece);
            });
    }
    void say_banner();
    void say_unable_to_open(const FileName& name) { say(message::unable_to_open, {name}); }

    const ConverterVariant& variant_;
    Platform& platform_;
    RunNames names_;

    std::optional<FileHandle> input_;
    std::optional<FileHandle> phone_book_;
    std::optional<FileHandle> prefix_file_;
    // Stays set once the prefix file exists, also after it has been written
    // and closed, so that a failing run still deletes it.
    bool prefix_file_created_ = false;
    bool phone_book_created_ = false;

    // What the input has delivered so far, and whether it has ended: past
    // its end nothing more is read, and every byte not delivered is zero.
    std::size_t input_bytes_read_ = 0;
    bool input_ended_ = false;

    std::array<Byte, header_size> header_{};
    // Only the bytes a read did not deliver are cleared: an entry never
    // carries bytes of the one before.
    std::array<Byte, max_entry_size> source_entry_{};
    // Cleared whole for every entry: a fixed size clears in a few stores.
    std::array<Byte, max_phone_book_entry_size> phone_book_entry_{};
};

void Run::say_banner() {
    say("This utility converts Vantel ");
    say(variant_.version_text);
    say(" directories to Lumaro 5.0\n\n");
}

ExitStatus Run::execute(const CommandLine& command_line) {
    say_banner();
    say(authorship_notice);
    names_ = derive_names(command_line, platform_.path_separator(), platform_.name_encoding());
    if (names_.defaults_assumed) {
        say(message::usage, {names_.usage_name});
        say(message::defaults_assumed);
    }
    say(message::converting, {names_.input, names_.phone_book, names_.prefix_file});

    if (report_existing_outputs()) {
        return finish(ExitStatus::output_exists);
    }
    if (!open_files()) {
        return finish(ExitStatus::cannot_open);
    }

    // The header read may wait on a slow input: what was printed is shown first.
    platform_.flush();
    if (!read_input(header_)) {
        say(message::read_error);
        return finish(ExitStatus::io_error);
    }

    const char default_letter = choose_default_protocol(variant_.menu_list, platform_);
    if (default_letter == quit_letter) {
        return finish(ExitStatus::quit);
    }
    if (!write_prefix_file()) {
        return abandon_after_write_error();
    }
    return convert_entries(default_letter);
}

bool Run::report_existing_outputs() {
    bool any_exists = false;
    for (const FileName* name : {&names_.phone_book, &names_.prefix_file}) {
        if (platform_.exists(*name)) {
            say(message::already_exists, {*name});
            say(message::rename_first);
            any_exists = true;
        }
    }
    return any_exists;
}

bool Run::open_files() {
    prefix_file_ = platform_.create_new(names_.prefix_file);
    if (!prefix_file_) {
        say_unable_to_open(names_.prefix_file);
        return false;
    }
    prefix_file_created_ = true;

    // Opening a FIFO or a slow device can wait: what was printed is shown first.
    platform_.flush();
    input_ = platform_.open_read(names_.input);
    // A run must never read the file it has just created: the input name may
    // name the new prefix file, directly or through a link.
    if (input_ && platform_.may_be_same_file(*input_, *prefix_file_)) {
        close_if_open(input_);
    }
    if (!input_) {
        say_unable_to_open(names_.input);
        return false;
    }

    phone_book_ = platform_.create_new(names_.phone_book);
    if (!phone_book_) {
        say_unable_to_open(names_.phone_book);
        return false;
    }
    phone_book_created_ = true;
    return true;
}

bool Run::write_prefix_file() {
    const PrefixLines lines = prefix_lines(decode_header(header_));
    for (const PrefixLine& line : lines) {
        if (!platform_.write_block(*prefix_file_, line.bytes())) {
            return false;
        }
    }
    // Both the flush to storage and the close can be where the system first
    // reports a failed write.
    const bool synced = platform_.sync(*prefix_file_);
    return close_if_open(prefix_file_) && synced;
}

ExitStatus Run::convert_entries(char default_letter) {
    // Nothing is printed in the loop, and a slow input can make it wait: the
    // menu's last line end is shown now.
    platform_.flush();
    const std::size_t source_size = entry_size(variant_.source_version);
    const std::size_t book_size = phone_book_entry_size(variant_.phone_book_layout);
    const MutableBytes source_bytes = MutableBytes(source_entry_).first(source_size);
    const MutableBytes book_entry = MutableBytes(phone_book_entry_).first(book_size);

    const EntryConverter convert = entry_converter(variant_);
    // An unused slot (all zero bytes: most slots of a directory, and all of
    // it past the end of a short input) fills the same way every time: it is
    // filled once and written as it is, with only its place in the book set.
    std::array<Byte, max_phone_book_entry_size> empty_entry_storage{};
    const MutableBytes empty_entry = MutableBytes(empty_entry_storage).first(book_size);
    bool empty_entry_filled = false;
    for (std::size_t index = 0; index < phone_book_entry_count; ++index) {
        if (!read_input(source_bytes)) {
            say(message::read_error);
            return finish(ExitStatus::io_error);
        }
        MutableBytes filled = book_entry;
        if (all_zero(source_bytes)) {
            if (!empty_entry_filled) {
                convert(variant_, source_bytes, empty_entry, 0, default_letter);
                empty_entry_filled = true;
            }
            if (variant_.phone_book_layout == PhoneBookLayout::b) {
                set_entry_number(empty_entry.first<layout_b::entry_size>(), index);
            }
            filled = empty_entry;
        } else {
            phone_book_entry_.fill(0);
            convert(variant_, source_bytes, book_entry, index, default_letter);
        }
        if (!platform_.write_block(*phone_book_, filled)) {
            return abandon_after_write_error();
        }
    }
    const std::size_t full_size = directory_size(variant_.source_version);
    if (input_bytes_read_ < full_size) {
        std::array<char, 20> read_digits{};
        std::array<char, 20> full_digits{};
        say(message::input_ended_early,
            {names_.input, decimal_text(input_bytes_read_, read_digits), decimal_text(full_size, full_digits)});
    }
    return finish(ExitStatus::success);
}

// Fills `buffer` from the input as far as it goes; the rest of it is zero.
// False on a read error.
bool Run::read_input(MutableBytes buffer) {
    std::size_t got = 0;
    if (!input_ended_) {
        const std::optional<std::size_t> read = platform_.read_block(*input_, buffer);
        if (!read) {
            return false;
        }
        got = *read;
        input_bytes_read_ += got;
        input_ended_ = got < buffer.size();
    }
    if (got < buffer.size()) {
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(got), buffer.end(), Byte{0});
    }
    return true;
}

// True unless the close reported an error; a file not open counts as closed.
bool Run::close_if_open(std::optional<FileHandle>& file) {
    if (!file) {
        return true;
    }
    const bool closed = platform_.close(*file);
    file.reset();
    return closed;
}

ExitStatus Run::finish(ExitStatus status) {
    const bool keep_outputs = status == ExitStatus::success;
    close_if_open(input_);
    if (keep_outputs && phone_book_) {
        // Success means that the book reached the storage: a failed flush or
        // close is the write failure it is, and the files stay for the user
        // to see.
        const bool synced = platform_.sync(*phone_book_);
        if (!close_if_open(phone_book_) || !synced) {
            say(message::write_error);
            return ExitStatus::io_error;
        }
    }
    close_if_open(phone_book_);
    close_if_open(prefix_file_);
    if (keep_outputs) {
        // The one point at which the run has succeeded: an interrupt before
        // it takes both files, one after it neither.
        platform_.keep_created();
    } else {
        if (phone_book_created_ && !platform_.remove_created(names_.phone_book)) {
            say(message::unable_to_delete, {names_.phone_book});
        }
        if (prefix_file_created_ && !platform_.remove_created(names_.prefix_file)) {
            say(message::unable_to_delete, {names_.prefix_file});
        }
    }
    return status;
}

// A failed write ends the run at once and leaves both outputs as they are.
ExitStatus Run::abandon_after_write_error() {
    say(message::write_error);
    close_if_open(input_);
    close_if_open(phone_book_);
    close_if_open(prefix_file_);
    return ExitStatus::io_error;
}

}  // namespace

RunNames derive_names(const CommandLine& command_line, char separator, NameEncoding encoding) {
    RunNames names;
    const auto& args = command_line.arguments;
    if (args.empty()) {
        names.defaults_assumed = true;
        names.usage_name = split_file_name(command_line.program_path, encoding).base_name;
        names.input = default_input_name;
    } else {
        names.input = with_default_extension(args[0], ".dir", separator, split_file_name(args[0], encoding));
    }
    const std::string_view phone_book = args.size() >= 2 ? args[1] : default_phone_book_name;
    const FileNameParts parts = split_file_name(phone_book, encoding);
    names.phone_book = with_default_extension(phone_book, ".fon", separator, parts);
    names.prefix_file = merge_file_name(parts.drive, parts.directory, parts.base_name, ".pre", separator);
    return names;
}

ExitStatus run(const ConverterVariant& variant, const CommandLine& command_line, Platform& platform) {
    return Run(variant, platform).execute(command_line);
}

}  // namespace vantel2lumaro
