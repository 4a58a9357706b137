# The debug information of the program and its libraries, kept beside them instead of inside.
#
# A shipped build is stripped (the package strips what it installs), so the files users start hold
# only what is loaded. A development build with its debug information inside is several times
# that size, and the kernel's read-ahead around every page the loader touches reads much of the
# rest from disk on a cold start. With the debug information in `<file>.debug` next to the file
# and a link to it, a development build loads the same bytes as the package does, while debuggers,
# profilers and symbolizers still find everything through the link. CMake finds objcopy with the
# compiler (binutils, or LLVM's with clang).
function(kelvane_separate_debug_info target)
    if(NOT CMAKE_OBJCOPY OR NOT CMAKE_BUILD_TYPE MATCHES "^(Debug|RelWithDebInfo)$")
        return()
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_OBJCOPY}" --only-keep-debug "$<TARGET_FILE:${target}>"
                "$<TARGET_FILE:${target}>.debug"
        COMMAND "${CMAKE_OBJCOPY}" --strip-debug
                "--add-gnu-debuglink=$<TARGET_FILE:${target}>.debug" "$<TARGET_FILE:${target}>"
        VERBATIM)
endfunction()
