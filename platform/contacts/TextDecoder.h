#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelpa::platform {

// Turns the bytes of a text written in another encoding into UTF-8: quoted-printable
// transfer encoding, and any charset that iconv knows.
class TextDecoder {
public:
    // "=XX" is the byte XX (either case), a "=" at the very end is a soft line break and goes,
    // and a "=" that starts neither is kept as it is.
    static std::string quotedPrintable(std::string_view text);
    // The text in UTF-8; none when iconv does not know the charset or the bytes are no text
    // in it. Shift_JIS is read as Microsoft's variant (CP932), which phones wrote.
    static std::optional<std::string> toUtf8(std::string_view bytes, std::string_view charset);
    static bool isUtf8(std::string_view bytes);
    // ASCII letters in upper case, every other byte as it is (names of charsets and properties).
    static std::string asciiUpper(std::string_view text);
};

}  // namespace kelpa::platform
