# The view tests drive widgets with real mouse and key events (QtTest).
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Svg Test)
foreach(test IN LISTS tests)
  get_filename_component(name ${test} NAME_WE)
  target_link_libraries(${folder}_${name} PRIVATE Qt6::Test)
endforeach()
