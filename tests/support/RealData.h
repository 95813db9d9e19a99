#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace kelpa::testing {

// The files that real receivers, phones and programs wrote (shared/realdata beside the
// project, or KELPA_REAL_DATA_DIR); the reader suites check each of them against values
// worked out by hand.
inline std::filesystem::path realDataFolder() {
    if (const char* chosen = std::getenv("KELPA_REAL_DATA_DIR"); chosen && *chosen) return chosen;
    return KELPA_REAL_DATA;
}

// The corpus lives outside the project: a checkout without it skips these suites (saying so)
// rather than failing everything else.
#define KELPA_SKIP_WITHOUT_REAL_DATA()                                                              \
    do {                                                                                            \
        if (!std::filesystem::is_directory(::kelpa::testing::realDataFolder()))                     \
            GTEST_SKIP() << "no real-world files at " << ::kelpa::testing::realDataFolder()         \
                         << " (set KELPA_REAL_DATA_DIR)";                                           \
    } while (false)

// The names of the files in one of its folders, sorted; none when the folder is missing.
inline std::vector<std::string> realDataFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(realDataFolder() / folder, ec)) {
        if (entry.is_regular_file()) names.push_back(folder + "/" + entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace kelpa::testing
