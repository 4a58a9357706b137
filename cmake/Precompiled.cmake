# Precompiled headers for the large libraries and the tests. Parsing the Qt, QCoro and JSON
# headers is about half of each file's compile time; with KELVANE_PCH each library parses them
# once, and all test programs share one copy (kelvane_precompile_test).
# On by default for builds without a compiler cache (a fresh clone, CI); off when a compiler
# launcher such as ccache is set, because ccache caches whole files instead and cannot cache files
# that use a precompiled header without extra settings.
option(KELVANE_PCH "Precompile the common headers of the large libraries"
    ${KELVANE_WITHOUT_COMPILER_CACHE})

set(KELVANE_PCH_CORE_HEADERS
    <QByteArray> <QList> <QObject> <QPointer> <QString> <QStringList> <QTimer>
    <algorithm> <chrono> <functional> <memory> <optional> <vector>
    <nlohmann/json.hpp>)
set(KELVANE_PCH_WIDGET_HEADERS
    <QColor> <QHBoxLayout> <QLabel> <QPainter> <QPushButton> <QVBoxLayout> <QWidget>
    <QCoroTask>)
set(KELVANE_PCH_TEST_HEADERS
    <QSignalSpy> <QTemporaryDir> <QTest> <QApplication> <QDir> <QFile> <QRegularExpression>
    <QElapsedTimer> <QLineEdit>)

# kelvane_precompile(target [WIDGETS] [TESTS]): the target's files share the precompiled headers;
# WIDGETS adds Qt Widgets and QCoro, TESTS also Qt Test (the target must link them).
function(kelvane_precompile target)
    if(NOT KELVANE_PCH)
        return()
    endif()
    cmake_parse_arguments(P "WIDGETS;TESTS" "" "" ${ARGN})
    set(headers ${KELVANE_PCH_CORE_HEADERS})
    if(P_WIDGETS OR P_TESTS)
        list(APPEND headers ${KELVANE_PCH_WIDGET_HEADERS})
    endif()
    if(P_TESTS)
        list(APPEND headers ${KELVANE_PCH_TEST_HEADERS})
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# kelvane_precompile_test(target): a test program or test library uses the one precompiled copy of
# the Qt Widgets, QCoro and Qt Test headers that all tests share. It is made by an object library
# that uses only what every test uses (Qt Test and the engine), so that its definitions are a
# subset of each test's: a precompiled header is used only where every definition it was made with
# is the same, while definitions it never saw (QT_DBUS_LIB, a test's own paths) are fine. Qt Test
# would define each folder's own source and build paths, which its headers test; tests go without
# them (see kelvane_test_build_options), so one copy serves every folder. Should that ever not
# hold, the compiler says so and parses the headers itself.
file(WRITE ${CMAKE_BINARY_DIR}/kelvane_pch_holder.cpp "int kelvaneTestHeaders() { return 0; }\n")
function(kelvane_precompile_test target)
    if(NOT KELVANE_PCH)
        return()
    endif()
    if(NOT TARGET kelvane_test_headers)
        add_library(kelvane_test_headers OBJECT EXCLUDE_FROM_ALL
            ${CMAKE_BINARY_DIR}/kelvane_pch_holder.cpp)
        set_target_properties(kelvane_test_headers PROPERTIES AUTOMOC OFF)
        target_link_libraries(kelvane_test_headers PRIVATE Qt6::Test kelvane_engine)
        kelvane_test_build_options(kelvane_test_headers)
        kelvane_precompile(kelvane_test_headers TESTS)
    endif()
    target_precompile_headers(${target} REUSE_FROM kelvane_test_headers)
    target_compile_options(${target} PRIVATE -Winvalid-pch -Wno-error=invalid-pch)
    # A test program includes its moc output in its own file, which leaves AUTOMOC's file empty:
    # loading the precompiled headers (hundreds of megabytes) for it would cost more than it.
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        set_source_files_properties(
            ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
            PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
endfunction()

# kelvane_test_debug_info(target): where the build carries debug information, test programs and
# their support carry line tables only (file and line in backtraces and profiles, no variables),
# which compiles and links much faster.
option(KELVANE_FULL_TEST_DEBUG_INFO "Full debug information for the test programs too" OFF)
string(TOUPPER "${CMAKE_BUILD_TYPE}" kelvane_build_type)
if(NOT KELVANE_FULL_TEST_DEBUG_INFO AND
   " ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${kelvane_build_type}}" MATCHES " -g")
    set(KELVANE_TEST_DEBUG_OPTIONS -g1)
endif()
function(kelvane_test_debug_info target)
    target_compile_options(${target} PRIVATE ${KELVANE_TEST_DEBUG_OPTIONS})
endfunction()

# kelvane_test_build_options(target): how test programs and their support libraries are compiled.
# - Line tables only (above).
# - Where the build optimises fully, -Og: the tests check the same, their own code compiles about
#   a fifth faster, and what they test (the libraries) stays as optimised as what users run.
# - Without Qt Test's per-folder source and build paths, so that all tests share one precompiled
#   header; QFINDTESTDATA still finds files beside the test's source file.
if(" ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${kelvane_build_type}}" MATCHES " -O[23s]")
    set(KELVANE_TEST_OPTIMIZE_OPTIONS -Og)
endif()
# - moc reads each test file without following its includes (below).
function(kelvane_test_build_options target)
    kelvane_test_debug_info(${target})
    target_compile_options(${target} PRIVATE ${KELVANE_TEST_OPTIMIZE_OPTIONS}
        -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
    set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${KELVANE_TEST_MOC})
endfunction()

# moc reads every header a file includes, through the target's include paths, for the macros
# they define: for a test file that is all of Qt's and the product's headers, about a second of
# the two it takes a test to be moc'ed, while test classes use no macro of those headers. So for
# tests moc runs without the include paths (kelvane-test-moc drops every -I), which gives the
# same output for every test. A test class declared through a macro of some header (one that
# expands to Q_PROPERTY, say) would need the include paths back: moc would not see what the macro
# declares.
get_target_property(kelvane_moc Qt6::moc IMPORTED_LOCATION)
if(NOT kelvane_moc)
    get_target_property(kelvane_moc Qt6::moc IMPORTED_LOCATION_RELEASE)
endif()
set(KELVANE_TEST_MOC ${CMAKE_BINARY_DIR}/kelvane-test-moc)
# Written only when it changes (so test moc steps do not re-run on every configure), then made
# executable.
file(CONFIGURE OUTPUT ${KELVANE_TEST_MOC} @ONLY CONTENT [[#!/bin/sh
# moc without include paths (generated by cmake/Precompiled.cmake).
for argument; do
    shift
    case "$argument" in
        -I*) ;;
        *) set -- "$@" "$argument" ;;
    esac
done
exec "@kelvane_moc@" "$@"
]])
file(CHMOD ${KELVANE_TEST_MOC} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
