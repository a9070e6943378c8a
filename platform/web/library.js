// JS pieces the program pulls into the page. SDL2's emscripten audio and video call these from
// its inline JS, which the linker cannot see, so they are named as dependencies here.
mergeInto(LibraryManager.library, {
  sr_web_keep_sdl_helpers__deps: ['$autoResumeAudioContext', '$dynCall'],
  sr_web_keep_sdl_helpers: function () {},
});
