/*
 * Runs SplitCommandLine over a table of lines and compares the words it yields with the expected
 * ones. A helper splits each line twice, first with no pointer array to get the count and then
 * into an array sized from it, so the two passes are checked against each other too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app/command_line.h"

namespace {

std::vector<std::string> Split(const std::string& line, int* countOnly = nullptr) {
    std::string counted = line;
    const int n = SplitCommandLine(counted.data(), nullptr);
    EXPECT_EQ(counted, line) << "counting must not write";
    if (countOnly != nullptr) *countOnly = n;
    std::string text = line;
    // One slot more than the word count, all preset to a non-null value, so the null expected at
    // argv[n] can only come from the split itself.
    std::vector<char*> argv(static_cast<size_t>(n) + 1, reinterpret_cast<char*>(1));
    EXPECT_EQ(SplitCommandLine(text.data(), argv.data()), n);
    EXPECT_EQ(argv[static_cast<size_t>(n)], nullptr);
    return std::vector<std::string>(argv.begin(), argv.begin() + n);
}

}  // namespace

TEST(SplitCommandLine, Cases) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"prog \"a b\" c", {"prog", "a b", "c"}},
        {"", {}},
        {"   \t ", {}},
        {"prog \"", {"prog"}},  // a lone quote at the end adds no word
        {"prog \"say \\\"hi\\\"\" x", {"prog", "say \"hi\"", "x"}},
        {"a\\\"b", {"a\"b"}},
        {"\"\" x", {"", "x"}},
        {"\"open ended", {"open ended"}},
        {"  lead  trail  ", {"lead", "trail"}},
        {"--set \"Program Options\" Cucumber 1", {"--set", "Program Options", "Cucumber", "1"}},
    };
    for (const Case& c : cases) {
        int count = -1;
        EXPECT_EQ(Split(c.line, &count), c.words) << c.line;
        EXPECT_EQ(count, static_cast<int>(c.words.size())) << c.line;
    }
}
