// The options that more than one command takes, each declared here once,
// and what their values mean for the command: how to read a file (--as,
// --encoding), which converter and letter (--layout, --protocol), and the
// rest.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "companion/file_io.hpp"
#include "companion/sink.hpp"
#include "examine/code_pages.hpp"
#include "examine/file_kinds.hpp"
#include "run/variant.hpp"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace vantel2lumaro::companion {

// Which kinds --as takes: any, (where the command reads directories alone)
// the two directory kinds, or (import) the kinds whose exports hold entries.
enum class KindsAllowed { any, directories, entries };

void add_as_option(CLI::App& command, std::string& as_kind, KindsAllowed allowed = KindsAllowed::any);
void add_encoding_option(CLI::App& command, std::string& encoding);
void add_all_option(CLI::App& command, bool& all);
void add_glyphs_option(CLI::App& command, bool& glyphs);
void add_layout_option(CLI::App& command, std::string& layout, bool required, std::string_view help = {});
void add_json_option(CLI::App& command, bool& json);
void add_protocol_option(CLI::App& command, std::string& protocol, std::string_view help, bool required);
// -o: `value` names what it takes (FOLDER, NEWFILE).
CLI::Option* add_output_option(CLI::App& command, std::string& output, std::string_view value, std::string_view help);
// --delimiter: the CSV field separator, `,` `;` or tab (as "tab" or itself).
void add_delimiter_option(CLI::App& command, std::string& delimiter);
char delimiter_named(const std::string& name);

examine::Encoding encoding_named_or_default(const std::string& name);
PhoneBookLayout layout_named_or_default(const std::string& name);

// The letter --protocol names for a batch of any converters, as the full
// menu offers it, in either case; nothing, told to `sink` as a usage error
// of `command`, for any other text.
std::optional<char> batch_protocol_letter(const std::string& protocol, Sink& sink, std::string_view command);

// The files that the arguments name. Where the program is to expand
// wildcards (Windows), an argument with `*` or `?` stands for the files it
// matches, in order; one that matches none stands as itself, unmatched.
struct FileArgument {
    std::string name;
    bool unmatched = false;
};
inline constexpr std::string_view no_match = "no file matches this pattern";
std::vector<FileArgument> expand_file_arguments(CompanionPlatform& platform, const std::vector<std::string>& arguments);

// The same, an unmatched pattern told to `sink` and left out.
std::vector<std::string> file_arguments(CompanionPlatform& platform, const std::vector<std::string>& arguments,
                                        Sink& sink);

// The one file that an argument names: a pattern must match exactly one,
// else `sink` is told and there is nothing. `command` is the command's name,
// for the help a usage error points to.
std::optional<std::string> one_file_argument(CompanionPlatform& platform, const std::string& argument, Sink& sink,
                                             std::string_view command);

// The whole file, or nothing with "NAME: why" told to `sink`.
std::optional<LoadedFile> load(CompanionPlatform& platform, const std::string& name, Sink& sink);

// The file's kind: the one --as names, or the one its size and form tell;
// nothing, told to `sink`, when neither does.
std::optional<examine::FileKind> kind_of(const LoadedFile& file, const std::string& as_kind, Sink& sink,
                                         KindsAllowed allowed = KindsAllowed::any);

// The version of a dialing directory, by its size or --as; nothing, told to
// `sink`, for a file that is none.
std::optional<EntryVersion> directory_version(const LoadedFile& file, const std::string& as_kind, Sink& sink);

}  // namespace vantel2lumaro::companion
