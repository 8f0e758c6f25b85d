# The orvo library: every source folder's .cpp files plus the generated
# scanners and parsers. Shared by the main build and the fuzz build
# (tests/fuzz), which set ORVO_ROOT to the repository root first.
# Every source folder feeds one library; a module is added by creating its files.
set(ORVO_SOURCE_DIRS common platform checker frontend semantics compiler assertions
    smt strategy SymExec leanprint)
set(ORVO_SOURCES)
foreach(dir IN LISTS ORVO_SOURCE_DIRS)
  file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS ${ORVO_ROOT}/${dir}/*.cpp)
  list(APPEND ORVO_SOURCES ${dir_sources})
endforeach()
# The entry file of varnel is its own target, not part of the library.
list(REMOVE_ITEM ORVO_SOURCES ${ORVO_ROOT}/checker/main.cpp)

# Generated scanners and parsers: name.l and name.y become gen/name_lex.cpp and gen/name_parse.cpp.
set(ORVO_GEN_DIR ${CMAKE_BINARY_DIR}/gen)
file(MAKE_DIRECTORY ${ORVO_GEN_DIR})
foreach(dir IN LISTS ORVO_SOURCE_DIRS)
  file(GLOB grammar_files CONFIGURE_DEPENDS ${ORVO_ROOT}/${dir}/*.y)
  foreach(y IN LISTS grammar_files)
    get_filename_component(name ${y} NAME_WE)
    bison_target(${name}_parse ${y} ${ORVO_GEN_DIR}/${name}_parse.cpp
                 DEFINES_FILE ${ORVO_GEN_DIR}/${name}_parse.h
                 REPORT_FILE ${ORVO_GEN_DIR}/${name}_parse.output)
    list(APPEND ORVO_SOURCES ${BISON_${name}_parse_OUTPUTS})
  endforeach()
  file(GLOB scanner_files CONFIGURE_DEPENDS ${ORVO_ROOT}/${dir}/*.l)
  foreach(l IN LISTS scanner_files)
    get_filename_component(name ${l} NAME_WE)
    flex_target(${name}_lex ${l} ${ORVO_GEN_DIR}/${name}_lex.cpp
                DEFINES_FILE ${ORVO_GEN_DIR}/${name}_lex.h)
    list(APPEND ORVO_SOURCES ${FLEX_${name}_lex_OUTPUTS})
  endforeach()
endforeach()

add_library(orvo STATIC ${ORVO_SOURCES})
target_include_directories(orvo PUBLIC ${ORVO_ROOT} ${ORVO_GEN_DIR} ${GMP_INCLUDE_DIR})
if(NOT DEFINED ORVO_GMP_LINK)
  set(ORVO_GMP_LINK ${GMP_LIBRARY})
endif()
target_link_libraries(orvo PUBLIC ${ORVO_GMP_LINK})
