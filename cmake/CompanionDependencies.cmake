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
