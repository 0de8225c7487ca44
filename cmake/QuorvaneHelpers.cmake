# Shared helpers for the per-area targets.

# quorvane_area_library(<target> <Qt/other libs...>)
# Builds every .cpp/.h of the calling directory (recursively) into a static library whose
# include root is the parent directory, so sources include "models/GitRepository.h".
function(quorvane_area_library target)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    get_filename_component(root ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
    list(FILTER sources INCLUDE REGEX "\\.cpp$|\\.h$|\\.qrc$")
    set(cpp ${sources})
    list(FILTER cpp INCLUDE REGEX "\\.cpp$")
    if(cpp)
        add_library(${target} STATIC ${sources})
        target_include_directories(${target} PUBLIC ${root})
        target_link_libraries(${target} PUBLIC ${ARGN})
        # Moc runs again when a file was added since it last ran: with Ninja it knows its inputs
        # only by the headers it read then, so a new Q_OBJECT header would go unmocced in a
        # build folder made before it, and the link would fail.
        set(listFile ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
        string(JOIN "\n" listed ${sources})
        set(previous "")
        if(EXISTS ${listFile})
            file(READ ${listFile} previous)
        endif()
        if(NOT previous STREQUAL listed)
            file(WRITE ${listFile} "${listed}")
            file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
        endif()
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${root})
        target_link_libraries(${target} INTERFACE ${ARGN})
    endif()
endfunction()

# quorvane_add_tests(<dir> LIBS <libs...>)
# One test executable per tst_*.cpp in <dir>, run by ctest on the offscreen platform with a
# throw-away HOME, so no test ever touches the real home directory.
function(quorvane_add_tests dir)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB test_sources CONFIGURE_DEPENDS ${dir}/tst_*.cpp)
    foreach(src ${test_sources})
        get_filename_component(name ${src} NAME_WE)
        add_executable(${name} ${src})
        target_link_libraries(${name} PRIVATE quorvane_testsupport ${ARG_LIBS} Qt6::Test)
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES
            TIMEOUT 300
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${CMAKE_BINARY_DIR}/test-home;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-home/.config;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-home/.local/share;XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-home/.cache;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/test-home/run")
    endforeach()
endfunction()
