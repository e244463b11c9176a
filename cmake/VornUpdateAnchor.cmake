# The trust anchor of updates: the update site and the maker's signing key. A release build takes
# both from its build settings only. A test build (one that builds the tests) also lets
# VORN_UPDATE_SITE and VORN_UPDATE_SIGNING_KEY in the environment replace them, so that the tests
# can serve and sign updates of their own; a Release build never does, whatever else it builds.
include(CMakeDependentOption)
cmake_dependent_option(VORN_UPDATE_ANCHOR_FROM_ENV
  "Let VORN_UPDATE_SITE and VORN_UPDATE_SIGNING_KEY in the environment replace the update trust anchor (test builds only)"
  ON "VORN_TESTS;NOT CMAKE_BUILD_TYPE STREQUAL \"Release\"" OFF)
if(VORN_UPDATE_ANCHOR_FROM_ENV)
  set(VORN_UPDATE_ANCHOR_FROM_ENV_VALUE true)
else()
  set(VORN_UPDATE_ANCHOR_FROM_ENV_VALUE false)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/VornUpdateAnchor.h.in ${CMAKE_BINARY_DIR}/generated/Vorn/VornUpdateAnchor.h)
