# The texts of each text set written out as JSON by texts_dump linked with that set, as
# folder/texts_latin.json and folder/texts_cp737.json.

# The programs texts_latin_dump and texts_cp737_dump, each taking the JSON file to write.
function(add_texts_dumps)
  foreach(texts texts_latin texts_cp737)
    add_executable(${texts}_dump ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/texts_dump.cpp)
    target_link_libraries(${texts}_dump PRIVATE primeseek::${texts})
  endforeach()
endfunction()

# The target texts_json: the dumps, run at build time.
function(add_texts_json folder)
  add_texts_dumps()
  set(texts_files)
  foreach(texts texts_latin texts_cp737)
    add_custom_command(OUTPUT ${folder}/${texts}.json
      COMMAND ${texts}_dump ${folder}/${texts}.json
      DEPENDS ${texts}_dump
      COMMENT "Writing the texts of ${texts} for the tests")
    list(APPEND texts_files ${folder}/${texts}.json)
  endforeach()
  add_custom_target(texts_json ALL DEPENDS ${texts_files})
endfunction()
