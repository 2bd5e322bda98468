// The way a card reaches a Windows printer, chosen from what the printer says of itself, and the
// card's bytes as the lines of a drawn page.
#include "platform/printroute.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/workedcard.h"

namespace {

using platform::CardRoute;
using platform::PrinterFacts;

// What a printer of each kind says of itself, and the way its card goes.
struct RouteCase {
    const char* name;
    PrinterFacts facts;
    CardRoute route;
};
void PrintTo(const RouteCase& routeCase, std::ostream* out) { *out << routeCase.name; }

using Datatypes = std::vector<std::string>;

const RouteCase routeCases[] = {
    // Windows' own print processor (winprint) with a classic driver, and with v4 and XPS drivers.
    {"WinprintClassicDriver", {Datatypes{"RAW", "RAW [FF appended]", "RAW [FF auto]", "NT EMF 1.008", "TEXT", "XPS2GDI"}, "RAW", 3, 0}, CardRoute::raw},
    {"WinprintV4Driver", {Datatypes{"RAW", "NT EMF 1.008", "XPS2GDI"}, "RAW", 4, 0}, CardRoute::gdi},
    {"WinprintXpsDriver", {Datatypes{"RAW", "NT EMF 1.008", "XPS2GDI"}, "RAW", 3, platform::printerDriverXps}, CardRoute::gdi},
    {"XpsAmongOtherAttributes", {Datatypes{"RAW"}, "RAW", 3, 0x1 | platform::printerDriverXps | 0x8}, CardRoute::gdi},
    {"OtherAttributesOnly", {Datatypes{"RAW"}, "RAW", 3, 0x1 | 0x4 | 0x8}, CardRoute::raw},
    // A vendor's processor that takes only its own page data, whatever the printer's datatype says.
    {"ProcessorWithoutRaw", {Datatypes{"NT EMF 1.008", "XPS2GDI"}, "RAW", 3, 0}, CardRoute::gdi},
    {"ProcessorListingNothing", {Datatypes{}, "RAW", 3, 0}, CardRoute::gdi},
    {"OnlyARawVariant", {Datatypes{"RAW [FF appended]"}, "RAW", 3, 0}, CardRoute::gdi},
    {"RawInAnotherCase", {Datatypes{"raw"}, "", 3, 0}, CardRoute::raw},
    // A spooler whose processors give no list (Wine's): the printer's own datatype stands for it.
    {"NoListRawPrinter", {std::nullopt, "RAW", 3, 0}, CardRoute::raw},
    {"NoListEmfPrinter", {std::nullopt, "NT EMF 1.003", 3, 0}, CardRoute::gdi},
    {"NoListNothingSaid", {std::nullopt, "", 3, 0}, CardRoute::raw},
    {"NoListV4Driver", {std::nullopt, "RAW", 4, 0}, CardRoute::gdi},
};

class CardRouteTable : public ::testing::TestWithParam<RouteCase> {};

TEST_P(CardRouteTable, ChoosesRawOnlyWhereTheProcessorTakesItAndTheDriverIsNoXpsDriver) {
    EXPECT_EQ(platform::cardRouteOf(GetParam().facts), GetParam().route);
}

INSTANTIATE_TEST_SUITE_P(Table, CardRouteTable, ::testing::ValuesIn(routeCases),
                         [](const ::testing::TestParamInfo<RouteCase>& test) { return std::string(test.param.name); });

// The lines of a page, as a string of UTF-16 units per line.
using Lines = std::vector<std::u16string>;

struct LinesCase {
    const char* name;
    std::string card;
    Lines lines;
};
void PrintTo(const LinesCase& linesCase, std::ostream* out) { *out << linesCase.name; }

const LinesCase linesCases[] = {
    {"CrLfEndsEachLine", "one\r\ntwo\r\n", {u"one", u"two"}},
    {"EmptyLinesKeepTheirPlace", "one\r\n\r\n\r\nfour\r\n", {u"one", u"", u"", u"four"}},
    {"LoneCrAndLoneLf", "one\rtwo\nthree", {u"one", u"two", u"three"}},
    {"LfCrIsTwoEnds", "one\n\rtwo", {u"one", u"", u"two"}},
    {"FormFeedEndsALine", "one\r\ntwo\fthree\r\n\f", {u"one", u"two", u"three", u""}},
    {"LastLineWithoutEnd", "one\r\ntwo", {u"one", u"two"}},
    {"NothingAtAll", "", {}},
    // The box and block characters, letters and signs of the PC's upper half, as the screen shows them.
    {"BoxDrawing", "\xC9\xCD\xBB\r\n\xBA \xBA\r\n\xC8\xCD\xBC\r\n", {u"╔═╗", u"║ ║", u"╚═╝"}},
    {"UpperHalf", "\x81\x82\xE1\xF8\xFD\xB0\xDB\x9C", {u"üéß°²░█£"}},
    // Code 0 shows blank and 255 as a no-break space, the other control codes their pictures.
    {"ControlPictures", std::string("\x00\x01\x7F\xFF", 4), {u" ☺⌂\u00A0"}},
    {"BackspaceLetsTheNextTakeItsColumn", "ab\bc\b\b\bd", {u"d"}},
};

class CardLinesTable : public ::testing::TestWithParam<LinesCase> {};

TEST_P(CardLinesTable, SplitsAtLineEndsAndShowsEachCodesGlyph) {
    EXPECT_EQ(platform::cardLinesOf(GetParam().card), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Table, CardLinesTable, ::testing::ValuesIn(linesCases),
                         [](const ::testing::TestParamInfo<LinesCase>& test) { return std::string(test.param.name); });

TEST(CardLines, TheWorkedCardIsOneLinePerPrintedLine) {
    const Lines lines = platform::cardLinesOf(testsupport::workedCard("2245", "  7.4 inch Drop  at 300 yards."));
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[0], std::u16string(80, u'_'));
    EXPECT_EQ(lines[3], u"                    CARTRIDGE 30-06");
    EXPECT_EQ(lines[12], u"    With ZERO at 200 yards expect a   7.4 inch Drop  at 300 yards.");
    EXPECT_EQ(lines[19], std::u16string(80, u'_'));
    EXPECT_EQ(lines[20], u"");
}

} // namespace
