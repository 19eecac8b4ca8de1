# The Debian package, made by CPack's DEB generator from the install rules of
# HarmovaInstall.cmake (`cpack -G DEB` in a built folder; scripts/package does
# it all). CPack packages the tree already built, so CI checks the package
# without compiling anything a second time; the dependencies are read from the
# installed binaries by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME harmova)
set(CPACK_PACKAGE_VENDOR Orvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${HARMOVA_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "audio plug-in chains for everything the computer plays")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Harmova puts chains of audio plug-ins (LV2, VST3 and CLAP) on everything the
computer plays, on the microphone and on single applications. The audio work
is done by a separate audio engine; this package holds the programs around it:
the floating panel HarmovaUI with its App Mixer and Effects tabs; the plug-in
scanner that the engine starts to list the installed plug-ins; and the virtual
microphone Harmova Mic, a driver bundle with the host program and systemd
user service that publish it to PipeWire.")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Debian installs programs under /usr, whatever prefix the build was
# configured with. The install runs with DESTDIR, so the install rules see
# the real prefix (the service unit is written with it).
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
# The build keeps its debug information; the package does not.
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
