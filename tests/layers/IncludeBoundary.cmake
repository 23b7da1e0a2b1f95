# Compiles two one-line files against the include directories a library
# hands to whatever links it: one including the library's own header, which
# must compile, and one including a header of a layer above it, which must
# fail because the header is not found. The first keeps the second honest: a
# broken command line fails both.
#   cmake -DCOMPILER=... -DINCLUDES=a|b|c -DOWN=layer/Own.h -DABOVE=layer/Other.h
#         -DWORK_DIR=... -P IncludeBoundary.cmake
foreach(var COMPILER INCLUDES OWN ABOVE WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "IncludeBoundary.cmake needs -D${var}=")
  endif()
endforeach()
string(REPLACE "|" ";" includes "${INCLUDES}")
set(flags -std=c++20 -fsyntax-only -x c++)
foreach(dir ${includes})
  list(APPEND flags "-I${dir}")
endforeach()
file(MAKE_DIRECTORY "${WORK_DIR}")

function(compile header result_var output_var)
  string(MAKE_C_IDENTIFIER "${header}" name)
  set(file "${WORK_DIR}/${name}.cpp")
  file(WRITE "${file}" "#include \"${header}\"\n")
  execute_process(COMMAND "${COMPILER}" ${flags} "${file}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${result_var} "${result}" PARENT_SCOPE)
  set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

compile("${OWN}" own_result own_output)
if(NOT own_result EQUAL 0)
  message(FATAL_ERROR "${OWN} does not compile with the library's own include directories:\n${own_output}")
endif()
compile("${ABOVE}" above_result above_output)
if(above_result EQUAL 0)
  message(FATAL_ERROR "${ABOVE} compiles with the include directories of a layer below it")
endif()
string(FIND "${above_output}" "${ABOVE}: No such file or directory" found)
if(found EQUAL -1)
  message(FATAL_ERROR "${ABOVE} failed for another reason than not being found:\n${above_output}")
endif()
message(STATUS "${OWN} compiles; ${ABOVE}: No such file or directory")
