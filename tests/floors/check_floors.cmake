# The floors: each top-level folder includes only the folders its row names (and itself). The ports are the
# only seams that point up: a lower floor owns the interface, an upper one implements it, so no include of
# an upper floor is ever needed below it. Folders beside the floors (tests, bench, fuzz) may include anything.
# The build reads the same table (CMakeLists.txt includes this file): each floor's library sees only these.
#
#   cmake -DROOT=<source tree> -P check_floors.cmake
#
# Fails with "<file>:<line>: ... includes <header> (<floor> may not include <floor>)" for every upward include.
set(ZQ_FLOORS
    "frontends/qt:client buddy ui/messaging ui/shell protocol transport config platform core"
    "frontends/text:client buddy ui/messaging ui/shell protocol transport config platform core"
    "client:buddy ui/messaging ui/shell protocol transport config platform core"
    "buddy:ui/messaging ui/shell protocol transport config platform core"
    "ui/messaging:ui/shell protocol config platform core"
    "ui/shell:protocol config platform core"
    "protocol:platform core"
    "transport:config platform core"
    "config:platform core"
    "platform:core"
    "core:"
    "server:protocol transport config platform core"
    "tools:frontends/qt client buddy ui/messaging ui/shell protocol transport config platform core"
    "tests:*" "bench:*" "fuzz:*")

set(floor_names "")
foreach(row ${ZQ_FLOORS})
    string(REGEX MATCH "^([^:]*):(.*)$" _ "${row}")
    list(APPEND floor_names "${CMAKE_MATCH_1}")
    string(REPLACE " " ";" allowed "${CMAKE_MATCH_2}")
    set("allowed_${CMAKE_MATCH_1}" "${CMAKE_MATCH_1};${allowed}")
endforeach()

if(NOT CMAKE_SCRIPT_MODE_FILE)
    return()  # included by the build for the table
endif()

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
    message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P check_floors.cmake")
endif()

# The floor a path in the tree belongs to: the longest floor name it starts with.
function(floor_of path out)
    set(best "")
    foreach(name ${floor_names})
        string(LENGTH "${name}" n)
        string(LENGTH "${path}/" have)
        if(n GREATER_EQUAL have)
            continue()
        endif()
        string(SUBSTRING "${path}/" 0 ${n} head)
        string(SUBSTRING "${path}/" ${n} 1 next)
        if(head STREQUAL name AND next STREQUAL "/")
            string(LENGTH "${best}" b)
            if(n GREATER b)
                set(best "${name}")
            endif()
        endif()
    endforeach()
    set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(failures 0)
set(sources "")
foreach(name ${floor_names})
    file(GLOB_RECURSE found RELATIVE "${ROOT}" "${ROOT}/${name}/*.h" "${ROOT}/${name}/*.cpp")
    list(APPEND sources ${found})
endforeach()
list(REMOVE_DUPLICATES sources)
list(SORT sources)
foreach(source ${sources})
    floor_of("${source}" from)
    if(from STREQUAL "" OR "*" IN_LIST "allowed_${from}")
        continue()
    endif()
    # One list entry per line (empty ones too, for the line numbers); what CMake's lists would split or
    # group on is blanked first.
    file(READ "${ROOT}/${source}" text)
    string(REGEX REPLACE "[][;\\]" "_" text "${text}")
    string(REPLACE "\n" ";" all_lines "${text}")
    set(number 0)
    foreach(line IN LISTS all_lines)
        math(EXPR number "${number} + 1")
        if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
            continue()
        endif()
        set(header "${CMAKE_MATCH_1}")
        floor_of("${header}" to)
        if(to STREQUAL "" OR to IN_LIST "allowed_${from}")
            continue()
        endif()
        message("${source}:${number}: includes \"${header}\" (${from} may not include ${to})")
        math(EXPR failures "${failures} + 1")
    endforeach()
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} include(s) point up a floor")
endif()
message(STATUS "every include points down a floor")
