#include "platform/contacts/VCardReader.h"

#include "platform/contacts/TextDecoder.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

namespace kelpa::platform {

namespace {

struct LogicalLine {
    std::string text;
    int number = 0;  // of its first physical line
};

// One content line: [group "."] name *(";" param) ":" value.
struct Property {
    std::string name;  // upper case, without the group
    std::vector<std::string> parameters;  // upper case
    std::string value;

    // vCard 2.1 writes "ENCODING=QUOTED-PRINTABLE" or just "QUOTED-PRINTABLE".
    bool quotedPrintable() const {
        return std::any_of(parameters.begin(), parameters.end(), [](const std::string& parameter) {
            return parameter == "ENCODING=QUOTED-PRINTABLE" || parameter == "QUOTED-PRINTABLE";
        });
    }
    std::optional<std::string> charset() const {
        for (const auto& parameter : parameters) {
            if (parameter.starts_with("CHARSET=")) {
                std::string_view name = std::string_view(parameter).substr(8);
                if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
                return std::string(name);
            }
        }
        return std::nullopt;
    }
};

std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// None for a line without a ':' after its name.
std::optional<Property> split(std::string_view line) {
    bool quoted = false;
    std::size_t colon = std::string_view::npos;
    std::vector<std::size_t> semicolons;
    for (std::size_t i = 0; i < line.size() && colon == std::string_view::npos; ++i) {
        const char c = line[i];
        if (c == '"') quoted = !quoted;
        else if (!quoted && c == ';') semicolons.push_back(i);
        else if (!quoted && c == ':') colon = i;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    Property property;
    const auto nameEnd = semicolons.empty() ? colon : semicolons.front();
    std::string_view name = trim(line.substr(0, nameEnd));
    if (const auto dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
    property.name = TextDecoder::asciiUpper(name);
    semicolons.push_back(colon);
    for (std::size_t i = 0; i + 1 < semicolons.size(); ++i) {
        const auto parameter = line.substr(semicolons[i] + 1, semicolons[i + 1] - semicolons[i] - 1);
        property.parameters.push_back(TextDecoder::asciiUpper(parameter));
    }
    property.value = std::string(line.substr(colon + 1));
    return property;
}

bool isEndVCard(std::string_view line) { return TextDecoder::asciiUpper(trim(line)) == "END:VCARD"; }

// A quoted-printable value whose line ends in "=" goes on at the start of the next line
// (a soft line break of vCard 2.1).
bool continuesQuotedPrintable(const std::string& line) {
    if (!line.ends_with('=')) return false;
    const auto property = split(line);
    return property && property->quotedPrintable();
}

// A line that starts with a space or a tab continues the one before it (RFC 6350 3.2), and
// so does the line after a quoted-printable soft line break, whatever it starts with;
// END:VCARD never does, so a stray "=" cannot swallow the end of a card. Lines may end in
// LF, CR LF or, in some exported files, CR CR LF.
std::vector<LogicalLine> unfold(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<LogicalLine> lines;
    int number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++number;
        while (line.ends_with('\r')) line.remove_suffix(1);
        if (!lines.empty() && continuesQuotedPrintable(lines.back().text) && !isEndVCard(line)) {
            lines.back().text.pop_back();
            lines.back().text.append(line);
            continue;
        }
        if ((line.starts_with(' ') || line.starts_with('\t')) && !lines.empty()) {
            lines.back().text.append(line.substr(1));
            continue;
        }
        lines.push_back({std::string(line), number});
    }
    return lines;
}

// The charset a vCard 2.1 file names for its texts, if it names one other than UTF-8:
// phones that write Shift_JIS say so on some properties and not on others.
std::optional<std::string> charsetOfFile(const std::vector<std::optional<Property>>& properties) {
    for (const auto& property : properties) {
        if (!property) continue;
        if (auto charset = property->charset(); charset && *charset != "UTF-8" && *charset != "US-ASCII") return charset;
    }
    return std::nullopt;
}

// A value's text in UTF-8. vCard 3.0 and 4.0 texts are UTF-8; vCard 2.1 names a charset
// with CHARSET= where it is not ASCII, and leaves it out often enough. Without a charset
// (or with one iconv does not know, or one the bytes do not fit), bytes that are valid
// UTF-8 are taken as UTF-8, since most exporters write it; else as the charset the file
// names elsewhere; else as Windows-1252, the charset of Outlook's and Windows Mobile's
// exports, and for the bytes it leaves undefined ISO-8859-1, which takes any byte. So
// names and numbers always come out as valid UTF-8.
std::string textOf(const Property& property, const std::optional<std::string>& fileCharset) {
    const auto bytes = property.quotedPrintable() ? TextDecoder::quotedPrintable(property.value) : property.value;
    if (const auto charset = property.charset()) {
        if (auto text = TextDecoder::toUtf8(bytes, *charset)) return *text;
    }
    if (TextDecoder::isUtf8(bytes)) return bytes;
    for (const auto& charset : {fileCharset.value_or("WINDOWS-1252"), std::string("WINDOWS-1252")}) {
        if (auto text = TextDecoder::toUtf8(bytes, charset)) return *text;
    }
    return TextDecoder::toUtf8(bytes, "ISO-8859-1").value_or(std::string());
}

// Undoes the text escapes: "\n" and "\N" are line breaks, "\x" is x.
std::string unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out.push_back(next == 'n' || next == 'N' ? '\n' : next);
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Splits a structured value at the separators that are not escaped.
std::vector<std::string> components(std::string_view value, char separator) {
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            out.back().append(value.substr(i, 2));
            ++i;
        } else if (value[i] == separator) {
            out.emplace_back();
        } else {
            out.back().push_back(value[i]);
        }
    }
    return out;
}

// N is family;given;additional;prefixes;suffixes; a name reads prefix given additional
// family suffix.
std::string nameFromN(std::string_view value) {
    auto parts = components(value, ';');
    parts.resize(5);
    std::string name;
    for (const std::size_t index : {3, 1, 2, 0, 4}) {
        for (const auto& piece : components(parts[index], ',')) {
            const auto text = std::string(trim(unescape(piece)));
            if (text.empty()) continue;
            if (!name.empty()) name.push_back(' ');
            name += text;
        }
    }
    return name;
}

std::string phoneNumber(const Property& tel, std::string_view text) {
    std::string_view value = trim(text);
    const bool uri = std::find(tel.parameters.begin(), tel.parameters.end(), "VALUE=URI") != tel.parameters.end();
    if (uri || TextDecoder::asciiUpper(value.substr(0, 4)) == "TEL:") {
        if (TextDecoder::asciiUpper(value.substr(0, 4)) == "TEL:") value.remove_prefix(4);
        // tel: URI parameters (";ext=", ";phone-context=") are not part of the number.
        value = value.substr(0, value.find(';'));
        return std::string(trim(value));
    }
    return std::string(trim(unescape(value)));
}

}  // namespace

