# velprep_install_program(target): installs a program into bin, made as Debian makes its
# own, so that `cmake --install` gives what the package holds: no symbols in the release
# build types, no compiler comment, and a relocation table that is read-only once the
# program has started.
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
endfunction()
