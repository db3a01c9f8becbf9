# What every target of this project is compiled with. None of it reaches the library's users.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

# Fatal reports name their source file from the top of the tree, wherever that was built.
add_compile_options(-Wall -Wextra -Wshadow "-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=")

if(VYR_WARNINGS_AS_ERRORS)
    add_compile_options(-Werror)
endif()

if(VYR_SANITIZERS)
    add_compile_options(-fsanitize=${VYR_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${VYR_SANITIZERS})
endif()
