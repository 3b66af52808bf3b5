include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Two export sets: a C host needs only the shared library; the C++ target brings the core's
# outside dependencies, which the package looks for only when they are there (component "cxx").
install(TARGETS corvanta EXPORT CorvantaSDKTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS corvanta_cxx corvanta_asio EXPORT CorvantaSDKCxxTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/CVSDK DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The C++ host's headers; host/ is the C interface's own machinery, not an API.
install(DIRECTORY corvanta/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/corvanta
  FILES_MATCHING PATTERN "*.h"
  PATTERN "host" EXCLUDE)

set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/CorvantaSDK)
install(EXPORT CorvantaSDKTargets NAMESPACE CorvantaSDK:: DESTINATION ${config_dir})
install(EXPORT CorvantaSDKCxxTargets NAMESPACE CorvantaSDK:: DESTINATION ${config_dir})
configure_package_config_file(cmake/CorvantaSDKConfig.cmake.in
  "${PROJECT_BINARY_DIR}/CorvantaSDKConfig.cmake"
  INSTALL_DESTINATION ${config_dir})
write_basic_package_version_file("${PROJECT_BINARY_DIR}/CorvantaSDKConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/CorvantaSDKConfig.cmake"
              "${PROJECT_BINARY_DIR}/CorvantaSDKConfigVersion.cmake"
  DESTINATION ${config_dir})

configure_file(cmake/corvanta.pc.in "${PROJECT_BINARY_DIR}/corvanta.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/corvanta.pc" DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
