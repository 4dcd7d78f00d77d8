// Windows gives file names as UTF-16, which may hold unpaired surrogates;
// the run treats names as bytes. WTF-8 (UTF-8 that also carries unpaired
// surrogates) takes every UTF-16 name there and back unchanged.
#pragma once

#include <string>
#include <string_view>

namespace vantel2lumaro {

std::string wtf8_from_utf16(std::u16string_view name);

// A sequence cut short at the very end of the name (a base name cut inside a
// character) is dropped; a cut sequence anywhere else, and a byte that starts
// no sequence, becomes U+FFFD.
std::u16string utf16_from_wtf8(std::string_view name);

}  // namespace vantel2lumaro
