# Each Windows program's version resource and application manifest, from
# packaging/windows/program.rc.in and program.manifest.
enable_language(RC)
set(description_conv20a "Converts a Vantel 2.0 dialing directory to a Lumaro phone book, layout A")
set(description_conv11a "Converts a Vantel 1.1b dialing directory to a Lumaro phone book, layout A")
set(description_conv20b "Converts a Vantel 2.0 dialing directory to a Lumaro phone book, layout B")
set(description_conv11b "Converts a Vantel 1.1b dialing directory to a Lumaro phone book, layout B")
set(description_vantel2lumaro
    "Looks inside Vantel dialing directories and Lumaro phone books, exports, previews, checks and converts them")
foreach(PROGRAM IN LISTS VANTEL2LUMARO_INSTALLED_PROGRAMS)
    set(DESCRIPTION "${description_${PROGRAM}}")
    set(resources ${PROJECT_BINARY_DIR}/resources/${PROGRAM})
    configure_file(packaging/windows/program.manifest ${resources}/${PROGRAM}.manifest @ONLY)
    configure_file(packaging/windows/program.rc.in ${resources}/${PROGRAM}.rc @ONLY)
    target_sources(${PROGRAM} PRIVATE ${resources}/${PROGRAM}.rc)
    set_source_files_properties(${resources}/${PROGRAM}.rc PROPERTIES OBJECT_DEPENDS
        ${resources}/${PROGRAM}.manifest)
endforeach()
