# semilla_launch_path(TARGET OUT): sets OUT to the path by which tests and tools start the
# built program TARGET as a child process: the program itself or, in a cross build, a
# script in <build>/emulated/ that runs it under the emulator, as CTest runs the tests.
function(semilla_launch_path target out)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(${out} "$<TARGET_FILE:${target}>" PARENT_SCOPE)
    return()
  endif()
  set(script "${CMAKE_BINARY_DIR}/emulated/${target}")
  get_property(generated GLOBAL PROPERTY SEMILLA_LAUNCHERS)
  if(NOT target IN_LIST generated)
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "' '" emulator)
    file(GENERATE OUTPUT "${script}"
      CONTENT "#!/bin/sh\nexec '${emulator}' '$<TARGET_FILE:${target}>' \"$@\"\n"
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set_property(GLOBAL APPEND PROPERTY SEMILLA_LAUNCHERS ${target})
  endif()
  set(${out} "${script}" PARENT_SCOPE)
endfunction()
