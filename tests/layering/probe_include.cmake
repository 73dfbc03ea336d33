# Compiles a one-line file that includes HEADER with nothing but the include directories
# INCLUDES ("|"-separated, as a library publishes them) and checks the result against EXPECT:
#   found    the file compiles (the header is visible from there);
#   missing  the compiler stops because the header cannot be found there.
# HEADER must exist under SOURCE_DIR, so "missing" can only come from the include path.
#   cmake -DCOMPILER=... -DINCLUDES=a|b -DHEADER=game/x.h -DEXPECT=missing -DSOURCE_DIR=...
#         -DWORK_DIR=... -P probe_include.cmake
foreach(var COMPILER INCLUDES HEADER EXPECT SOURCE_DIR WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "probe_include: ${var} is not set")
  endif()
endforeach()
if(NOT EXISTS "${SOURCE_DIR}/${HEADER}")
  message(FATAL_ERROR "probe_include: ${HEADER} does not exist in the source tree; probe another header")
endif()

string(MAKE_C_IDENTIFIER "${HEADER}" stem)
set(probe "${WORK_DIR}/${stem}_${EXPECT}.cpp")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${probe}" "#include \"${HEADER}\"\n")

string(REPLACE "|" ";" dirs "${INCLUDES}")
set(flags)
foreach(dir IN LISTS dirs)
  list(APPEND flags "-I${dir}")
endforeach()
execute_process(COMMAND "${COMPILER}" -std=c++20 -fsyntax-only ${flags} "${probe}"
                RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_VARIABLE output)

if(EXPECT STREQUAL "found")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${HEADER} should be visible from ${INCLUDES}, but:\n${errors}")
  endif()
elseif(EXPECT STREQUAL "missing")
  if(result EQUAL 0)
    message(FATAL_ERROR "${HEADER} compiles from ${INCLUDES}: the layer can include it")
  endif()
  if(NOT errors MATCHES "${HEADER}: No such file or directory|'${HEADER}' file not found")
    message(FATAL_ERROR "the probe of ${HEADER} failed, but not for a missing header:\n${errors}")
  endif()
else()
  message(FATAL_ERROR "probe_include: EXPECT is found or missing, not '${EXPECT}'")
endif()
message(STATUS "${HEADER}: ${EXPECT} from ${INCLUDES}")
