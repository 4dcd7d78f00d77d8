# Manual pages, documentation and the Debian package; on Windows, a zip.
include(GNUInstallDirs)
include(cmake/Notices.cmake)
include(cmake/SourceDate.cmake)
# What cpack reads as it runs: the date for every file it packs, which the
# strip it runs for the Windows programs writes into their headers too.
configure_file(cmake/PackageConfig.cmake.in ${PROJECT_BINARY_DIR}/PackageConfig.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/PackageConfig.cmake)

# One page for all four programs, dated by the release; one for the companion.
set(VANTEL2LUMARO_DATE 2027-01-02)
set(VANTEL2LUMARO_MAN_PAGE ${PROJECT_BINARY_DIR}/man/conv20a.1)
configure_file(man/conv20a.1.in ${VANTEL2LUMARO_MAN_PAGE} @ONLY)
set(VANTEL2LUMARO_COMPANION_MAN_PAGE ${PROJECT_BINARY_DIR}/man/vantel2lumaro.1)
configure_file(man/vantel2lumaro.1.in ${VANTEL2LUMARO_COMPANION_MAN_PAGE} @ONLY)

# The JSON Schemas of the exports and of check --json, which the manual
# names: in the Windows folder beside the programs, else as the package's
# data.
if(WIN32)
    install(DIRECTORY docs/schema/ DESTINATION schema)
else()
    install(DIRECTORY docs/schema/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vantel2lumaro/schema)
endif()

if(WIN32)
    # A folder to unpack anywhere, as Windows tools come: the programs, the
    # samples to try, a readme and the manuals as plain text with CR LF line
    # ends, the licence and the notices of what the programs hold.
    install(TARGETS ${VANTEL2LUMARO_INSTALLED_PROGRAMS} RUNTIME DESTINATION .)
    install(FILES samples/vantel.dir samples/vantel11.dir DESTINATION .)
    set(windows_text ${PROJECT_BINARY_DIR}/windows-text)
    configure_file(packaging/windows/readme.txt.in ${windows_text}/readme.txt.lf @ONLY)
    vantel2lumaro_write_notices(${windows_text}/THIRD-PARTY-NOTICES.txt.lf
        "The programs in this folder are built from the vantel2lumaro sources (see
LICENSE.txt) with parts of the works below compiled in. Their licences ask
that these notices go with the programs.

  vantel2lumaro.exe  CLI11, {fmt}, JSON for Modern C++ (nlohmann/json)
  every .exe         the mingw-w64 runtime and winpthreads; the GCC runtime
"
        cli11 fmt nlohmann-json mingw-w64 mingw-w64-gdtoa winpthreads winpthreads-headers gcc-runtime)
    set(texts readme.txt ${windows_text}/readme.txt.lf LICENSE.txt ${PROJECT_SOURCE_DIR}/LICENSE
        THIRD-PARTY-NOTICES.txt ${windows_text}/THIRD-PARTY-NOTICES.txt.lf)
    # The manuals, set by groff as plain text: tables laid out, words neither
    # hyphenated nor spread to the margin.
    find_program(GROFF groff)
    if(GROFF)
        foreach(page IN ITEMS conv20a vantel2lumaro)
            set(plain ${windows_text}/manual-${page}.txt.lf)
            add_custom_command(OUTPUT ${plain}
                COMMAND ${CMAKE_COMMAND} -E env GROFF_NO_SGR=1
                    ${GROFF} -t -man -Tutf8 -rHY=0 -dAD=l -P-c -P-b -P-u -P-o ${PROJECT_BINARY_DIR}/man/${page}.1 > ${plain}
                DEPENDS ${PROJECT_BINARY_DIR}/man/${page}.1
                COMMENT "Setting the ${page} manual as text")
            list(APPEND texts manual-${page}.txt ${plain})
        endforeach()
    else()
        message(WARNING "groff not found: the Windows zip gets no manual-*.txt (Debian: groff-base)")
    endif()
    set(made_texts "")
    while(texts)
        list(POP_FRONT texts name source)
        add_custom_command(OUTPUT ${windows_text}/${name}
            COMMAND ${CMAKE_COMMAND} -DINPUT=${source} -DOUTPUT=${windows_text}/${name}
                -P ${PROJECT_SOURCE_DIR}/cmake/CrLfText.cmake
            DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/CrLfText.cmake)
        list(APPEND made_texts ${windows_text}/${name})
    endwhile()
    add_custom_target(windows_texts ALL DEPENDS ${made_texts})
    install(FILES ${made_texts} DESTINATION .)
    set(CPACK_PACKAGE_NAME vantel2lumaro)
    set(CPACK_PACKAGE_FILE_NAME vantel2lumaro-${PROJECT_VERSION}-windows-x86_64)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_STRIP_FILES ON)
    # CPack dates the zip's entries by the build and records each file's
    # owner and access time; a script after it dates them by the sources.
    vantel2lumaro_zip_normalizer_command(CPACK_VANTEL2LUMARO_ZIP_NORMALIZER)
    set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/NormalizeZips.cmake)
    include(CPack)
    return()
endif()

