#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>

namespace kelpa {
class TripBoard;
struct TripBoardRow;
}  // namespace kelpa

namespace kelpa::cli {

// The trip board as `trip ID` prints it: a table of the joined members, or JSON.
class TripTable {
public:
    static std::string text(const TripBoard& board, std::chrono::system_clock::time_point now);
    static nlohmann::json json(const TripBoard& board);
    static nlohmann::json row(const TripBoard& board, const TripBoardRow& row);
};

}  // namespace kelpa::cli
