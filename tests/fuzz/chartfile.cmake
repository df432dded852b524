# Fuzzing the drawing-file reader and writer.
#
# chartfile_fuzz_loop: a deterministic mutation loop over fixtures of every version; a short
# run of it is a test. With clang and -DCLINIC_LIBFUZZER=ON, fuzz_chartfile is a libFuzzer
# target (combine with -DCLINIC_SANITIZE=ON for the sanitized runs).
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

option(CLINIC_LIBFUZZER "Build the libFuzzer targets (clang only)" OFF)
if(CLINIC_LIBFUZZER AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(fuzz_chartfile ${chartfile_fuzz_common})
    target_compile_definitions(fuzz_chartfile PRIVATE CLINIC_LIBFUZZER)
    target_compile_options(fuzz_chartfile PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_chartfile PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_chartfile PRIVATE clinic_chartfile)
    # Coverage feedback from the library under test, not only from the harness.
    target_compile_options(clinic_chartfile PRIVATE -fsanitize=fuzzer-no-link)
    set_target_properties(fuzz_chartfile PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endif()
