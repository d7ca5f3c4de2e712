# Opening spectrum files built to be as hard as the size cap allows: the
# worst time and the worst memory added, against the file's size.
add_executable(bench_file_open ${CMAKE_CURRENT_LIST_DIR}/bench_file_open.cpp)
target_link_libraries(bench_file_open PRIVATE zelor_fichiers benchmark::benchmark)
