#pragma once

#include "platform/contacts/AddressBookPerson.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kelpa::platform {

// Reads the people of a vCard 2.1, 3.0 or 4.0 file: each card's first non-empty FN (N when
// there is none) and every TEL in file order. Folded lines are unfolded, vCard 2.1's
// quoted-printable values and CHARSET parameters are decoded, group prefixes and parameters
// are understood, property names are case-insensitive, and properties the book does not
// use are skipped. Names and numbers come out in UTF-8. An error names the line it is about.
class VCardReader {
public:
    using Result = std::variant<std::vector<AddressBookPerson>, std::string>;

    static Result parse(std::string_view text);
    // Errors start "cannot read address book <file>: ".
    static Result readFile(const std::filesystem::path& file);
};

}  // namespace kelpa::platform
