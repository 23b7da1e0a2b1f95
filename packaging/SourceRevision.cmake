# The commit a tree was built from, as the package version carries it, so a
# package rebuilt from a later commit upgrades the installed one:
#   git<commit date>.<commit time>.<short hash>   e.g. git20270102.101530.ece0bf4
# Date and time are the committer's, in UTC: dpkg compares them as numbers, so
# a later commit orders after an earlier one even on the same day. A tree with
# changes to tracked files gets "+dirty", which orders after its clean commit.
# Empty when the tree is no git checkout or git cannot read it (a tarball, or a
# folder another user owns): the version is then as it was without git.
include_guard(GLOBAL)

function(brantwick_source_revision source_dir out)
  set(${out} "" PARENT_SCOPE)
  find_package(Git QUIET)
  if(NOT GIT_FOUND)
    return()
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env TZ=UTC
      ${GIT_EXECUTABLE} -C "${source_dir}" log -1 --abbrev=7
        --date=format-local:%Y%m%d.%H%M%S --format=git%cd.%h
    RESULT_VARIABLE status OUTPUT_VARIABLE revision ERROR_QUIET
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR NOT revision MATCHES "^git[0-9]+\\.[0-9]+\\.[0-9a-f]+$")
    return()
  endif()
  execute_process(
    COMMAND ${GIT_EXECUTABLE} -C "${source_dir}" status --porcelain --untracked-files=no
    RESULT_VARIABLE status OUTPUT_VARIABLE changes ERROR_QUIET)
  if(NOT status EQUAL 0 OR NOT changes STREQUAL "")
    string(APPEND revision "+dirty")
  endif()
  set(${out} "${revision}" PARENT_SCOPE)
endfunction()
