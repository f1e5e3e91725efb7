# How the installed programs are linked on POSIX. A door's run at a real
# board's bulletin size lasts a few milliseconds, and loading and relocating
# the shared C++ library was most of its start; so the programs carry their
# runtime inside.
#
# Wholly static (a static position-independent program, so its addresses are
# still random) where the toolchain makes one that runs and the C library
# links in cleanly: --fatal-warnings stops the link when a function glibc can
# only give through its shared parts (user and host look-ups) comes in.
# Elsewhere libstdc++ and libgcc are linked in and the C library stays shared.
# The Windows programs are linked wholly statically by the toolchain file.
option(CORVANTO_STATIC_RUNTIME "Link the runtime into the installed programs" ON)

set(corvanto_static_link_options "")
if(CORVANTO_STATIC_RUNTIME AND NOT WIN32 AND NOT CORVANTO_SANITIZE
   AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  include(CheckCXXSourceRuns)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie -Wl,--fatal-warnings)
  # Strings, exceptions and a thread-safe static, as the programs use them.
  check_cxx_source_runs([[
    #include <stdexcept>
    #include <string>
    static const std::string& Kept() { static const std::string kept(100, 'x'); return kept; }
    int main() {
      try { throw std::runtime_error(Kept()); }
      catch (const std::exception& caught) { return std::string(caught.what()) == Kept() ? 0 : 1; }
    }]] CORVANTO_STATIC_PIE_RUNS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(CORVANTO_STATIC_PIE_RUNS)
    set(corvanto_static_link_options -static-pie -Wl,--fatal-warnings)
  else()
    set(corvanto_static_link_options -static-libstdc++ -static-libgcc)
  endif()
endif()

# Links `target`, an installed program, as described above.
function(corvanto_link_statically target)
  if(corvanto_static_link_options)
    target_link_options(${target} PRIVATE ${corvanto_static_link_options})
  endif()
endfunction()
