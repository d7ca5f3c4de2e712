# Repaint of the graph against QCustomPlot drawing the same frame, and
# against a bare polyline of the same points.
add_executable(bench_graph ${CMAKE_CURRENT_LIST_DIR}/bench_graph.cpp)
target_link_libraries(bench_graph PRIVATE zelor_graph Qt6::Gui benchmark::benchmark)
# QCustomPlot is the peer of this benchmark only, never linked into the
# program. Debian ships it for both Qt 5 and Qt 6: the package "QCustomPlot"
# is the Qt 5 build, "QCustomPlotQt6" the one this program's Qt can load.
# Without it the benchmark still builds and says it has no peer.
find_package(Qt6 QUIET COMPONENTS Widgets PrintSupport)
if(Qt6Widgets_FOUND AND Qt6PrintSupport_FOUND)
  find_package(QCustomPlotQt6 QUIET)
endif()
if(TARGET QCustomPlotQt6::QCustomPlotQt6)
  target_link_libraries(bench_graph PRIVATE QCustomPlotQt6::QCustomPlotQt6 Qt6::Widgets)
  target_compile_definitions(bench_graph PRIVATE ZELOR_QCUSTOMPLOT)
else()
  message(STATUS "QCustomPlot for Qt 6 not found: bench_graph runs without it")
endif()
