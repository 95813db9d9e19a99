/*
 * Holds one result row as optional strings and reads columns as text, integer or real. A NULL
 * column reads as empty text or zero from the plain getters; the optional getters return nullopt
 * instead.
 */
#include "server/store/SqlRow.h"

#include <stdexcept>

namespace kelpa::server {
namespace {
// A static empty string, so text can return a reference even for NULL.
const std::string kEmpty;
}

SqlRow::SqlRow(std::vector<std::optional<std::string>> columns) : columns_(std::move(columns)) {}

bool SqlRow::isNull(std::size_t i) const { return !columns_.at(i).has_value(); }

const std::string& SqlRow::text(std::size_t i) const {
    const auto& c = columns_.at(i);
    // Example: a NULL column gives an empty string, and an index past the end makes at throw
    // out_of_range.
    return c ? *c : kEmpty;
}

std::int64_t SqlRow::integer(std::size_t i) const {
    const auto& c = columns_.at(i);
    // stoll throws on text that does not start with a number, so a non-numeric column fails here
    // and does not read as zero.
    return c ? std::stoll(*c) : 0;
}

double SqlRow::real(std::size_t i) const {
    const auto& c = columns_.at(i);
    return c ? std::stod(*c) : 0.0;
}

std::optional<std::int64_t> SqlRow::optionalInteger(std::size_t i) const {
    if (isNull(i)) return std::nullopt;
    return integer(i);
}

std::optional<std::string> SqlRow::optionalText(std::size_t i) const {
    if (isNull(i)) return std::nullopt;
    return text(i);
}

std::optional<double> SqlRow::optionalReal(std::size_t i) const {
    if (isNull(i)) return std::nullopt;
    return real(i);
}

}  // namespace kelpa::server
