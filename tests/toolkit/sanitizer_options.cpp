// Sanitizer settings of the test programs that run Qt WebEngine. Chromium inside WebEngine
// deletes some objects through a base of another size, which AddressSanitizer reports as a
// new/delete type mismatch in WebEngine's own frames, and it leaves worker-thread objects behind
// at exit. The first check is turned off for these programs only; the leaks are suppressed by
// library name in tests/lsan.supp. Every other check stays on.

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

extern "C" const char* __lsan_default_options()
{
    return "suppressions=" MIRELTA_SOURCE_DIR "/tests/lsan.supp";
}
#endif
