#include "companion/companion.hpp"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "companion/check.hpp"
#include "companion/export.hpp"
#include "companion/files.hpp"
#include "companion/preview.hpp"
#include "companion/records.hpp"
#include "companion/show.hpp"
#include "run/conversion.hpp"
#include "run/run.hpp"

#ifndef VANTEL2LUMARO_VERSION
#error "VANTEL2LUMARO_VERSION must be set by the build"
#endif

namespace vantel2lumaro::companion {

namespace {

// No file of ours comes near this; a larger one (a device that never ends)
// is refused instead of read without end.
constexpr std::size_t largest_file = 1 << 20;
constexpr std::size_t largest_known_size = file_kinds[2].full_size;  // a layout A phone book
static_assert(largest_known_size == 23800);

// False when the stream could not take it all (a full disk, a closed pipe).
bool write_all(std::FILE* stream, const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    return std::fflush(stream) == 0 && written;
}

struct Output {
    std::string out;
    std::string err;
    int status = exit_success;
    bool out_failed = false;

    void fail(const std::string& message) {
        err += "vantel2lumaro: " + message + "\n";
        status = std::max(status, exit_failure);
    }
    // Writes what is gathered so far, so that a long batch holds no more
    // than one file's lines.
    void send_out() {
        if (!write_all(stdout, out)) out_failed = true;
        out.clear();
    }
};

// Leaves the bytes that a resize adds uninitialised: a file's buffer is
// read into right away, so clearing it first would only cost a pass over it.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)

