#include "platform/contacts/TextDecoder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>

#include <iconv.h>

namespace kelpa::platform {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Phones that say Shift_JIS write CP932: the same for kana and kanji, with NEC's and IBM's
// extra characters, and plain ASCII where strict Shift_JIS has the yen sign and overline.
std::string iconvName(std::string_view charset) {
    const auto name = TextDecoder::asciiUpper(charset);
    for (const char* alias : {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "X-SJIS", "MS_KANJI", "CSSHIFTJIS"}) {
        if (name == alias) return "CP932";
    }
    return name;
}

struct IconvClose {
    void operator()(void* cd) const { iconv_close(cd); }
};

}  // namespace

std::string TextDecoder::quotedPrintable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '=' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else if (text[i] == '=' && i + 1 == text.size()) {
            break;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::optional<std::string> TextDecoder::toUtf8(std::string_view bytes, std::string_view charset) {
    const auto name = iconvName(charset);
    const auto opened = iconv_open("UTF-8", name.c_str());
    if (opened == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    const std::unique_ptr<void, IconvClose> cd(opened);

    std::string in(bytes);
    char* inAt = in.data();
    std::size_t inLeft = in.size();
    std::string out;
    char buffer[1024];
    // Converts a buffer at a time; with the input used up, a last call without input ends
    // any shift sequence of a stateful charset.
    bool flushed = false;
    while (!flushed) {
        char* outAt = buffer;
        std::size_t outLeft = sizeof buffer;
        std::size_t done = 0;
        if (inLeft > 0) {
            done = iconv(cd.get(), &inAt, &inLeft, &outAt, &outLeft);
        } else {
            done = iconv(cd.get(), nullptr, nullptr, &outAt, &outLeft);
            flushed = true;
        }
        if (done == static_cast<std::size_t>(-1)) {
            if (errno != E2BIG) return std::nullopt;  // EILSEQ or EINVAL: no text in this charset
            flushed = false;
        }
        out.append(buffer, static_cast<std::size_t>(outAt - buffer));
    }
    return out;
}

bool TextDecoder::isUtf8(std::string_view bytes) { return toUtf8(bytes, "UTF-8").has_value(); }

std::string TextDecoder::asciiUpper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c < 0x80 ? std::toupper(c) : c); });
    return out;
}

}  // namespace kelpa::platform
