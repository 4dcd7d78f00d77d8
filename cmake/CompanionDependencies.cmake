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

# .xlsx files: libxlsxwriter writes them, minizip (zlib's, which
# libxlsxwriter uses too) and expat read them back (Debian:
# libxlsxwriter-dev, libminizip-dev, libexpat1-dev). libxlsxwriter brings
# libcrypto, whose loading alone would cost every run of the program ten
# times its start-up: it is not linked but loaded by its file name when a
# workbook is first written (its headers give the calls' types). Debian has
# these libraries for Linux alone, so a cross build (Windows, other
# machines) and the page go without, and say so where a workbook is asked
# for; a native build without them is refused unless VANTEL2LUMARO_XLSX is
# turned off.
set(xlsx_default ON)
if(CMAKE_CROSSCOMPILING OR EMSCRIPTEN)
    set(xlsx_default OFF)
endif()
option(VANTEL2LUMARO_XLSX "Read and write .xlsx workbooks (libxlsxwriter, minizip, expat)" ${xlsx_default})
if(VANTEL2LUMARO_XLSX)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(vantel2lumaro_xlsx_readers REQUIRED IMPORTED_TARGET minizip expat)
    pkg_check_modules(vantel2lumaro_xlsxwriter REQUIRED xlsxwriter)
    find_library(xlsxwriter_library xlsxwriter HINTS ${vantel2lumaro_xlsxwriter_LIBRARY_DIRS} REQUIRED)
    get_filename_component(xlsxwriter_file ${xlsxwriter_library} REALPATH)
    find_program(objdump_program NAMES ${CMAKE_OBJDUMP} objdump REQUIRED)
    execute_process(COMMAND ${objdump_program} -p ${xlsxwriter_file} OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCH "SONAME +([^\n]+)" soname_line "${headers}")
    string(STRIP "${CMAKE_MATCH_1}" VANTEL2LUMARO_XLSXWRITER_SONAME)
    if(NOT VANTEL2LUMARO_XLSXWRITER_SONAME)
        message(FATAL_ERROR "${xlsxwriter_file}: no SONAME to load it by")
    endif()
    # The version its header was made for, which the package asks for at least.
    find_file(xlsxwriter_header xlsxwriter.h HINTS ${vantel2lumaro_xlsxwriter_INCLUDE_DIRS} REQUIRED)
    file(STRINGS ${xlsxwriter_header} version_line REGEX "^#define LXW_VERSION \"")
    string(REGEX REPLACE ".*\"([0-9.]+)\".*" "\\1" VANTEL2LUMARO_XLSXWRITER_VERSION "${version_line}")
    target_link_libraries(vantel2lumaro_companion_dependencies INTERFACE PkgConfig::vantel2lumaro_xlsx_readers)
    target_include_directories(vantel2lumaro_companion_dependencies SYSTEM INTERFACE
        ${vantel2lumaro_xlsxwriter_INCLUDE_DIRS})
    target_compile_definitions(vantel2lumaro_companion_dependencies INTERFACE VANTEL2LUMARO_HAS_XLSX=1
        VANTEL2LUMARO_XLSXWRITER_LIBRARY="${VANTEL2LUMARO_XLSXWRITER_SONAME}")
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
