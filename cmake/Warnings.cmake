# Puts the project's warning flags on a target; VELPREP_WERROR makes them fatal.
function(velprep_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(VELPREP_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
