#include "support/zip_maker.hpp"

#include <zip.h>

#include <algorithm>
#include <cstdint>

namespace vantel2lumaro::test {

namespace {

// The zip as it is written: minizip seeks back to fill in each entry's sizes.
struct Growing {
    std::string bytes;
    std::size_t at = 0;
};

zlib_filefunc64_def growing_functions(Growing& growing) {
    zlib_filefunc64_def functions{};
    functions.opaque = &growing;
    functions.zopen64_file = [](voidpf opaque, const void*, int) -> voidpf { return opaque; };
    functions.zread_file = [](voidpf, voidpf, void*, uLong) -> uLong { return 0; };
    functions.zwrite_file = [](voidpf, voidpf opened, const void* from, uLong size) -> uLong {
        auto& self = *static_cast<Growing*>(opened);
        if (self.bytes.size() < self.at + size) self.bytes.resize(self.at + size);
        std::copy_n(static_cast<const char*>(from), size, self.bytes.data() + self.at);
        self.at += size;
        return size;
    };
    functions.ztell64_file = [](voidpf, voidpf opened) -> ZPOS64_T { return static_cast<Growing*>(opened)->at; };
    functions.zseek64_file = [](voidpf, voidpf opened, ZPOS64_T offset, int origin) -> long {
        auto& self = *static_cast<Growing*>(opened);
        const std::uint64_t base = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                                   : origin == ZLIB_FILEFUNC_SEEK_CUR ? self.at
                                                                      : self.bytes.size();
        self.at = static_cast<std::size_t>(base + offset);
        return 0;
    };
    functions.zclose_file = [](voidpf, voidpf) -> int { return 0; };
    functions.zerror_file = [](voidpf, voidpf) -> int { return 0; };
    return functions;
}

}  // namespace

std::string zip_of(const std::vector<std::pair<std::string, std::string>>& parts, ZipMethod method) {
    Growing growing;
    zlib_filefunc64_def functions = growing_functions(growing);
    zipFile zip = zipOpen2_64("fixture.zip", APPEND_STATUS_CREATE, nullptr, &functions);
    for (const auto& [name, text] : parts) {
        zip_fileinfo info{};
        zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                              method == ZipMethod::deflated ? Z_DEFLATED : 0, Z_DEFAULT_COMPRESSION,
                              text.size() > 0xFFFFFFFFu ? 1 : 0);
        zipWriteInFileInZip(zip, text.data(), static_cast<unsigned>(text.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    return growing.bytes;
}

}  // namespace vantel2lumaro::test
