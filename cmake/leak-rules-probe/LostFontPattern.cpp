// A program that loses the pattern fontconfig's match gives back, run in the sanitized build with the leak rules of
// cmake/lsan-suppressions.txt (CMakeLists.txt, LeakRules.ReportAFontPatternACallerLoses): it must still be
// reported. The rules let fontconfig's and pango's own caches go; a rule naming the whole library hid it.
#include <fontconfig/fontconfig.h>

#include <cstdio>

int main()
{
    FcInit();
    FcPattern* want = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    FcConfigSubstitute(nullptr, want, FcMatchPattern);
    FcDefaultSubstitute(want);
    FcResult r = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, want, &r);
    FcPatternDestroy(want);
    std::printf("match %s\n", found ? "found" : "none");
    return 0;  // `found` is never destroyed
}
