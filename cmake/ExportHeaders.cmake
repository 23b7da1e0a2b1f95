# A library exposes its own headers and no others: its folder is linked into
# a staging folder of its own in the build tree, and that staging folder, not
# the source root, is its include directory. "layer/Header.h" then resolves
# for the library itself and for whatever links it, through the links it
# names; a header of a layer it does not link is not found at all.
#
#   brantwick_export_headers(TARGET FOLDER [HEADERS header...])
#
# FOLDER is relative to the source root and is what the includes name
# ("session" for "session/UpdateSession.h"). HEADERS, for a folder that holds
# several targets, stages only those files instead of the whole folder.
# Programs and tests call it too, for the headers of their own folder.
function(brantwick_export_headers target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "HEADERS")
  set(stage "${CMAKE_BINARY_DIR}/exported/${target}")
  set(source "${CMAKE_SOURCE_DIR}/${folder}")
  if(NOT IS_DIRECTORY "${source}")
    message(FATAL_ERROR "brantwick_export_headers(${target}): no folder ${source}")
  endif()
  # A link is only ever unlinked: removing it recursively could reach the
  # source folder behind it.
  if(IS_SYMLINK "${stage}/${folder}")
    file(REMOVE "${stage}/${folder}")
  elseif(IS_DIRECTORY "${stage}/${folder}")
    file(REMOVE_RECURSE "${stage}/${folder}")
  endif()
  if(arg_HEADERS)
    file(MAKE_DIRECTORY "${stage}/${folder}")
    foreach(header ${arg_HEADERS})
      if(NOT EXISTS "${source}/${header}")
        message(FATAL_ERROR "brantwick_export_headers(${target}): no header ${source}/${header}")
      endif()
      file(CREATE_LINK "${source}/${header}" "${stage}/${folder}/${header}" SYMBOLIC)
    endforeach()
  else()
    get_filename_component(parent "${stage}/${folder}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${source}" "${stage}/${folder}" SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${stage}")
  elseif(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE "${stage}")
  else()
    target_include_directories(${target} PUBLIC "${stage}")
  endif()
endfunction()
