# Shared helpers for the project's CMake files.

# trivelnik_add_subdirectories(dir...): adds each folder that exists, so parts of the tree can grow
# independently.
function(trivelnik_add_subdirectories)
    foreach(dir IN LISTS ARGN)
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
            add_subdirectory(${dir})
        endif()
    endforeach()
endfunction()

# trivelnik_add_test(name SOURCES ... LIBS ... [QT] [ENV var=value...]): one test executable
# registered with CTest. QT marks a QtTest window test: it runs on the offscreen platform. ENV adds
# variables to the test's environment (a locale to run under, for instance).
function(trivelnik_add_test name)
    cmake_parse_arguments(T "QT" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
    add_dependencies(${name} template_database)
    trivelnik_add_test_run(${name} TARGET ${name} TIMEOUT "${T_TIMEOUT}" ENV ${T_ENV})
endfunction()

# trivelnik_add_test_run(name TARGET executable [TIMEOUT s] [ENV var=value...]): one more run of a
# test executable under CTest, with the environment every test gets and the variables of ENV.
function(trivelnik_add_test_run name)
    cmake_parse_arguments(T "" "TARGET;TIMEOUT" "ENV" ${ARGN})
    add_test(NAME ${name} COMMAND ${T_TARGET})
    set(env "QT_QPA_PLATFORM=offscreen"
            "TRIVELNIK_TEMPLATE_DB=${TRIVELNIK_TEMPLATE_DB}"
            "TRIVELNIK_PROGRAM=$<TARGET_FILE:trivelnik>"
            "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"
            "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
    list(APPEND env ${T_ENV})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT})
endfunction()

# trivelnik_add_test_folder(prefix LIBS ... [TARGETS var]): one test executable for each test_*.cpp
# of the current folder, named prefix_ and the file's name without "test_"; TARGETS names a
# variable that receives the targets.
function(trivelnik_add_test_folder prefix)
    cmake_parse_arguments(F "" "TARGETS" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
    set(targets)
    foreach(src IN LISTS sources)
        get_filename_component(name ${src} NAME_WE)
        string(REGEX REPLACE "^test_" "" name ${name})
        trivelnik_add_test(${prefix}_${name} SOURCES ${src} LIBS ${F_LIBS})
        list(APPEND targets ${prefix}_${name})
    endforeach()
    if(F_TARGETS)
        set(${F_TARGETS} ${targets} PARENT_SCOPE)
    endif()
endfunction()
