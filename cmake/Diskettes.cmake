# The program diskettes: one directory of 8.3 names per diskette under EISA_DISKETTE_ROOT, filled as
# the programs are built. A new machine's diskette drives are filled from here.
set(EISA_DISKETTE_ROOT "${CMAKE_BINARY_DIR}/diskettes")

# eisa_static_program(TARGET) links a program of the simulated PC statically: such programs start
# many times (every test module once per scan), and the dynamic loader would be most of that cost.
# The sanitizers need their shared run time, so their builds stay dynamic.
function(eisa_static_program target)
  if(NOT EISA_SANITIZE)
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()

# eisa_add_dos_program(TARGET DOSNAME DISKETTE [DISKETTE...]) puts the executable of TARGET on each
# DISKETTE under the name DOSNAME (e.g. TESTHUB.EXE on test) every time the target is built; the
# program is linked statically.
function(eisa_add_dos_program target dosname)
  if(NOT ARGN)
    message(FATAL_ERROR "eisa_add_dos_program(${target} ${dosname}): no diskette named")
  endif()
  if(NOT dosname MATCHES "^[A-Z0-9_$~!#%&@^(){}'`-]+(\\.[A-Z0-9_$~!#%&@^(){}'`-]+)?$")
    message(FATAL_ERROR "eisa_add_dos_program(${target}): '${dosname}' is not an upper-case DOS name")
  endif()
  string(REGEX REPLACE "\\..*$" "" base "${dosname}")
  string(REGEX MATCH "\\.(.*)$" ext "${dosname}")
  string(LENGTH "${base}" base_len)
  string(LENGTH "${ext}" ext_len)
  if(base_len GREATER 8 OR ext_len GREATER 4)
    message(FATAL_ERROR "eisa_add_dos_program(${target}): '${dosname}' is not an 8.3 name")
  endif()
  eisa_static_program(${target})
  foreach(diskette ${ARGN})
    set(dir "${EISA_DISKETTE_ROOT}/${diskette}")
    file(MAKE_DIRECTORY "${dir}")
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different "$<TARGET_FILE:${target}>" "${dir}/${dosname}"
      VERBATIM)
  endforeach()
endfunction()
