# orv_folder(<lib> FOLDER <path below src> [DEPS <targets...>] [TEST_DEPS <targets...>])
#
# Builds every *.cpp of the folder except *_test.cpp into the static library <lib>.
# Each <module>_test.cpp becomes one test binary whose tests are named
# "<folder>/<module>/<Suite>.<Test>", so that `ctest -R '^core/'` runs one folder.
function(orv_folder lib)
  cmake_parse_arguments(ARG "" "FOLDER" "DEPS;TEST_DEPS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  list(REMOVE_ITEM sources ${tests})
  add_library(${lib} STATIC ${sources})
  target_include_directories(${lib} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${lib} PUBLIC ${ARG_DEPS} Threads::Threads)
  if(ORV_TESTS)
    foreach(test ${tests})
      get_filename_component(name ${test} NAME_WE)
      string(REGEX REPLACE "_test$" "" module ${name})
      string(REPLACE "/" "_" flat ${ARG_FOLDER})
      set(target test_${flat}_${module})
      add_executable(${target} ${test})
      target_link_libraries(${target} PRIVATE ${lib} ${ARG_TEST_DEPS} orv_testsupport)
      gtest_discover_tests(${target}
        TEST_PREFIX "${ARG_FOLDER}/${module}/"
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300)
    endforeach()
  endif()
endfunction()
