#pragma once

#include "client/model/Handlers.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kelpa {

class Group;

// Saves a group's trip as a GPX file in the installation's documents, under "Trips".
class TripExport {
public:
    using Handler = std::function<void(std::optional<std::filesystem::path> file, Info error)>;
    static void exportGroup(const std::shared_ptr<Group>& group, Handler handler);
    // "<description>-<groupID>.gpx", with what a file name cannot hold made "-".
    static std::string fileNameFor(const Group& group);
};

}  // namespace kelpa
