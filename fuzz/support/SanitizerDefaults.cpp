// The sanitizer's defaults of the libFuzzer programs (ASAN_OPTIONS still overrides them). AddressSanitizer holds
// freed blocks back from reuse (its quarantine, 256 MB of them by default) to catch a use after free; the targets'
// blocks are mostly a few bytes each, and with each one's header and guard zones that quarantine alone grows a
// target's resident memory to 0.9 GB over its first 40,000 inputs, growth libFuzzer's -rss_limit_mb and its "rss:"
// figure cannot tell from memory a target keeps. With 32 MB held back fuzz_textparsers stays near 200 MB (66 MB
// with none), so memory a target does keep shows as growth; a block freed and used again within the next 32 MB of
// frees is still caught.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=32";
}
