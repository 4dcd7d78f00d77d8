# The notices of the works that the programs and the page embed. Each work
# has one file in packaging/notices/: "Name:", "Where:", "Copyright:",
# "License:" (and for the package "Debian-Files:", the work's files as its
# own sources name them, and "Debian-Into:", what of the package holds it),
# a blank line, then the text of its licence. From them the build writes
# the third-party notices of the Windows zip and of the web site, and the
# stanzas of the Debian package's copyright file.

set(VANTEL2LUMARO_NOTICES_DIR ${PROJECT_SOURCE_DIR}/packaging/notices)

# Reads a work's file into <prefix>_name, _where, _copyright, _license,
# _debian_files, _debian_into and _text.
function(vantel2lumaro_read_notice work prefix)
    set(file ${VANTEL2LUMARO_NOTICES_DIR}/${work}.txt)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(READ ${file} content)
    string(FIND "${content}" "\n\n" split)
    if(split EQUAL -1)
        message(FATAL_ERROR "${file}: no blank line between the fields and the licence")
    endif()
    string(SUBSTRING "${content}" 0 ${split} fields)
    math(EXPR body_start "${split} + 2")
    string(SUBSTRING "${content}" ${body_start} -1 text)
    foreach(field IN ITEMS Name Where Copyright License Debian-Files Debian-Into)
        string(TOLOWER ${field} key)
        string(REPLACE "-" "_" key ${key})
        set(value "")
        if(fields MATCHES "(^|\n)${field}: ([^\n]*)")
            set(value "${CMAKE_MATCH_2}")
        endif()
        set(${prefix}_${key} "${value}" PARENT_SCOPE)
    endforeach()
    set(${prefix}_text "${text}" PARENT_SCOPE)
endfunction()

# Writes `output`: a heading, `intro`, then each work's name, address,
# copyright and licence.
function(vantel2lumaro_write_notices output intro)
    string(REPEAT "=" 78 rule)
    set(notices "Third-party notices\n${rule}\n\n${intro}\n")
    foreach(work IN LISTS ARGN)
        vantel2lumaro_read_notice(${work} notice)
        string(APPEND notices "\n${rule}\n${notice_name}\n${notice_where}\n\n")
        if(NOT notice_copyright STREQUAL "")
            string(APPEND notices "Copyright (c) ${notice_copyright}\n\n")
        endif()
        string(APPEND notices "${notice_text}")
    endforeach()
    file(WRITE ${output} "${notices}")
endfunction()

# Writes `output`: the project's own copyright file, then a stanza for each
# work compiled into a program of the package, and the text of each licence
# it names that the file does not hold yet.
function(vantel2lumaro_write_debian_copyright output)
    file(READ ${PROJECT_SOURCE_DIR}/copyright copyright)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/copyright)
    set(licenses "")
    foreach(work IN LISTS ARGN)
        vantel2lumaro_read_notice(${work} notice)
        string(APPEND copyright "\nFiles: ${notice_debian_files}\nCopyright: ${notice_copyright}\n"
                                "License: ${notice_license}\nComment: ${notice_name}, from ${notice_where}\n"
                                " (the files as its own sources name them), in ${notice_debian_into}.\n")
        string(FIND "${copyright}" "\nLicense: ${notice_license}\n " held)
        list(FIND licenses "${notice_license}" listed)
        if(held EQUAL -1 AND listed EQUAL -1)
            list(APPEND licenses "${notice_license}")
            # The licence as a paragraph of the format: each line indented,
            # an empty one as " .".
            string(STRIP "${notice_text}" body)
            string(REPLACE "\n\n" "\n.\n" body "${body}")
            string(REPLACE "\n" "\n " body "${body}")
            set(license_${work} "\nLicense: ${notice_license}\n ${body}\n")
            list(APPEND license_works ${work})
        endif()
    endforeach()
    foreach(work IN LISTS license_works)
        string(APPEND copyright "${license_${work}}")
    endforeach()
    file(WRITE ${output} "${copyright}")
endfunction()
