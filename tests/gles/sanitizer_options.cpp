// The software GL driver is loaded and unloaded at run time and keeps caches to the end of the
// process, which the leak checker can neither name nor tell apart from ours: GL tests run
// without it. Address and undefined-behaviour checks stay on.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
