// What is wrong with a command line, said in the words of the command's
// usage line and options rather than in the option library's: an option
// that the command does not have, named as it was typed, with the nearest
// one it has; and an argument that is missing, named as the usage line
// names it.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

namespace vantel2lumaro::companion {

// The first argument (of those after the command's name, in order) that
// looks like an option and is none of `command`'s, as an error's text;
// nothing where every one is. Arguments after "--" are no options.
std::optional<std::string> unknown_option(const CLI::App& command, const std::vector<std::string>& arguments);

// The first required argument or option of `command` that was not given,
// as the usage line names it ("DIRECTORY... is required").
std::optional<std::string> missing_argument(const CLI::App& command);

}  // namespace vantel2lumaro::companion
