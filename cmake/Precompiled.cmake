# Precompiled headers for the large libraries and the test support library. Parsing the Qt,
# QCoro and JSON headers is about half of each file's compile time; with KELVANE_PCH each library
# parses them once. Test programs share one copy per folder of tests: Qt Test defines the
# program's source and build folders on its command line, and a precompiled header is used only
# where those definitions are the same as when it was made.
# On by default for builds without a compiler cache (a fresh clone, CI); off when a compiler
# launcher such as ccache is set, because ccache caches whole files instead and cannot cache files
# that use a precompiled header without extra settings.
if(CMAKE_CXX_COMPILER_LAUNCHER OR CMAKE_CXX_COMPILER MATCHES "ccache")
    set(kelvane_pch_default OFF)
else()
    set(kelvane_pch_default ON)
endif()
option(KELVANE_PCH "Precompile the common headers of the large libraries"
    ${kelvane_pch_default})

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

# kelvane_precompile_test(target): a test program uses the precompiled headers of its folder
# (the Qt Widgets, QCoro and Qt Test headers). They are made by a program that links only what
# every test program links (Qt Test and the test support library), so that its definitions are a
# subset of each test program's: a precompiled header is used only where every definition it was
# made with is the same, while definitions it never saw (QT_DBUS_LIB, a test's own paths) are
# fine. Should that ever not hold, the compiler says so and parses the headers itself.
file(WRITE ${CMAKE_BINARY_DIR}/kelvane_pch_holder.cpp "int main() { return 0; }\n")
function(kelvane_precompile_test target)
    if(NOT KELVANE_PCH)
        return()
    endif()
    get_directory_property(holder KELVANE_TEST_PCH_TARGET)
    if(NOT holder)
        file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
        string(MAKE_C_IDENTIFIER "kelvane_pch_${folder}" holder)
        add_executable(${holder} EXCLUDE_FROM_ALL ${CMAKE_BINARY_DIR}/kelvane_pch_holder.cpp)
        set_target_properties(${holder} PROPERTIES AUTOMOC OFF)
        target_link_libraries(${holder} PRIVATE Qt6::Test kelvane_test_support)
        kelvane_test_debug_info(${holder})
        kelvane_precompile(${holder} TESTS)
        set_directory_properties(PROPERTIES KELVANE_TEST_PCH_TARGET ${holder})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${holder})
    target_compile_options(${target} PRIVATE -Winvalid-pch -Wno-error=invalid-pch)
    # A test program includes its moc output in its own file, which leaves AUTOMOC's file empty:
    # loading the precompiled headers (hundreds of megabytes) for it would cost more than it.
    set_source_files_properties(
        ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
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
