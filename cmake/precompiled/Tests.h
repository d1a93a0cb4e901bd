// GoogleTest, compiled with Core.h and Widgets.h once for every test executable.
#include <gtest/gtest.h>
