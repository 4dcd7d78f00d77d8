// How the companion's --help reads: every line within 80 columns (long
// descriptions wrapped under their column), a value named by what it is
// (FILE, FOLDER, LETTER) or by its choices ({a,b}), "Commands" for CLI11's
// "Subcommands", and each command's examples after its options.
#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace vantel2lumaro::companion {

inline constexpr std::size_t help_width = 80;

// The words of `text` in lines of at most `width` columns (a longer word
// stands alone), joined by "\n"; a "\n" in the text starts a new line.
std::string wrapped(std::string_view text, std::size_t width);

class HelpFormatter : public CLI::Formatter {
public:
    HelpFormatter();

    std::string make_description(const CLI::App* app) const override;
    std::string make_subcommand(const CLI::App* sub) const override;
    std::string make_option(const CLI::Option* option, bool is_positional) const override;
    std::string make_option_name(const CLI::Option* option, bool is_positional) const override;
    std::string make_option_opts(const CLI::Option* option) const override;
    std::string make_option_desc(const CLI::Option* option) const override;
    std::string make_option_usage(const CLI::Option* option) const override;
};

}  // namespace vantel2lumaro::companion
