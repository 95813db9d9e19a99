#include "server/phone/PhoneNumber.h"

#include <phonenumbers/phonenumberutil.h>

namespace kelpa::server {

std::optional<std::string> PhoneNumber::parse(std::string_view text) {
    using i18n::phonenumbers::PhoneNumberUtil;
    if (text.size() > kMaxLength) return std::nullopt;
    const auto& util = *PhoneNumberUtil::GetInstance();
    i18n::phonenumbers::PhoneNumber number;
    // "ZZ": no home region, so only numbers written with their country code are read.
    if (util.Parse(std::string(text), "ZZ", &number) != PhoneNumberUtil::NO_PARSING_ERROR) return std::nullopt;
    if (number.has_extension() || util.IsPossibleNumberWithReason(number) != PhoneNumberUtil::IS_POSSIBLE)
        return std::nullopt;
    std::string e164;
    util.Format(number, PhoneNumberUtil::E164, &e164);
    return e164;
}

}  // namespace kelpa::server
