# Shared compile settings and the helpers every folder uses to declare its targets.

add_compile_options(-Wall -Wextra -Wshadow)
if(MIRELTA_WERROR)
  add_compile_options(-Werror)
endif()
# GCC 12 at -O3 reports -Wrestrict on plain std::string concatenation once the library's
# copies are inlined (GCC bug 105329): a false positive of that compiler in the release build
# that `make run` compiles. Only that one warning is turned off, and only for GCC 12.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-Wno-restrict>)
endif()
if(MIRELTA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# lld links a sanitizer test program in about half the CPU time of the default linker (1.0
# against 1.6-2.5 s each), and there are well over a hundred; without it the default one links.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" MIRELTA_HAVE_LLD)
if(MIRELTA_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

if(MIRELTA_FUZZ)
  # Coverage instrumentation for every library the fuzz targets link.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Programs and their .version files go to one folder, so that the program finds the
# engine server and the templates beside itself, as it does when installed.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")

# mirelta_add_library(<target> SOURCES <files...> [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
# A static library whose headers are included as "<folder>/<file>.h" from the source root.
function(mirelta_add_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# mirelta_write_version_file(<executable target>)
# Writes "<executable>.version" beside the program: major.minor.build.revision.
function(mirelta_write_version_file target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E echo "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0"
            > "$<TARGET_FILE:${target}>.version"
    VERBATIM)
endfunction()

# mirelta_test_compile_settings(<target>)
# What every piece of test code compiles with.
function(mirelta_test_compile_settings target)
  target_link_libraries(${target} PRIVATE GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${target} PRIVATE
    MIRELTA_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    MIRELTA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    MIRELTA_BIN_DIR="${PROJECT_BINARY_DIR}/bin")
  # Test code is compiled far more than it runs: in the Check build it is not optimised at
  # all, while the libraries it calls keep the Check build's light optimisation.
  if(CMAKE_BUILD_TYPE STREQUAL "Check")
    target_compile_options(${target} PRIVATE -O0)
  endif()
  # The undefined-behaviour checks are there for the program's code, which the tests run
  # through the libraries; instrumenting GoogleTest's macro expansions as well costs a fifth
  # of every test file's compile and finds nothing there. Test code keeps AddressSanitizer,
  # and the link keeps both runtimes for the libraries.
  if(MIRELTA_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
  endif()
endfunction()

# mirelta_shared_test_objects(<variable> DEPS <targets...> SOURCES <files...>)
# The sources with every test-support file (a name ending in "_support.cpp") replaced by its
# objects, compiled once for all the test programs that list it: some are listed by over
# twenty programs. The first program's DEPS give the support file its include paths.
function(mirelta_shared_test_objects variable)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(sources)
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    if(path MATCHES "_support\\.cpp$")
      file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${path}")
      string(MAKE_C_IDENTIFIER "objects_${relative}" objects)
      if(NOT TARGET ${objects})
        add_library(${objects} OBJECT "${path}")
        target_link_libraries(${objects} PRIVATE ${ARG_DEPS})
        mirelta_test_compile_settings(${objects})
      endif()
      list(APPEND sources "$<TARGET_OBJECTS:${objects}>")
    else()
      list(APPEND sources "${source}")
    endif()
  endforeach()
  set(${variable} ${sources} PARENT_SCOPE)
endfunction()

# mirelta_add_test(<target> SOURCES <files...> [DEPS <targets...>])
# A GoogleTest program registered with CTest. Tests find their input files through
# MIRELTA_FIXTURES_DIR and the built programs through MIRELTA_BIN_DIR.
function(mirelta_add_test target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  mirelta_shared_test_objects(sources SOURCES ${ARG_SOURCES} DEPS ${ARG_DEPS})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
  mirelta_test_compile_settings(${target})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/tests")
  # One CTest entry per test program: a process per test case costs more than the cases
  # themselves under the sanitizers. GoogleTest's own output names any failing case.
  add_test(NAME ${target} COMMAND ${target} --gtest_brief=1
           WORKING_DIRECTORY "${PROJECT_BINARY_DIR}/tests")
  set_tests_properties(${target} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox")
endfunction()

find_package(Threads REQUIRED)
