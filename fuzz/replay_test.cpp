// Every seed and every input a fuzzer ever found, through the same checks as the fuzz targets.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/checks.h"
#include "platform/keydecoder.h"
#include "testsupport/scratchfolder.h"

namespace fuzz {
void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }
} // namespace fuzz

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytesOf(const fs::path& path) {
    const std::string bytes = testsupport::readFile(path);
    return {bytes.begin(), bytes.end()};
}

// fuzz/corpus/<target>/ holds the seeds, fuzz/found/<target>/ what a fuzzer found.
class Replay : public ::testing::TestWithParam<fuzz::Target> {};

TEST_P(Replay, EveryKeptInputKeepsThePromises) {
    const fuzz::Target& target = GetParam();
    std::size_t replayed = 0;
    for (const char* kind : {"corpus", "found"}) {
        const fs::path folder = fs::path(FUZZ_SOURCE_DIR) / kind / target.name;
        if (!fs::is_directory(folder)) continue;
        for (const auto& item : fs::directory_iterator(folder)) {
            if (!item.is_regular_file()) continue;
            const std::vector<std::uint8_t> bytes = bytesOf(item.path());
            EXPECT_EQ(target.check(bytes), "") << item.path();
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0u) << "no seeds for " << target.name;
}

INSTANTIATE_TEST_SUITE_P(Targets, Replay, ::testing::ValuesIn(fuzz::targets),
                         [](const ::testing::TestParamInfo<fuzz::Target>& test) { return std::string(test.param.name); });

// Found by fuzz_keys: the digits of an escape sequence's parameter were summed up past what an int holds.
TEST(FoundByFuzzing, AParameterOfManyDigitsDropsItsSequenceAndNothingElse) {
    const std::string_view cases[] = {"\x1b[20123467567[89", "\x1b[99999999999999~89", "\x1b[1;2222222222222A89"};
    for (std::string_view typed : cases) {
        std::vector<int> keys;
        platform::KeyDecoderState state;
        const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(typed.data()), typed.size());
        EXPECT_EQ(platform::decodeKeys(state, bytes, true, keys), typed.size());
        EXPECT_EQ(keys, (std::vector<int>{'8', '9'})) << typed.substr(1);
    }
}

} // namespace
