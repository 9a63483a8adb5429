# The program folder and its one list.
#
# Every file the program folder holds at run time reaches it through one of the functions
# below, and each of them adds the file to the list ORVALIS_PROGRAM_FOLDER (a global property of
# "SOURCE|NAME" entries: install SOURCE as NAME, a path inside the folder) or, for an
# executable, to ORVALIS_PROGRAM_FOLDER_PROGRAMS. `cmake --install` and the .deb install
# exactly these two lists (packaging/), so a file put into the folder is installed with it;
# an install test finds any file of the build's folder that bypassed them.

# orvalis_program_folder_executable(TARGET): build TARGET into the program folder and install it
# there.
function(orvalis_program_folder_executable target)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ORVALIS_PROGRAM_DIR})
    set_property(GLOBAL APPEND PROPERTY ORVALIS_PROGRAM_FOLDER_PROGRAMS ${target})
endfunction()

# orvalis_program_folder_output(NAME...): files a build rule of the caller writes into the
# program folder (NAME relative to it, "voice/commands.lm"), installed as built.
function(orvalis_program_folder_output)
    foreach(name ${ARGN})
        set_property(GLOBAL APPEND PROPERTY ORVALIS_PROGRAM_FOLDER "${ORVALIS_PROGRAM_DIR}/${name}|${name}")
    endforeach()
endfunction()

# orvalis_default_file(SOURCE NAME): put SOURCE into the program folder as NAME only when the
# folder has no NAME yet, so settings the user changed are never overwritten by a rebuild.
# The installed copy is SOURCE itself: the build's folder may hold a developer's changes.
function(orvalis_default_file source name)
    set(dest ${ORVALIS_PROGRAM_DIR}/${name})
    string(MAKE_C_IDENTIFIER "default_${name}" target)
    add_custom_target(${target} ALL
        COMMAND ${CMAKE_COMMAND} -DSRC=${source} -DDST=${dest} -P ${PROJECT_SOURCE_DIR}/cmake/CopyIfAbsent.cmake
        DEPENDS ${source}
        COMMENT "Default ${name} (kept if present)")
    set_property(GLOBAL APPEND PROPERTY ORVALIS_PROGRAM_FOLDER "${source}|${name}")
    set_property(GLOBAL APPEND PROPERTY ORVALIS_DEFAULT_SETTINGS ${name})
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
    set_property(GLOBAL APPEND PROPERTY ORVALIS_PROGRAM_FOLDER "${source}|${name}")
    set_property(GLOBAL APPEND PROPERTY ORVALIS_DEFAULT_SETTINGS ${name})
endfunction()

# orvalis_program_file(SOURCE NAME): put SOURCE into the program folder as NAME, refreshed on
# every build (pictures, the start page, model files: files the program only reads). NAME may
# name a subfolder ("voice/x.onnx").
function(orvalis_program_file source name)
    set(dest ${ORVALIS_PROGRAM_DIR}/${name})
    add_custom_command(OUTPUT ${dest}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${dest}
        DEPENDS ${source})
    string(MAKE_C_IDENTIFIER "program_${name}" target)
    add_custom_target(${target} ALL DEPENDS ${dest})
    orvalis_program_folder_output(${name})
endfunction()

# orvalis_install_program_folder(DESTINATION): the install rules of both lists; called once,
# after every folder has added its files. An installed folder also gets installed-defaults,
# which only an installation has: the program then keeps each user's settings in the user's
# own folder (never in the installed one, whoever runs it) and copies only the defaults it
# names there (core/settings_folder.h).
function(orvalis_install_program_folder destination)
    get_property(defaults GLOBAL PROPERTY ORVALIS_DEFAULT_SETTINGS)
    # In name order, whatever order the folders added them in.
    list(SORT defaults)
    list(JOIN defaults "\n" lines)
    file(WRITE ${CMAKE_BINARY_DIR}/installed-defaults "${lines}\n")
    install(FILES ${CMAKE_BINARY_DIR}/installed-defaults DESTINATION ${destination})
    get_property(programs GLOBAL PROPERTY ORVALIS_PROGRAM_FOLDER_PROGRAMS)
    install(TARGETS ${programs} RUNTIME DESTINATION ${destination})
    get_property(entries GLOBAL PROPERTY ORVALIS_PROGRAM_FOLDER)
    foreach(entry ${entries})
        string(REPLACE "|" ";" entry ${entry})
        list(GET entry 0 source)
        list(GET entry 1 name)
        get_filename_component(subfolder ${name} DIRECTORY)
        get_filename_component(file ${name} NAME)
        install(FILES ${source} DESTINATION ${destination}/${subfolder} RENAME ${file})
    endforeach()
endfunction()
