# orvanta_library(<target> [SOURCES ...] [DEPS ...] [PRIVATE_DEPS ...])
#
# One folder of src/ as one static library. Its headers are reachable as "<folder>/x.h" only
# through this target's usage requirements: each library gets an include root of its own that
# holds a single link to its folder, never src/ itself. A library can therefore include only
# what it links, and a dependency that points back up the layers fails to build.
function(orvanta_include_root target folder_path)
  get_filename_component(leaf ${folder_path} NAME)
  set(root ${CMAKE_BINARY_DIR}/include/${leaf})
  file(MAKE_DIRECTORY ${root})
  if(NOT IS_SYMLINK ${root}/${leaf})
    file(CREATE_LINK ${folder_path} ${root}/${leaf} SYMBOLIC)
  endif()
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

function(orvanta_library target)
  cmake_parse_arguments(LIB "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${target} STATIC ${LIB_SOURCES})
  orvanta_include_root(${target} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${LIB_DEPS} PRIVATE ${LIB_PRIVATE_DEPS})
endfunction()
