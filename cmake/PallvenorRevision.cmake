# pallvenor_source_revision(<source dir> <out var>)
# The short commit id of the checkout at <source dir>, or "unknown" when the folder is no git
# checkout of its own or git is missing. The checkout's HEAD and the branch file it names become
# configure dependencies, so a new commit configures again and the id stays current.
function(pallvenor_source_revision source_dir out_var)
    set(revision "unknown")
    find_package(Git QUIET)

    if(GIT_FOUND)
        execute_process(
            COMMAND ${GIT_EXECUTABLE} -C ${source_dir} rev-parse --show-toplevel
            RESULT_VARIABLE top_result OUTPUT_VARIABLE top_level
            OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)

        # sources unpacked inside some other repository's tree are no checkout of their own
        set(own_checkout FALSE)
        if(top_result EQUAL 0)
            get_filename_component(top_level "${top_level}" REALPATH)
            get_filename_component(real_source "${source_dir}" REALPATH)
            if(top_level STREQUAL real_source)
                set(own_checkout TRUE)
            endif()
        endif()

        if(own_checkout)
            execute_process(
                COMMAND ${GIT_EXECUTABLE} -C ${source_dir} rev-parse --short=7 --verify -q HEAD
                RESULT_VARIABLE rev_result OUTPUT_VARIABLE rev
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
            if(rev_result EQUAL 0 AND rev MATCHES "^[0-9a-f]+$")
                set(revision "${rev}")
            endif()

            set(refs HEAD)
            execute_process(
                COMMAND ${GIT_EXECUTABLE} -C ${source_dir} symbolic-ref -q HEAD
                RESULT_VARIABLE branch_result OUTPUT_VARIABLE branch
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
            if(branch_result EQUAL 0)
                list(APPEND refs "${branch}")
            endif()

            foreach(ref ${refs})
                execute_process(
                    COMMAND ${GIT_EXECUTABLE} -C ${source_dir} rev-parse --path-format=absolute --git-path ${ref}
                    RESULT_VARIABLE path_result OUTPUT_VARIABLE ref_path
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
                if(path_result EQUAL 0 AND NOT CMAKE_SCRIPT_MODE_FILE)
                    # a packed branch has no file of its own until its next commit writes one
                    # into its folder
                    if(NOT EXISTS "${ref_path}")
                        get_filename_component(ref_path "${ref_path}" DIRECTORY)
                    endif()
                    if(EXISTS "${ref_path}")
                        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ref_path}")
                    endif()
                endif()
            endforeach()
        endif()
    endif()

    set(${out_var} "${revision}" PARENT_SCOPE)
endfunction()
