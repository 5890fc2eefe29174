# `cmake --install` copies what the build has made and builds nothing. The target installable
# (a plain build makes it too) builds all that the install copies, then leaves a stamp, which
# the install checks before it copies anything: run on a build without it, the install would
# stop at the first file missing and leave those before it in place. A configure takes the
# stamp away, as it may add files to install.
set(PRIMESEEK_INSTALLABLE_STAMP ${CMAKE_BINARY_DIR}/installable.stamp)
file(REMOVE ${PRIMESEEK_INSTALLABLE_STAMP})
add_custom_command(OUTPUT ${PRIMESEEK_INSTALLABLE_STAMP}
  COMMAND ${CMAKE_COMMAND} -E touch ${PRIMESEEK_INSTALLABLE_STAMP})
add_custom_target(installable ALL DEPENDS ${PRIMESEEK_INSTALLABLE_STAMP})
install(CODE "if(NOT EXISTS \"${PRIMESEEK_INSTALLABLE_STAMP}\")
  message(FATAL_ERROR \"Nothing installed: ${CMAKE_BINARY_DIR} lacks files to install. \"
    \"Build them first: cmake --build ${CMAKE_BINARY_DIR} --target installable\")
endif()")
