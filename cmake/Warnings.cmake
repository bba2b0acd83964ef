# Project-wide warning flags; CI builds treat every warning as an error.
add_compile_options(-Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wformat=2)
# GCC 12 reports false -Wrestrict warnings on string concatenation at -O3.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-restrict)
endif()
if(TARNWICK_WERROR)
  add_compile_options(-Werror)
endif()
