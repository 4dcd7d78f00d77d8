# The date every packed file carries (reproducible-builds.org's
# SOURCE_DATE_EPOCH), taken from the sources and never from the clock, so
# that one commit gives the same bytes wherever and whenever it is built:
# the environment's SOURCE_DATE_EPOCH when it is set; else the file
# source-date-epoch that the release tarball carries; else, in a git
# checkout of these sources, the time of the last commit. Sets
# VANTEL2LUMARO_SOURCE_DATE_EPOCH, empty when none of them gives a date.
include_guard(GLOBAL)

set(VANTEL2LUMARO_SOURCE_DATE_FILE ${PROJECT_SOURCE_DIR}/source-date-epoch)
set(VANTEL2LUMARO_SOURCE_DATE_EPOCH "")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(VANTEL2LUMARO_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
elseif(EXISTS ${VANTEL2LUMARO_SOURCE_DATE_FILE})
    file(STRINGS ${VANTEL2LUMARO_SOURCE_DATE_FILE} VANTEL2LUMARO_SOURCE_DATE_EPOCH LIMIT_COUNT 1)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        ${VANTEL2LUMARO_SOURCE_DATE_FILE})
else()
    find_package(Git QUIET)
    if(GIT_FOUND)
        # Only a checkout of these sources themselves: sources unpacked
        # inside some other repository must not take its date.
        execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
            OUTPUT_VARIABLE top_level OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_failed)
        if(NOT git_failed)
            file(REAL_PATH "${top_level}" top_level)
            file(REAL_PATH "${PROJECT_SOURCE_DIR}" source_dir)
            if(top_level STREQUAL source_dir)
                execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE VANTEL2LUMARO_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
                # A new commit dates the packages anew.
                if(EXISTS ${PROJECT_SOURCE_DIR}/.git/logs/HEAD)
                    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                        ${PROJECT_SOURCE_DIR}/.git/logs/HEAD)
                endif()
            endif()
        endif()
    endif()
endif()
if(NOT VANTEL2LUMARO_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    if(NOT VANTEL2LUMARO_SOURCE_DATE_EPOCH STREQUAL "")
        message(FATAL_ERROR "SOURCE_DATE_EPOCH \"${VANTEL2LUMARO_SOURCE_DATE_EPOCH}\" is not a count of seconds")
    endif()
    message(WARNING "No date for the packed files: neither SOURCE_DATE_EPOCH, nor ${VANTEL2LUMARO_SOURCE_DATE_FILE}, "
        "nor a git checkout. Packages and zips made here are dated by the clock and differ from build to build.")
endif()

# Sets `out` to the command that makes a zip, given as its last argument,
# the same bytes on every build: every entry dated
# VANTEL2LUMARO_SOURCE_DATE_EPOCH, its owner and its access and change times
# left out (Debian's strip-nondeterminism, made for exactly this). Empty,
# with a warning, where the tool or the date is missing.
function(vantel2lumaro_zip_normalizer_command out)
    find_program(VANTEL2LUMARO_STRIP_NONDETERMINISM strip-nondeterminism)
    if(NOT VANTEL2LUMARO_STRIP_NONDETERMINISM OR VANTEL2LUMARO_SOURCE_DATE_EPOCH STREQUAL "")
        if(NOT VANTEL2LUMARO_STRIP_NONDETERMINISM)
            message(WARNING "strip-nondeterminism not found: zips made here differ from build to build "
                "(Debian: strip-nondeterminism)")
        endif()
        set(${out} "" PARENT_SCOPE)
        return()
    endif()
    set(${out} ${VANTEL2LUMARO_STRIP_NONDETERMINISM} --type zip --timestamp ${VANTEL2LUMARO_SOURCE_DATE_EPOCH}
        PARENT_SCOPE)
endfunction()
