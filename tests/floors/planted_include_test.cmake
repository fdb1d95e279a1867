# The floor check on a tiny tree of its own: clean, it passes; with one upward include planted in core/, it
# fails and names the file, the line and the two floors.
#
#   cmake -DCHECKER=<check_floors.cmake> -DWORK=<private folder> -P planted_include_test.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/core/package.h" "#pragma once\nstruct CPackage {};\n")
file(WRITE "${WORK}/ui/shell/friend_tree.cpp" "#include \"core/package.h\"\n#include \"protocol/messages.h\"\n")
file(WRITE "${WORK}/client/main_dlg.cpp" "#include \"buddy/delivery.h\"\n#include \"ui/shell/friend_tree.h\"\n")

function(run_checker out_result out_output)
    execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${WORK} -P "${CHECKER}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(${out_result} "${result}" PARENT_SCOPE)
    set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

run_checker(result output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the clean tree fails the check:\n${output}")
endif()

# The upward include sits on line 4, after an empty line and a line CMake's lists would split.
file(WRITE "${WORK}/core/package.cpp"
    "#include \"core/package.h\"\n\nint sizes[2] = {1, 2}; int more;\n#include \"client/main_dlg.h\"\n")
run_checker(result output)
if(result EQUAL 0)
    message(FATAL_ERROR "the planted upward include passed the check:\n${output}")
endif()
set(expected "core/package.cpp:4: includes \"client/main_dlg.h\" (core may not include client)")
string(FIND "${output}" "${expected}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "the check does not name the planted include as\n  ${expected}\nit said:\n${output}")
endif()
string(FIND "${output}" "friend_tree.cpp" at)
if(NOT at EQUAL -1)
    message(FATAL_ERROR "the check blames a downward include:\n${output}")
endif()
file(REMOVE_RECURSE "${WORK}")
message(STATUS "the planted upward include fails the check")
