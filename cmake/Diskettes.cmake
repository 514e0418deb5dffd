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

# eisa_check_dos_name(WHAT NAME): NAME must be an upper-case DOS 8.3 name.
function(eisa_check_dos_name what dosname)
  if(NOT dosname MATCHES "^[A-Z0-9_$~!#%&@^(){}'`-]+(\\.[A-Z0-9_$~!#%&@^(){}'`-]+)?$")
    message(FATAL_ERROR "${what}: '${dosname}' is not an upper-case DOS name")
  endif()
  string(REGEX REPLACE "\\..*$" "" base "${dosname}")
  string(REGEX MATCH "\\.(.*)$" ext "${dosname}")
  string(LENGTH "${base}" base_len)
  string(LENGTH "${ext}" ext_len)
  if(base_len GREATER 8 OR ext_len GREATER 4)
    message(FATAL_ERROR "${what}: '${dosname}' is not an 8.3 name")
  endif()
endfunction()

# eisa_add_dos_program(TARGET DOSNAME DISKETTE [DISKETTE...]) puts the executable of TARGET on each
# DISKETTE under the name DOSNAME (e.g. TESTHUB.EXE on test) every time the target is built; the
# program is linked statically.
function(eisa_add_dos_program target dosname)
  if(NOT ARGN)
    message(FATAL_ERROR "eisa_add_dos_program(${target} ${dosname}): no diskette named")
  endif()
  eisa_check_dos_name("eisa_add_dos_program(${target})" "${dosname}")
  eisa_static_program(${target})
  foreach(diskette ${ARGN})
    set(dir "${EISA_DISKETTE_ROOT}/${diskette}")
    file(MAKE_DIRECTORY "${dir}")
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different "$<TARGET_FILE:${target}>" "${dir}/${dosname}"
      VERBATIM)
  endforeach()
endfunction()

# eisa_add_dos_stub(TARGET DOSNAME DISKETTE) puts the executable of TARGET into the build's program
# store (programs/ beside diskettes/) and on DISKETTE a small stub file DOSNAME that names it. A new
# machine gets the store as it gets the diskettes; DOS starts the program a stub names from any
# drive, image or host directory (platform/dos/program_stub.hpp). For programs that a diskette must
# hold as a file of its own size (one that another program copies).
set(EISA_PROGRAM_STORE "${CMAKE_BINARY_DIR}/programs")
function(eisa_add_dos_stub target dosname diskette)
  eisa_check_dos_name("eisa_add_dos_stub(${target})" "${dosname}")
  if(NOT target MATCHES "^[a-z0-9_-]+$")
    message(FATAL_ERROR "eisa_add_dos_stub(${target}): a stub names a program in a-z 0-9 _ -")
  endif()
  eisa_static_program(${target})
  file(MAKE_DIRECTORY "${EISA_PROGRAM_STORE}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "$<TARGET_FILE:${target}>" "${EISA_PROGRAM_STORE}/${target}"
    VERBATIM)
  set(stub "${CMAKE_CURRENT_BINARY_DIR}/${dosname}.stub")
  file(CONFIGURE OUTPUT "${stub}" CONTENT "PCSIMPRG${target}\n" NEWLINE_STYLE UNIX)
  eisa_add_dos_file("${stub}" "${dosname}" ${diskette} DEPENDS ${target})
endfunction()

# eisa_add_dos_file(SOURCE DOSPATH DISKETTE [DISKETTE...] [DEPENDS TARGET...]) puts the data file
# SOURCE (relative to the current source directory, or a file the build makes: name the targets that
# make it after DEPENDS) on each DISKETTE as DOSPATH, an upper-case 8.3 name, below 8.3 directories
# joined by "/" (US/!KES1021.CFG), again every time SOURCE changes.
function(eisa_add_dos_file source dospath)
  cmake_parse_arguments(F "" "" "DEPENDS" ${ARGN})
  if(NOT F_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "eisa_add_dos_file(${source} ${dospath}): no diskette named")
  endif()
  string(REPLACE "/" ";" parts "${dospath}")
  foreach(part ${parts})
    eisa_check_dos_name("eisa_add_dos_file(${source})" "${part}")
  endforeach()
  get_filename_component(from "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  foreach(diskette ${F_UNPARSED_ARGUMENTS})
    set(to "${EISA_DISKETTE_ROOT}/${diskette}/${dospath}")
    get_filename_component(to_dir "${to}" DIRECTORY)
    file(MAKE_DIRECTORY "${to_dir}")
    add_custom_command(OUTPUT "${to}"
      COMMAND ${CMAKE_COMMAND} -E copy_if_different "${from}" "${to}"
      DEPENDS "${from}" ${F_DEPENDS}
      COMMENT "${diskette}: ${dospath}"
      VERBATIM)
    string(MAKE_C_IDENTIFIER "dosfile_${diskette}_${dospath}" name)
    add_custom_target(${name} ALL DEPENDS "${to}")
  endforeach()
endfunction()

# eisa_set_volume_label(DISKETTE LABEL) gives the diskette directory its volume label (at most
# eleven upper-case characters), kept as a host directory drive keeps it.
function(eisa_set_volume_label diskette label)
  if(NOT label MATCHES "^[A-Z0-9_$~!#%&@^(){}'` -]+$")
    message(FATAL_ERROR "eisa_set_volume_label(${diskette}): '${label}' is not an upper-case label")
  endif()
  string(LENGTH "${label}" len)
  if(len GREATER 11)
    message(FATAL_ERROR "eisa_set_volume_label(${diskette}): '${label}' is longer than 11 characters")
  endif()
  file(MAKE_DIRECTORY "${EISA_DISKETTE_ROOT}/${diskette}")
  file(CONFIGURE OUTPUT "${EISA_DISKETTE_ROOT}/${diskette}/.volume-label" CONTENT "${label}")
endfunction()
