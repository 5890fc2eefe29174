# cmake -DGZIP=gzip -DINPUT=file -DOUTPUT=file.gz -P gzip.cmake: compressed as Debian wants
# it, at the highest level and without the name and time that would make each build differ.
execute_process(COMMAND ${GZIP} -9nc ${INPUT} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "gzip ${INPUT} failed: ${failed}")
endif()
