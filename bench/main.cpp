// The benchmark driver behind `make bench`: every figure, then one table. Not part of the test suite.
#include <string_view>

#include "bench/figures.h"
#include "bench/measure.h"
#include "bench/table.h"

int main(int argc, char** argv) {
    if (bench::isWrapper(argc, argv)) return bench::runWrapper(argc, argv);
    // `bench_driver ties`: only the tie tool's figures.
    if (argc > 1 && std::string_view(argv[1]) == "ties") {
        bench::measureTieTool();
        bench::printTable();
        return 0;
    }
    // `bench_driver windows`: only the Windows build's figures under Wine.
    if (argc > 1 && std::string_view(argv[1]) == "windows") {
        bench::measureWineStartUp();
        bench::measureWineTieTool();
        bench::printTable();
        return 0;
    }
    bench::measureStartUp();
    bench::measureStartUpWithQueue();
    bench::measureEchoBytes();
    bench::measureChartFrame();
    bench::measureScriptedPass();
    bench::measureCardJob();
    bench::measureTieTool();
    bench::measureCalculatorMemory();
    bench::measureWineStartUp();
    bench::measureWineTieTool();
    // Falling short is a finding, not a failure of the command.
    bench::printTable();
    return 0;
}
