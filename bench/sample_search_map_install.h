#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "writers/sample_area.h"

// A fresh installation folder under /tmp holding only the sample area's search map (SAMPLESR),
// made the home and the current directory; answers its path. The name tells the folders apart.
inline std::string InstallSampleSearchMap(const std::string& name) {
    std::string pattern = "/tmp/" + name + "-XXXXXX";
    const std::string root = mkdtemp(pattern.data());
    setenv("HOME", root.c_str(), 1);
    std::filesystem::create_directories(root + "/override");
    const SSampleArea sample = MakeSampleArea();
    std::ofstream(root + "/override/SAMPLESR.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(sample.m_searchMap.data()), std::streamsize(sample.m_searchMap.size()));
    if (chdir(root.c_str()) != 0) std::abort();
    return root;
}
