// The rows of the benchmark table and how they print.
#include "bench/table.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <vector>

namespace bench {

namespace {

enum class Verdict { pass, fallShort, reportOnly, failed };

struct Row {
    std::string figure;
    std::string value;
    std::string goal;
    Verdict verdict;
};

// Rows and notes gather here for the whole run and print in the order they were added.
std::vector<Row> rows;
std::vector<std::string> notes;

struct VerdictText {
    Verdict verdict;
    const char* text;
};

constexpr VerdictText verdictTexts[] = {
    {Verdict::pass, "pass"},
    {Verdict::fallShort, "fall short"},
    {Verdict::reportOnly, "report"},
    {Verdict::failed, "not measured"},
};

const char* textOf(Verdict verdict) {
    // A verdict without an entry in the table above would show as a question mark.
    for (const VerdictText& entry : verdictTexts)
        if (entry.verdict == verdict) return entry.text;
    return "?";
}

// Three significant digits are all a benchmark can tell.
std::string withUnit(double value, std::string_view unit) {
    char text[64];
    // Whole numbers and values from 100 up print without decimals: 4 gives "4", 123.4 gives "123",
    // 12.34 gives "12.3" and 1.234 gives "1.23".
    if (value >= 100 || value == static_cast<long>(value)) {
        std::snprintf(text, sizeof text, "%.0f", value);
    } else if (value >= 10) {
        std::snprintf(text, sizeof text, "%.1f", value);
    } else {
        std::snprintf(text, sizeof text, "%.2f", value);
    }
    std::string shown = text;
    if (!unit.empty()) shown += " " + std::string(unit);
    return shown;
}

std::string machine() {
    std::string model;
    std::ifstream cpuinfo("/proc/cpuinfo");
    // The first processor's line is enough, so reading stops there. The 2 skips the colon and the
    // space after it.
    for (std::string line; model.empty() && std::getline(cpuinfo, line);)
        if (line.rfind("model name", 0) == 0) model = line.substr(line.find(':') + 2);
    utsname system{};
    ::uname(&system);
    long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    // Dividing by 1024 before multiplying keeps the product small. With pages of 4096 bytes,
    // 4194304 pages become 4096, then 16384 MB, shown below as 16 GB.
    long memoryMb = ::sysconf(_SC_PHYS_PAGES) / 1024 * ::sysconf(_SC_PAGESIZE) / 1024;
    // Without a model name in cpuinfo, the architecture from uname takes its place.
    return (model.empty() ? std::string(system.machine) : model) + ", " + std::to_string(cores) + " cores, " +
           std::to_string(memoryMb / 1024) + " GB, " + system.sysname + " " + system.release;
}

} // namespace

void addFigure(std::string_view figure, double value, std::string_view unit, std::optional<double> goal) {
    Row row{std::string(figure), withUnit(value, unit), "", Verdict::reportOnly};
    if (goal) {
        row.goal = "<= " + withUnit(*goal, unit);
        // The unrounded value is compared, so 1.104 against a goal of 1.1 falls short although
        // both print as 1.10.
        row.verdict = value <= *goal ? Verdict::pass : Verdict::fallShort;
    }
    rows.push_back(row);
}

void addFailure(std::string_view figure, std::string_view reason) {
    // The reason stands in the value column, and the empty goal leaves that column blank.
    rows.push_back({std::string(figure), std::string(reason), "", Verdict::failed});
}

void addNote(std::string_view note) { notes.emplace_back(note); }

bool printTable() {
    // The starting widths are the lengths of the headings "figure", "value" and "goal", so a
    // column is never narrower than its heading.
    std::size_t figureWidth = 6;
    std::size_t valueWidth = 5;
    std::size_t goalWidth = 4;
    for (const Row& row : rows) {
        figureWidth = std::max(figureWidth, row.figure.size());
        valueWidth = std::max(valueWidth, row.value.size());
        goalWidth = std::max(goalWidth, row.goal.size());
    }
    // Captures the widths by reference, so it must be used after the loop above has settled them.
    // Figures and goals align left, values right.
    auto line = [&](const std::string& figure, const std::string& value, const std::string& goal, const char* verdict) {
        std::printf("%-*s  %*s  %-*s  %s\n", static_cast<int>(figureWidth), figure.c_str(), static_cast<int>(valueWidth),
                    value.c_str(), static_cast<int>(goalWidth), goal.c_str(), verdict);
    };
    line("figure", "value", "goal", "result");
    line(std::string(figureWidth, '-'), std::string(valueWidth, '-'), std::string(goalWidth, '-'), "----------");
    bool allMet = true;
    for (const Row& row : rows) {
        line(row.figure, row.value, row.goal, textOf(row.verdict));
        // Rows that only report count as met; one that fell short or could not be measured turns
        // the result false for good. With no rows at all it stays true.
        allMet = allMet && (row.verdict == Verdict::pass || row.verdict == Verdict::reportOnly);
    }
    std::printf("\n");
    for (const std::string& note : notes) std::printf("%s\n", note.c_str());
    std::printf("machine: %s\n", machine().c_str());
    return allMet;
}

} // namespace bench
