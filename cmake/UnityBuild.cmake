# Unity builds for the large libraries: their files are compiled in batches, one compiler run per
# KELVANE_UNITY_BATCH_SIZE files, so the headers every file includes and the templates they all
# instantiate (JSON, QCoro, Qt containers) are worked through once per batch instead of once per
# file. Files compiled together share one scope: their file-local names (anonymous namespaces,
# static functions) must differ, which is why such names carry their file's subject.
# On by default for builds without a compiler cache (a fresh clone, CI), like KELVANE_PCH; off
# when a compiler launcher such as ccache is set, where a change to one file would recompile its
# whole batch and miss the cache.
option(KELVANE_UNITY "Compile the large libraries in batches of files (unity build)"
    ${KELVANE_WITHOUT_COMPILER_CACHE})
set(KELVANE_UNITY_BATCH_SIZE 12 CACHE STRING "Files per batch of a unity build")

# kelvane_unity(target): the target's files are compiled in batches when KELVANE_UNITY is on.
# GCC warns of a type with linkage holding one from an anonymous namespace only outside the file
# being compiled (such a type in a header would differ between files); in a batch every file is
# included, so the warning would flag each coroutine frame holding a file-local helper.
function(kelvane_unity target)
    if(KELVANE_UNITY)
        set_target_properties(${target} PROPERTIES
            UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KELVANE_UNITY_BATCH_SIZE})
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
endfunction()
