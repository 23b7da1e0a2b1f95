# cmake -DWORK_DIR=<scratch folder> -P FirmwareLabelTest.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/../../packaging/FirmwareLabel.cmake")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

function(expect_equal name actual expected)
  if(NOT actual STREQUAL expected)
    message(SEND_ERROR "${name}:\n  got      [${actual}]\n  expected [${expected}]")
  endif()
endfunction()

# What FIRMWAREIDENTITY_ holds -> the label read from it.
string(ASCII 9 tab)
string(ASCII 27 escape)
string(REPEAT "x" 199 filler)
set(digests "set 0123\nsha256 0123 loader\n")
set(names "")
foreach(row
    "label Release 2026-12\n${digests}|Release 2026-12"
    "label Ärger\n${digests}|Ärger"
    "${digests}|"
    "labels Release 7\n${digests}|"
    "label first\nlabel second\n${digests}|second"
    "label ${tab} padded ${tab}\r\n${digests}|padded"
    "label a${tab}b${escape}c\n|a b c"
    "label lists; [brackets] and \\back\\slashes\n|lists; [brackets] and \\back\\slashes"
    "label ${filler}Ö!\n|${filler}")
  string(FIND "${row}" "|" bar REVERSE)
  string(SUBSTRING "${row}" 0 ${bar} text)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${row}" ${bar} -1 expected)
  list(LENGTH names n)
  set(file "${WORK_DIR}/identity-${n}")
  list(APPEND names "${n}")
  file(WRITE "${file}" "${text}")
  brantwick_read_firmware_label("${file}" label)
  expect_equal("label of identity ${n}" "${label}" "${expected}")
endforeach()

# Labels CMake would expand elsewhere come through as they are.
set(expanding [=[Build @PROJECT_VERSION@ ${PROJECT_NAME} $<CONFIG> $ENV{HOME}]=])
file(WRITE "${WORK_DIR}/identity-expanding" "label ${expanding}\n")
brantwick_read_firmware_label("${WORK_DIR}/identity-expanding" label)
expect_equal("label with CMake references" "${label}" "${expanding}")

# A label that is not UTF-8 stops the configuration.
string(ASCII 196 lone_lead_byte)
file(WRITE "${WORK_DIR}/identity-latin1" "label ${lone_lead_byte}rger\n")
file(WRITE "${WORK_DIR}/read-latin1.cmake"
  "include(\"${CMAKE_CURRENT_LIST_DIR}/../../packaging/FirmwareLabel.cmake\")\n"
  "brantwick_read_firmware_label(\"${WORK_DIR}/identity-latin1\" label)\n")
execute_process(COMMAND ${CMAKE_COMMAND} -P "${WORK_DIR}/read-latin1.cmake"
  RESULT_VARIABLE status ERROR_VARIABLE error)
# CMake wraps a message to its width: where depends on the folder's length.
string(REGEX REPLACE "[ \t\r\n]+" " " error "${error}")
if(status EQUAL 0 OR NOT error MATCHES "label is not UTF-8 text")
  message(SEND_ERROR "a Latin-1 label was taken: ${status} ${error}")
endif()

# Label -> package version. Every version is valid for dpkg, and no two
# labels share one.
set(versions "")
foreach(row
    "|1.0.0"
    "R4.2|1.0.0+R4.2"
    "Release.2026.12|1.0.0+Release.2026.12"
    "Release 2026-12|1.0.0+Release.2026.12+ebe66503"
    "release 2026-12|1.0.0+release.2026.12+2e007ba6"
    "Ärger|1.0.0+rger+23c8ef32"
    "Öl|1.0.0+l+81ebde1c"
    "日本|1.0.0+label+cf2abf0c"
    "label|1.0.0+label"
    "~rc1|1.0.0+rc1+35d2c82b")
  string(FIND "${row}" "|" bar)
  string(SUBSTRING "${row}" 0 ${bar} label)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${row}" ${bar} -1 expected)
  brantwick_package_version(1.0.0 "${label}" "" version)
  expect_equal("version for \"${label}\"" "${version}" "${expected}")
  list(APPEND versions "${version}")
endforeach()
brantwick_package_version(1.0.0 "${expanding}" "" version)
expect_equal("version for a label with CMake references" "${version}"
  "1.0.0+Build.PROJECT.VERSION.PROJECT.NAME.CONFIG.ENV.HOME+efec6230")
list(APPEND versions "${version}")

foreach(version ${versions})
  execute_process(COMMAND dpkg --validate-version "${version}"
    RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(SEND_ERROR "dpkg refuses the version ${version}: ${error}")
  endif()
endforeach()
set(distinct ${versions})
list(REMOVE_DUPLICATES distinct)
if(NOT distinct STREQUAL versions)
  message(SEND_ERROR "two labels share a version: ${versions}")
endif()

# The changelog names the label byte for byte.
brantwick_write_changelog("${WORK_DIR}/changelog" brantwick 1.0.0+x "Prüfung ${expanding}"
  "The Brantwick developers <brantwick@example.org>" "Wed, 16 Dec 2026 08:00:00 +0000")
file(READ "${WORK_DIR}/changelog" changelog)
expect_equal("changelog" "${changelog}" "brantwick (1.0.0+x) unstable; urgency=medium

  * Built with the firmware set \"Prüfung ${expanding}\".

 -- The Brantwick developers <brantwick@example.org>  Wed, 16 Dec 2026 08:00:00 +0000
")
brantwick_write_changelog("${WORK_DIR}/unlabelled" brantwick-tools 1.0.0 ""
  "The Brantwick developers <brantwick@example.org>" "Wed, 16 Dec 2026 08:00:00 +0000")
file(READ "${WORK_DIR}/unlabelled" changelog)
if(NOT changelog MATCHES "^brantwick-tools \\(1\\.0\\.0\\) .*\n  \\* Built with an unlabelled firmware set\\.\n")
  message(SEND_ERROR "unlabelled changelog:\n${changelog}")
endif()
