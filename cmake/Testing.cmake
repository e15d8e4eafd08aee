# One GoogleTest executable per subsystem, with a ctest label named after it. Every test file
# (<Area>/**/Tests/*.cpp) belongs to the suite of the first rule whose pattern matches its path
# relative to the source root; a test file that no rule claims stops the configure step, so no
# test is ever silently left out. Add rules in cmake/TestSuites.cmake.
find_package(GTest REQUIRED)
include(GoogleTest)

set_property(GLOBAL PROPERTY DAVOR_TEST_RULES "")

function(davor_test_rule label regex)
    set_property(GLOBAL APPEND PROPERTY DAVOR_TEST_RULES "${label}|${regex}")
endfunction()

function(davor_add_test_suites)
    file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
        ${CMAKE_SOURCE_DIR}/Runtime/*.cpp
        ${CMAKE_SOURCE_DIR}/Modules/*.cpp
        ${CMAKE_SOURCE_DIR}/PlatformDependent/*.cpp
        ${CMAKE_SOURCE_DIR}/Platform/*.cpp
        ${CMAKE_SOURCE_DIR}/Classes/*.cpp
        ${CMAKE_SOURCE_DIR}/ScriptApi/*.cpp
        ${CMAKE_SOURCE_DIR}/Game/*.cpp
        ${CMAKE_SOURCE_DIR}/PlatformSdk/*.cpp
        ${CMAKE_SOURCE_DIR}/Tools/*.cpp)
    list(FILTER all_sources INCLUDE REGEX "/Tests/")
    get_property(rules GLOBAL PROPERTY DAVOR_TEST_RULES)
    set(labels)
    foreach(source IN LISTS all_sources)
        set(matched "")
        foreach(rule IN LISTS rules)
            string(FIND "${rule}" "|" bar)
            string(SUBSTRING "${rule}" 0 ${bar} label)
            math(EXPR start "${bar} + 1")
            string(SUBSTRING "${rule}" ${start} -1 regex)
            if(source MATCHES "${regex}")
                set(matched ${label})
                break()
            endif()
        endforeach()
        if(NOT matched)
            message(FATAL_ERROR "No test suite claims ${source}: add a rule to cmake/TestSuites.cmake")
        endif()
        list(APPEND labels ${matched})
        list(APPEND DAVOR_SUITE_${matched} ${CMAKE_SOURCE_DIR}/${source})
    endforeach()
    list(REMOVE_DUPLICATES labels)
    foreach(label IN LISTS labels)
        set(target davor_${label}_tests)
        add_executable(${target} ${DAVOR_SUITE_${label}} ${CMAKE_SOURCE_DIR}/Runtime/Testing/TestMain.cpp)
        target_link_libraries(${target} PRIVATE DavorRuntime GTest::gtest GTest::gmock)
        davor_apply_build_flags(${target})
        gtest_discover_tests(${target}
            DISCOVERY_MODE PRE_TEST
            PROPERTIES LABELS ${label}
            DISCOVERY_TIMEOUT 60)
    endforeach()
endfunction()
