# orvanta_include_root(<target> <folder> [<spelling>])
#
# Gives <target> an include root of its own that holds a single link to <folder>, so that its
# headers are reachable as "<spelling>/x.h" (the folder's name unless given) and nothing else
# of src/ is. Whoever links <target> sees the root; whoever does not cannot include from it.
function(orvanta_include_root target folder_path)
  if(ARGC GREATER 2)
    set(spelling ${ARGV2})
  else()
    get_filename_component(spelling ${folder_path} NAME)
  endif()
  string(REPLACE "/" "-" root_name ${spelling})
  set(root ${CMAKE_BINARY_DIR}/include/${root_name})
  get_filename_component(link_parent ${root}/${spelling} DIRECTORY)
  file(MAKE_DIRECTORY ${link_parent})
  if(NOT IS_SYMLINK ${root}/${spelling})
    file(CREATE_LINK ${folder_path} ${root}/${spelling} SYMBOLIC)
  endif()
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# orvanta_library(<target> [SOURCES ...] [DEPS ...] [PRIVATE_DEPS ...])
#
# One folder of src/ as one static library, with its include root (above). A library can
# therefore include only what it links, and a dependency that points back up the layers fails
# to build.
function(orvanta_library target)
  cmake_parse_arguments(LIB "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${target} STATIC ${LIB_SOURCES})
  orvanta_include_root(${target} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${LIB_DEPS} PRIVATE ${LIB_PRIVATE_DEPS})
endfunction()
