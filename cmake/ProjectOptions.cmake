# SPDX-License-Identifier: GPL-3.0-or-later
# Flags every target of ours shares. Third-party headers come in as system
# headers through the imported targets, so -Werror applies to our code only.
add_library(project_options INTERFACE)
target_compile_features(project_options INTERFACE cxx_std_20)
# The warnings are chosen per compiler: GCC and Clang share theirs, MSVC has
# its own names for the same checks.
if(MSVC)
  target_compile_options(project_options INTERFACE
    /W4 /WX /permissive- /utf-8 /Zc:__cplusplus
    /w14265   # a class with virtual functions and a non-virtual destructor
    /w14456 /w14457 /w14458)  # a name that hides another
  target_compile_definitions(project_options INTERFACE NOMINMAX WIN32_LEAN_AND_MEAN)
else()
  target_compile_options(project_options INTERFACE
    -Wall -Wextra -Werror -pedantic -Wold-style-cast -Wshadow -Wnon-virtual-dtor)
endif()
target_compile_definitions(project_options INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_KEYWORDS
  QT_DISABLE_DEPRECATED_BEFORE=0x060400
  DORVIK_VERSION="${PROJECT_VERSION}")

# Adds a Qt Test executable and registers it with CTest. Widget tests run on
# the offscreen platform, so the suite needs no display.
function(add_qt_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE project_options Qt6::Test ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;DORVIK_SHARED_DATA=${PROJECT_SOURCE_DIR}/../shared/data"
    TIMEOUT 300)
endfunction()
