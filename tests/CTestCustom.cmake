# Read by ctest in the build folder. The soak (label soak) runs over a minute, paced by the
# tones: a plain ctest leaves it out, and PRIMESEEK_SOAK=1 ctest -L soak runs it.
if(NOT "$ENV{PRIMESEEK_SOAK}")
  list(APPEND CTEST_CUSTOM_TESTS_IGNORE e2e.test_soak)
endif()
