// The figures of the benchmark table: each function measures one or two of them and adds their rows.
#pragma once
#include <filesystem>

namespace bench {

// The calculator in a pty: exec to the complete title screen (also with -P naming a queue of a
// private scheduler), bytes per echoed character, the bytes
// of the chart frame against its changed cells, and the peak memory of a whole run.
void measureStartUp();
void measureStartUpWithQueue();
void measureEchoBytes();
void measureChartFrame();
void measureCalculatorMemory();

// One whole pass on the scripted backend, data entry to printed card.
void measureScriptedPass();

// One load card through a private CUPS scheduler: the first of a run, and each one after it.
void measureCardJob();

// The tie tool on a million lines without ties against cp, and its peak memory for two list sizes.
void measureTieTool();

// The Windows build under Wine: exec to the complete title screen, and the tie tool on the same
// million lines as measureTieTool against Wine's own copy.
void measureWineStartUp();
void measureWineTieTool();

// The tie tool's long list in folder: RESULT.TXT of `lines` lines in blocks of 100 without a tie (one
// block of ranked lines alone when oneBlock), and RULES.TIE.
void writeResultList(const std::filesystem::path& folder, long lines, bool oneBlock = false);

} // namespace bench
