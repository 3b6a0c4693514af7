# All project code, every subsystem folder under src/, in one static library.
file(GLOB_RECURSE PALLVENOR_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)

add_library(pallvenor STATIC ${PALLVENOR_SOURCES})
target_include_directories(pallvenor PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(pallvenor PUBLIC pallvenor_juce PkgConfig::PV_FFTW Threads::Threads)
target_compile_definitions(pallvenor PUBLIC
    PALLVENOR_VERSION_STRING="${PROJECT_VERSION}")
set(PALLVENOR_WARNINGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wno-unused-parameter -Werror)
target_compile_options(pallvenor PRIVATE ${PALLVENOR_WARNINGS})
set_target_properties(pallvenor PROPERTIES
    VISIBILITY_INLINES_HIDDEN ON
    CXX_VISIBILITY_PRESET hidden)
