# The browser build's libraries: SDL2, SDL2_mixer, Bullet and SQLite built for wasm by
# scripts/web-deps into SR_WEB_DEPS, header-only libraries copied there, GL ES 3 from
# emscripten's WebGL2. They take the names the desktop build gets from pkg-config, so the
# modules link the same way on both.
set(SR_WEB_DEPS "" CACHE PATH "Folder of the wasm libraries (scripts/web-deps prints it)")
if(NOT EXISTS "${SR_WEB_DEPS}/.done")
  message(FATAL_ERROR "SR_WEB_DEPS='${SR_WEB_DEPS}' holds no finished dependency build; run scripts/web")
endif()

function(sr_web_lib name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(libs)
  foreach(l ${ARGN})
    list(APPEND libs "${SR_WEB_DEPS}/lib/${l}")
  endforeach()
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${SR_WEB_DEPS}/include"
                                           INTERFACE_LINK_LIBRARIES "${libs}")
endfunction()

sr_web_lib(PkgConfig::SQLITE3 libsqlite3.a)
sr_web_lib(PkgConfig::BULLET libBulletDynamics.a libBulletCollision.a libLinearMath.a)
target_include_directories(PkgConfig::BULLET INTERFACE "${SR_WEB_DEPS}/include/bullet")
sr_web_lib(PkgConfig::SDL2 libSDL2.a)
target_include_directories(PkgConfig::SDL2 INTERFACE "${SR_WEB_DEPS}/include/SDL2")
sr_web_lib(PkgConfig::SDL2_MIXER libSDL2_mixer.a)
target_include_directories(PkgConfig::SDL2_MIXER INTERFACE "${SR_WEB_DEPS}/include/SDL2")
add_library(PkgConfig::GLESV2 INTERFACE IMPORTED GLOBAL)
target_link_options(PkgConfig::GLESV2 INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
sr_web_lib(nlohmann_json::nlohmann_json)
sr_web_lib(glm::glm)

# libc++ 13 has coroutines only as the Coroutines TS (see engine/core/routine.h); clang 14 warns
# about that on every use.
add_compile_options(-Wno-deprecated-experimental-coroutine)

# The game catches exceptions (JSON and number parsing among them); emscripten turns them off
# unless asked, and a throw then aborts the page.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
