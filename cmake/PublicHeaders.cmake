# personnel_public_headers(<target> <header>...): the headers of <target> that its users may
# include, as "<folder>/<header>" with <folder> the target's folder below src/. The target's
# include folder holds links to these headers alone, so a header left off the list, or one of a
# library a target does not link, fails to compile where it is included.
function(personnel_public_headers target)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  foreach(header ${ARGN})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${root}/${folder}/${header} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
