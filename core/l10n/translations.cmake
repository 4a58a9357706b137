# Interface texts of core, included by core/CMakeLists.txt before the library is defined.
#
# One Qt Linguist file per language (translations/kelvane_<code>.ts, messages keyed by id) is
# compiled by lrelease and embedded as ":/l10n/kelvane_<code>.qm". Translators edit the .ts files
# with Qt Linguist; the build needs only lrelease (Debian's qt6-l10n-tools).

set(KELVANE_LANGUAGES en pt es fr de it ja zh)

find_program(KELVANE_LRELEASE NAMES lrelease lrelease-qt6
    HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" /usr/lib/qt6/bin)
if(NOT KELVANE_LRELEASE)
    message(FATAL_ERROR
        "lrelease, which compiles the interface texts, is missing. Install Debian's "
        "qt6-l10n-tools package (scripts/install-deps does), or point KELVANE_LRELEASE at it.")
endif()

set(KELVANE_L10N_DIR ${CMAKE_CURRENT_BINARY_DIR}/l10n)
set(KELVANE_L10N_QRC_FILES "")
foreach(language IN LISTS KELVANE_LANGUAGES)
    set(ts ${CMAKE_CURRENT_SOURCE_DIR}/l10n/translations/kelvane_${language}.ts)
    set(qm ${KELVANE_L10N_DIR}/kelvane_${language}.qm)
    add_custom_command(
        OUTPUT ${qm}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${KELVANE_L10N_DIR}
        COMMAND ${KELVANE_LRELEASE} -idbased -silent ${ts} -qm ${qm}
        DEPENDS ${ts}
        COMMENT "Compiling the ${language} interface texts"
        VERBATIM)
    string(APPEND KELVANE_L10N_QRC_FILES
        "        <file alias=\"l10n/kelvane_${language}.qm\">${qm}</file>\n")
endforeach()

set(KELVANE_L10N_QRC ${KELVANE_L10N_DIR}/kelvane_l10n.qrc)
file(CONFIGURE OUTPUT ${KELVANE_L10N_QRC} CONTENT [[<RCC>
    <qresource prefix="/">
@KELVANE_L10N_QRC_FILES@    </qresource>
</RCC>
]] @ONLY)
qt6_add_resources(CORE_RESOURCES ${KELVANE_L10N_QRC})
