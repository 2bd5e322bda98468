// Names of parameterised test cases: readable, letters, digits and underscores only, and made from
// the case's own values, so that every build lists the same names.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

namespace vorlanx::testnames {

// Typed text as part of a name: letters and digits stay, "." reads "p", "-" "minus", "+" "plus",
// anything else "_"; nothing typed reads "empty".
inline std::string ofText(std::string_view text) {
    struct Spelling {
        char typed;
        std::string_view name;
    };
    constexpr Spelling spellings[] = {{'.', "p"}, {'-', "minus"}, {'+', "plus"}};
    if (text.empty()) return "empty";
    std::string name;
    for (unsigned char c : text) {
        if (std::isalnum(c) && c < 128) {
            name += static_cast<char>(c);
            continue;
        }
        std::string_view spelt = "_";
        for (const Spelling& spelling : spellings)
            if (spelling.typed == static_cast<char>(c)) spelt = spelling.name;
        name += spelt;
    }
    return name;
}

// A number as printf's %g writes it (six digits at most), named as above.
inline std::string ofNumber(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return ofText(text);
}

// The name generator for INSTANTIATE_TEST_SUITE_P: caseName(param), declared beside the case's type.
struct ByCaseName {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return caseName(info.param);
    }
};

} // namespace vorlanx::testnames
