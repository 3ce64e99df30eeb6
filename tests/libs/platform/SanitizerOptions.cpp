// The crash-signal tests expect the process to end by SIGSEGV itself:
// AddressSanitizer must leave that signal to them instead of reporting it.
extern "C" const char* __asan_default_options() {
    return "handle_segv=0";
}
