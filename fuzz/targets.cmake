# SPDX-License-Identifier: GPL-3.0-or-later
# The fuzz targets: fuzz_<name>.cpp each, with the libraries they parse into.
set(DORVIK_FUZZ_TARGETS
  ssufile qmrparse recordsfile profile flashconfig productinfo
  satellitesxml lamedb referencelist sulmet receive connect)

# Adds one program per target from its source, fuzzsupport.cpp and extra.
function(add_fuzz_programs prefix extra)
  foreach(target ${DORVIK_FUZZ_TARGETS})
    add_executable(${prefix}${target}
      ${PROJECT_SOURCE_DIR}/fuzz/fuzz_${target}.cpp
      ${PROJECT_SOURCE_DIR}/fuzz/fuzzsupport.cpp ${PROJECT_SOURCE_DIR}/fuzz/fuzzsupport.h
      ${extra})
    target_include_directories(${prefix}${target} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
    target_link_libraries(${prefix}${target} PRIVATE dorvik_logic sulmet_logic project_options)
  endforeach()
endfunction()
