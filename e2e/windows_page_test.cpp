// The load card drawn on a page for a Windows printer that takes no RAW text, under Wine: the
// printer port's GDI page (run through the tests' printer probe, since every printer Wine makes from
// a CUPS queue takes RAW) reaches the private CUPS scheduler as PostScript, one job, each line of the
// card in it top down; and the way the port chooses, from what a Wine printer says of itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "testsupport/cups_scheduler.h"
#include "testsupport/scratchfolder.h"
#include "testsupport/utf8.h"
#include "testsupport/wine_prefix.h"
#include "testsupport/workedcard.h"

namespace {

const std::string printerProbe = PRINTER_PROBE;
const std::string cardTitle = "vorlanx load card: 30-06";

// Wine's drive Z: is the root of the Linux tree.
std::string onDriveZ(const std::string& path) {
    std::string windows = "Z:" + path;
    for (char& at : windows)
        if (at == '/') at = '\\';
    return windows;
}

// Wine's PostScript shows each character as a glyph of a font it embeds, by the glyph's name: the
// names of the characters these cards use, from the Adobe glyph list.
struct GlyphName {
    std::string_view name;
    char32_t character;
};
constexpr GlyphName glyphNames[] = {
    {"space", U' '},      {"period", U'.'},     {"hyphen", U'-'},     {"slash", U'/'},      {"equal", U'='},
    {"colon", U':'},      {"underscore", U'_'}, {"parenleft", U'('},  {"parenright", U')'}, {"zero", U'0'},
    {"one", U'1'},        {"two", U'2'},        {"three", U'3'},      {"four", U'4'},       {"five", U'5'},
    {"six", U'6'},        {"seven", U'7'},      {"eight", U'8'},      {"nine", U'9'},       {"Adieresis", U'Ä'},
    {"Odieresis", U'Ö'},  {"Udieresis", U'Ü'},  {"SF390000", U'╔'},   {"SF430000", U'═'},   {"SF250000", U'╗'},
    {"SF240000", U'║'},   {"SF380000", U'╚'},   {"SF260000", U'╝'},   {"SF100000", U'─'},   {"SF110000", U'│'},
};

// A glyph's character: a letter names itself, "uniXXXX" its code point; '?' for a name not known here.
std::string characterOf(std::string_view name) {
    if (name.size() == 1) return std::string(name);
    if (name.size() == 7 && name.starts_with("uni"))
        return testsupport::utf8Of(static_cast<char32_t>(std::strtoul(std::string(name.substr(3)).c_str(), nullptr, 16)));
    for (const GlyphName& glyph : glyphNames)
        if (glyph.name == name) return testsupport::utf8Of(glyph.character);
    return "?";
}

// What the page shows: each run of glyphs from one moveto, with where it starts (device units, y
// down the page), and the size of the font it is in.
struct DrawnLine {
    long x = 0;
    long y = 0;
    std::string text;
};
struct Page {
    std::vector<DrawnLine> lines;
    long fontSize = 0;   // the em of the last font made (makefont)
    long widthUnits = 0; // the page's width in device units
};

Page pageOf(const std::string& postScript) {
    Page page;
    long widthPoints = 0;
    long resolution = 72;
    std::istringstream in(postScript);
    std::string line;
    DrawnLine run;
    bool inRun = false;
    const auto endRun = [&] {
        if (inRun && !run.text.empty()) page.lines.push_back(run);
        inRun = false;
    };
    while (std::getline(in, line)) {
        std::istringstream words(line);
        if (line.starts_with("%%BoundingBox:")) {
            long x0 = 0, y0 = 0, height = 0;
            std::string tag;
            words >> tag >> x0 >> y0 >> widthPoints >> height;
        } else if (line.ends_with(" div scale")) {
            std::string seventyTwo;
            words >> seventyTwo >> resolution;
        } else if (line.starts_with("[") && line.find("makefont") == std::string::npos && line.ends_with("]")) {
            // "[E 0 0 -E 0 0]" on the line before makefont
            page.fontSize = std::strtol(line.c_str() + 1, nullptr, 10);
        } else if (line.ends_with(" moveto")) {
            endRun();
            words >> run.x >> run.y;
            run.text.clear();
            inRun = true;
        } else if (line.ends_with(" glyphshow") && line.starts_with("/")) {
            if (inRun) run.text += characterOf(std::string_view(line).substr(1, line.find(' ') - 1));
        } else if (line.find("rlineto") != std::string::npos || line.find("showpage") != std::string::npos) {
            endRun();
        }
    }
    endRun();
    page.widthUnits = widthPoints * resolution / 72;
    return page;
}

std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        lines.emplace_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        at = end == std::string_view::npos ? text.size() : end + 2;
    }
    return lines;
}

// A card in code page 437 bytes, and its lines as the page should show them (UTF-8).
struct PageCase {
    const char* name;
    std::string card;
    std::vector<std::string> lines;
};
void PrintTo(const PageCase& pageCase, std::ostream* out) { *out << pageCase.name; }

class WindowsGdiPage : public ::testing::TestWithParam<PageCase> {};

