# Installs the library with its CMake package and its pkg-config file. Both find the prefix from where they lie, so an
# installation can be moved.
include(CMakePackageConfigHelpers)

set(package_folder "${CMAKE_INSTALL_LIBDIR}/cmake/vyrCore")
set(pkgconfig_folder "${CMAKE_INSTALL_LIBDIR}/pkgconfig")

install(TARGETS vyrCore EXPORT vyrCoreTargets LIBRARY FILE_SET HEADERS)
install(EXPORT vyrCoreTargets NAMESPACE vyr:: DESTINATION "${package_folder}")

configure_package_config_file(cmake/vyrCoreConfig.cmake.in package/vyrCoreConfig.cmake
    INSTALL_DESTINATION "${package_folder}")
write_basic_package_version_file(package/vyrCoreConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES
    "${PROJECT_BINARY_DIR}/package/vyrCoreConfig.cmake"
    "${PROJECT_BINARY_DIR}/package/vyrCoreConfigVersion.cmake"
    cmake/vyrAddPlugin.cmake
    DESTINATION "${package_folder}")

cmake_path(RELATIVE_PATH CMAKE_INSTALL_FULL_INCLUDEDIR BASE_DIRECTORY "${CMAKE_INSTALL_FULL_LIBDIR}"
    OUTPUT_VARIABLE includedir_from_libdir)
configure_file(cmake/vyrCore.pc.in package/vyrCore.pc @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/package/vyrCore.pc" DESTINATION "${pkgconfig_folder}")
