# orvalis_default_file(SOURCE NAME): put SOURCE into the program folder as NAME only when the
# folder has no NAME yet, so settings the user changed are never overwritten by a rebuild.
function(orvalis_default_file source name)
    set(dest ${ORVALIS_PROGRAM_DIR}/${name})
    string(MAKE_C_IDENTIFIER "default_${name}" target)
    add_custom_target(${target} ALL
        COMMAND ${CMAKE_COMMAND} -DSRC=${source} -DDST=${dest} -P ${PROJECT_SOURCE_DIR}/cmake/CopyIfAbsent.cmake
        DEPENDS ${source}
        COMMENT "Default ${name} (kept if present)")
endfunction()

# orvalis_private_default_file(SOURCE NAME): the same for a settings file that holds a secret:
# created readable and writable by its owner only.
function(orvalis_private_default_file source name)
    set(dest ${ORVALIS_PROGRAM_DIR}/${name})
    string(MAKE_C_IDENTIFIER "default_${name}" target)
    add_custom_target(${target} ALL
        COMMAND ${CMAKE_COMMAND} -DSRC=${source} -DDST=${dest} -DPRIVATE=ON -P ${PROJECT_SOURCE_DIR}/cmake/CopyIfAbsent.cmake
        DEPENDS ${source}
        COMMENT "Default ${name} (kept if present, owner-only)")
endfunction()

# orvalis_program_file(SOURCE NAME): put SOURCE into the program folder as NAME, refreshed on
# every build (pictures, the start page: files the program only reads).
function(orvalis_program_file source name)
    set(dest ${ORVALIS_PROGRAM_DIR}/${name})
    add_custom_command(OUTPUT ${dest}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${dest}
        DEPENDS ${source})
    string(MAKE_C_IDENTIFIER "program_${name}" target)
    add_custom_target(${target} ALL DEPENDS ${dest})
endfunction()
