# The presentation model's render side, the top engine layer: materials, the scene components
# (mesh renderers, lights, camera, sky, trails, particles) and the frame extraction.
set(_sr_render_dir ${CMAKE_CURRENT_LIST_DIR})

add_library(sr_render STATIC
  ${_sr_render_dir}/material.cpp
  ${_sr_render_dir}/camera.cpp
  ${_sr_render_dir}/particles.cpp
  ${_sr_render_dir}/trail.cpp
  ${_sr_render_dir}/render_components.cpp
  ${_sr_render_dir}/render_types.cpp
  ${_sr_render_dir}/render_extract.cpp
  ${_sr_render_dir}/debug_draw.cpp
  ${_sr_render_dir}/view_culling.cpp)
target_include_directories(sr_render PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(sr_render PUBLIC sr_core sr_data sr_render_mesh sr_anim sr_ui)
sr_warnings(sr_render)

# Everything the presentation model registers and runs, for the app to add in one place.
add_library(sr_presentation STATIC ${_sr_render_dir}/presentation.cpp)
target_include_directories(sr_presentation PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(sr_presentation PUBLIC sr_render sr_anim sr_ui sr_audio)
sr_warnings(sr_presentation)
