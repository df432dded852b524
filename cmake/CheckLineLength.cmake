# Code lines stay within 100 characters. Included at configure time, and run by the build
# (cmake -P) whenever a scanned file changes:
#   cmake -DCLINIC_ROOT=<source folder> [-DCLINIC_STAMP=<file touched when clean>]
#         -P CheckLineLength.cmake
# Characters are counted, not bytes: an Arabic letter is one. Only code is scanned (C++ sources
# and headers, CMake files, shell scripts); golden files, templates and fuzz inputs are data.
if(CMAKE_SCRIPT_MODE_FILE)
    cmake_minimum_required(VERSION 3.25)
endif()

set(clinic_line_limit 100)

# Files whose long lines are still to be wrapped, as globs under the source folder: none now.
# A file listed here is checked as soon as it leaves the list.
set(clinic_line_pending)

# The code files under root, relative to it, without those still pending.
function(clinic_code_files out root)
    set(patterns ${root}/CMakeLists.txt)
    foreach(folder src tests bench tools scripts cmake)
        foreach(kind *.h *.cpp *.cmake *.sh CMakeLists.txt)
            list(APPEND patterns ${root}/${folder}/${kind})
        endforeach()
    endforeach()
    # A build looks again for files added or removed since it was configured.
    set(again)
    if(NOT CMAKE_SCRIPT_MODE_FILE)
        set(again CONFIGURE_DEPENDS)
    endif()
    file(GLOB_RECURSE files ${again} RELATIVE ${root} ${patterns})
    # The small trees this check's own tests run it on hold long lines on purpose.
    list(FILTER files EXCLUDE REGEX "^tests/lines/")
    set(pending_patterns)
    foreach(pattern ${clinic_line_pending})
        list(APPEND pending_patterns ${root}/${pattern})
    endforeach()
    if(pending_patterns)
        file(GLOB pending RELATIVE ${root} ${pending_patterns})
        if(pending)
            list(REMOVE_ITEM files ${pending})
        endif()
    endif()
    list(SORT files)
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# Stops with the file, line and length of every code line over the limit. A file is looked at
# line by line only when some line of it is longer than the limit in bytes; a line of more bytes
# than that is then measured in characters (the bytes that do not continue a UTF-8 sequence).
function(clinic_check_lines root)
    string(REPEAT "[^\n]" ${clinic_line_limit} over)
    set(faults)
    foreach(file ${ARGN})
        file(READ ${root}/${file} text)
        if(NOT text MATCHES "${over}[^\n]")
            continue()
        endif()
        # One list item a line: the characters that take part in list syntax are replaced by
        # others of the same length, and a line ending CR LF ends at the CR.
        string(REPLACE "\r\n" "\n" text "${text}")
        string(REPLACE ";" "," text "${text}")
        string(REPLACE "[" "(" text "${text}")
        string(REPLACE "]" ")" text "${text}")
        string(REPLACE "\\" "/" text "${text}")
        string(REPLACE "\n" ";" lines "${text}")
        set(number 0)
        foreach(line IN LISTS lines)
            math(EXPR number "${number} + 1")
            string(LENGTH "${line}" length)
            if(length LESS_EQUAL clinic_line_limit)
                continue()
            endif()
            string(HEX "${line}" hex)
            string(REGEX MATCHALL ".." bytes "${hex}")
            list(FILTER bytes INCLUDE REGEX "^[89ab]")
            list(LENGTH bytes following)
            math(EXPR length "${length} - ${following}")
            if(length GREATER clinic_line_limit)
                list(APPEND faults "${file}:${number}: ${length} characters")
            endif()
        endforeach()
    endforeach()
    if(faults)
        list(JOIN faults "\n  " shown)
        message(FATAL_ERROR
                "A code line is longer than ${clinic_line_limit} characters:\n  ${shown}")
    endif()
endfunction()

if(NOT CLINIC_ROOT)
    set(CLINIC_ROOT ${CMAKE_SOURCE_DIR})
endif()
clinic_code_files(clinic_line_files ${CLINIC_ROOT})
clinic_check_lines(${CLINIC_ROOT} ${clinic_line_files})
if(CLINIC_STAMP)
    file(TOUCH ${CLINIC_STAMP})
endif()
