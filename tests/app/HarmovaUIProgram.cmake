# End-to-end tests of the HarmovaUI program: they start a session bus, the
# demo fake engine and the program as separate processes.
if(TARGET HarmovaUI AND TARGET fake-engine)
  # The test reads the engine's state itself; the program's own client is not Qt's.
  find_package(Qt6 6.4 REQUIRED COMPONENTS Network)
  harmova_add_test(app_HarmovaUIProgram QT
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/HarmovaUIProgramTests.cpp
    LIBS Qt6::Core Qt6::Gui Qt6::DBus Qt6::Network harmova_fake_engine
    TIMEOUT 600)
  set_target_properties(app_HarmovaUIProgram PROPERTIES AUTOMOC ON)
  harmova_test_paths(app_HarmovaUIProgram
    uiProgram "$<TARGET_FILE:HarmovaUI>"
    fakeEngineProgram "$<TARGET_FILE:fake-engine>")
  add_dependencies(app_HarmovaUIProgram HarmovaUI fake-engine)
endif()
