# ctest labels that say which code a test can reach, so that `scripts/test
# --quick` runs, after a change, only the tests the change can affect:
#
# - "layer:X" for each layer X of PINDARO_LAYERS whose headers the test's file
#   includes, itself or through the test headers it includes. A test reaches
#   the code of X and of every layer X stands on (build/layers.txt holds that
#   reach), so a change in layer L is tested by the tests labelled with any
#   layer whose reach holds L.
# - "layer:cli/gui" and "layer:app" besides for a test that runs the built
#   programs (it names PINDARO_BIN_DIR): what it reaches is the whole tool and
#   the whole program, whatever it includes.
# - "file:PATH" for the test's file and each test header it reads, so that a
#   change to a test or to a helper of the tests runs the tests that read it.
#
# A test left without labels is given the top layers' by
# pindaro_label_the_rest, so that every change runs it.

set(PINDARO_REACHED_BY_ALL "layer:app;layer:cli/gui")

# The layer an include such as "tlm/gui/frm_tlm_data.h" or
# "ui/platform/platform.h" belongs to, into `out` (empty for none).
function(pindaro_include_layer include out)
  get_filename_component(folder ${include} DIRECTORY)
  while(folder AND NOT DEFINED PINDARO_REACH_${folder})
    get_filename_component(folder ${folder} DIRECTORY)
  endwhile()
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

# The labels of a test file (absolute path), into `out`. The file and the test
# headers it reads are configure dependencies, so an include added to a test
# labels it anew at the next build.
function(pindaro_test_file_labels file out)
  set(todo ${file})
  set(seen)
  set(labels)
  while(todo)
    list(POP_FRONT todo current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${current})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${current})
    list(APPEND labels "file:${relative}")
    get_filename_component(folder ${current} DIRECTORY)
    file(STRINGS ${current} lines REGEX "^#include \"|PINDARO_BIN_DIR")
    foreach(line IN LISTS lines)
      if(line MATCHES "^#include \"([^\"]+)\"")
        set(include ${CMAKE_MATCH_1})
        if(EXISTS ${folder}/${include})
          get_filename_component(helper ${folder}/${include} ABSOLUTE)
          list(APPEND todo ${helper})
        else()
          pindaro_include_layer(${include} layer)
          if(layer)
            list(APPEND labels "layer:${layer}")
          endif()
        endif()
      elseif(line MATCHES "PINDARO_BIN_DIR")
        list(APPEND labels ${PINDARO_REACHED_BY_ALL})
      endif()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES labels)
  set(${out} "${labels}" PARENT_SCOPE)
endfunction()

# The core tests are found in the test executable when it is built, one ctest
# entry per case, named SUITE.CASE; each suite lies in one file. This writes a
# ctest script that labels each entry by its suite's file, run after the
# discovered tests are added.
function(pindaro_label_core_tests target)
  set(script "# Made by cmake/test_labels.cmake: the labels of each suite's file.\n")
  foreach(file IN LISTS ARGN)
    pindaro_test_file_labels(${file} labels)
    file(STRINGS ${file} lines REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\( *[A-Za-z0-9_]+ *,")
    list(TRANSFORM lines REPLACE "^[A-Z_]+\\( *([A-Za-z0-9_]+).*$" "\\1")
    list(REMOVE_DUPLICATES lines)
    foreach(suite IN LISTS lines)
      string(APPEND script "set(pindaro_suite_${suite} \"${labels}\")\n")
    endforeach()
  endforeach()
  string(APPEND script "foreach(test IN LISTS ${target}_TESTS)
  string(REGEX REPLACE \"^([^/.]*/)?([A-Za-z0-9_]+)[.].*$\" \"\\\\2\" suite \"\${test}\")
  if(DEFINED pindaro_suite_\${suite})
    set_tests_properties(\"\${test}\" PROPERTIES LABELS \"\${pindaro_suite_\${suite}}\")
  else()
    set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${PINDARO_REACHED_BY_ALL}\")
  endif()
endforeach()
")
  file(WRITE ${CMAKE_BINARY_DIR}/${target}_labels.cmake "${script}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/${target}_labels.cmake)
endfunction()

# Labels a test added with add_test by the files it runs.
function(pindaro_label_test test)
  set(all)
  foreach(file IN LISTS ARGN)
    pindaro_test_file_labels(${file} labels)
    list(APPEND all ${labels})
  endforeach()
  set_tests_properties(${test} PROPERTIES LABELS "${all}")
endfunction()

# Every test of this folder still without labels is reached by every change.
function(pindaro_label_the_rest)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} LABELS labels)
    if(NOT labels)
      set_tests_properties(${test} PROPERTIES LABELS "${PINDARO_REACHED_BY_ALL}")
    endif()
  endforeach()
endfunction()
