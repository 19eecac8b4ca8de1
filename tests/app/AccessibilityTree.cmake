# The screens are read with the demonstration applications running.
target_compile_definitions(app_AccessibilityTreeTest PRIVATE HARMOVA_DEMO_APPS_DIR="${PROJECT_SOURCE_DIR}/docs/demo-apps")
