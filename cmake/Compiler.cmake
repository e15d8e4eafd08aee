# Build flags shared by every target of the project.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# Floating-point results must not depend on what the optimiser fuses.
add_compile_options(-ffp-contract=off -mcx16)
if(DAVOR_SIMD_SCALAR)
    add_compile_definitions(DAVOR_SIMD_SCALAR=1)
else()
    add_compile_options(-march=x86-64-v3)
endif()

if(NOT DAVOR_REPLACE_NEW_DELETE)
    add_compile_definitions(DAVOR_KEEP_SYSTEM_NEW_DELETE=1)
endif()

function(davor_apply_build_flags target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
