# Fuzz targets for the readers of report templates, layout files, ini files, update archives
# and Access files. Each compiles only the reader it drives, so the clang build stays small.
set(src ${CMAKE_SOURCE_DIR}/src)

clinic_fuzz_target(reporttemplate
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReportTemplateFuzz.cpp ${src}/reports/ReportTemplate.cpp
    LIBS Qt6::Gui)

clinic_fuzz_target(layoutfile
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/LayoutFileFuzz.cpp
    LIBS clinic_widgets)

clinic_fuzz_target(inifile
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/IniFileFuzz.cpp ${src}/core/IniFile.cpp
    LIBS Qt6::Core)

if(LIBZIP_FOUND)
    clinic_fuzz_target(updatearchive
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/UpdateArchiveFuzz.cpp ${src}/exchange/UpdateArchive.cpp
        LIBS Qt6::Core PkgConfig::LIBZIP)
endif()

if(LIBMDB_FOUND)
    clinic_fuzz_target(accessfile
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/AccessFileFuzz.cpp ${src}/exchange/MdbImportSource.cpp
                ${src}/exchange/ImportSource.cpp ${src}/exchange/SourceTable.cpp
                ${src}/exchange/SourceCell.cpp
        LIBS Qt6::Core PkgConfig::LIBMDB)
endif()

# Writes the seed corpora from the program's own writers and the tests' file builders into a
# folder: fuzz_seeds tests/fuzz/corpus (the drawing files come from chartfile_fuzz_loop
# --write-seeds). The corpora are kept in the repository with the regression inputs found.
add_executable(fuzz_seeds
    ${CMAKE_CURRENT_LIST_DIR}/FuzzSeeds.cpp
    ${CMAKE_SOURCE_DIR}/tests/exchange/AccessFileBuilder.cpp
    ${src}/reports/ReportTemplate.cpp
    ${src}/core/IniFile.cpp)
target_include_directories(fuzz_seeds PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(fuzz_seeds PRIVATE clinic_widgets)
if(LIBZIP_FOUND)
    target_link_libraries(fuzz_seeds PRIVATE PkgConfig::LIBZIP)
endif()
set_target_properties(fuzz_seeds PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
