# The project's code stands in floors, one static library each, bottom up. A floor's sources see
# their own folders and the folders of the floors below, nothing else: every floor has an include
# root of its own in the build tree that holds links to its folders only, and src/ itself is no
# include root. An #include "ui/..." from a model folder therefore does not compile.
# tests/floors checks the rule (including headers no source of their floor includes) and proves
# that a wrong-way include fails.
set(PALLVENOR_FLOOR_ROOTS ${PROJECT_BINARY_DIR}/floors)
set(PALLVENOR_WARNINGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wno-unused-parameter -Werror)

# The ground floor, the audio kernels, has a stricter root of its own (JUCE's core module only).
include(${CMAKE_CURRENT_LIST_DIR}/PallvenorDsp.cmake)

# What every floor stands on: JUCE, FFTW, threads and src/JuceHeader.h.
file(MAKE_DIRECTORY ${PALLVENOR_FLOOR_ROOTS}/base)
file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/JuceHeader.h ${PALLVENOR_FLOOR_ROOTS}/base/JuceHeader.h SYMBOLIC)
add_library(pallvenor_base INTERFACE)
target_include_directories(pallvenor_base INTERFACE ${PALLVENOR_FLOOR_ROOTS}/base)
target_link_libraries(pallvenor_base INTERFACE pallvenor_juce PkgConfig::PV_FFTW Threads::Threads)
target_compile_definitions(pallvenor_base INTERFACE PALLVENOR_VERSION_STRING="${PROJECT_VERSION}")

set_property(GLOBAL PROPERTY PALLVENOR_FLOORS "")

# pallvenor_floor(<name> FOLDERS <folders under src/> BELOW <floor targets beneath>)
# makes the library pallvenor_<name>. A folder that does not exist yet is skipped; a floor
# without sources is an interface library, so its place in the order is kept.
function(pallvenor_floor name)
    cmake_parse_arguments(FLOOR "" "" "FOLDERS;BELOW" ${ARGN})
    set(root ${PALLVENOR_FLOOR_ROOTS}/${name})
    # only links live here: file(REMOVE) drops a link, never what it points at
    file(MAKE_DIRECTORY ${root})
    file(GLOB stale LIST_DIRECTORIES true ${root}/*)
    if(stale)
        file(REMOVE ${stale})
    endif()

    set(sources "")
    foreach(folder ${FLOOR_FOLDERS})
        if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/src/${folder})
            continue()
        endif()
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS
            ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp
            ${PROJECT_SOURCE_DIR}/src/${folder}/*.h
            ${PROJECT_SOURCE_DIR}/src/${folder}/*.inl)
        list(APPEND sources ${found})
    endforeach()

    set(target pallvenor_${name})
    set(compiled ${sources})
    list(FILTER compiled INCLUDE REGEX "\\.cpp$")
    if(compiled)
        add_library(${target} STATIC ${sources})
        target_include_directories(${target} PUBLIC ${root})
        target_link_libraries(${target} PUBLIC pallvenor_base ${FLOOR_BELOW})
        target_compile_options(${target} PRIVATE ${PALLVENOR_WARNINGS})
        set_target_properties(${target} PROPERTIES
            VISIBILITY_INLINES_HIDDEN ON
            CXX_VISIBILITY_PRESET hidden)
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${root})
        target_link_libraries(${target} INTERFACE pallvenor_base ${FLOOR_BELOW})
    endif()

    # the order and folders, for the checks in tests/floors
    set_property(GLOBAL APPEND PROPERTY PALLVENOR_FLOORS ${name})
    set_property(GLOBAL PROPERTY PALLVENOR_FLOOR_${name}_FOLDERS ${FLOOR_FOLDERS})
    set_property(GLOBAL PROPERTY PALLVENOR_FLOOR_${name}_ROOT ${root})
endfunction()

# Bottom up, from the kernels.
set_property(GLOBAL APPEND PROPERTY PALLVENOR_FLOORS dsp)
set_property(GLOBAL PROPERTY PALLVENOR_FLOOR_dsp_FOLDERS dsp)
pallvenor_floor(core     FOLDERS services object             BELOW pallvenor_dsp)
pallvenor_floor(params   FOLDERS parameters modulation midi items BELOW pallvenor_core)
pallvenor_floor(model    FOLDERS chain eq analysis           BELOW pallvenor_params)
pallvenor_floor(frame    FOLDERS frame                       BELOW pallvenor_model)
pallvenor_floor(ui       FOLDERS ui                          BELOW pallvenor_frame)
pallvenor_floor(editor   FOLDERS editor eqeditor modeditor timeline chaineditor BELOW pallvenor_ui)

# The editor window renders through OpenGL where the build has it.
if(TARGET pallvenor_juce_opengl)
    target_link_libraries(pallvenor_editor PUBLIC pallvenor_juce_opengl)
    target_compile_definitions(pallvenor_editor PRIVATE PALLVENOR_OPENGL=1)
endif()

# Everything, for the apps, the tests and the benchmarks.
add_library(pallvenor INTERFACE)
target_link_libraries(pallvenor INTERFACE pallvenor_editor)

# The icon sheet (made by scripts/make-icon-sheet.py) compiled into the toolkit as text.
juce_add_binary_data(pallvenor_icon_sheet HEADER_NAME IconSheet.h NAMESPACE PallvenorIconSheet
    SOURCES ${PROJECT_SOURCE_DIR}/resources/icons/icons.svg)
# juceaide only watches its list of inputs: rebuild the sheet's source when the sheet changes
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_pallvenor_icon_sheet/JuceLibraryCode/BinaryData1.cpp
    APPEND DEPENDS ${PROJECT_SOURCE_DIR}/resources/icons/icons.svg)
target_link_libraries(pallvenor_ui PRIVATE pallvenor_icon_sheet)

# The build string names the source revision and the time of configuring; only Version.cpp sees
# them, so a new commit recompiles that one file.
include(${CMAKE_CURRENT_LIST_DIR}/PallvenorRevision.cmake)
pallvenor_source_revision(${PROJECT_SOURCE_DIR} PALLVENOR_BUILD_REVISION)
string(TIMESTAMP PALLVENOR_BUILD_TIME_S "%s" UTC)
set_source_files_properties(${PROJECT_SOURCE_DIR}/src/frame/Version.cpp PROPERTIES COMPILE_DEFINITIONS
    "PALLVENOR_BUILD_REVISION=\"${PALLVENOR_BUILD_REVISION}\";PALLVENOR_BUILD_TIME_MS=${PALLVENOR_BUILD_TIME_S}000LL")
