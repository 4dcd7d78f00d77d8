// The programs' console texts as a user sees them, written out here on their
// own (not taken from the code) so that a changed message fails a test. LF
// line ends; the programs write each as CR LF.
#pragma once

#include <cstddef>
#include <string>

#include "version.hpp"

namespace vantel2lumaro::test {

inline const std::string authorship_notice =
    "vantel2lumaro " VANTEL2LUMARO_VERSION ", free software under the MIT License.\n";

inline std::string banner_of(const std::string& version) {
    return "This utility converts Vantel " + version + " directories to Lumaro 5.0\n\n" + authorship_notice;
}

inline std::string converting(const std::string& input, const std::string& book, const std::string& prefix) {
    return "\nConverting " + input + " into " + book + " and " + prefix + ".\n\n";
}

inline const std::string menu_titles =
    "Not all Vantel protocols are available in Lumaro!\n"
    "Please choose a default protocol from the list below:\n";

// Each menu as shown once, up to the prompt.
inline const std::string full_menu_shown =
    menu_titles +
    "\tA - ASCII\n\tX - XMODEM\n\tC - XMODEM/CRC\n\tR - XMODEM/RELAXED\n\tO - 1K XMODEM\n"
    "\tK - 1K XMODEM/G\n\tY - YMODEM\n\tG - YMODEM/G\n\tZ - ZMODEM\n\tQ - Quit, I'm not sure!\n"
    "Your Choice -->";
inline const std::string short_menu_shown =
    menu_titles +
    "\tA - ASCII\n\tX - XMODEM\n\tC - XMODEM/CRC\n\tR - XMODEM/RELAXED\n\tO - 1K XMODEM\n"
    "\tY - YMODEM\n\tZ - ZMODEM\n\tQ - Quit, I'm not sure!\n"
    "Your Choice -->";

inline std::string input_ended_early(const std::string& input, std::size_t read, std::size_t full) {
    return "Warning: " + input + " ends after " + std::to_string(read) + " of " + std::to_string(full) +
           " bytes; the missing part was converted as empty.\n";
}

// One pass through the menu: shown, answered, and the line end after it.
inline const std::string full_menu = full_menu_shown + "\n";
inline const std::string short_menu = short_menu_shown + "\n";

}  // namespace vantel2lumaro::test
