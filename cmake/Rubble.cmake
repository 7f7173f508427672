# Shared build helpers for the project's own targets.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# Adds every folder below ROOT that holds a CMakeLists.txt, shallowest first, skipping folders whose
# parent folder already has one (the parent adds them itself if it wants them).
function(rubble_add_subdirs root)
  file(GLOB_RECURSE lists RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${root}/*CMakeLists.txt)
  list(SORT lists)
  set(added "")
  foreach(f IN LISTS lists)
    get_filename_component(dir ${f} DIRECTORY)
    set(skip FALSE)
    # RUBBLE_SKIP_DIRS: folders left out of this build tree (work in progress elsewhere).
    foreach(a IN LISTS added RUBBLE_SKIP_DIRS)
      string(FIND "${dir}/" "${a}/" pos)
      if(pos EQUAL 0)
        set(skip TRUE)
      endif()
    endforeach()
    if(NOT skip)
      add_subdirectory(${dir})
      list(APPEND added ${dir})
    endif()
  endforeach()
endfunction()

# Warnings as errors for the project's own code.
function(rubble_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers)
  target_compile_features(${target} PUBLIC cxx_std_20)
endfunction()

# rubble_library(name SOURCES... DEPS ...): a static library of the engine or game, include root src/.
function(rubble_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  rubble_options(${name})
endfunction()

# rubble_test(name SOURCES... DEPS ... [LABELS ...]): a GoogleTest executable registered with CTest.
function(rubble_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_definitions(${name} PRIVATE RUBBLE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             RUBBLE_BINARY_DIR="${PROJECT_BINARY_DIR}")
  rubble_options(${name})
  set(props "")
  if(A_LABELS)
    list(APPEND props LABELS "${A_LABELS}")
  endif()
  if(A_ENV)
    list(APPEND props ENVIRONMENT "${A_ENV}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# rubble_bench(name SOURCES... DEPS ...): a Google Benchmark executable.
function(rubble_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark Threads::Threads)
  target_compile_definitions(${name} PRIVATE RUBBLE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  rubble_options(${name})
endfunction()

if(RUBBLE_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(RUBBLE_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
find_package(nlohmann_json REQUIRED)
find_package(glm REQUIRED)
find_package(spdlog REQUIRED)
