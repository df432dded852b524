# Which way the code may call: the areas use src/core and never src/app; src/core uses no area.
# Included at configure time, and run by the build (cmake -P) whenever a scanned file changes:
#   cmake -DCLINIC_SRC=<src folder> [-DCLINIC_STAMP=<file touched when clean>] -P CheckLayers.cmake
if(CMAKE_SCRIPT_MODE_FILE)
    cmake_minimum_required(VERSION 3.25)
endif()

set(clinic_areas patients chart catalogue accounts exchange)

# Appends "file:line: text" for every include in the files of dir that matches pattern.
function(clinic_find_includes out dir pattern)
    set(found ${${out}})
    file(GLOB_RECURSE files ${CLINIC_SRC}/${dir}/*.h ${CLINIC_SRC}/${dir}/*.cpp)
    foreach(path ${files})
        file(READ ${path} text)
        string(REGEX MATCHALL "#[ \t]*include[ \t]*\"${pattern}[^\"]*\"" hits "${text}")
        list(REMOVE_DUPLICATES hits)
        # The chart's drawing-file library stands below the core: anyone may use it.
        list(FILTER hits EXCLUDE REGEX "\"chart/file/")
        foreach(hit ${hits})
            # The line number: newlines before the first occurrence, plus one.
            string(FIND "${text}" "${hit}" at)
            string(SUBSTRING "${text}" 0 ${at} before)
            string(REGEX MATCHALL "\n" breaks "${before}")
            list(LENGTH breaks line)
            math(EXPR line "${line} + 1")
            file(RELATIVE_PATH shown ${CLINIC_SRC}/.. ${path})
            list(APPEND found "${shown}:${line}: ${hit}")
        endforeach()
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

set(clinic_layer_faults)
foreach(area ${clinic_areas})
    clinic_find_includes(clinic_layer_faults ${area} "app/")
endforeach()
clinic_find_includes(clinic_layer_faults core "(app|patients|chart|catalogue|accounts|exchange)/")

if(clinic_layer_faults)
    list(JOIN clinic_layer_faults "\n  " shown)
    message(FATAL_ERROR "An include goes against the layers (areas use core, never app; core "
                        "uses no area):\n  ${shown}")
endif()
if(CLINIC_STAMP)
    file(TOUCH ${CLINIC_STAMP})
endif()
