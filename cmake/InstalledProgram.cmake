# velprep_install_program(target): installs a program into bin, made as Debian makes its
# own, so that `cmake --install` gives what the package holds: no symbols in the release
# build types, no compiler comment, and a relocation table that is read-only once the
# program has started. Its manual page, man/<program>.1, is installed with it (compressed,
# by cmake/Packaging.cmake), so a program left out of the build leaves its page out too.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,-z,relro,-z,now" VELPREP_LINKER_BINDS_NOW)

function(velprep_install_program target)
  target_link_options(${target} PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)
  if(VELPREP_LINKER_BINDS_NOW)
    target_link_options(${target} PRIVATE -Wl,-z,relro,-z,now)
  endif()
  if(CMAKE_OBJCOPY)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:${target}> VERBATIM)
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION bin)
  get_target_property(program ${target} OUTPUT_NAME)
  if(NOT program)
    set(program ${target})
  endif()
  if(EXISTS ${PROJECT_SOURCE_DIR}/man/${program}.1)
    set_property(GLOBAL APPEND PROPERTY VELPREP_MANUAL_PAGES ${PROJECT_SOURCE_DIR}/man/${program}.1)
  endif()
endfunction()
