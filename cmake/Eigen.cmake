# Eigen (header-only) for the fits of the measurements at one wavelength.
# Native builds find Debian's package config; a cross build's find root
# hides /usr, yet the same headers serve every target, so they are taken
# from there directly, as an interface target of the same name.
find_package(Eigen3 3.3 QUIET NO_MODULE)
if(NOT TARGET Eigen3::Eigen)
  find_path(ZELOR_EIGEN3_INCLUDE_DIR NAMES Eigen/Core unsupported/Eigen/LevenbergMarquardt
            PATHS /usr/include/eigen3 /usr/local/include/eigen3
            NO_CMAKE_FIND_ROOT_PATH)
  if(NOT ZELOR_EIGEN3_INCLUDE_DIR)
    message(FATAL_ERROR "Eigen 3.3 or later not found: install libeigen3-dev (scripts/install-deps.sh)")
  endif()
  add_library(Eigen3::Eigen INTERFACE IMPORTED)
  set_target_properties(Eigen3::Eigen PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${ZELOR_EIGEN3_INCLUDE_DIR}")
endif()
