# Fuzzing the drawing-file reader and writer.
#
# chartfile_fuzz_loop: a deterministic mutation loop over fixtures of every version; a short
# run of it is a test, and --write-seeds DIR writes its fixtures as a corpus.
set(chartfile_fuzz_common
    ${CMAKE_CURRENT_LIST_DIR}/ChartFileFuzz.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ChartFileFuzz.h)

add_executable(chartfile_fuzz_loop
    ${chartfile_fuzz_common}
    ${CMAKE_CURRENT_LIST_DIR}/ChartFileMutationLoop.cpp
    ${CMAKE_SOURCE_DIR}/tests/chart/file/DrawingFileBuilder.cpp)
target_include_directories(chartfile_fuzz_loop PRIVATE ${CMAKE_SOURCE_DIR}/tests/chart/file)
target_link_libraries(chartfile_fuzz_loop PRIVATE clinic_chartfile)
set_target_properties(chartfile_fuzz_loop PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_test(NAME chartfile_fuzz_short COMMAND chartfile_fuzz_loop --seconds 3)
set_tests_properties(chartfile_fuzz_short PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)

clinic_fuzz_target(chartfile SOURCES ${chartfile_fuzz_common} LIBS clinic_chartfile)
