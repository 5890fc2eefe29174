# The web build (emcmake): both programs as WebAssembly in a folder of static files, the
# site, with the page, its terminal widget and the table. No threads: every wait sleeps
# through Asyncify, so the site needs no cross-origin isolation and runs from any host.
set(PRIMESEEK_TESTS OFF CACHE BOOL "The unit tests are not built for the web" FORCE)
set(PRIMESEEK_BENCH OFF CACHE BOOL "No benchmarks for the web" FORCE)
set(PRIMESEEK_HOST_PRIMETABLE "" CACHE FILEPATH
  "A primetable built for this machine; empty: one is built here with the host compiler")
set(PRIMESEEK_SITE ${CMAKE_BINARY_DIR}/site)
set(PRIMESEEK_XTERM ${CMAKE_SOURCE_DIR}/web/node_modules/@xterm/xterm)
if(NOT EXISTS ${PRIMESEEK_XTERM}/lib/xterm.mjs)
  message(FATAL_ERROR "The page's terminal widget is missing: run `npm ci` in web/ first")
endif()

# The imports that sleep: the program's thread unwinds there and resumes on an event.
set(PRIMESEEK_WEB_SLEEPS web_wait_input web_end web_table_open web_table_read
  web_tone_queue web_tone_wait)
list(JOIN PRIMESEEK_WEB_SLEEPS "," sleeps)
set(PRIMESEEK_WEB_LIBRARIES console_web tone_web table_file_web)

# A program as the page loads it: program.js, a factory named createProgram, and
# program.wasm, both in the site folder.
function(add_web_program program)
  set_target_properties(${program} PROPERTIES SUFFIX ".js"
    RUNTIME_OUTPUT_DIRECTORY ${PRIMESEEK_SITE})
  set(options -sASYNCIFY -sASYNCIFY_IMPORTS=[${sleeps}] -sASYNCIFY_STACK_SIZE=65536
    -sMODULARIZE -sEXPORT_NAME=createProgram -sENVIRONMENT=web -sFILESYSTEM=0)
  foreach(library ${PRIMESEEK_WEB_LIBRARIES})
    set(file ${CMAKE_SOURCE_DIR}/platform/web/${library}.js)
    list(APPEND options "SHELL:--js-library ${file}")
    set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${file})
  endforeach()
  target_link_options(${program} PRIVATE ${options})
  # The link runs Emscripten's JavaScript tools, which need the modules of Debian's node.
  set_target_properties(${program} PROPERTIES
    CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs")
endfunction()

# The table comes from primetable run on this machine, never from the browser build.
function(add_web_table table)
  set(tool ${PRIMESEEK_HOST_PRIMETABLE})
  if(NOT tool)
    include(${CMAKE_SOURCE_DIR}/cmake/host_primetable.cmake)
    add_host_primetable(tool)
  endif()
  add_custom_command(OUTPUT ${table}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PRIMESEEK_SITE}
    COMMAND ${tool} build -o ${table}
    DEPENDS ${tool}
    COMMENT "Generating the full prime table with the host's primetable")
endfunction()

# The page, the terminal widget and the table beside the programs.
function(add_web_site)
  set(table ${PRIMESEEK_SITE}/PR.999)
  add_web_table(${table})
  set(copies)
  foreach(source web/index.html web/page.js web/page.css
      web/node_modules/@xterm/xterm/lib/xterm.mjs web/node_modules/@xterm/xterm/css/xterm.css)
    get_filename_component(name ${source} NAME)
    add_custom_command(OUTPUT ${PRIMESEEK_SITE}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/${source} ${PRIMESEEK_SITE}/${name}
      DEPENDS ${CMAKE_SOURCE_DIR}/${source})
    list(APPEND copies ${PRIMESEEK_SITE}/${name})
  endforeach()
  add_custom_target(site ALL DEPENDS ${table} ${copies} primeseek primeseek737)
endfunction()
