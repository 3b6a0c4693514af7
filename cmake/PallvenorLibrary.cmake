include(${CMAKE_CURRENT_LIST_DIR}/PallvenorDsp.cmake)

# The project code above the kernels, every other subsystem folder under src/, in one static library.
file(GLOB_RECURSE PALLVENOR_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)
list(FILTER PALLVENOR_SOURCES EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/src/dsp/")

add_library(pallvenor STATIC ${PALLVENOR_SOURCES})
target_include_directories(pallvenor PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(pallvenor PUBLIC pallvenor_dsp pallvenor_juce PkgConfig::PV_FFTW Threads::Threads)

# The icon sheet (made by scripts/make-icon-sheet.py) compiled into the program as text.
juce_add_binary_data(pallvenor_icon_sheet HEADER_NAME IconSheet.h NAMESPACE PallvenorIconSheet
    SOURCES ${PROJECT_SOURCE_DIR}/resources/icons/icons.svg)
# juceaide only watches its list of inputs: rebuild the sheet's source when the sheet changes
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_pallvenor_icon_sheet/JuceLibraryCode/BinaryData1.cpp
    APPEND DEPENDS ${PROJECT_SOURCE_DIR}/resources/icons/icons.svg)
target_link_libraries(pallvenor PRIVATE pallvenor_icon_sheet)
target_compile_definitions(pallvenor PUBLIC
    PALLVENOR_VERSION_STRING="${PROJECT_VERSION}")

# The build string names the source revision and the time of configuring; only Version.cpp sees
# them, so a new commit recompiles that one file.
include(${CMAKE_CURRENT_LIST_DIR}/PallvenorRevision.cmake)
pallvenor_source_revision(${PROJECT_SOURCE_DIR} PALLVENOR_BUILD_REVISION)
string(TIMESTAMP PALLVENOR_BUILD_TIME_S "%s" UTC)
set_source_files_properties(${PROJECT_SOURCE_DIR}/src/frame/Version.cpp PROPERTIES COMPILE_DEFINITIONS
    "PALLVENOR_BUILD_REVISION=\"${PALLVENOR_BUILD_REVISION}\";PALLVENOR_BUILD_TIME_MS=${PALLVENOR_BUILD_TIME_S}000LL")
set(PALLVENOR_WARNINGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wno-unused-parameter -Werror)
target_compile_options(pallvenor PRIVATE ${PALLVENOR_WARNINGS})
set_target_properties(pallvenor PROPERTIES
    VISIBILITY_INLINES_HIDDEN ON
    CXX_VISIBILITY_PRESET hidden)
