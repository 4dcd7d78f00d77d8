# {fmt} (formatting and display widths) and nlohmann/json (JSON) for what
# the companion and the page share, and CLI11 (command line) for the
# companion program alone; the converters use the standard library only. All
# three are header-only here: Debian ships {fmt} as a shared library too, but
# its header-only target keeps the program free of it, and a fixed thousands
# separator keeps the locale out.
add_library(vantel2lumaro_examine_dependencies INTERFACE)
target_compile_definitions(vantel2lumaro_examine_dependencies INTERFACE FMT_HEADER_ONLY=1
    "FMT_STATIC_THOUSANDS_SEPARATOR=','")
add_library(vantel2lumaro_companion_dependencies INTERFACE)
target_link_libraries(vantel2lumaro_companion_dependencies INTERFACE vantel2lumaro_examine_dependencies)

# .xlsx files: libxlsxwriter writes them, libzip and expat read them back
# (Debian: libxlsxwriter-dev, libzip-dev, libexpat1-dev). Debian has them for
# Linux alone, so a cross build (Windows, other machines) and the page go
# without, and say so where a workbook is asked for; a native build without
# them is refused unless VANTEL2LUMARO_XLSX is turned off.
set(xlsx_default ON)
if(CMAKE_CROSSCOMPILING OR EMSCRIPTEN)
    set(xlsx_default OFF)
endif()
option(VANTEL2LUMARO_XLSX "Read and write .xlsx workbooks (libxlsxwriter, libzip, expat)" ${xlsx_default})
if(VANTEL2LUMARO_XLSX)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(vantel2lumaro_xlsx REQUIRED IMPORTED_TARGET xlsxwriter libzip expat)
    target_link_libraries(vantel2lumaro_companion_dependencies INTERFACE PkgConfig::vantel2lumaro_xlsx)
    target_compile_definitions(vantel2lumaro_companion_dependencies INTERFACE VANTEL2LUMARO_HAS_XLSX=1)
endif()

if(CMAKE_CROSSCOMPILING)
    # The cross toolchain searches only its own root. The headers of the
    # three packages (Debian: libcli11-dev, libfmt-dev, nlohmann-json3-dev)
    # are copied into a folder of the build that holds nothing else, never
    # the whole of the host's include folder.
    set(host_include /usr/include)
    set(narrow_include ${CMAKE_BINARY_DIR}/companion-headers)
    foreach(folder IN ITEMS CLI fmt nlohmann)
        if(NOT EXISTS ${host_include}/${folder})
            message(FATAL_ERROR "${host_include}/${folder} not found: install libcli11-dev, libfmt-dev and "
                                "nlohmann-json3-dev")
        endif()
        file(COPY ${host_include}/${folder} DESTINATION ${narrow_include})
    endforeach()
    target_include_directories(vantel2lumaro_examine_dependencies SYSTEM INTERFACE ${narrow_include})
else()
    find_package(fmt REQUIRED)
    find_package(nlohmann_json REQUIRED)
    target_link_libraries(vantel2lumaro_examine_dependencies INTERFACE fmt::fmt-header-only
        nlohmann_json::nlohmann_json)
    if(NOT EMSCRIPTEN)
        find_package(CLI11 REQUIRED)
        target_link_libraries(vantel2lumaro_companion_dependencies INTERFACE CLI11::CLI11)
    endif()
endif()
