# The firmware set's label as the programs show it, and what the Debian
# packages make of it: the version and the changelog. resources/ reads the
# label, packaging/ uses it, and tests/packaging/ runs these with cmake -P.
#
# The label is the release engineer's text. It only ever travels in variables
# and is written with file(WRITE): configure_file, file(CONFIGURE) and
# file(GENERATE) would expand @NAME@, ${NAME} or $<...> inside it.
include_guard(GLOBAL)

# The label of the FIRMWAREIDENTITY_ file `file` (empty when it has none), read
# as the programs read it (images/FirmwareIdentity.cpp): the last "label "
# line, trimmed, cut to 200 bytes before a whole UTF-8 character, control
# characters made spaces. Stops the configuration when it is not UTF-8 text,
# which neither the changelog nor the window could show.
function(brantwick_read_firmware_label file out)
  file(READ "${file}" text)
  string(PREPEND text "\n")
  string(FIND "${text}" "\nlabel " at REVERSE)
  if(at EQUAL -1)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  math(EXPR at "${at} + 7")
  string(SUBSTRING "${text}" ${at} -1 label)
  string(FIND "${label}" "\n" end)
  string(SUBSTRING "${label}" 0 ${end} label)

  string(REGEX REPLACE "^[ \t]+" "" label "${label}")
  string(REGEX REPLACE "[ \t\r]+$" "" label "${label}")
  string(LENGTH "${label}" length)
  if(length GREATER 200)
    string(HEX "${label}" hex)
    set(end 200)
    while(end GREATER 0)
      math(EXPR digit "2 * ${end}")
      string(SUBSTRING "${hex}" ${digit} 1 high)
      if(NOT high MATCHES "^[89ab]$")
        break()
      endif()
      math(EXPR end "${end} - 1")
    endwhile()
    string(SUBSTRING "${label}" 0 ${end} label)
  endif()
  string(ASCII 1 first_control)
  string(ASCII 31 last_control)
  string(ASCII 127 delete)
  string(REGEX REPLACE "[${first_control}-${last_control}${delete}]" " " label "${label}")
  string(REGEX REPLACE "^[ \t]+" "" label "${label}")
  string(REGEX REPLACE "[ \t\r]+$" "" label "${label}")

  # Whole UTF-8 sequences of one to four bytes, checked on the hex digits.
  string(HEX "${label}" hex)
  set(continuation "[89ab][0-9a-f]")
  if(NOT hex MATCHES "^([0-7][0-9a-f]|c[2-9a-f]${continuation}|d[0-9a-f]${continuation}|e[0-9a-f]${continuation}${continuation}|f[0-4]${continuation}${continuation}${continuation})*$")
    message(FATAL_ERROR "${file}: the set's label is not UTF-8 text; make the set again with scripts/make-firmware-set --label")
  endif()
  set(${out} "${label}" PARENT_SCOPE)
endfunction()

# The package version for `program_version` built with the set labelled
# `label`:
#   no label                          1.0.0
#   a label that is a version part    1.0.0+<label>           ("R4.2" -> 1.0.0+R4.2)
#   any other label                   1.0.0+<readable>+<hash> ("Release 2026-12" ->
#                                     1.0.0+Release.2026.12+<8 hex digits>)
# <readable> keeps ASCII letters (in their case), digits, '.' and '~', turns
# every run of other bytes into one '.', and drops leading '.' and '~' and
# trailing '.'; "label" when nothing is left. <hash> is the first 8 hex digits
# of the SHA-256 of the label's bytes. <readable> never holds '+', so a label
# whose readable form lost something never shares a version with one that
# did not, and two such labels differ in the hash.
# A non-empty `revision` (SourceRevision.cmake) follows as the last part:
# 1.0.0+R4.2+git20270102.101530.ece0bf4.
function(brantwick_package_version program_version label revision out)
  if(NOT revision STREQUAL "")
    brantwick_package_version("${program_version}" "${label}" "" version)
    set(${out} "${version}+${revision}" PARENT_SCOPE)
    return()
  endif()
  if(label STREQUAL "")
    set(${out} "${program_version}" PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE "[^A-Za-z0-9.~]+" "." readable "${label}")
  string(REGEX REPLACE "^[.~]+" "" readable "${readable}")
  string(REGEX REPLACE "[.]+$" "" readable "${readable}")
  if(readable STREQUAL label)
    set(${out} "${program_version}+${readable}" PARENT_SCOPE)
    return()
  endif()
  if(readable STREQUAL "")
    set(readable "label")
  endif()
  string(SHA256 digest "${label}")
  string(SUBSTRING "${digest}" 0 8 digest)
  set(${out} "${program_version}+${readable}+${digest}" PARENT_SCOPE)
endfunction()

# Writes `content` to `file` unless it already holds exactly that, so a
# configure run that changes nothing rebuilds nothing. No expansion.
function(brantwick_write_if_changed file content)
  if(EXISTS "${file}")
    file(READ "${file}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${file}" "${content}")
endfunction()

# The Debian changelog of `package` at `version`, naming the set's label
# exactly as it is (UTF-8), or saying the set has none.
function(brantwick_write_changelog file package version label maintainer date)
  if(label STREQUAL "")
    set(line "Built with an unlabelled firmware set.")
  else()
    set(line "Built with the firmware set \"${label}\".")
  endif()
  brantwick_write_if_changed("${file}"
    "${package} (${version}) unstable; urgency=medium\n\n  * ${line}\n\n -- ${maintainer}  ${date}\n")
endfunction()
