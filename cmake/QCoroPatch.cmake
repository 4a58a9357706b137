# QCoro 0.8 (Debian 12) moves from lvalues in TaskPromise::return_value(U &&), so
# `co_return _member;` silently empties the member. Later QCoro releases forward instead. We copy
# QCoro's headers into the build tree with that one line fixed and put them first on the include
# path; the copy is made fresh at configure time, nothing of QCoro is committed.
get_target_property(_qcoro_dirs QCoro6::Core INTERFACE_INCLUDE_DIRECTORIES)
set(_qcoro_src "")
foreach(_dir IN LISTS _qcoro_dirs)
    if(EXISTS "${_dir}/qcorotask.h")
        set(_qcoro_src "${_dir}")
    endif()
endforeach()
if(NOT _qcoro_src)
    message(FATAL_ERROR "qcorotask.h not found among QCoro's include directories: ${_qcoro_dirs}")
endif()

set(QCORO_PATCHED_DIR "${CMAKE_BINARY_DIR}/qcoro-patched")
file(GLOB _qcoro_headers "${_qcoro_src}/*.h")
file(COPY ${_qcoro_headers} DESTINATION "${QCORO_PATCHED_DIR}")
file(READ "${_qcoro_src}/qcorotask.h" _task)
set(_moving "mValue = std::move(value);")
string(FIND "${_task}" "${_moving}" _at)
if(_at GREATER_EQUAL 0)
    string(REPLACE "${_moving}" "mValue = std::forward<U>(value);" _task "${_task}")
    message(STATUS "QCoro: using a copy of the task header that forwards co_return values")
endif()
file(WRITE "${QCORO_PATCHED_DIR}/qcorotask.h" "${_task}")
include_directories(BEFORE "${QCORO_PATCHED_DIR}")
