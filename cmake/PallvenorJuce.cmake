# JUCE is compiled exactly once, in this static library; everything else links it.
add_library(pallvenor_juce STATIC)

target_link_libraries(pallvenor_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_gui_extra
    PUBLIC
        juce::juce_recommended_config_flags
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        PkgConfig::PV_CODECS)

target_compile_definitions(pallvenor_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_JACK=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_DISPLAY_SPLASH_SCREEN=1
        # the test host loads the built VST3; the plug-in's wrapper then reuses the SDK code compiled here
        JUCE_PLUGINHOST_VST3=1
    PRIVATE
        # a few module sources read these plug-in macros
        JucePlugin_Build_Standalone=1
        JUCE_STANDALONE_APPLICATION=0
        JucePlugin_Name="Pallvenor")

# Re-export the modules' include folders (as system headers, so our stricter warnings
# stay quiet inside JUCE) and their definitions, the way JUCE's own wrapper targets do.
target_include_directories(pallvenor_juce SYSTEM INTERFACE
    $<TARGET_PROPERTY:pallvenor_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(pallvenor_juce INTERFACE
    $<FILTER:$<TARGET_PROPERTY:pallvenor_juce,COMPILE_DEFINITIONS>,EXCLUDE,^(JucePlugin_|JUCE_STANDALONE_APPLICATION)>)

set_target_properties(pallvenor_juce PROPERTIES
    VISIBILITY_INLINES_HIDDEN ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# JUCE's GIF decoder reads two bytes before its buffer on its first block (the bytes are never
# used); the built-in dragging-hand cursor is such a GIF, so every component showing that cursor
# would stop an undefined-behaviour build. Array bounds go unchecked in that one JUCE unit only.
if(PALLVENOR_SANITIZE MATCHES "undefined")
    set_property(SOURCE ${JUCE_MODULES_DIR}/juce_graphics/juce_graphics.cpp
        APPEND PROPERTY COMPILE_OPTIONS -fno-sanitize=bounds)
endif()

# JUCE's OpenGL module, compiled apart: only the editor window uses it, so the flags of the rest of
# JUCE and of the project stay as they are. Without OpenGL or X11 headers the editor renders in
# software only.
find_package(OpenGL)
find_package(X11)
if(TARGET OpenGL::GL AND X11_FOUND)
    add_library(pallvenor_juce_opengl STATIC ${JUCE_MODULES_DIR}/juce_opengl/juce_opengl.cpp)
    target_link_libraries(pallvenor_juce_opengl PUBLIC pallvenor_juce OpenGL::GL X11::X11)
    if(TARGET OpenGL::GLX)
        target_link_libraries(pallvenor_juce_opengl PUBLIC OpenGL::GLX)
    endif()
    set_target_properties(pallvenor_juce_opengl PROPERTIES
        VISIBILITY_INLINES_HIDDEN ON
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endif()
