# The `stackrunner prefs` command as a library; apps/stackrunner/CMakeLists.txt includes this
# file and links sr_prefs_cli into the program.
add_library(sr_prefs_cli STATIC ${CMAKE_CURRENT_LIST_DIR}/prefs_command.cpp)
target_include_directories(sr_prefs_cli PUBLIC ${CMAKE_SOURCE_DIR})
# Uses only the header game/levels/saved_progress.h of the game, so no link to sr_game.
target_link_libraries(sr_prefs_cli PUBLIC sr_prefs)
sr_warnings(sr_prefs_cli)
