# cmake -P QzrToolStamp.cmake STAMP FILE...
# Writes the files' hashes to STAMP, and leaves STAMP as it was (its time included) when they
# are the hashes it holds: a program linked again to the same bytes is no change.
set(stamp "${CMAKE_ARGV3}")
set(text "")
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(index RANGE 4 ${last})
  file(SHA256 "${CMAKE_ARGV${index}}" hash)
  string(APPEND text "${hash}  ${CMAKE_ARGV${index}}\n")
endforeach()
if(EXISTS "${stamp}")
  file(READ "${stamp}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${stamp}" "${text}")
