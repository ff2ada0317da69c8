# What makes a build from scratch quicker without changing what it builds,
# included by the top-level CMakeLists.txt before any target is made. The
# figures are in bench/README.md, "Build time".

# The linker (TXSETUP_LINKER). The build links about a hundred programs (the
# tests, benchmarks and fuzz targets each link the static libraries of
# src/). mold (Debian package mold) links them several times faster than the
# default GNU ld, lld (package lld) nearly as fast. "auto" takes the first of
# mold and lld that the compiler can link with here, and the compiler's
# default when neither is installed, so a machine without them still builds;
# a name asks for that one only (the configure fails when it cannot link
# with it), "default" for the compiler's own.
set(TXSETUP_LINKER "auto" CACHE STRING "Linker: auto (mold, else lld, else the default), mold, lld, gold or default")
set_property(CACHE TXSETUP_LINKER PROPERTY STRINGS auto mold lld gold default)

if(NOT MSVC AND NOT TXSETUP_LINKER STREQUAL "default")
    include(CheckLinkerFlag)
    if(TXSETUP_LINKER STREQUAL "auto")
        set(candidates mold lld)
    else()
        set(candidates ${TXSETUP_LINKER})
    endif()
    set(TX_LINKER "")
    foreach(linker IN LISTS candidates)
        # The check links a small program, so it fails where the linker is
        # missing or the compiler does not know the flag.
        check_linker_flag(CXX "-fuse-ld=${linker}" TX_LINKER_${linker})
        if(TX_LINKER_${linker})
            set(TX_LINKER ${linker})
            break()
        endif()
    endforeach()
    if(TX_LINKER)
        add_link_options(-fuse-ld=${TX_LINKER})
        message(STATUS "Linker: ${TX_LINKER}")
    elseif(NOT TXSETUP_LINKER STREQUAL "auto")
        message(FATAL_ERROR "TXSETUP_LINKER=${TXSETUP_LINKER}: the compiler cannot link with it")
    else()
        message(STATUS "Linker: the compiler's default (neither mold nor lld found)")
    endif()
endif()

# GCC collects its garbage whenever its heap has grown past a threshold
# (128 MiB here); a unit of this build (Qt's headers, the tests' templates)
# peaks at about 600 MiB and was collected three or four times, a tenth of
# its compile time. Collected first at 1 GiB, most units are never collected
# and take a few per cent more memory. The code made is the same.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options("SHELL:--param ggc-min-expand=100" "SHELL:--param ggc-min-heapsize=1048576")
endif()

# Not split debug information (-gsplit-dwarf): it halved the links' time,
# but GCC's AddressSanitizer then reports frames without file and line.

# Unity builds (TXSETUP_UNITY) of the libraries: CMake compiles the sources
# of each library together, eight to a unit, so the headers and templates
# they share are read and made once a unit rather than once a source. Names
# in anonymous namespaces must then differ between the sources of a library.
# (A test, benchmark or program has one source of its own: nothing to
# gain.) tx_unity_libraries() runs at the end of the top-level
# CMakeLists.txt, once every target is made.
option(TXSETUP_UNITY "Compile the sources of each library together, a few to a unit" ON)
function(tx_unity_libraries dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
        get_target_property(type ${t} TYPE)
        if(type MATCHES "^(STATIC|SHARED|OBJECT)_LIBRARY$")
            set_target_properties(${t} PROPERTIES UNITY_BUILD ON)
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        tx_unity_libraries(${sub})
    endforeach()
endfunction()

# The moc steps of a target wait for nothing but its own sources: by default
# CMake makes them wait for everything the target depends on, among them the
# two precompiled header sets (cmake/PrecompiledHeaders.cmake), so for the
# first 8-12 s of a build from scratch only those two ran. No target here
# depends on a header that another target generates while building.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)
