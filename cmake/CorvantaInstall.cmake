include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS corvanta EXPORT CorvantaSDKTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/CVSDK DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY corvanta/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/corvanta
  FILES_MATCHING PATTERN "*.h")

install(EXPORT CorvantaSDKTargets NAMESPACE CorvantaSDK::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/CorvantaSDK)
configure_package_config_file(cmake/CorvantaSDKConfig.cmake.in
  "${PROJECT_BINARY_DIR}/CorvantaSDKConfig.cmake"
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/CorvantaSDK)
write_basic_package_version_file("${PROJECT_BINARY_DIR}/CorvantaSDKConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/CorvantaSDKConfig.cmake"
              "${PROJECT_BINARY_DIR}/CorvantaSDKConfigVersion.cmake"
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/CorvantaSDK)

configure_file(cmake/corvanta.pc.in "${PROJECT_BINARY_DIR}/corvanta.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/corvanta.pc" DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
