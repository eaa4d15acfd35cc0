# The layers of src/: one library per folder, coffee_<folder>, built from every .cpp file of the
# folder (a new file joins its layer by being there) and linked to exactly the layers it may use.
# scripts/check_layers.py reads the coffee_layer(...) calls of CMakeLists.txt as the table of
# arrows and fails on any #include of src/ against them. It runs as the first step of every
# build: each layer's library and the program wait for it, so an include against the arrows stops
# `cmake --build` of any preset with the check's own lines before anything is compiled.
#
# With COFFEE_CHECK_LAYER_LINKS each layer's objects are linked a second time, on their own, as a
# shared library (coffee_<folder>_alone) with --no-undefined against the shared libraries of the
# layers it uses alone, so a call into a layer that is not among its arrows fails that link. The
# program and the tests still link the static layers, as every other build does.
option(COFFEE_CHECK_LAYER_LINKS "Link each layer on its own to check its arrows" OFF)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
# Every file the check reads: a new file or folder of src/ is seen at the next build.
file(GLOB_RECURSE coffee_checked_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp
     ${PROJECT_SOURCE_DIR}/src/*.h)
set(coffee_layer_stamp ${PROJECT_BINARY_DIR}/layers.checked)
add_custom_command(
  OUTPUT ${coffee_layer_stamp}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/check_layers.py ${PROJECT_SOURCE_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${coffee_layer_stamp}
  DEPENDS ${coffee_checked_files} ${PROJECT_SOURCE_DIR}/CMakeLists.txt
          ${PROJECT_SOURCE_DIR}/scripts/check_layers.py
  COMMENT "Checking every include of src/ against the layers' arrows"
  VERBATIM)
add_custom_target(coffee_layer_check DEPENDS ${coffee_layer_stamp})

function(coffee_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 layer "" "" "USES")
  if(layer_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "coffee_layer(${name}): unexpected ${layer_UNPARSED_ARGUMENTS}")
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  list(TRANSFORM layer_USES PREPEND coffee_ OUTPUT_VARIABLE uses)
  add_library(coffee_${name} STATIC ${sources})
  add_dependencies(coffee_${name} coffee_layer_check)
  target_include_directories(coffee_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(coffee_${name} PUBLIC ${uses})
  set_property(GLOBAL APPEND PROPERTY COFFEE_LAYERS coffee_${name})
  if(COFFEE_CHECK_LAYER_LINKS)
    set_target_properties(coffee_${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    list(TRANSFORM uses APPEND _alone OUTPUT_VARIABLE alone)
    add_library(coffee_${name}_alone SHARED $<TARGET_OBJECTS:coffee_${name}>)
    target_link_libraries(coffee_${name}_alone PRIVATE ${alone})
    target_link_options(coffee_${name}_alone PRIVATE LINKER:--no-undefined)
  endif()
endfunction()
