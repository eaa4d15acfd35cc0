# The layers of src/: one library per folder, coffee_<folder>, built from every .cpp file of the
# folder (a new file joins its layer by being there) and linked to exactly the layers it may use.
# scripts/check_layers.py reads the coffee_layer(...) calls of CMakeLists.txt as the table of
# arrows and fails on any #include of src/ against them.
#
# With COFFEE_SHARED_LAYERS each layer is a shared library linked with --no-undefined, so a
# call into a layer that is not among its arrows fails the link of the layer itself. It is for
# the checking build (the clang preset); the program that is installed is built whole.
option(COFFEE_SHARED_LAYERS "Build each layer as a shared library that must link on its own" OFF)

function(coffee_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 layer "" "" "USES")
  if(layer_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "coffee_layer(${name}): unexpected ${layer_UNPARSED_ARGUMENTS}")
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  if(COFFEE_SHARED_LAYERS)
    add_library(coffee_${name} SHARED ${sources})
    target_link_options(coffee_${name} PRIVATE LINKER:--no-undefined)
  else()
    add_library(coffee_${name} STATIC ${sources})
  endif()
  target_include_directories(coffee_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  list(TRANSFORM layer_USES PREPEND coffee_)
  target_link_libraries(coffee_${name} PUBLIC ${layer_USES})
  set_property(GLOBAL APPEND PROPERTY COFFEE_LAYERS coffee_${name})
endfunction()
