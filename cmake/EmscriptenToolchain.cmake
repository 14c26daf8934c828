# The toolchain of the preset "wasm": Emscripten's own toolchain file, found beside the
# emcc on the PATH (Debian's lives in /usr/share/emscripten), or where EMSCRIPTEN_ROOT
# says. `emcmake cmake ...` does the same without the preset.
if(DEFINED ENV{EMSCRIPTEN_ROOT})
  set(velprep_emscripten_root $ENV{EMSCRIPTEN_ROOT})
else()
  find_program(velprep_emcc emcc REQUIRED)
  file(REAL_PATH ${velprep_emcc} velprep_emcc_file)
  get_filename_component(velprep_emscripten_root ${velprep_emcc_file} DIRECTORY)
endif()
include(${velprep_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake)
