// The options that more than one command takes, each declared here once,
// and what their values mean: how to read a file (--as, --encoding), which
// converter and letter (--layout, --protocol), and the rest.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "companion/code_pages.hpp"
#include "companion/file_io.hpp"
#include "companion/file_kinds.hpp"
#include "companion/report.hpp"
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

Encoding encoding_named_or_default(const std::string& name);
PhoneBookLayout layout_named(const std::string& name);

// The file's kind: the one --as names, or the one its size and form tell;
// nothing, told to `report`, when neither does.
std::optional<FileKind> kind_of(const LoadedFile& file, const std::string& as_kind, Report& report);

// The version of a dialing directory, by its size or --as; nothing, told to
// `report`, for a file that is none.
std::optional<EntryVersion> directory_version(const LoadedFile& file, const std::string& as_kind, Report& report);

// The menu letter a --protocol value names (one letter, any case), or
// nothing.
std::optional<char> letter_named(const std::string& text);

// The letters that can be the default protocol of `variant`, in the menu's
// order: "AXCROKYGZ".
std::string offered_letters(const ConverterVariant& variant);

}  // namespace vantel2lumaro::companion
