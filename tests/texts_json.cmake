# The target texts_json: each text set written out as JSON at build time by texts_dump
# linked with that set, as folder/texts_latin.json and folder/texts_cp737.json. On a cross
# build the dump runs under the build's emulator.
function(add_texts_json folder)
  set(texts_files)
  foreach(texts texts_latin texts_cp737)
    add_executable(${texts}_dump ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/texts_dump.cpp)
    target_link_libraries(${texts}_dump PRIVATE texts ${texts})
    add_custom_command(OUTPUT ${folder}/${texts}.json
      COMMAND ${texts}_dump ${folder}/${texts}.json
      DEPENDS ${texts}_dump
      COMMENT "Writing the texts of ${texts} for the tests")
    list(APPEND texts_files ${folder}/${texts}.json)
  endforeach()
  add_custom_target(texts_json ALL DEPENDS ${texts_files})
endfunction()
