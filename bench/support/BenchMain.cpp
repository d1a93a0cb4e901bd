// Shared entry point of the benchmark programs that need nothing but a Qt core application around the run.
// A benchmark file with a main() of its own keeps it: the linker takes this one only when none is defined.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
