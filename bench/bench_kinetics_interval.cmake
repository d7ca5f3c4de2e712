# The spacing of a kinetics run's readings against the interval asked,
# through zelor-scan's own session against the simulator on a paced
# 9600-baud pseudo-terminal.
if(TARGET zelor_scan_lib AND NOT WIN32)
  add_executable(bench_kinetics_interval ${CMAKE_CURRENT_LIST_DIR}/bench_kinetics_interval.cpp)
  target_link_libraries(bench_kinetics_interval PRIVATE zelor_scan_lib zelor_sim_core)
endif()
