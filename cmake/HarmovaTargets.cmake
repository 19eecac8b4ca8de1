# How a product target is made: the panel's, the scanner's and the driver's
# libraries, modules and programs all come from harmova_product, and nothing in
# the build sets a compile flag for every target.
#
# Warnings: every product target compiles with -Wall -Wextra; HARMOVA_WERROR
# (on in CI) makes them errors, so a new warning cannot land unnoticed.
#
# Sanitizers: HARMOVA_SANITIZE builds the product code with AddressSanitizer
# and UndefinedBehaviorSanitizer. Instrumented code is compiled at -O1, the
# sanitizers' usual level: much faster to compile and clearer stacks, with the
# checks unchanged; its debug information is line tables only (-g1), all that a
# finding's stack trace reads. Everything else compiles with exactly the plain
# build's flags, so a compiler cache serves it to both builds: JUCE's own
# modules (ludwell_juce, made PLAIN here), the tests, their fixtures (the
# JUCE-made fixture plug-in and JUCE's LV2 helper among them: a plain library
# loads into an instrumented host, the reverse does not) and the benchmarks.
# A program that links instrumented code links the sanitizers' runtimes and
# cmake/SanitizerDefaults.cpp, their settings, whether it is a product or a test.

option(HARMOVA_WERROR "Treat warnings in product code as errors" OFF)
option(HARMOVA_SANITIZE "Build the product code with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(HARMOVA_SANITIZE AND NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  message(FATAL_ERROR "HARMOVA_SANITIZE needs GCC or Clang")
endif()

set(HARMOVA_WARNINGS)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(HARMOVA_WARNINGS -Wall -Wextra $<$<BOOL:${HARMOVA_WERROR}>:-Werror>)
endif()

# harmova_product(<target> STATIC|MODULE|EXECUTABLE [PLAIN] [FOLDER <dir>]
#                 [SOURCES <files...>] [LINKS <targets...>])
#
# Makes one product target with hidden symbols, the product warnings and, in
# a sanitized build, the sanitizers.
# PLAIN: code that is not ours (JUCE's modules): hidden symbols only, no
#        warnings of ours and no sanitizers in either build.
# FOLDER: the library's headers are included as "<folder name>/<Header>.h".
#         Its public include path holds nothing but a link of that name to
#         the folder, so a header can be found only by code that links the
#         library, and an include against the direction of the folders fails
#         to compile instead of passing unnoticed.
# LINKS: linked PUBLIC for a library, PRIVATE for a program or module.
function(harmova_product target kind)
  cmake_parse_arguments(P "PLAIN" "FOLDER" "SOURCES;LINKS" ${ARGN})
  if(kind STREQUAL "EXECUTABLE")
    add_executable(${target} ${P_SOURCES})
  else()
    add_library(${target} ${kind} ${P_SOURCES})
  endif()
  set_target_properties(${target} PROPERTIES
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(kind STREQUAL "STATIC")
    target_link_libraries(${target} PUBLIC ${P_LINKS})
  else()
    target_link_libraries(${target} PRIVATE ${P_LINKS})
  endif()
  if(P_FOLDER)
    get_filename_component(name ${P_FOLDER} NAME)
    set(headers ${CMAKE_BINARY_DIR}/headers/${target})
    file(MAKE_DIRECTORY ${headers})
    if(NOT IS_SYMLINK ${headers}/${name})
      file(CREATE_LINK ${P_FOLDER} ${headers}/${name} SYMBOLIC)
    endif()
    target_include_directories(${target} PUBLIC ${headers})
  endif()
  if(P_PLAIN)
    return()
  endif()
  target_compile_options(${target} PRIVATE ${HARMOVA_WARNINGS})
  if(HARMOVA_SANITIZE)
    target_compile_options(${target} PRIVATE
      -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -O1 -g1)
    # Whatever program links this code, product or test, needs the runtimes
    # and their settings; a library hands them on to it.
    set(program "$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>")
    if(kind STREQUAL "STATIC")
      target_link_options(${target} INTERFACE -fsanitize=address,undefined)
      target_sources(${target} INTERFACE "$<${program}:${PROJECT_SOURCE_DIR}/cmake/SanitizerDefaults.cpp>")
    else()
      target_link_options(${target} PRIVATE -fsanitize=address,undefined)
      if(kind STREQUAL "EXECUTABLE")
        target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/SanitizerDefaults.cpp)
      endif()
    endif()
  endif()
endfunction()
