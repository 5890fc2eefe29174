# Each layer's headers are laid out as links in a folder of the layer's own, and only
# that folder is its include path: a layer sees the headers of what it links, nothing else.
function(layer_headers target scope)
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  foreach(header ${ARGN})
    get_filename_component(folder ${root}/${header} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${header} ${root}/${header} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()
