# The full table is the same bytes on every platform, so a primetable built for the build
# machine makes it, and a cross build needs no emulator: this one is built in host/ with
# the build machine's own compiler.
function(add_host_primetable result)
  include(ExternalProject)
  set(host ${CMAKE_BINARY_DIR}/host)
  ExternalProject_Add(host_primetable
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${host}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DPRIMESEEK_TESTS=OFF -DPRIMESEEK_BENCH=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${host} --target primetable
    BUILD_BYPRODUCTS ${host}/primetable
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
  set(${result} ${host}/primetable PARENT_SCOPE)
endfunction()
