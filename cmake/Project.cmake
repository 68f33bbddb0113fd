# Small helpers shared by the CMakeLists of every directory. Each one fails the configure step
# on an empty source list or an unknown keyword, so that a slip in a list cannot drop a target.

function(project_check_arguments function_name)
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${function_name}: unknown arguments: ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "${function_name}: no SOURCES given")
  endif()
endfunction()

# Fails the configure step when one of the files does not exist: for files that CMake only
# passes on (scripts, resources pulled in by a resource script), which it would not check.
function(project_require_files)
  foreach(file ${ARGN})
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "missing file: ${file}")
    endif()
  endforeach()
endfunction()

# Our own code compiles with warnings as errors; third-party code does not.
function(project_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# A static library from a list of sources. LINK names the targets it uses.
function(project_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  project_check_arguments(project_library)
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  project_strict(${name})
endfunction()

# A deliverable program from a list of sources, put into DIST_DIR. WIN32 makes a GUI program.
function(project_program name)
  cmake_parse_arguments(ARG "WIN32" "" "SOURCES;LINK" ${ARGN})
  project_check_arguments(project_program)
  if(ARG_WIN32)
    add_executable(${name} WIN32 ${ARG_SOURCES})
  else()
    add_executable(${name} ${ARG_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${DIST_DIR}")
  project_strict(${name})
endfunction()

# A GoogleTest binary from a list of sources, registered with CTest. Under the win64
# preset CTest runs it through Wine (the cross-compiling emulator).
function(project_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;LABELS" ${ARGN})
  project_check_arguments(project_gtest)
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gmock GTest::gtest_main)
  project_strict(${name})
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set_tests_properties(${name} PROPERTIES LABELS "unit;${ARG_LABELS}")
endfunction()

# End-to-end test modules of one folder (tests/e2e/<posix|win>), each one CTest test
# e2e_<module>. They find the programs in DIST_DIR and share tests/e2e/harness.py;
# tests/e2e/run_module.py runs each and removes its Wine prefixes after a green run.
function(project_e2e folder)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  project_check_arguments(project_e2e)
  set(dir "${CMAKE_CURRENT_SOURCE_DIR}/${folder}")
  foreach(script ${ARG_SOURCES})
    project_require_files("${dir}/${script}")
    get_filename_component(module "${script}" NAME_WE)
    add_test(NAME e2e_${module}
      COMMAND ${PYTHON3} "${CMAKE_CURRENT_SOURCE_DIR}/e2e/run_module.py" ${module}
      WORKING_DIRECTORY "${dir}")
    set_tests_properties(e2e_${module} PROPERTIES LABELS e2e
      ENVIRONMENT "PLATFORM=${PROJECT_PLATFORM};DIST_DIR=${DIST_DIR};BUILD_DIR=${CMAKE_BINARY_DIR};SOURCE_DIR=${CMAKE_SOURCE_DIR};PYTHONPATH=${CMAKE_CURRENT_SOURCE_DIR}/e2e")
  endforeach()
endfunction()

# The Win32 import libraries, as targets so that every name in a LINK list must be a target.
function(project_system_libraries)
  foreach(lib ${ARGN})
    add_library(win32::${lib} INTERFACE IMPORTED GLOBAL)
    set_property(TARGET win32::${lib} PROPERTY IMPORTED_LIBNAME ${lib})
  endforeach()
endfunction()