VCardReader::Result VCardReader::parse(std::string_view text) {
    const auto lines = unfold(text);
    std::vector<std::optional<Property>> properties;
    properties.reserve(lines.size());
    for (const auto& line : lines) properties.push_back(split(line.text));
    const auto fileCharset = charsetOfFile(properties);

    std::vector<AddressBookPerson> people;
    int begun = 0;  // line of the open card's BEGIN; none is open at 0
    AddressBookPerson person;
    bool haveFN = false;
    std::string nameN;
    // vCard 2.1 may give an AGENT as a whole card of its own after an empty AGENT value; it
    // is read past, not taken for a person.
    bool agentFollows = false;
    int agentDepth = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        const auto& property = properties[i];
        if (trim(line.text).empty()) continue;
        const bool isVCard = property && TextDecoder::asciiUpper(trim(property->value)) == "VCARD";
        const bool isBegin = isVCard && property->name == "BEGIN";
        const bool isEnd = isVCard && property->name == "END";
        if (begun == 0) {
            if (isBegin) {
                begun = line.number;
                person = {};
                haveFN = false;
                nameN.clear();
                agentFollows = false;
                continue;
            }
            if (isEnd) return fmt::format("line {}: END:VCARD without BEGIN:VCARD", line.number);
            return fmt::format("line {}: not a vCard (expected BEGIN:VCARD)", line.number);
        }
        if (agentDepth > 0) {
            agentDepth += isBegin ? 1 : isEnd ? -1 : 0;
            continue;
        }
        if (isBegin && agentFollows) {
            agentDepth = 1;
            agentFollows = false;
            continue;
        }
        agentFollows = property && property->name == "AGENT" && trim(property->value).empty();
        if (isBegin) return fmt::format("line {}: BEGIN:VCARD without END:VCARD", begun);
        if (isEnd) {
            if (!haveFN) person.name = nameN;
            people.push_back(std::move(person));
            person = {};
            begun = 0;
            continue;
        }
        // Lines the book has no use for, malformed ones included, do not spoil the card.
        if (!property) continue;
        if (property->name == "FN" && !haveFN) {
            auto name = std::string(trim(unescape(textOf(*property, fileCharset))));
            if (!name.empty()) {
                person.name = std::move(name);
                haveFN = true;
            }
        } else if (property->name == "N" && nameN.empty()) {
            nameN = nameFromN(textOf(*property, fileCharset));
        } else if (property->name == "TEL") {
            if (auto number = phoneNumber(*property, textOf(*property, fileCharset)); !number.empty()) {
                person.phoneNumbers.push_back(std::move(number));
            }
        }
    }
    if (begun != 0) return fmt::format("line {}: BEGIN:VCARD without END:VCARD", begun);
    return people;
}

VCardReader::Result VCardReader::readFile(const std::filesystem::path& file) {
    const auto failure = [&](const std::string& reason) {
        return Result(fmt::format("cannot read address book {}: {}", file.string(), reason));
    };
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) return failure("it is a directory");
    std::ifstream in(file, std::ios::binary);
    if (!in) return failure(std::strerror(errno));
    std::stringstream text;
    text << in.rdbuf();
    if (in.bad()) return failure("read error");
    auto result = parse(text.str());
    if (auto* error = std::get_if<std::string>(&result)) return failure(*error);
    return result;
}

}  // namespace kelpa::platform
