# What the programs say of themselves on --help and --version: the project's version and
# where each platform looks for the installed table and keeps the manual.
if(WIN32)
  set(PRIMESEEK_BREAK_KEY "Ctrl-Break")
  set(PRIMESEEK_INSTALLED_TABLE "the PR.999 beside the program's .exe")
  set(PRIMESEEK_MANUAL "README.txt beside the programs")
else()
  set(PRIMESEEK_BREAK_KEY "Ctrl-\\\\")
  set(PRIMESEEK_INSTALLED_TABLE "../share/primeseek/PR.999 from the program's folder")
  set(PRIMESEEK_MANUAL "man primeseek, man primeseek737")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/about.h.in ${CMAKE_BINARY_DIR}/generated/about.h @ONLY)
