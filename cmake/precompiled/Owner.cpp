// The one source of a target that only owns a precompiled header (cmake/Coffrel.cmake, coffrel_precompiled).
