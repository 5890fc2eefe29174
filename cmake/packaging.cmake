# `cpack -G DEB` in the build folder makes a Debian package of what install() puts in place,
# laid out as Debian's policy wants it: manual pages and changelog compressed, the
# copyright beside them.
find_program(GZIP_PROGRAM gzip REQUIRED)

# Each file compressed into the build folder at build time, and installed from there.
function(install_compressed destination)
  set(compressed)
  foreach(file ${ARGN})
    get_filename_component(name ${file} NAME)
    set(output ${CMAKE_BINARY_DIR}/package/${name}.gz)
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DGZIP=${GZIP_PROGRAM} -DINPUT=${file} -DOUTPUT=${output}
        -P ${CMAKE_SOURCE_DIR}/cmake/gzip.cmake
      DEPENDS ${file} ${CMAKE_SOURCE_DIR}/cmake/gzip.cmake
      COMMENT "Compressing ${name}")
    list(APPEND compressed ${output})
  endforeach()
  string(MAKE_C_IDENTIFIER "compressed_${destination}" target)
  add_custom_target(${target} ALL DEPENDS ${compressed})
  add_dependencies(installable ${target})
  install(FILES ${compressed} DESTINATION ${destination})
endfunction()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME primeseek)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Looks up primes in a prime table file, in an 80x25 console with Greek texts")
set(CPACK_PACKAGE_CONTACT "${PRIMESEEK_AUTHOR} <${PRIMESEEK_EMAIL}>")
# The first line is the summary; CPack puts it before these.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Enter an index N and see the primes from the N-th on, or a number A
and see the primes from the first one not below A, in rows of eight led
by their index, page by page. primeseek writes the Greek texts in Latin
letters, primeseek737 in Greek letters. primetable makes, checks and
queries table files. The full table, every prime up to 50,331,647,
comes with the package.")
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
set(doc ${CMAKE_INSTALL_DATADIR}/doc/primeseek)
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/copyright.in
  ${CMAKE_BINARY_DIR}/package/debian/copyright @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/changelog.in
  ${CMAKE_BINARY_DIR}/package/debian/changelog @ONLY)
install_compressed(${CMAKE_INSTALL_MANDIR}/man1
  ${CMAKE_SOURCE_DIR}/man/primeseek.1 ${CMAKE_SOURCE_DIR}/man/primeseek737.1
  ${CMAKE_SOURCE_DIR}/man/primetable.1)
install_compressed(${doc} ${CMAKE_BINARY_DIR}/package/debian/changelog)
install(FILES ${CMAKE_BINARY_DIR}/package/debian/copyright DESTINATION ${doc})
install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME primeseek)
include(CPack)
