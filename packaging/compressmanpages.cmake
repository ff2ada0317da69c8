# Run by CPack on the staged files before the package is made: every man page
# is compressed with gzip -9n, as Debian's policy asks.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file ${staged})
    if(file MATCHES "/share/man/[^/]+/[^/]+$" AND NOT file MATCHES "\\.gz$"
       AND NOT IS_SYMLINK "${file}")
        execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE rc)
        if(NOT rc EQUAL 0)
            message(FATAL_ERROR "gzip ${file} failed")
        endif()
    endif()
endforeach()
