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
#include "inspect/code_pages.hpp"
#include "inspect/file_kinds.hpp"
#include "run/variant.hpp"

namespace CLI {
class App;
}

namespace vantel2lumaro::companion {

// Which kinds --as takes: any, or (where the command reads directories
// alone) the two directory kinds.
enum class KindsAllowed { any, directories };

void add_as_option(CLI::App& command, std::string& as_kind, KindsAllowed allowed = KindsAllowed::any);
void add_encoding_option(CLI::App& command, std::string& encoding);
void add_all_option(CLI::App& command, bool& all);
void add_glyphs_option(CLI::App& command, bool& glyphs);
void add_layout_option(CLI::App& command, std::string& layout, bool required, std::string_view help = {});
void add_json_option(CLI::App& command, bool& json);
void add_protocol_option(CLI::App& command, std::string& protocol, std::string_view help, bool required);
void add_output_option(CLI::App& command, std::string& output, std::string_view help);

inspect::Encoding encoding_named_or_default(const std::string& name);
PhoneBookLayout layout_named_or_default(const std::string& name);

// The whole file, or nothing with "NAME: why" told to `sink`.
std::optional<LoadedFile> load(CompanionPlatform& platform, const std::string& name, Sink& sink);

// The file's kind: the one --as names, or the one its size and form tell;
// nothing, told to `sink`, when neither does.
std::optional<inspect::FileKind> kind_of(const LoadedFile& file, const std::string& as_kind, Sink& sink,
                                         KindsAllowed allowed = KindsAllowed::any);

// The version of a dialing directory, by its size or --as; nothing, told to
// `sink`, for a file that is none.
std::optional<EntryVersion> directory_version(const LoadedFile& file, const std::string& as_kind, Sink& sink);

}  // namespace vantel2lumaro::companion
