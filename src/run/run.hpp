// One run of a converter, from the command line to its exit status.
#pragma once

#include <array>
#include <string_view>

#include "run/platform.hpp"
#include "run/variant.hpp"

namespace vantel2lumaro {

// Every way a run ends, with the exit status the process reports for it.
enum class ExitStatus : int {
    success = 0,
    cannot_open = 1,    // a file cannot be opened or created
    output_exists = 2,  // the phone book or the prefix file exists already
    io_error = 4,       // a read or a write failed
    quit = 5,           // the user chose Quit at the menu
};

inline constexpr std::array<ExitStatus, 5> exit_statuses = {
    ExitStatus::success, ExitStatus::cannot_open, ExitStatus::output_exists, ExitStatus::io_error, ExitStatus::quit,
};

inline constexpr std::string_view default_input_name = "vantel.dir";
inline constexpr std::string_view default_phone_book_name = "lumaro.fon";

// The names view the command line and constant texts: they live as long as
// the command line does.
struct RunNames {
    FileName input;
    FileName phone_book;
    FileName prefix_file;
    // The program's own name for the usage line; set only when the command
    // line has no argument.
    std::string_view usage_name;
    bool defaults_assumed = false;
};

RunNames derive_names(const CommandLine& command_line, char separator, NameEncoding encoding = NameEncoding::utf8);

ExitStatus run(const ConverterVariant& variant, const CommandLine& command_line, Platform& platform);

}  // namespace vantel2lumaro
