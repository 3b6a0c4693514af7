# The audio kernels, src/dsp/: the ground floor. They see JUCE's core module and FFTW only.
# The floor gets include roots of its own (the folder itself and juce_core alone), so an include
# of a header from another folder or another JUCE module fails to compile.
set(PALLVENOR_DSP_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/floors/dsp)
set(PALLVENOR_JUCE_CORE_ROOT   ${CMAKE_BINARY_DIR}/floors/juce_core)
file(MAKE_DIRECTORY ${PALLVENOR_DSP_INCLUDE_ROOT} ${PALLVENOR_JUCE_CORE_ROOT})
file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/dsp ${PALLVENOR_DSP_INCLUDE_ROOT}/dsp SYMBOLIC)
file(CREATE_LINK ${JUCE_MODULES_DIR}/juce_core ${PALLVENOR_JUCE_CORE_ROOT}/juce_core SYMBOLIC)

file(GLOB PALLVENOR_DSP_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/src/dsp/*.cpp ${PROJECT_SOURCE_DIR}/src/dsp/*.h)

add_library(pallvenor_dsp STATIC ${PALLVENOR_DSP_SOURCES})
target_include_directories(pallvenor_dsp PUBLIC ${PALLVENOR_DSP_INCLUDE_ROOT})
target_include_directories(pallvenor_dsp SYSTEM PUBLIC ${PALLVENOR_JUCE_CORE_ROOT})
# JUCE's configuration (the same definitions its one compiled copy was built with), without its
# include folders; the code comes from pallvenor_juce at link time.
target_compile_definitions(pallvenor_dsp PUBLIC
    $<FILTER:$<TARGET_PROPERTY:pallvenor_juce,INTERFACE_COMPILE_DEFINITIONS>,EXCLUDE,^(JucePlugin_|JUCE_STANDALONE_APPLICATION)>)
target_link_libraries(pallvenor_dsp
    PUBLIC juce::juce_recommended_config_flags PkgConfig::PV_FFTW Threads::Threads
    INTERFACE $<LINK_ONLY:pallvenor_juce>)
target_compile_options(pallvenor_dsp PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wno-unused-parameter -Werror)
set_target_properties(pallvenor_dsp PROPERTIES
    VISIBILITY_INLINES_HIDDEN ON
    CXX_VISIBILITY_PRESET hidden)
