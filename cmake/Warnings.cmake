# Project-wide warning flags; CI builds treat every warning as an error.
add_compile_options(-Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wformat=2)
if(TARNWICK_WERROR)
  add_compile_options(-Werror)
endif()
