# CPU geometry of the built-in meshes; pure C++ so headless tools and tests can use it.
add_library(sr_render_mesh STATIC ${CMAKE_CURRENT_LIST_DIR}/mesh_data.cpp)
target_include_directories(sr_render_mesh PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(sr_render_mesh PUBLIC glm::glm)
sr_warnings(sr_render_mesh)
