// A zip of the given parts, made in memory with minizip: the fixtures of the
// workbook tests and the fuzz target's workbook around a sheet.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vantel2lumaro::test {

enum class ZipMethod { deflated, stored };

std::string zip_of(const std::vector<std::pair<std::string, std::string>>& parts,
                   ZipMethod method = ZipMethod::deflated);

}  // namespace vantel2lumaro::test
