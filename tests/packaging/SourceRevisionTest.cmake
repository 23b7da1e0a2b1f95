# cmake -DWORK_DIR=<scratch folder> -P SourceRevisionTest.cmake
# The commit in the package version, on a scratch repository whose commits
# have dates set here.
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/../../packaging/FirmwareLabel.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/../../packaging/SourceRevision.cmake")
file(REMOVE_RECURSE "${WORK_DIR}")
set(repo "${WORK_DIR}/repo")
file(MAKE_DIRECTORY "${repo}")
# The scratch folder may lie inside this project's checkout: git must not
# find that one.
set(ENV{GIT_CEILING_DIRECTORIES} "${WORK_DIR}")

function(expect_equal name actual expected)
  if(NOT actual STREQUAL expected)
    message(SEND_ERROR "${name}:\n  got      [${actual}]\n  expected [${expected}]")
  endif()
endfunction()

function(git)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${GIT_ENV}
      ${GIT_EXECUTABLE} -C "${repo}" ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE error
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "git ${ARGN}: ${error}")
  endif()
  set(git_output "${output}" PARENT_SCOPE)
endfunction()

# Commits `file` with `content` at `date` (ISO 8601 with its zone); the
# revision and the package version it gives with the label "R4.2".
function(commit_at file content date out_revision out_version)
  file(WRITE "${repo}/${file}" "${content}")
  git(add "${file}")
  set(GIT_ENV "GIT_COMMITTER_DATE=${date}" "GIT_AUTHOR_DATE=${date}")
  git(-c user.name=Test -c user.email=test@example.org commit -q -m "${file}")
  brantwick_source_revision("${repo}" revision)
  brantwick_package_version(1.0.0 R4.2 "${revision}" version)
  set(${out_revision} "${revision}" PARENT_SCOPE)
  set(${out_version} "${version}" PARENT_SCOPE)
endfunction()

function(expect_later earlier later)
  execute_process(COMMAND dpkg --compare-versions "${later}" gt "${earlier}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(SEND_ERROR "dpkg does not order ${later} after ${earlier}")
  endif()
  execute_process(COMMAND dpkg --validate-version "${later}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(SEND_ERROR "dpkg refuses the version ${later}")
  endif()
endfunction()

find_package(Git REQUIRED)

# No git checkout: no revision, the version as without git.
brantwick_source_revision("${repo}" revision)
expect_equal("revision outside git" "${revision}" "")
brantwick_package_version(1.0.0 R4.2 "${revision}" version)
expect_equal("version outside git" "${version}" "1.0.0+R4.2")

git(init -q)
# The committer's date in UTC: 12:15:30 at +02:00 is 10:15:30.
commit_at(a "1\n" "2027-01-02T12:15:30+02:00" first_revision first)
git(rev-parse --short=7 HEAD)
expect_equal("revision" "${first_revision}" "git20270102.101530.${git_output}")
expect_equal("version" "${first}" "1.0.0+R4.2+${first_revision}")

# Later the same day, and the next day: each orders after the one before,
# whatever the hashes.
commit_at(b "2\n" "2027-01-02T10:15:31+00:00" second_revision second)
expect_later("${first}" "${second}")
commit_at(c "3\n" "2027-01-03T00:00:00+00:00" third_revision third)
expect_later("${second}" "${third}")
# A commit date past midnight in UTC, earlier in the committer's zone.
commit_at(d "4\n" "2027-01-02T23:30:00-02:00" fourth_revision fourth)
expect_later("${third}" "${fourth}")

# Changes to a tracked file: it still builds, marked dirty, and orders after
# its clean commit and before the next one.
file(WRITE "${repo}/a" "changed\n")
brantwick_source_revision("${repo}" dirty_revision)
expect_equal("dirty revision" "${dirty_revision}" "${fourth_revision}+dirty")
brantwick_package_version(1.0.0 R4.2 "${dirty_revision}" dirty)
expect_later("${fourth}" "${dirty}")
commit_at(a "changed\n" "2027-01-04T08:00:00+00:00" fifth_revision fifth)
expect_later("${dirty}" "${fifth}")
# A file git does not track (a build folder, a firmware set) is no change.
file(WRITE "${repo}/untracked" "x\n")
brantwick_source_revision("${repo}" revision)
expect_equal("revision with an untracked file" "${revision}" "${fifth_revision}")

# The hashed form of a label keeps the revision last.
brantwick_package_version(1.0.0 "Release 2026-12" "${fifth_revision}" version)
expect_equal("hashed label with revision" "${version}"
  "1.0.0+Release.2026.12+ebe66503+${fifth_revision}")
brantwick_package_version(1.0.0 "" "${fifth_revision}" version)
expect_equal("no label with revision" "${version}" "1.0.0+${fifth_revision}")
