# The credit line's personal name and e-mail address are build settings.
set(PRIMESEEK_AUTHOR "Onoma EpVnymo" CACHE STRING
  "Personal name in the credit line of primeseek (Greek written in Latin letters)")
set(PRIMESEEK_AUTHOR_GREEK "Όνομα Επώνυμο" CACHE STRING
  "Personal name in the credit line of primeseek737 (Greek letters, UTF-8)")
set(PRIMESEEK_EMAIL "author@example.org" CACHE STRING
  "E-mail address in the credit line of both programs")

foreach(setting PRIMESEEK_AUTHOR PRIMESEEK_EMAIL)
  if(NOT "${${setting}}" MATCHES "^[ -~]+$" OR "${${setting}}" MATCHES "[\"\\\\]")
    message(FATAL_ERROR "${setting} must be printable ASCII without quotes or backslashes")
  endif()
endforeach()
if("${PRIMESEEK_AUTHOR_GREEK}" STREQUAL "" OR "${PRIMESEEK_AUTHOR_GREEK}" MATCHES "[\"\\\\]")
  message(FATAL_ERROR "PRIMESEEK_AUTHOR_GREEK must be non-empty, without quotes or backslashes")
endif()
# The credit line is 12 blanks, the name, " MauhmatikOs (email: ", the address and ")".
string(LENGTH "${PRIMESEEK_AUTHOR}${PRIMESEEK_EMAIL}" credit_chars)
math(EXPR credit_length "12 + ${credit_chars} + 22")
if(credit_length GREATER_EQUAL 80)
  message(FATAL_ERROR "The credit line would be ${credit_length} bytes; it must stay under 80")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/credit.h.in ${CMAKE_BINARY_DIR}/generated/credit.h @ONLY)
