# cmake -DSOURCE_DIR=<src/dsp> -P CheckDspIncludes.cmake
# Fails when a file of the kernels' folder includes a project header from another folder, or a
# library header other than the standard library's, the system's thread scheduling, SSE
# intrinsics, JUCE's core module and FFTW.
file(GLOB files ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(failures "")
foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
        if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
            if(NOT CMAKE_MATCH_1 MATCHES "^dsp/[A-Za-z0-9_]+\\.h$")
                list(APPEND failures "${f}: ${line}")
            endif()
        elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
            set(h ${CMAKE_MATCH_1})
            if(NOT (h MATCHES "^juce_core/" OR h STREQUAL "fftw3.h" OR h MATCHES "^[a-z_0-9]+$"
                    OR h MATCHES "^(emmintrin|xmmintrin|pmmintrin|immintrin)\\.h$"
                    OR h MATCHES "^(pthread|sched)\\.h$"))
                list(APPEND failures "${f}: ${line}")
            endif()
        endif()
    endforeach()
endforeach()
if(failures)
    string(REPLACE ";" "\n" text "${failures}")
    message(FATAL_ERROR "headers from outside the kernels' floor:\n${text}")
endif()
