# The menu tests drive the views with real clicks and key presses (QTest).
find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
file(GLOB menu_view_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
foreach(test IN LISTS menu_view_tests)
  get_filename_component(name ${test} NAME_WE)
  if(TARGET menus_${name})
    target_link_libraries(menus_${name} PRIVATE Qt6::Test)
  endif()
endforeach()
