#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace kelpa::testing {

// The files that real receivers, phones and programs wrote (shared/realdata beside the
// project); the reader suites check each of them against values worked out by hand.
inline std::filesystem::path realDataFolder() { return KELPA_REAL_DATA; }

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
