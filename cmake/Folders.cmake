# hdw_library(<target> <folder> <deps...>): a library made of every .cpp under <folder>
# (sub-folders "main", a program's entry, and "module", code loaded at run time, excluded), or an
# interface library while the folder has no sources yet.
function(hdw_library target folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/${folder}/main/|/${folder}/(.*/)?module/")
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARGN})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARGN})
  endif()
endfunction()

# hdw_test(<folder> <deps...>): one GoogleTest binary of every .cpp in tests/<folder>.
function(hdw_test folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" name ${folder})
  set(target tests_${name})
  add_executable(${target} ${sources} ${CMAKE_SOURCE_DIR}/tests/TestEnvironment.cpp)
  target_link_libraries(${target} PRIVATE ${ARGN} test_support GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    HDW_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}" HDW_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # Tests read the build's resources folder (generated pictures and seed store included), so a
  # test target built on its own brings it up to date too.
  add_dependencies(${target} bundle_resources bundle_pictures seed_store)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST)
endfunction()
