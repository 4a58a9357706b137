# Resources of core, included by core/CMakeLists.txt before the library is defined.
#
# The world map for the globe is made by the build from Debian's xplanet-images (a 2048x1024
# equirectangular map), scaled to the 1024x512 that the globe needs and embedded as
# ":/assets/earth_texture.jpg". No image is kept in the repository.

set(KELVANE_EARTH_MAP_SOURCE "/usr/share/xplanet/images/earth.jpg" CACHE FILEPATH
    "Equirectangular map of the Earth (north up, left edge at 180 degrees west)")
set(KELVANE_EARTH_TEXTURE_SIZE 1024 512)

if(NOT EXISTS "${KELVANE_EARTH_MAP_SOURCE}")
    message(FATAL_ERROR
        "The globe's world map ${KELVANE_EARTH_MAP_SOURCE} is missing. Install Debian's "
        "xplanet-images package (scripts/install-deps does), or point KELVANE_EARTH_MAP_SOURCE "
        "at another equirectangular map of the Earth.")
endif()

# The tool lives beside the assets but is no part of the library.
list(FILTER CORE_SOURCES EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/assets/")

add_executable(kelvane_make_earth_texture ${CMAKE_CURRENT_SOURCE_DIR}/assets/make_earth_texture.cpp)
target_link_libraries(kelvane_make_earth_texture PRIVATE Qt6::Gui)
set_target_properties(kelvane_make_earth_texture PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/assets)

set(KELVANE_EARTH_TEXTURE ${CMAKE_CURRENT_BINARY_DIR}/assets/earth_texture.jpg)
add_custom_command(
    OUTPUT ${KELVANE_EARTH_TEXTURE}
    COMMAND kelvane_make_earth_texture "${KELVANE_EARTH_MAP_SOURCE}" ${KELVANE_EARTH_TEXTURE}
            ${KELVANE_EARTH_TEXTURE_SIZE}
    DEPENDS kelvane_make_earth_texture "${KELVANE_EARTH_MAP_SOURCE}"
    COMMENT "Scaling the world map for the globe"
    VERBATIM)

set(KELVANE_ASSETS_QRC ${CMAKE_CURRENT_BINARY_DIR}/assets/kelvane_assets.qrc)
file(CONFIGURE OUTPUT ${KELVANE_ASSETS_QRC} CONTENT [[<RCC>
    <qresource prefix="/">
        <file alias="assets/earth_texture.jpg">@KELVANE_EARTH_TEXTURE@</file>
    </qresource>
</RCC>
]] @ONLY)
qt6_add_resources(CORE_RESOURCES ${KELVANE_ASSETS_QRC})
