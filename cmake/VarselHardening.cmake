# The distribution's hardening, as dpkg-buildflags gives it with hardening=+all, for every target
# of a normal build: fortified libc calls (they need optimisation, so not in a Debug build), the
# stack protector, position-independent executables, relocations read-only and bound at load.
# The sanitizer and fuzz builds go without: their instrumentation checks the same calls, and
# fortified ones would hide them from it.
if(VARSEL_SANITIZE OR VARSEL_FUZZ)
    set(VARSEL_HARDEN OFF)
else()
    set(VARSEL_HARDEN ON)
endif()
message(STATUS "Varsel: hardening: ${VARSEL_HARDEN}")

if(VARSEL_HARDEN)
    add_compile_options(-fstack-protector-strong
                        "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    add_link_options(LINKER:-z,relro LINKER:-z,now)
    # -fPIE for the program's objects and -pie at its link (policy CMP0083, set by the version).
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    include(CheckPIESupported)
    check_pie_supported(LANGUAGES C CXX)
endif()
