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

# Built for size: the program's bytes come over the network before the menu, and its own
# work is a small part of an answer's time in the page.
add_compile_options(-Oz)
add_link_options(-Oz)

# The programs are files of the site, program.js and program.wasm, made as the page loads
# them by the link options of the web platform (platform/web). The link runs Emscripten's
# JavaScript tools, which need the modules of Debian's node.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PRIMESEEK_SITE})
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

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

# The site's files that are made from others by the scripts in web/tools, run on node.
find_program(PRIMESEEK_NODE NAMES node nodejs REQUIRED)

function(add_web_generated output script)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "ARGS;DEPENDS")
  add_custom_command(OUTPUT ${output}
    COMMAND ${PRIMESEEK_NODE} ${CMAKE_SOURCE_DIR}/web/tools/${script} ${arg_ARGS}
    DEPENDS ${CMAKE_SOURCE_DIR}/web/tools/${script} ${arg_DEPENDS}
    VERBATIM)
endfunction()

# The site folder as a zip, for any static host and any folder of it: the files, once
# those that the build knows as its outputs are made.
function(add_web_zip files made)
  set(name primeseek-${PROJECT_VERSION}-web)
  set(staging ${CMAKE_BINARY_DIR}/zip)
  set(zip ${CMAKE_BINARY_DIR}/${name}.zip)
  add_custom_command(OUTPUT ${zip}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${staging}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${staging}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${files} ${staging}/${name}
    COMMAND ${CMAKE_COMMAND} -E chdir ${staging} ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip ${name}
    DEPENDS ${made}
    COMMENT "Packing the site as ${name}.zip")
  add_custom_target(site_zip ALL DEPENDS ${zip})
endfunction()

# The page, the terminal widget, the table and the offline copy beside the programs; the
# same page as one file that runs without a server; and the whole as a zip.
function(add_web_site)
  set(site ${PRIMESEEK_SITE})
  add_web_table(${site}/PR.999)
  # made: the outputs of the build's rules; a program's .wasm comes along with its .js.
  set(made ${site}/PR.999)
  foreach(source ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/manifest.json
      ${PRIMESEEK_XTERM}/lib/xterm.mjs ${PRIMESEEK_XTERM}/css/xterm.css)
    get_filename_component(name ${source} NAME)
    add_custom_command(OUTPUT ${site}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${site}/${name}
      DEPENDS ${source})
    list(APPEND made ${site}/${name})
  endforeach()
  # The page's own script and style come before the menu: the site's copies go without
  # the comments, which only the sources need.
  foreach(name page.js page.css)
    add_web_generated(${site}/${name} strip_comments.mjs
      ARGS ${CMAKE_SOURCE_DIR}/web/${name} ${site}/${name}
      DEPENDS ${CMAKE_SOURCE_DIR}/web/${name})
    list(APPEND made ${site}/${name})
  endforeach()
  add_web_generated(${site}/screens.html screens_page.mjs
    ARGS ${CMAKE_SOURCE_DIR}/README.md ${site}/screens.html
    DEPENDS ${CMAKE_SOURCE_DIR}/README.md)
  set(icons icon-180.png icon-192.png icon-512.png icon-maskable-512.png)
  list(TRANSFORM icons PREPEND ${site}/)
  add_web_generated("${icons}" icons.mjs ARGS ${site})
  list(APPEND made ${site}/screens.html ${icons} ${site}/primeseek.js ${site}/primeseek737.js)
  set(files ${made} ${site}/primeseek.wasm ${site}/primeseek737.wasm)

  # The worker's copy holds every file but itself and the single file, which the site
  # offers to download.
  set(names)
  foreach(file ${files})
    get_filename_component(name ${file} NAME)
    list(APPEND names ${name})
  endforeach()
  add_web_generated(${site}/service-worker.js service_worker.mjs
    ARGS ${CMAKE_SOURCE_DIR}/web/service-worker.js ${site} ${site}/service-worker.js ${names}
    DEPENDS ${CMAKE_SOURCE_DIR}/web/service-worker.js ${made} primeseek primeseek737)
  add_web_generated(${site}/primeseek.html single_file.mjs
    ARGS ${site} ${site}/primeseek.html
    DEPENDS ${made} primeseek primeseek737)
  list(APPEND files ${site}/service-worker.js ${site}/primeseek.html)
  list(APPEND made ${site}/service-worker.js ${site}/primeseek.html)

  add_custom_target(site ALL DEPENDS ${made})
  add_dependencies(site primeseek primeseek737)
  add_web_zip("${files}" "${made}")
  add_dependencies(site_zip site)
endfunction()
