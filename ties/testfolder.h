// Test support: a temporary folder for one run of the tool, its files byte for byte, and screens as text.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/screen.h"
#include "platform/script.h"

namespace tiestest {

struct TempFolder {
    std::string path;

    TempFolder() {
        char pattern[] = "/tmp/ties_test_XXXXXX";
        const char* made = ::mkdtemp(pattern);
        path = made != nullptr ? made : "";
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string at(const std::string& name) const { return path + "/" + name; }

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream file(at(name), std::ios::binary | std::ios::trunc);
        file << bytes;
    }

    std::string read(const std::string& name) const {
        std::ifstream file(at(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    bool exists(const std::string& name) const {
        std::error_code ignored;
        return std::filesystem::exists(std::filesystem::symlink_status(at(name), ignored));
    }

    // The folder's names, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& item : std::filesystem::directory_iterator(path))
            found.push_back(item.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    script::Options options() const {
        script::Options chosen;
        chosen.workDir = path;
        return chosen;
    }
};

// A test that runs in a temporary folder of its own, the current folder while the test lasts.
class InTempFolder : public ::testing::Test {
protected:
    TempFolder folder;
    std::string previousFolder;

    void SetUp() override {
        char here[4096];
        previousFolder = ::getcwd(here, sizeof here) ? here : "/";
        ASSERT_EQ(::chdir(folder.path.c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(::chdir(previousFolder.c_str()), 0); }
};

// The rows of a screen without their trailing blanks, joined by "\n", empty rows at the end left off.
inline std::string screenText(const platform::Screen& screen) {
    std::vector<std::string> rows;
    for (int row = 0; row < platform::screenRows; ++row) {
        std::string text = script::rowOf(screen, row);
        text.erase(text.find_last_not_of(' ') + 1);
        rows.push_back(text);
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    std::string joined;
    for (std::size_t at = 0; at < rows.size(); ++at) joined += (at ? "\n" : "") + rows[at];
    return joined;
}

// A row of a screen without its trailing blanks.
inline std::string trimmedRow(const platform::Screen& screen, int row) {
    std::string text = script::rowOf(screen, row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The row on which a text stands last, or -1.
inline int rowWith(const platform::Screen& screen, const std::string& text) {
    for (int row = platform::screenRows - 1; row >= 0; --row)
        if (script::rowOf(screen, row).find(text) != std::string::npos) return row;
    return -1;
}

// Lines joined with CR LF, each ended, as the tool writes its files.
inline std::string crlfLines(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) joined += line + "\r\n";
    return joined;
}

} // namespace tiestest
