# `cpack -G DEB` in the build folder makes a Debian package of what install() puts in place.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME primeseek)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Looks up primes in a prime table file, in an 80x25 console with Greek texts")
set(CPACK_PACKAGE_CONTACT "${PRIMESEEK_AUTHOR} <${PRIMESEEK_EMAIL}>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
# dpkg-shlibdeps (package dpkg-dev) and file work out the library versions; without them,
# the libraries the programs link, in any version.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(FILE_EXECUTABLE file)
if(DPKG_SHLIBDEPS AND FILE_EXECUTABLE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()
# The tone plays on the sound device where the library is there (loaded at run time).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libasound2")
include(CPack)