    template <typename U>
    void construct(U* place) noexcept {
        ::new (static_cast<void*>(place)) U;
    }
    template <typename U, typename... Args>
    void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

struct LoadedFile {
    std::string name;
    std::vector<Byte, UninitialisedAllocator<Byte>> bytes;
};

// The whole file, or nothing with the reason in `output`. "-" is standard
// input.
std::optional<LoadedFile> load(FileSystem& files, const std::string& name, Output& output) {
    std::optional<FileHandle> handle = name == "-" ? std::optional<FileHandle>(0) : files.open_read(name);
    if (!handle) {
        output.fail(name_for_terminal(name) + ": cannot be read");
        return std::nullopt;
    }
    // Read straight into the file's bytes: one read for any file of a known
    // kind (the buffer has room for one byte more than the largest), more
    // only for a larger one.
    LoadedFile file{name, {}};
    file.bytes.resize(largest_known_size + 1);
    std::size_t filled = 0;
    for (;;) {
        const std::optional<std::size_t> got = files.read_block(*handle, MutableBytes(file.bytes).subspan(filled));
        if (!got) {
            output.fail(name_for_terminal(name) + ": a read failed");
            if (name != "-") files.close(*handle);
            return std::nullopt;
        }
        filled += *got;
        if (filled < file.bytes.size()) break;
        if (file.bytes.size() > largest_file) {
            output.fail(name_for_terminal(name) + ": larger than any file of these formats");
            if (name != "-") files.close(*handle);
            return std::nullopt;
        }
        file.bytes.resize(file.bytes.size() * 2);
    }
    file.bytes.resize(filled);
    if (name != "-") files.close(*handle);
    return file;
}

std::string unknown_kind_message(const LoadedFile& file) {
    return fmt::format(
        "{}: {} bytes is no file of a known kind (a dialing directory has 23050 or 15050 bytes, a phone book 23800 "
        "or 23600, a prefix file ten CR LF lines); read it as one with --as dir20|dir11|book-a|book-b|prefix",
        name_for_terminal(file.name), file.bytes.size());
}

// Creates `name` new and writes `bytes` to it, flushed to the storage. False
// on any failure; `created` tells whether the file exists, still this run's.
bool write_created(FileSystem& files, const std::string& name, Bytes bytes, bool& created) {
    const std::optional<FileHandle> handle = files.create_new(name);
    created = handle.has_value();
    if (!handle) return false;
    const bool written = files.write_block(*handle, bytes) && files.sync(*handle);
    return files.close(*handle) && written;
}

// Writes `bytes` to a new file `name`: created new (an existing file is never
// touched), flushed to the storage, and deleted again on any failure.
bool write_new_file(FileSystem& files, const std::string& name, Bytes bytes, Output& output) {
    if (files.exists(name)) {
        output.fail(name_for_terminal(name) + ": exists already; it is left as it is");
        return false;
    }
    bool created = false;
    if (!write_created(files, name, bytes, created)) {
        if (created) files.remove_created(name);
        output.fail(name_for_terminal(name) +
                    (created ? ": writing failed; the file is removed" : ": cannot be created"));
        return false;
    }
    files.keep_created(name);
    return true;
}

std::optional<char> letter_named(const std::string& text) {
    if (text.size() != 1 || !std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
}

std::string offered_letters(const ConverterVariant& variant) {
    std::string letters;
    for (const MenuLine& line : menu_lines) {
        if (line.letter != 0 && line.letter != 'Q' && menu_accepts(variant.menu_list, line.letter)) {
            letters += line.letter;
        }
    }
    return letters;
}

struct Options {
    std::vector<std::string> files;
    std::string as_kind;
    bool all = false;
    std::string encoding = "cp437";
    bool glyphs = false;
    std::string format = "csv";
    std::string output;
    std::string layout = "a";
    std::string protocol;
};

std::optional<FileKind> kind_of(const LoadedFile& file, const Options& options, Output& output) {
    if (!options.as_kind.empty()) return kind_named(options.as_kind);
    const std::optional<FileKind> kind = recognise(file.bytes);
    if (!kind) output.fail(unknown_kind_message(file));
    return kind;
}

Encoding encoding_of(const Options& options) {
    return encoding_named(options.encoding).value_or(Encoding::cp437);
}

void command_what(Platform& platform, const Options& options, Output& output) {
    for (const std::string& name : options.files) {
        const std::optional<LoadedFile> file = load(platform, name, output);
        if (!file) continue;
        if (const std::optional<FileKind> kind = recognise(file->bytes)) {
            const KindInfo& info = info_of(*kind);
            output.out += fmt::format("{}: {} ({})\n", name_for_terminal(name), info.name, info.description);
        } else {
            output.fail(unknown_kind_message(*file));
        }
    }
}

void command_show(Platform& platform, const Options& options, Output& output) {
    bool first = true;
    for (const std::string& name : options.files) {
        const std::optional<LoadedFile> file = load(platform, name, output);
        if (!file) continue;
        const std::optional<FileKind> kind = kind_of(*file, options, output);
        if (!kind) continue;
        if (!first) output.out += "\n";
        first = false;
        const Document document = read_document(file->bytes, *kind, encoding_of(options));
        output.out += show_document(name, document, {options.all, options.glyphs, platform.terminal_width()});
    }
}

void command_export(Platform& platform, const Options& options, Output& output) {
    const std::optional<LoadedFile> file = load(platform, options.files.front(), output);
    if (!file) return;
    const std::optional<FileKind> kind = kind_of(*file, options, output);
    if (!kind) return;
    const Document document = read_document(file->bytes, *kind, encoding_of(options));
    std::string text;
    if (options.format == "json") {
        text = export_json(file->name, document, options.all);
    } else if (options.format == "jsonl") {
        text = export_jsonl(document, options.all);
    } else {
        text = export_csv(document, options.all);
    }
    if (options.output.empty()) {
        output.out += text;
    } else {
        write_new_file(platform, options.output, Bytes(reinterpret_cast<const Byte*>(text.data()), text.size()),
                       output);
    }
}

// The directory's version, by its size or --as.
std::optional<EntryVersion> directory_version(const LoadedFile& file, const Options& options, Output& output) {
    const std::optional<FileKind> kind = kind_of(file, options, output);
    if (!kind) return std::nullopt;
    if (!is_directory(*kind)) {
        output.fail(fmt::format("{}: is a {}, not a dialing directory", name_for_terminal(file.name),
                                info_of(*kind).description));
        return std::nullopt;
    }
    return version_of(*kind);
}

PhoneBookLayout layout_of_option(const Options& options) {
    return options.layout == "b" ? PhoneBookLayout::b : PhoneBookLayout::a;
}

void command_preview(Platform& platform, const Options& options, Output& output) {
    const std::optional<LoadedFile> file = load(platform, options.files.front(), output);
    if (!file) return;
    const std::optional<EntryVersion> version = directory_version(*file, options, output);
    if (!version) return;
    const NamedVariant* named = &variant_for(*version, layout_of_option(options));
    const Document document = read_document(
        file->bytes, *version == EntryVersion::v2_0 ? FileKind::dir20 : FileKind::dir11, encoding_of(options));
    const auto used = static_cast<std::size_t>(std::count(document.used.begin(), document.used.end(), true));
    output.out +=
        render_preview(file->name, named->program,
                       changes_of_conversion(file->bytes, named->variant, encoding_of(options)), used, options.glyphs);
}

// Where convert puts the outputs of `input`: by the converters' own name
// rules, the phone book named after the directory's base name with ".fon"
// and its prefix file beside it, in `folder` or beside the directory.
struct OutputNames {
    std::string phone_book;
    std::string prefix_file;
};

OutputNames output_names(const std::string& input, const std::string& folder, const Platform& platform) {
    const FileNameParts parts = split_file_name(input, platform.name_encoding());
    std::string book = folder.empty() ? std::string(parts.drive) + std::string(parts.directory)
                                      : merge_file_name("", folder, "", "", platform.path_separator()).str();
    book += parts.base_name;
    const std::array<std::string_view, 2> arguments = {input, book};
    const RunNames names =
        derive_names({"vantel2lumaro", arguments}, platform.path_separator(), platform.name_encoding());
    return {names.phone_book.str(), names.prefix_file.str()};
}

void command_convert(Platform& platform, const Options& options, Output& output) {
    const std::optional<char> letter = letter_named(options.protocol);
    if (!letter || *letter == 'Q') {
        output.fail(fmt::format("--protocol takes one letter of the default-protocol menu, not \"{}\"",
                                name_for_terminal(options.protocol)));
        return;
    }
    if (!options.output.empty() && !platform.exists(options.output)) {
        output.fail(name_for_terminal(options.output) + ": no such folder");
        return;
    }
    std::size_t converted = 0;
    std::size_t failed = 0;
    for (const std::string& name : options.files) {
        Output one;
        const auto fail = [&](const std::string& why) {
            output.out += fmt::format("{}: not converted: {}\n", name_for_terminal(name), why);
            output.send_out();
            ++failed;
        };
        const std::optional<LoadedFile> file = load(platform, name, one);
        const std::optional<FileKind> kind = file ? recognise(file->bytes) : std::nullopt;
        if (!file) {
            fail("it cannot be read");
            continue;
        }
        if (!kind || !is_directory(*kind)) {
            fail(fmt::format("{} bytes is no dialing directory (23050 bytes for 2.0, 15050 for 1.1b)",
                             file->bytes.size()));
            continue;
        }
        const NamedVariant& named = variant_for(version_of(*kind), layout_of_option(options));
        if (!menu_accepts(named.variant.menu_list, *letter)) {
            fail(fmt::format("{} offers no default protocol {} (it offers {})", named.program, *letter,
                             offered_letters(named.variant)));
            continue;
        }
        const OutputNames names = output_names(name, options.output, platform);
        const ConvertedDirectory result = convert_directory(file->bytes, named.variant, *letter);
        if (platform.exists(names.phone_book) || platform.exists(names.prefix_file)) {
            fail(fmt::format("{} or {} exists already", name_for_terminal(names.phone_book),
                             name_for_terminal(names.prefix_file)));
            continue;
        }
        // The prefix file stays this run's until the phone book is written
        // too: a failure or an interrupt takes both.
        bool prefix_created = false;
        bool book_created = false;
        const bool written = write_created(platform, names.prefix_file, result.prefix_file, prefix_created) &&
                             write_created(platform, names.phone_book, result.phone_book, book_created);
        if (!written) {
            if (book_created) platform.remove_created(names.phone_book);
            if (prefix_created) platform.remove_created(names.prefix_file);
            fail(fmt::format("{} and {} could not be written; neither is left", name_for_terminal(names.phone_book),
                             name_for_terminal(names.prefix_file)));
            continue;
        }
        platform.keep_created(names.phone_book);
        platform.keep_created(names.prefix_file);
        ++converted;
        output.out += fmt::format("{}: wrote {} and {} ({}, default protocol {})\n", name_for_terminal(name),
                                  name_for_terminal(names.phone_book), name_for_terminal(names.prefix_file),
                                  named.program, *letter);
        output.send_out();
    }
    output.out += fmt::format("{} converted, {} not converted.\n", converted, failed);
    if (failed > 0) output.status = exit_failure;
}

void command_check(Platform& platform, const Options& options, Output& output) {
    std::vector<LoadedFile> files;
    for (const std::string& name : options.files) {
        std::optional<LoadedFile> file = load(platform, name, output);
        if (!file) return;
        files.push_back(std::move(*file));
    }
    const std::optional<FileKind> directory_kind = recognise(files[0].bytes);
    const std::optional<FileKind> book_kind = recognise(files[1].bytes);
    if (!directory_kind || !is_directory(*directory_kind)) {
        output.fail(name_for_terminal(files[0].name) +
                    ": is no dialing directory (23050 bytes for 2.0, 15050 for 1.1b)");
        return;
    }
    if (!book_kind || !is_phone_book(*book_kind)) {
        output.fail(name_for_terminal(files[1].name) + ": is no phone book (23800 bytes for layout A, 23600 for B)");
        return;
    }
    const NamedVariant& named = variant_for(version_of(*directory_kind), layout_of(*book_kind));
    CheckInput input{files[0].name, files[0].bytes, files[1].name, files[1].bytes,      std::nullopt, {},
                     named.program, &named.variant, std::nullopt,  encoding_of(options)};
    if (files.size() > 2) {
        input.prefix_name = files[2].name;
        input.prefix_file = files[2].bytes;
    }
    if (!options.protocol.empty()) {
        const std::optional<char> letter = letter_named(options.protocol);
        if (!letter || *letter == 'Q' || !menu_accepts(named.variant.menu_list, *letter)) {
            output.fail(fmt::format("--protocol: {} offers {}, not \"{}\"", named.program,
                                    offered_letters(named.variant), name_for_terminal(options.protocol)));
            return;
        }
        input.default_letter = letter;
    }
    const CheckResult result = check_conversion(input);
    if (result.outcome == CheckResult::Outcome::undecidable) {
        output.fail(result.error);
        return;
    }
    output.out += result.report;
    if (result.outcome == CheckResult::Outcome::different) output.status = std::max(output.status, exit_difference);
}

void add_reading_options(CLI::App* command, Options& options) {
    command->add_option("--encoding", options.encoding, "Code page of the texts: cp437 (default), cp850, or raw bytes")
        ->check(CLI::IsMember({"cp437", "cp850", "raw"}));
}

void add_as_option(CLI::App* command, Options& options) {
    command->add_option("--as", options.as_kind, "Read every file as this kind, whatever its size")
        ->check(CLI::IsMember({"dir20", "dir11", "book-a", "book-b", "prefix"}));
}

}  // namespace

int companion_main(const CommandLine& command_line, Platform& platform) {
    CLI::App app{
        "Looks inside Vantel dialing directories, Lumaro phone books and prefix files; exports, previews, "
        "checks and converts them.",
        "vantel2lumaro"};
    app.set_version_flag("--version", "vantel2lumaro " VANTEL2LUMARO_VERSION);
    app.require_subcommand(1);
    Options options;

    CLI::App* what = app.add_subcommand("what", "Print the kind of each file");
    what->add_option("files", options.files, "Files to look at (- for standard input)")->required();

    CLI::App* show = app.add_subcommand("show", "Show each file as a readable table");
    show->add_option("files", options.files, "Files to show (- for standard input)")->required();
    show->add_flag("--all", options.all, "List all 200 entries, the unused ones too");
    show->add_flag("--glyphs", options.glyphs, "Show bytes 1 to 31 and 127 as the pictures DOS shows, not as \\xNN");
    add_as_option(show, options);
    add_reading_options(show, options);

    CLI::App* export_command = app.add_subcommand("export", "Write every field of every used entry as CSV or JSON");
    export_command->add_option("file", options.files, "File to export (- for standard input)")->required()->expected(1);
    export_command->add_option("--format", options.format, "csv (default), json or jsonl")
        ->check(CLI::IsMember({"csv", "json", "jsonl"}));
    export_command->add_option("-o,--output", options.output, "Write to this new file instead of standard output");
    export_command->add_flag("--all", options.all, "All 200 entries, the unused ones too");
    add_as_option(export_command, options);
    add_reading_options(export_command, options);

    CLI::App* preview = app.add_subcommand("preview", "List what a conversion will change, before it runs");
    preview->add_option("directory", options.files, "Dialing directory")->required()->expected(1);
    preview->add_option("--layout", options.layout, "Phone-book layout: a (default) or b")
        ->check(CLI::IsMember({"a", "b"}));
    preview->add_flag("--glyphs", options.glyphs, "Show bytes 1 to 31 and 127 as the pictures DOS shows");
    add_as_option(preview, options);
    add_reading_options(preview, options);

    CLI::App* convert = app.add_subcommand("convert", "Convert directories without a question asked");
    convert->add_option("directories", options.files, "Dialing directories")->required();
    convert->add_option("--layout", options.layout, "Phone-book layout: a or b")
        ->required()
        ->check(CLI::IsMember({"a", "b"}));
    convert->add_option("--protocol", options.protocol, "Default protocol letter, as the converter's menu offers it")
        ->required();
    convert->add_option("-o,--output", options.output,
                        "Folder for the outputs (it must exist); default: beside each "
                        "directory");

    CLI::App* check = app.add_subcommand("check", "Check that a phone book is exactly the conversion of a directory");
    check->add_option("files", options.files, "DIRECTORY PHONEBOOK [PREFIXFILE]")->required()->expected(2, 3);
    check->add_option("--protocol", options.protocol, "The default protocol letter; inferred from the book without it");
    add_reading_options(check, options);

    std::vector<std::string> arguments(command_line.arguments.rbegin(), command_line.arguments.rend());
    try {
        app.parse(arguments);
    } catch (const CLI::ParseError& error) {
        std::ostringstream out;
        std::ostringstream err;
        const int code = app.exit(error, out, err);
        write_all(stdout, out.str());
        write_all(stderr, err.str());
        return code == 0 ? exit_success : exit_failure;
    }

    Output output;
    if (what->parsed()) command_what(platform, options, output);
    if (show->parsed()) command_show(platform, options, output);
    if (export_command->parsed()) command_export(platform, options, output);
    if (preview->parsed()) command_preview(platform, options, output);
    if (convert->parsed()) command_convert(platform, options, output);
    if (check->parsed()) command_check(platform, options, output);
    output.send_out();
    if (output.out_failed) {
        // What was asked for did not all arrive: no success to report.
        output.fail("standard output: writing failed");
    }
    write_all(stderr, output.err);
    return output.status;
}

}  // namespace vantel2lumaro::companion
