# Build helpers shared by every area.

if(KV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(KV_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(KV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KV_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Builds a test program without the programs the integration tests start, so one
# folder's tests can be built while another folder of the tree does not build.
option(KV_TESTS_ALONE "Test programs do not depend on the launcher and the stand-ins" OFF)

# Clang 14 leaves C++14 sized deallocation off unless asked (GCC has it on): on,
# so `delete` and the sized operator delete reach the replaced operators
# (libs/heap/NewDelete.cpp) the same way with either compiler.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fsized-deallocation>)
endif()

set(KV_SOURCE_ROOT ${CMAKE_SOURCE_DIR})
set(KV_RUN_UNDER_X ${CMAKE_SOURCE_DIR}/scripts/run-under-xvfb)

# Warnings on our own code only; errors only with KV_WARNINGS_AS_ERRORS (scripts/build,
# and so CI, turns it on; a plain cmake build with a newer compiler is not stopped by
# a warning that compiler adds).
function(kv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(KV_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # GCC's uninitialised-use analysis gives false alarms on instrumented code
  # (std::regex, std::function); the plain build keeps the warning.
  if((KV_SANITIZE OR KV_TSAN) AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
endfunction()

# kv_add_subdirectories(dir): adds every direct subfolder of dir that has a CMakeLists.txt.
function(kv_add_subdirectories dir)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

function(kv_add_optional_subdirectory dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# kv_library(name [SOURCES ...] [GLOB] [DEPS ...]): a static library of our code.
# With GLOB every .cpp of the folder is a source. The include root is the project
# root, so headers are included as "libs/text/ByteBuffer.h".
function(kv_library name)
  cmake_parse_arguments(A "GLOB" "" "SOURCES;DEPS;EXCLUDE" ${ARGN})
  set(sources ${A_SOURCES})
  if(A_GLOB)
    file(GLOB globbed CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
    foreach(ex ${A_EXCLUDE})
      list(REMOVE_ITEM globbed ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
    endforeach()
    list(APPEND sources ${globbed})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${KV_SOURCE_ROOT} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${A_DEPS} Threads::Threads)
  kv_warnings(${name})
  set_property(GLOBAL APPEND PROPERTY KV_LIBRARIES ${name})
endfunction()

# Links what every executable of ours needs, whole: the replaced global operator
# new and delete (libs/heap/) and the runtime's first static initialiser
# (libs/runtime/).
function(kv_executable_common target)
  kv_warnings(${target})
  foreach(whole kv_heap_new kv_runtime_start)
    if(TARGET ${whole})
      target_link_libraries(${target} PRIVATE ${whole})
    endif()
  endforeach()
endfunction()

function(kv_executable name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${KV_SOURCE_ROOT} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PRIVATE ${A_DEPS} Threads::Threads)
  kv_executable_common(${name})
endfunction()

# kv_test(name LABEL unit|integration|gui|e2e SOURCES ... DEPS ...)
# unit and integration tests are registered one CTest test per GoogleTest case;
# gui and e2e binaries run whole, each under its own Xvfb.
include(GoogleTest)
function(kv_test name)
  cmake_parse_arguments(A "" "LABEL;TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT A_LABEL)
    set(A_LABEL unit)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  # Every test program's transfers run in this build's transfer program.
  add_executable(${name} ${A_SOURCES} ${CMAKE_SOURCE_DIR}/tests/TransferProgramForTests.cpp)
  target_include_directories(${name} PRIVATE ${KV_SOURCE_ROOT} ${CMAKE_SOURCE_DIR}/tests ${CMAKE_BINARY_DIR}/generated)
  # gtest_main gives the programs their main; one that defines its own keeps it.
  target_link_libraries(${name} PRIVATE ${A_DEPS} kv_http kv_test_support GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  kv_executable_common(${name})
  target_compile_definitions(${name} PRIVATE
    KV_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    KV_BUILD_DIR="${CMAKE_BINARY_DIR}")
  if(NOT KV_TESTS_ALONE)
    add_dependencies(${name} kv_test_programs)
  endif()
  if(A_LABEL STREQUAL "gui" OR A_LABEL STREQUAL "e2e")
    add_test(NAME ${name} COMMAND ${KV_RUN_UNDER_X} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES LABELS ${A_LABEL} TIMEOUT ${A_TIMEOUT})
  else()
    # A parameterized case is named by its test's name generator alone, not
    # followed by its printed parameter (bytes, pointer values included).
    gtest_discover_tests(${name}
      NO_PRETTY_VALUES
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${A_LABEL} TIMEOUT ${A_TIMEOUT})
  endif()
endfunction()

# kv_test_dir(DEPS ...): one test program per *Test.cpp of the folder; the label
# comes from the name: ...IntegrationTest.cpp, ...GuiTest.cpp, ...E2eTest.cpp,
# otherwise unit. Extra shared sources of the folder (not ending in Test.cpp) are
# compiled into every program of the folder; a shared *Main.cpp only into those
# that have no main() of their own.
function(kv_test_dir)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(REMOVE_ITEM helpers ${tests} "")
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix "${rel}")
  foreach(t ${tests})
    get_filename_component(base ${t} NAME_WE)
    set(label unit)
    if(base MATCHES "IntegrationTest$")
      set(label integration)
    elseif(base MATCHES "GuiTest$")
      set(label gui)
    elseif(base MATCHES "E2eTest$")
      set(label e2e)
    endif()
    # A test program with its own main() leaves out the folder's shared *Main.cpp.
    set(program_helpers ${helpers})
    file(STRINGS ${t} own_main REGEX "^int main\\(")
    if(own_main)
      list(FILTER program_helpers EXCLUDE REGEX "Main\\.cpp$")
    endif()
    kv_test(test_${prefix}_${base} LABEL ${label} SOURCES ${t} ${program_helpers} DEPS ${A_DEPS})
  endforeach()
endfunction()

# kv_fuzz(name SOURCES ... DEPS ...): a libFuzzer target (only with KV_FUZZ).
function(kv_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${KV_SOURCE_ROOT} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PRIVATE ${A_DEPS} Threads::Threads)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  kv_executable_common(${name})
  # Its seeds live in fuzz/corpus/<name without fuzz_>; run-fuzzer fails without them.
  string(REGEX REPLACE "^fuzz_" "" seeds ${name})
  add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/scripts/run-fuzzer $<TARGET_FILE:${name}>
           ${CMAKE_SOURCE_DIR}/fuzz/corpus/${seeds})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 120)
endfunction()

# kv_launcher_sources([EXCLUDE file...]): adds every .cpp of the calling launcher
# folder to the launcher library.
function(kv_launcher_sources)
  cmake_parse_arguments(A "" "" "EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex ${A_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  target_sources(kv_launcher PRIVATE ${sources})
endfunction()
