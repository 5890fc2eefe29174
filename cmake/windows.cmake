# The Windows build: the console and the table file on the Windows API, every program
# and test linked static, so that a folder of .exe files runs on any Windows.
set(PRIMESEEK_BENCH OFF CACHE BOOL "No benchmarks for Windows" FORCE)
add_link_options(-static)
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE)

function(add_windows_table_file)
  add_library(table_file_windows OBJECT table/table_file_windows.cpp)
  layer_headers(table_file_windows PUBLIC table/table_file_windows.h)
  target_link_libraries(table_file_windows PUBLIC table_file_seam PRIVATE error_numbers)
endfunction()

function(add_windows_platform)
  add_library(platform_windows OBJECT console/terminal_windows.cpp
    console/terminal_hold_windows.cpp)
  layer_headers(platform_windows PUBLIC console/terminal_windows.h console/terminal_hold.h)
  target_link_libraries(platform_windows PUBLIC terminal_seam
    PRIVATE error_numbers terminal_translators Threads::Threads)
endfunction()

# The download: the three programs, the table and a README with Windows line ends, in
# one folder of a zip.
function(add_windows_package table)
  file(READ ${CMAKE_SOURCE_DIR}/cmake/windows/README.txt readme)
  string(REPLACE "\n" "\r\n" readme "${readme}")
  file(WRITE ${CMAKE_BINARY_DIR}/package/README.txt "${readme}")
  install(TARGETS primeseek primeseek737 primetable RUNTIME DESTINATION .)
  install(FILES ${table} ${CMAKE_BINARY_DIR}/package/README.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP PARENT_SCOPE)
  set(CPACK_PACKAGE_FILE_NAME "primeseek-${PROJECT_VERSION}-windows-x64" PARENT_SCOPE)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON PARENT_SCOPE)
  set(CPACK_STRIP_FILES ON PARENT_SCOPE)
endfunction()