TEST_P(WindowsGdiPage, ArrivesAsOnePostScriptJobWithEachLineTopDown) {
    const PageCase& c = GetParam();
    ASSERT_TRUE(testsupport::CupsScheduler::canRun()) << "a private cupsd needs root: it runs its filters as lp";
    testsupport::CupsScheduler cups;
    ASSERT_TRUE(cups.start()) << cups.why();
    ASSERT_TRUE(cups.addPostScriptQueue("paper"));
    testsupport::WinePrefix wine(cups.clientEnvironment());
    ASSERT_TRUE(wine.made()) << wine.why();
    testsupport::ScratchFolder work("windows_page");
    ASSERT_TRUE(testsupport::writeFile(work.path / "card.prn", c.card));
    std::string out;
    ASSERT_EQ(wine.run(printerProbe, {"draw", "paper", onDriveZ((work.path / "card.prn").string()), cardTitle}, &out), 0) << out;
    EXPECT_EQ(out.substr(0, out.find_first_of("\r\n")), "ok ");
    ASSERT_TRUE(cups.waitForJobs("paper", 1)) << testsupport::readFile(cups.folder + "/log/error_log");
    const std::vector<testsupport::CupsJob> jobs = cups.jobs("paper");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].title, cardTitle);

    const std::string postScript = testsupport::readFile(cups.output("paper"));
    ASSERT_TRUE(postScript.starts_with("%!PS-Adobe")) << postScript.substr(0, 200);
    EXPECT_NE(postScript.find("%%Pages: 1\n"), std::string::npos) << "one page";
    const Page page = pageOf(postScript);
    // The lines with something on them, in the card's order, each at the left edge; the empty ones
    // keep their place, so each line stands its own number of line steps below the first.
    std::vector<std::string> drawn;
    for (const DrawnLine& line : page.lines) drawn.push_back(line.text);
    std::vector<std::string> expected;
    std::vector<long> rows;
    for (std::size_t at = 0; at < c.lines.size(); ++at) {
        if (c.lines[at].empty()) continue;
        expected.push_back(c.lines[at]);
        rows.push_back(static_cast<long>(at));
    }
    ASSERT_EQ(drawn, expected) << postScript;
    const long step = rows.size() < 2 ? 1 : (page.lines.back().y - page.lines.front().y) / (rows.back() - rows.front());
    EXPECT_GT(step, 0);
    for (std::size_t at = 0; at < page.lines.size(); ++at) {
        EXPECT_EQ(page.lines[at].x, 0) << drawn[at];
        EXPECT_EQ(page.lines[at].y - page.lines.front().y, (rows[at] - rows.front()) * step) << drawn[at];
    }
    // 80 columns across the width: a fixed-pitch glyph is about 0.6 of its em wide.
    ASSERT_GT(page.widthUnits, 0);
    EXPECT_LE(80 * page.fontSize * 6, page.widthUnits * 10 * 102 / 100) << "font " << page.fontSize << " on " << page.widthUnits;
    EXPECT_GE(80 * page.fontSize * 6, page.widthUnits * 10 * 90 / 100) << "font " << page.fontSize << " on " << page.widthUnits;
}

const std::string workedCard = testsupport::workedCard("2245", "  7.4 inch Drop  at 300 yards.");

const PageCase pageCases[] = {
    {"WorkedCard", workedCard, linesOf(workedCard)},
    {"BoxesAndLetters", "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB\r\n\xBA 30-06 \x8E\x99\x9A\xBA\r\n\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC\r\n",
     {"╔═════════╗", "║ 30-06 ÄÖÜ║", "╚═════════╝"}},
};
INSTANTIATE_TEST_SUITE_P(Table, WindowsGdiPage, ::testing::ValuesIn(pageCases),
                         [](const ::testing::TestParamInfo<PageCase>& test) { return std::string(test.param.name); });

// A Wine printer's print processor lists no datatypes (Wine's spooler gives no list), so the port goes
// by the printer's own datatype: RAW as Wine makes it, drawn once the printer is set to spool pages.
struct RouteCase {
    const char* name;
    const char* datatype; // set in the printer's settings first; nullptr leaves Wine's
    const char* route;
};
void PrintTo(const RouteCase& routeCase, std::ostream* out) { *out << routeCase.name; }

class WindowsCardRoute : public ::testing::TestWithParam<RouteCase> {};

TEST_P(WindowsCardRoute, FollowsThePrintersDatatype) {
    const RouteCase& c = GetParam();
    ASSERT_TRUE(testsupport::CupsScheduler::canRun()) << "a private cupsd needs root: it runs its filters as lp";
    testsupport::CupsScheduler cups;
    ASSERT_TRUE(cups.start()) << cups.why();
    ASSERT_TRUE(cups.addQueue("desk"));
    testsupport::WinePrefix wine(cups.clientEnvironment());
    ASSERT_TRUE(wine.made()) << wine.why();
    std::string out;
    if (c.datatype != nullptr) {
        ASSERT_EQ(wine.run("reg", {"add", "HKLM\\System\\CurrentControlSet\\Control\\Print\\Printers\\desk", "/v", "Datatype",
                                   "/t", "REG_SZ", "/d", c.datatype, "/f"},
                           &out),
                  0)
            << out;
    }
    ASSERT_EQ(wine.run(printerProbe, {"route", "desk"}, &out), 0) << out;
    EXPECT_EQ(out.substr(0, out.find_first_of("\r\n")), c.route);
}

const RouteCase routeCases[] = {
    {"AsWineMakesIt", nullptr, "raw"},
    {"SpoolingPages", "NT EMF 1.003", "gdi"},
};
INSTANTIATE_TEST_SUITE_P(Table, WindowsCardRoute, ::testing::ValuesIn(routeCases),
                         [](const ::testing::TestParamInfo<RouteCase>& test) { return std::string(test.param.name); });

} // namespace