install(TARGETS ${VANTEL2LUMARO_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# What dh_strip does beyond a plain strip: drop the compilers' notes.
option(VANTEL2LUMARO_STRIP_NOTES "Remove the .comment and .note sections of installed programs" OFF)
if(VANTEL2LUMARO_STRIP_NOTES AND CMAKE_STRIP)
    foreach(program IN LISTS VANTEL2LUMARO_INSTALLED_PROGRAMS)
        install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\" COMMAND_ERROR_IS_FATAL ANY)")
    endforeach()
endif()

# The pages gzipped, as Debian wants them.
find_program(GZIP gzip)
if(GZIP)
    set(man_gz ${PROJECT_BINARY_DIR}/man/conv20a.1.gz)
    add_custom_command(OUTPUT ${man_gz}
        COMMAND ${GZIP} -9n -c ${VANTEL2LUMARO_MAN_PAGE} > ${man_gz}
        DEPENDS ${VANTEL2LUMARO_MAN_PAGE}
        COMMENT "Compressing the manual page")
    set(companion_man_gz ${PROJECT_BINARY_DIR}/man/vantel2lumaro.1.gz)
    add_custom_command(OUTPUT ${companion_man_gz}
        COMMAND ${GZIP} -9n -c ${VANTEL2LUMARO_COMPANION_MAN_PAGE} > ${companion_man_gz}
        DEPENDS ${VANTEL2LUMARO_COMPANION_MAN_PAGE}
        COMMENT "Compressing the companion's manual page")
    # The documents, compressed as Debian's policy asks of them.
    set(docs_gz "")
    foreach(doc IN ITEMS "CHANGELOG;changelog.gz" "README.md;README.md.gz" "docs/behaviour.md;behaviour.md.gz")
        list(GET doc 0 source)
        list(GET doc 1 compressed)
        add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${compressed}
            COMMAND ${GZIP} -9n -c ${PROJECT_SOURCE_DIR}/${source} > ${PROJECT_BINARY_DIR}/${compressed}
            DEPENDS ${PROJECT_SOURCE_DIR}/${source}
            COMMENT "Compressing ${source}")
        list(APPEND docs_gz ${PROJECT_BINARY_DIR}/${compressed})
    endforeach()
    add_custom_target(compressed_docs ALL DEPENDS ${man_gz} ${companion_man_gz} ${docs_gz})

    install(FILES ${man_gz} ${companion_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    # The other three names lead to the same page.
    foreach(program IN ITEMS conv11a conv20b conv11b)
        set(link ${PROJECT_BINARY_DIR}/man/${program}.1.gz)
        file(CREATE_LINK conv20a.1.gz ${link} SYMBOLIC)
        install(FILES ${link} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endforeach()
    install(FILES ${docs_gz} DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
    install(FILES ${VANTEL2LUMARO_MAN_PAGE} ${VANTEL2LUMARO_COMPANION_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES CHANGELOG README.md docs/behaviour.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
# The copyright file: the project's, and a stanza for each work compiled
# or linked into a program: the GCC runtime in all of them, the three
# libraries of the companion.
set(linked_in_works cli11 fmt nlohmann-json)
if(VANTEL2LUMARO_STATIC_RUNTIME)
    list(PREPEND linked_in_works gcc-runtime)
endif()
vantel2lumaro_write_debian_copyright(${PROJECT_BINARY_DIR}/copyright ${linked_in_works})
install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The completions for bash, zsh and fish, where each shell looks for them.
install(FILES completions/vantel2lumaro.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    RENAME vantel2lumaro)
install(FILES completions/_vantel2lumaro DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES completions/vantel2lumaro.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

set(CPACK_PACKAGE_NAME vantel2lumaro)
set(CPACK_PACKAGE_VENDOR "The vantel2lumaro authors")
set(CPACK_PACKAGE_CONTACT "vantel2lumaro developers <developers@vantel2lumaro.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert Vantel dialing directories to Lumaro phone books")
set(CPACK_PACKAGE_DESCRIPTION "Four command-line converters, conv20a, conv11a, conv20b and conv11b, read
the dialing directory of the terminal program Vantel (versions 2.0 and
1.1b) and write the phone book of the terminal program Lumaro (layout A or
B), plus a prefix file with the directory's ten header strings.
Conversions are byte-exact, never overwrite a file, and end with a message
and an exit status that say what went wrong.
.
The companion program vantel2lumaro tells what each of these files is,
shows what it holds (its texts decoded from the DOS code page), exports it
to CSV or JSON, previews what a conversion will change, checks a finished
conversion and converts many directories at once from scripts.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY vantel2lumaro)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libxlsxwriter is loaded by its name, not linked, so dpkg-shlibdeps cannot
# see it: its package (Debian names it by the library's SONAME) is named here.
if(VANTEL2LUMARO_XLSX)
    string(REGEX REPLACE "^(lib.*)\\.so\\.([0-9]+)$" "\\1\\2" xlsxwriter_package "${VANTEL2LUMARO_XLSXWRITER_SONAME}")
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${xlsxwriter_package} (>= ${VANTEL2LUMARO_XLSXWRITER_VERSION})")
endif()
if(CMAKE_CROSSCOMPILING)
    # Debian's name of the machine the programs are built for, and their
    # dependency read from the programs themselves.
    set(debian_architecture_of_aarch64 arm64)
    set(debian_architecture_of_s390x s390x)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${debian_architecture_of_${CMAKE_SYSTEM_PROCESSOR}})
    if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
        message(FATAL_ERROR "no Debian architecture known for ${CMAKE_SYSTEM_PROCESSOR}")
    endif()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    configure_file(cmake/CrossPackageDepends.cmake.in ${PROJECT_BINARY_DIR}/CrossPackageDepends.cmake @ONLY)
endif()
set(CPACK_GENERATOR DEB)
include(CPack)
