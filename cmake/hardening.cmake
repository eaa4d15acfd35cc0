# The hardening Debian builds its own packages with (dpkg-buildflags with hardening=+all), for
# the optimised builds: the release build and the package. Debug builds keep their plain flags,
# since the sanitizers do that work there and the source fortification needs optimisation.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckPIESupported)

option(COFFEE_HARDEN "Build the optimised configurations with the distribution's hardening" ON)

if(COFFEE_HARDEN)
  set(coffee_optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")

  # Level 3 checks buffer sizes known only at run time too; it needs glibc 2.34 and a compiler
  # with __builtin_dynamic_object_size (g++ 12, clang 9). Older ones fall back to level 2.
  set(CMAKE_REQUIRED_FLAGS "-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3")
  check_cxx_source_compiles([[
    #include <cstdio>
    #if !defined(__USE_FORTIFY_LEVEL) || __USE_FORTIFY_LEVEL < 3
    #error no level 3
    #endif
    int main() { return 0; }]] COFFEE_HAS_FORTIFY_3)
  unset(CMAKE_REQUIRED_FLAGS)
  if(COFFEE_HAS_FORTIFY_3)
    set(coffee_fortify 3)
  else()
    set(coffee_fortify 2)
  endif()
  add_compile_options("$<${coffee_optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=${coffee_fortify}>")

  add_compile_options("$<${coffee_optimised}:-fstack-protector-strong>")
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "COFFEE_HAS${flag}" known)
    check_cxx_compiler_flag(${flag} ${known})
    if(${known})
      add_compile_options("$<${coffee_optimised}:${flag}>")
    endif()
  endforeach()
  add_link_options("$<${coffee_optimised}:LINKER:-z,relro,-z,now>")

  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()

# Strips from an installed program what Debian's dh_strip strips: the symbols, and the .comment
# and .note sections the compiler and linker leave. Runs when the install strips, as the
# package's does (CPACK_STRIP_FILES) and `cmake --install --strip`.
function(coffee_install_strip_sections target destination)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              --strip-unneeded
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/$<TARGET_FILE_NAME:${target}>\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endfunction()
