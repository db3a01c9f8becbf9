# vyr_add_plugin(<dotted.path> <sources>...)
#
# Builds a plug-in library, as a target named by its path, and puts it where the path says: Physics.Body becomes
# Physics/Body.dll in the folder VYR_PLUGIN_FOLDER, which is "plugins" in the build tree unless you set it. A program
# finds the plug-in when that folder is in its search list, for instance through VYR_PLUGIN_PATH.
function(vyr_add_plugin path)
    if(NOT path MATCHES "^[A-Za-z0-9_+-]+(\\.[A-Za-z0-9_+-]+)*$")
        message(FATAL_ERROR "vyr_add_plugin: '${path}' is not a dotted path")
    endif()
    if(NOT VYR_PLUGIN_FOLDER)
        set(VYR_PLUGIN_FOLDER "${CMAKE_BINARY_DIR}/plugins")
    endif()

    string(REPLACE "." "/" file "${path}")
    cmake_path(GET file PARENT_PATH folder)
    cmake_path(GET file FILENAME name)

    add_library(${path} MODULE ${ARGN})
    target_link_libraries(${path} PRIVATE vyr::Core)

    # The generator expression keeps a multi-configuration generator from adding a folder of its own.
    set_target_properties(${path} PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY "$<1:${VYR_PLUGIN_FOLDER}/${folder}>"
        OUTPUT_NAME "${name}"
        PREFIX ""
        SUFFIX ".dll")
endfunction()
