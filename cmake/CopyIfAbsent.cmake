# -DSRC=... -DDST=... [-DPRIVATE=ON]: copy SRC to DST unless DST exists. PRIVATE gives the
# copy owner-only permissions from the start (a file that holds a password).
if(NOT EXISTS "${DST}")
    if(PRIVATE)
        configure_file("${SRC}" "${DST}" COPYONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
    else()
        configure_file("${SRC}" "${DST}" COPYONLY)
    endif()
endif()
