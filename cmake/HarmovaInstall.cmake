# Where `cmake --install` (and the Debian package made from it) puts every
# deliverable, under any prefix, DESTDIR honoured:
#
#   HarmovaUI                    <bindir>
#   LudwellPluginScanner         <libexecdir>/harmova/          (the engine starts it from there)
#   LudwellVirtualMic.driver     <libdir>/harmova/              (the bundle folder, Info.plist and module)
#   LudwellVirtualMicHost        <bindir>
#   harmova-mic.service          <prefix>/lib/systemd/user/     (systemd's user units, not multiarch)
#   fonts and their licences     <datadir>/harmova/fonts/       (the panel looks there relative to itself)
#   icon, desktop entry, AppStream metadata, manual pages, copyright, changelog  under <datadir>
#
# A deliverable left out of HARMOVA_DELIVERABLES installs nothing. Every
# program finds what it needs relative to its own installed place, so no path
# of this build reaches the installed files.
include(GNUInstallDirs)

set(HARMOVA_PACKAGE_MAINTAINER "Orvane <harmova@orvane.com>")
set(harmova_docdir ${CMAKE_INSTALL_DATADIR}/doc/harmova)

if(TARGET HarmovaUI)
  install(TARGETS HarmovaUI RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  get_property(harmova_font_dir GLOBAL PROPERTY HARMOVA_FONT_DIR)
  # OPTIONAL: a build without the registry has no fonts (and warned about it).
  install(DIRECTORY ${harmova_font_dir}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/harmova/fonts OPTIONAL
          FILES_MATCHING PATTERN "*.ttf" PATTERN "*-OFL.txt")
  set(harmova_packaging ${PROJECT_SOURCE_DIR}/packaging)
  install(FILES ${harmova_packaging}/com.orvane.harmova.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${harmova_packaging}/com.orvane.harmova-symbolic.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/symbolic/apps)
  install(FILES ${harmova_packaging}/com.orvane.harmova.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${harmova_packaging}/com.orvane.harmova.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

if(TARGET LudwellPluginScanner)
  install(TARGETS LudwellPluginScanner RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/harmova)
endif()

if(TARGET LudwellVirtualMic)
  set(harmova_bundle ${CMAKE_INSTALL_LIBDIR}/harmova/LudwellVirtualMic.driver/Contents)
  install(TARGETS LudwellVirtualMic LIBRARY DESTINATION ${harmova_bundle}/MacOS)
  install(FILES $<TARGET_PROPERTY:LudwellVirtualMic,HARMOVA_BUNDLE_DIR>/Contents/Info.plist
          DESTINATION ${harmova_bundle})
endif()

if(TARGET LudwellVirtualMicHost)
  install(TARGETS LudwellVirtualMicHost RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The unit names the host by its absolute path, which the build wrote for
  # the configured prefix; an install under another prefix (the package's
  # /usr among them) rewrites it for the prefix it installs to.
  install(CODE "
    file(READ \"${CMAKE_BINARY_DIR}/virtual-mic/host/harmova-mic.service\" unit)
    string(REPLACE \"${CMAKE_INSTALL_FULL_BINDIR}/\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\" unit \"\${unit}\")
    file(WRITE \"${CMAKE_BINARY_DIR}/packaging/harmova-mic.service\" \"\${unit}\")")
  install(FILES ${CMAKE_BINARY_DIR}/packaging/harmova-mic.service DESTINATION lib/systemd/user)
endif()

# Documents installed compressed, as Debian keeps them: configured from
# packaging/<name>.in or packaging/<name>, then gzipped reproducibly (no name,
# no time stamp in the header) into <build>/packaging/<name>.gz.
set(harmova_gzipped)
function(harmova_gzipped name)
  set(source ${PROJECT_SOURCE_DIR}/packaging/${name})
  if(EXISTS ${source}.in)
    set(source ${source}.in)
  endif()
  set(plain ${CMAKE_BINARY_DIR}/packaging/${name})
  configure_file(${source} ${plain} @ONLY)
  add_custom_command(OUTPUT ${plain}.gz COMMAND gzip -9n -c ${plain} > ${plain}.gz DEPENDS ${plain} VERBATIM)
  set(harmova_gzipped ${harmova_gzipped} ${plain}.gz PARENT_SCOPE)
endfunction()

harmova_gzipped(changelog)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${harmova_docdir})
foreach(program IN ITEMS HarmovaUI LudwellVirtualMicHost)
  if(TARGET ${program})
    harmova_gzipped(${program}.1)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
add_custom_target(harmova_documents ALL DEPENDS ${harmova_gzipped})

# What the install rules take from the build: scripts/package builds this
# target, not the tests and benchmarks of a full build.
add_custom_target(harmova_package_contents)
foreach(target IN ITEMS HarmovaUI harmova_fonts LudwellPluginScanner LudwellVirtualMic LudwellVirtualMicHost
                        harmova_documents)
  if(TARGET ${target})
    add_dependencies(harmova_package_contents ${target})
  endif()
endforeach()

include(HarmovaPackage)
