# The screens are read with the demonstration applications running.
harmova_test_paths(app_AccessibilityTreeTest demoAppsDir "${PROJECT_SOURCE_DIR}/docs/demo-apps")
