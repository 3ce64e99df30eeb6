// The crash reports under test handle the fault signals themselves: the
// sanitizer's own handlers must stay out of the way; impossible sizes are
// asked for on purpose and must fail as the C heap does.
extern "C" const char* __asan_default_options() {
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:use_sigaltstack=0:allocator_"
           "may_return_null=1";
}
