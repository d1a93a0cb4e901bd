// The browser engine under the sanitizers (the sanitized build only), for this test program alone.
#if defined(__SANITIZE_ADDRESS__)
// QtWebEngineCore deletes one of its own objects through a pointer to a smaller type (allocation and deletion are
// both inside the library): the size check is off. ASAN_OPTIONS still overrides it.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

// Added to the leak rules of cmake/lsan-suppressions.txt: the browser engine, Chromium inside QtWebEngineCore,
// keeps objects made in its own tasks and on its own threads (its device monitor through udev among them) to the
// end of the process. Its functions have no names in the system library, so this rule names the library: here it
// would also hide a leak of our request guard or page, which the engine calls, and which allocate nothing.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore.so\n";
}
#endif
