# The QCoro package is found in ui/, a sibling folder, so its imported target
# is not visible here; find it again for the test targets.
find_package(QCoro6 0.8 REQUIRED COMPONENTS Core)
