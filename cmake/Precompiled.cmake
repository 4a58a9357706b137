# Precompiled headers for the large libraries, for builds without a compiler cache (CI). Parsing
# the Qt, QCoro and JSON headers is about half of each file's compile time; with KELVANE_PCH each
# library parses them once. Off by default: developers' builds go through ccache, which caches
# whole files instead, and a build without them keeps every file's own includes honest.
option(KELVANE_PCH "Precompile the common headers of the large libraries" OFF)

set(KELVANE_PCH_CORE_HEADERS
    <QByteArray> <QList> <QObject> <QPointer> <QString> <QStringList> <QTimer>
    <algorithm> <chrono> <functional> <memory> <optional> <vector>
    <nlohmann/json.hpp>)
set(KELVANE_PCH_WIDGET_HEADERS
    <QColor> <QHBoxLayout> <QLabel> <QPainter> <QPushButton> <QVBoxLayout> <QWidget>
    <QCoroTask>)

# kelvane_precompile(target [WIDGETS]): the target's files share the precompiled headers;
# WIDGETS adds Qt Widgets and QCoro (the target must link them).
function(kelvane_precompile target)
    if(NOT KELVANE_PCH)
        return()
    endif()
    cmake_parse_arguments(P "WIDGETS" "" "" ${ARGN})
    set(headers ${KELVANE_PCH_CORE_HEADERS})
    if(P_WIDGETS)
        list(APPEND headers ${KELVANE_PCH_WIDGET_HEADERS})
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
