# One GoogleTest executable per subsystem, built from <dir>/**/Tests/*.cpp of the listed
# folders, with a ctest label named after the subsystem.
find_package(GTest REQUIRED)
include(GoogleTest)

function(davor_add_test_suite label)
    set(sources)
    foreach(dir IN LISTS ARGN)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
        list(FILTER found INCLUDE REGEX "/Tests/")
        list(APPEND sources ${found})
    endforeach()
    if(NOT sources)
        return()
    endif()
    set(target davor_${label}_tests)
    add_executable(${target} ${sources} ${CMAKE_SOURCE_DIR}/Runtime/Testing/TestMain.cpp)
    target_link_libraries(${target} PRIVATE DavorRuntime GTest::gtest GTest::gmock)
    davor_apply_build_flags(${target})
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES LABELS ${label}
        DISCOVERY_TIMEOUT 60)
endfunction()
