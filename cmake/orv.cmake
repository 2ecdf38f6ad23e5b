# orv_folder(<lib> FOLDER <path below src> [DEPS <targets...>] [TEST_DEPS <targets...>])
#
# Builds every *.cpp of the folder except *_test.cpp into the static library <lib>
# (shared with ORV_SHARED_LIBS, all in the build's lib folder),
# which links the DEPS: only libraries of folders below this one (the layer
# check, scripts/layerCheck, says so when one does not).
# Each <module>_test.cpp becomes one test binary whose tests are named
# "<folder>/<module>/<Suite>.<Test>", so that `ctest -R '^core/'` runs one folder.
# The tests of platform and core run with the plain test main; those of every
# folder from system up with the one that writes the events log; those of the
# user-interface folders (ORV_UI_FOLDERS) with the one that also makes the
# QApplication, on Qt's offscreen platform, which CTest sets too.
# The user-interface folders, whose tests run with a QApplication.
set(ORV_UI_FOLDERS uiservices uiservices/prompts frame search collections vocabularies views views/dragDrop inspector findui
    findui/findDuplicates exchange
    uiservices/autoUpdate uiservices/batchCatalog uiservices/catalogSelection app)

function(orv_folder lib)
  cmake_parse_arguments(ARG "" "FOLDER" "DEPS;TEST_DEPS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  list(REMOVE_ITEM sources ${tests})
  if(ORV_SHARED_LIBS)
    add_library(${lib} SHARED ${sources})
    # No export macro: the objects compile as in the static build. All the
    # folders' libraries in one folder of the build: a program's run path
    # names that one folder, and the loader looks for each library (the
    # system's too) there alone instead of in every folder's.
    set_target_properties(${lib} PROPERTIES DEFINE_SYMBOL "" LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
  else()
    add_library(${lib} STATIC ${sources})
  endif()
  target_include_directories(${lib} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${lib} PUBLIC ${ARG_DEPS} Threads::Threads)
  if(ORV_TESTS)
    foreach(test ${tests})
      get_filename_component(name ${test} NAME_WE)
      string(REGEX REPLACE "_test$" "" module ${name})
      string(REPLACE "/" "_" flat ${ARG_FOLDER})
      set(target test_${flat}_${module})
      add_executable(${target} ${test})
      set(properties TIMEOUT 300)
      if(ARG_FOLDER STREQUAL "platform" OR ARG_FOLDER STREQUAL "core")
        set(testmain orv_testmain)
      elseif(ARG_FOLDER IN_LIST ORV_UI_FOLDERS)
        set(testmain orv_testmain_ui)
        list(APPEND properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
      else()
        set(testmain orv_testmain_events)
      endif()
      target_link_libraries(${target} PRIVATE ${lib} ${ARG_TEST_DEPS} ${testmain})
      gtest_discover_tests(${target}
        TEST_PREFIX "${ARG_FOLDER}/${module}/"
        DISCOVERY_TIMEOUT 60
        PROPERTIES ${properties})
    endforeach()
  endif()
endfunction()

# The folders' libraries, highest layer first, for the programs outside the
# folders (benchmarks, fuzz targets): each links the library of the highest
# folder it includes, and through it the folders below. A new folder whose
# headers such a program includes goes in at its place.
set(ORV_LAYER_LIBRARIES "app=orv_app" "findui/find=orv_findui_find" "inspector/window=orv_inspector" "inspector=orv_inspector_model" "exchange=orv_exchange" "collections=orv_collections" "vocabularies=orv_vocabularies" "search=orv_search" "frame/filter=orv_frame_filter" "frame/match=orv_frame_match" "frame/mainMenu=orv_frame_mainmenu" "frame/submenus=orv_frame_submenus" "frame/menuState=orv_frame_menustate" "frame/menus=orv_frame_menus" "frame=orv_frame" "uiservices/prompts=orv_prompts" "uiservices=orv_uiservices" "startup=orv_startup" "generator=orv_generator" "generatorlink=orv_generatorlink" "catalogmedia=orv_catalogmedia" "archives=orv_archives" "tools=orv_tools" "imaging=orv_imaging" "readers/media=orv_readers_media" "readers/image=orv_readers_image" "scan=orv_scan" "catalogfiles=orv_catalogfiles" "database=orv_database" "prefs=orv_prefs" "system=orv_system" "core=orv_core" "resources=orv_resources" "platform=orv_platform")

# orv_layer_library(<source> <out-var>): the library that <source> needs.
function(orv_layer_library source out)
  file(STRINGS ${source} includes REGEX "^#include \"[a-z/]+/[A-Za-z0-9_]+\\.h\"")
  foreach(pair ${ORV_LAYER_LIBRARIES})
    string(REPLACE "=" ";" pair ${pair})
    list(GET pair 0 folder)
    list(GET pair 1 library)
    foreach(line ${includes})
      if(line MATCHES "^#include \"${folder}/[A-Za-z0-9_]+\\.h\"")
        set(${out} ${library} PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endforeach()
  set(${out} orv_platform PARENT_SCOPE)
endfunction()

# orv_test_without_jpeg_road(<test target> <name>): the whole test program once
# more as the CTest entry <name>, with the quick JPEG road switched off
# (ORV_JPEG_FAST=0 in its environment), so that its JPEG cases run on
# libjpeg's decode alone as well as on the quick road.
function(orv_test_without_jpeg_road target name)
  if(TARGET ${target})
    add_test(NAME ${name} COMMAND ${target})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600 ENVIRONMENT "ORV_JPEG_FAST=0")
  endif()
endfunction()
