# The Qt and QCoro packages are found in ui/, a sibling folder, so their
# imported targets are not visible here; find them again for the test targets.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Test)
find_package(QCoro6 0.8 REQUIRED COMPONENTS Core)
foreach(t shell_MainTabTest shell_MainTabNotificationsTest)
  if(TARGET ${t})
    target_link_libraries(${t} PRIVATE Qt6::Test)
  endif()
endforeach()
