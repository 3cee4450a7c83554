# Read by cpack for each generator. Without dpkg-shlibdeps CPack would quietly make a Debian
# package that declares no library dependencies at all: refuse instead.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(ZELK_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT ZELK_DPKG_SHLIBDEPS)
    message(FATAL_ERROR "cpack -G DEB needs dpkg-shlibdeps to find the libraries zelk depends on: "
                        "apt-get install dpkg-dev (scripts/setup does)")
  endif()
endif()
