/*
 * Runs a Python script over one generated bitmap and turns the text it prints into numbers: each
 * output line becomes one inner vector, in the order printed.
 */
#include "animation/range_colors_script.h"

#include <sstream>
#include <string>

#include "support/tool_run.h"
#include "writers/sample_creature_look.h"
#include "support/test_paths.h"

namespace test {

std::vector<std::vector<uint32_t>> SampleRangeColors(const char* bitmap, int row, const char* kind, int frames) {
    namespace look = SampleCreatureLook;
    const std::string out = RunOutput(
        "python3 " + Quote(test::SourcePath("/tests/animation/range_colors.py")) + " " +
        Quote(test::BinaryPath("/sample/override/") + bitmap + ".bmp") + " " + std::to_string(row) + " " +
        std::to_string(look::kRangeEntries) + " " + std::to_string(look::kRangeEntries) + " " + kind + " " + std::to_string(frames));
    std::vector<std::vector<uint32_t>> result;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        int frame = 0;
        // Read only to step past the number that opens a line: "2 ff8000 0000ff" gives the two
        // colours 0xFF8000 and 0x0000FF.
        words >> frame;
        std::vector<uint32_t> colors;
        std::string word;
        while (words >> word) colors.push_back(uint32_t(std::stoul(word, nullptr, 16)));
        // A line without colours still adds an empty entry, so positions keep matching lines.
        result.push_back(colors);
    }
    return result;
}

}  // namespace test
