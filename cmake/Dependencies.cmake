# Those that public headers include are looked up again by vyrCoreConfig.cmake.in and named in vyrCore.pc.in.
find_package(Threads REQUIRED)
find_package(Boost 1.74 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(OpenThreads REQUIRED IMPORTED_TARGET openthreads)
pkg_check_modules(TinyXml REQUIRED IMPORTED_TARGET tinyxml)
find_package(ZLIB REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
find_package(GLEW REQUIRED)
if(NOT TARGET OpenGL::GLU)
    message(FATAL_ERROR "The OpenGL utility library (GLU) was not found")
endif()

find_path(PYSTRING_INCLUDE_DIR pystring/pystring.h REQUIRED)
find_library(PYSTRING_LIBRARY pystring REQUIRED)
add_library(pystring::pystring UNKNOWN IMPORTED)
set_target_properties(pystring::pystring PROPERTIES
    IMPORTED_LOCATION "${PYSTRING_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${PYSTRING_INCLUDE_DIR}")
