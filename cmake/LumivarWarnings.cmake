# Warnings as errors on our own code only.
function(lumivar_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Werror)
endfunction()
