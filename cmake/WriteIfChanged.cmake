# Writes `content` to the file at `path` unless the file holds it already: a file written again by every configuring
# would make everything built from it build again.
function(vantu_write_if_changed path content)
  set(old "")
  if(EXISTS ${path})
    file(READ ${path} old)
  endif()
  if(NOT old STREQUAL content)
    file(WRITE ${path} "${content}")
  endif()
endfunction()
