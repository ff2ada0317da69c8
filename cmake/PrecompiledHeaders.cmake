# Precompiled Qt headers (TXSETUP_PCH), included at the end of the top-level
# CMakeLists.txt once every target is made.
#
# Two sets of headers are each precompiled once, by a small object library of
# their own: Qt Core, and Qt Core with Qt Gui and Widgets. Every target of the
# build reuses the larger set its Qt modules allow, so a new target needs
# nothing here. (Qt Test is left out: it defines QT_TESTCASE_BUILDDIR, which
# its headers read, differently for every test folder.)
#
# GCC only. GCC takes a precompiled set only where it fits the unit's options
# and reads the headers themselves otherwise, so nothing here decides whether
# the build works; clang and MSVC refuse a set made with other definitions
# (every target has its own). Off for those, the build is as without it.
#
# ccache caches nothing that uses a precompiled header unless it may ignore
# what it cannot see through one (its sloppiness pch_defines, time_macros);
# with ccache as the compiler launcher, these targets start it so.

set(TX_PCH_CORE
    <algorithm>
    <functional>
    <memory>
    <optional>
    <vector>
    <QtCore/QByteArray>
    <QtCore/QDateTime>
    <QtCore/QDir>
    <QtCore/QFile>
    <QtCore/QFileInfo>
    <QtCore/QList>
    <QtCore/QLocale>
    <QtCore/QMap>
    <QtCore/QObject>
    <QtCore/QPointer>
    <QtCore/QProcess>
    <QtCore/QRegularExpression>
    <QtCore/QString>
    <QtCore/QStringList>
    <QtCore/QTemporaryDir>)
set(TX_PCH_WIDGETS ${TX_PCH_CORE}
    <QtGui/QColor>
    <QtGui/QFont>
    <QtGui/QPalette>
    <QtWidgets/QApplication>
    <QtWidgets/QBoxLayout>
    <QtWidgets/QCheckBox>
    <QtWidgets/QComboBox>
    <QtWidgets/QDialog>
    <QtWidgets/QFrame>
    <QtWidgets/QGridLayout>
    <QtWidgets/QGroupBox>
    <QtWidgets/QLabel>
    <QtWidgets/QLineEdit>
    <QtWidgets/QProgressBar>
    <QtWidgets/QPushButton>
    <QtWidgets/QRadioButton>
    <QtWidgets/QTabWidget>
    <QtWidgets/QWidget>)

# The Qt modules a target is built with, through the libraries of this
# build it links (found in out as Qt6::Core, Qt6::Widgets, ...).
function(tx_pch_qt_modules target out)
    set(seen "")
    set(queue ${target})
    set(modules "")
    while(queue)
        list(POP_FRONT queue t)
        if(t IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${t})
        if(t MATCHES "^Qt6::")
            list(APPEND modules ${t})
            continue()
        endif()
        if(NOT TARGET ${t})
            continue()
        endif()
        get_target_property(imported ${t} IMPORTED)
        if(imported)
            continue()
        endif()
        get_target_property(type ${t} TYPE)
        set(libs "")
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(libs ${t} LINK_LIBRARIES)
        endif()
        get_target_property(interface ${t} INTERFACE_LINK_LIBRARIES)
        foreach(l IN LISTS libs interface)
            if(l MATCHES "^\\$<LINK_ONLY:(.+)>$")
                set(l ${CMAKE_MATCH_1})
            endif()
            if(l AND NOT l MATCHES "-NOTFOUND$")
                list(APPEND queue ${l})
            endif()
        endforeach()
    endwhile()
    set(${out} ${modules} PARENT_SCOPE)
endfunction()

# Every target made in dir and below it.
function(tx_pch_targets dir out)
    get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        tx_pch_targets(${sub} more)
        list(APPEND found ${more})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

if(TXSETUP_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    tx_pch_targets(${PROJECT_SOURCE_DIR} targets)
    set(sloppy "")
    if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
        set(sloppy ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros
            ${CMAKE_CXX_COMPILER_LAUNCHER})
    endif()
    file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/txpch.cpp
         CONTENT "// The unit the precompiled headers are made with.\n")
    foreach(set IN ITEMS core widgets)
        add_library(txpch_${set} OBJECT ${PROJECT_BINARY_DIR}/txpch.cpp)
        set_target_properties(txpch_${set} PROPERTIES AUTOMOC OFF)
        if(sloppy)
            set_target_properties(txpch_${set} PROPERTIES CXX_COMPILER_LAUNCHER "${sloppy}")
        endif()
    endforeach()
    target_link_libraries(txpch_core PRIVATE Qt6::Core)
    target_link_libraries(txpch_widgets PRIVATE Qt6::Widgets)
    target_precompile_headers(txpch_core PRIVATE ${TX_PCH_CORE})
    target_precompile_headers(txpch_widgets PRIVATE ${TX_PCH_WIDGETS})

    foreach(t IN LISTS targets)
        get_target_property(type ${t} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        tx_pch_qt_modules(${t} modules)
        if("Qt6::Widgets" IN_LIST modules)
            set(donor txpch_widgets)
        elseif(modules) # every Qt module brings Qt Core
            set(donor txpch_core)
        else()
            continue()
        endif()
        target_precompile_headers(${t} REUSE_FROM ${donor})
        # The generated unit that includes the target's moc files is small
        # (often empty): reading a precompiled set costs it more than it saves.
        get_target_property(bindir ${t} BINARY_DIR)
        set_source_files_properties(${bindir}/${t}_autogen/mocs_compilation.cpp
            TARGET_DIRECTORY ${t} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        if(sloppy)
            set_target_properties(${t} PROPERTIES CXX_COMPILER_LAUNCHER "${sloppy}")
        endif()
    endforeach()
endif()
