// Tests here ask for impossible sizes on purpose: the sanitizers' allocators
// must answer null, as the C heap does, instead of ending the program.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}
extern "C" const char* __tsan_default_options() {
    return "allocator_may_return_null=1";
}
