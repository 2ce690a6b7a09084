# Debian's hardening build flags, as `dpkg-buildflags` gives them with
# DEB_BUILD_MAINT_OPTIONS=hardening=+all: checked buffer functions (fortify), a
# stack protector, format string checks, position-independent programs, and
# relocations made read-only right after loading (relro with bindnow). The flags are
# written out rather than taken from dpkg-buildflags at configure time, because that
# also brings -O2 -g and a file prefix map of the build folder, which would overrule
# the build type and make every worktree's objects differ for the compiler cache.
# The sanitizer and fuzz builds leave them out: their checks cover the same ground,
# and fortified functions would hide accesses from AddressSanitizer.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

function(ppu_enable_hardening)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON PARENT_SCOPE)
  # Fortification needs the optimizer; a Debug build would only warn about it.
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "PPU_HAS${flag}" have)
    check_cxx_compiler_flag(${flag} ${have})
    if(${have})
      add_compile_options(${flag})
    endif()
  endforeach()
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endfunction()
