# qzr_data_command(OUTPUT FILE TOOL TARGET INPUT FILE [OPTIONS arg...] [TAIL arg...])
# Makes FILE by running `TOOL OPTIONS... INPUT <output> TAIL...`, again only when the input or
# the tool's bytes (and the build's shared libraries it may load) change: a tool linked again to
# the same program does not run. The tool writes to a scratch file that replaces FILE only when
# their bytes differ, so that the steps that read FILE run again only when it changed.
#   qzr_tool_stamp(TARGET VARIABLE): the file whose change stands for the tool's, in VARIABLE.
# Shared libraries the tool loads from the system are not hashed: after one is upgraded, remove
# the build folder's tool-stamps/ to make the data again.
set(QZR_TOOL_STAMP_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/QzrToolStamp.cmake)

function(qzr_tool_stamp tool variable)
  set(stamp ${CMAKE_BINARY_DIR}/tool-stamps/${tool}.sha256)
  set(${variable} ${stamp} PARENT_SCOPE)
  get_property(made GLOBAL PROPERTY QZR_TOOL_STAMP_${tool})
  if(made)
    return()
  endif()
  set_property(GLOBAL PROPERTY QZR_TOOL_STAMP_${tool} TRUE)
  get_property(shared GLOBAL PROPERTY QZR_SHARED_LIBRARIES)
  set(files $<TARGET_FILE:${tool}>)
  foreach(library IN LISTS shared)
    list(APPEND files $<TARGET_FILE:${library}>)
  endforeach()
  add_custom_command(OUTPUT ${stamp}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/tool-stamps
                     COMMAND ${CMAKE_COMMAND} -P ${QZR_TOOL_STAMP_SCRIPT} ${stamp} ${files}
                     DEPENDS ${tool} ${shared} ${QZR_TOOL_STAMP_SCRIPT} VERBATIM)
endfunction()

function(qzr_data_command)
  cmake_parse_arguments(ARG "" "OUTPUT;TOOL;INPUT" "OPTIONS;TAIL" ${ARGN})
  qzr_tool_stamp(${ARG_TOOL} stamp)
  file(RELATIVE_PATH relative ${CMAKE_BINARY_DIR} ${ARG_OUTPUT})
  set(scratch ${CMAKE_BINARY_DIR}/data-scratch/${relative})
  get_filename_component(scratch_dir ${scratch} DIRECTORY)
  get_filename_component(output_dir ${ARG_OUTPUT} DIRECTORY)
  # The tool names the target, so CMake builds it first; the stamp, not the program, is what the
  # rule depends on.
  add_custom_command(OUTPUT ${ARG_OUTPUT}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir} ${scratch_dir}
                     COMMAND ${ARG_TOOL} ${ARG_OPTIONS} ${ARG_INPUT} ${scratch} ${ARG_TAIL}
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different ${scratch} ${ARG_OUTPUT}
                     COMMAND ${CMAKE_COMMAND} -E rm -f ${scratch}
                     DEPENDS ${ARG_INPUT} ${stamp} VERBATIM)
endfunction()
