/*
 * Tests VCardReader::parse on text in memory and VCardReader::readFile on files in a temporary
 * folder. Both return a variant: either the people in card order, each with a name and numbers in
 * file order, or an error string that names the line at fault. readFile puts "cannot read address
 * book PATH: " in front of its errors. The table tests run each case through parse and print the
 * case's label with any failure.
 */
#include "platform/contacts/VCardReader.h"

#include "PrintPerson.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace kelpa::platform {
namespace {

using People = std::vector<AddressBookPerson>;

// Wraps lines in a version 3.0 card with CRLF endings; each line passed in must end with its own
// CRLF.
std::string card(const std::string& lines) { return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + lines + "END:VCARD\r\n"; }
// The same wrapper for version 2.1, used by the cases that test 2.1 quoted-printable, charsets,
// photos and agents.
std::string card21(const std::string& lines) { return "BEGIN:VCARD\r\nVERSION:2.1\r\n" + lines + "END:VCARD\r\n"; }

// Worked N example: its five parts are family;given;additional;prefix;suffix, so
// Berg;Anna;Maria;Dr.;PhD gives "Dr. Anna Maria Berg PhD". Empty parts are dropped, so Kim;Lee;;;
// gives "Lee Kim". N is used only when FN is missing or empty.
TEST(VCardReader, ReadsNamesAndNumbersOfEachCard) {
    struct Case {
        const char* what;
        std::string text;
        People people;
    };
    // Properties match in any case and with or without a group prefix such as item1. Quoted
    // parameters may hold ':' or ',', so the value starts after the first colon outside quotes. A
    // tel: URI keeps only the number in front of ";ext=".
    for (const auto& c : {
             Case{"FN and one TEL", card("FN:Anna Berg\r\nTEL;TYPE=cell:+49 170 1234\r\n"), {{"Anna Berg", {"+49 170 1234"}}}},
             Case{"several numbers in file order",
                  card("TEL;TYPE=home:030 1\r\nFN:Ben\r\nTEL;TYPE=work:030 2\r\nTEL:030 3\r\n"),
                  {{"Ben", {"030 1", "030 2", "030 3"}}}},
             Case{"quoted TYPE list and PREF",
                  card("FN:Cid\r\nTEL;TYPE=\"voice,cell\";PREF=1:+44 7700 900123\r\n"), {{"Cid", {"+44 7700 900123"}}}},
             Case{"quoted parameter holding a colon", card("FN:Dee\r\nTEL;X-LABEL=\"a:b\";TYPE=cell:0170 5\r\n"),
                  {{"Dee", {"0170 5"}}}},
             Case{"vCard 4 tel: URI",
                  "BEGIN:VCARD\nVERSION:4.0\nFN:Eve\nTEL;VALUE=uri;TYPE=\"voice,home\":tel:+1-555-0100\nEND:VCARD\n",
                  {{"Eve", {"+1-555-0100"}}}},
             Case{"tel: URI with an extension", card("FN:Fay\r\nTEL;VALUE=uri:tel:+1-555-0101;ext=7\r\n"),
                  {{"Fay", {"+1-555-0101"}}}},
             Case{"group prefixes", card("item1.FN:Gus\r\nitem1.TEL:+1 2\r\nitem1.X-ABLabel:mobile\r\nitem2.TEL:+1 3\r\n"),
                  {{"Gus", {"+1 2", "+1 3"}}}},
             Case{"property names in any case", card("fn:Hal\r\nTel;type=CELL:0 1\r\ntEL:0 2\r\n"), {{"Hal", {"0 1", "0 2"}}}},
             Case{"N when there is no FN", card("N:Berg;Anna;Maria;Dr.;PhD\r\nTEL:1\r\n"), {{"Dr. Anna Maria Berg PhD", {"1"}}}},
             Case{"N when FN is empty", card("FN:\r\nN:Kim;Lee;;;\r\n"), {{"Lee Kim", {}}}},
             Case{"FN wins over N whatever the order", card("N:Berg;Anna;;;\r\nFN:A. Berg\r\n"), {{"A. Berg", {}}}},
             Case{"escapes in texts", card("FN:Berg\\, Anna\\; Dr.\r\n"), {{"Berg, Anna; Dr.", {}}}},
             Case{"a person without numbers is kept", card("FN:Ivo\r\n") + card("FN:Jo\r\nTEL:5\r\n"),
                  {{"Ivo", {}}, {"Jo", {"5"}}}},
             Case{"a card without any name", card("TEL:6\r\n"), {{"", {"6"}}}},
             Case{"empty numbers are skipped", card("FN:Kai\r\nTEL:\r\nTEL;TYPE=cell: \r\n"), {{"Kai", {}}}},
             Case{"unknown and malformed lines are skipped",
                  card("FN:Lu\r\nPHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\nno colon here\r\nX-SOCIAL:x\r\nTEL:7\r\n"),
                  {{"Lu", {"7"}}}},
             Case{"blank lines between cards, LF endings, byte-order mark",
                  "\xEF\xBB\xBF" "BEGIN:VCARD\nFN:Mo\nEND:VCARD\n\n\nbegin:vcard\nFN:Ned\nend:VCARD",
                  {{"Mo", {}}, {"Ned", {}}}},
             Case{"an empty file is an empty book", "", {}},
         }) {
        // ASSERT comes first because std::get on the string alternative would throw. A case that
        // fails to parse ends the test, and later cases do not run.
        const auto result = VCardReader::parse(c.text);
        ASSERT_TRUE(std::holds_alternative<People>(result)) << c.what << ": " << std::get<std::string>(result);
        EXPECT_EQ(std::get<People>(result), c.people) << c.what;
    }
}

// ENCODING=QUOTED-PRINTABLE, or the bare parameter, turns =XX into a byte and a '=' at the end of
// a line into a join with the next line. CHARSET then says how those bytes become text. An unknown
// charset does not fail the card; the value is kept.
TEST(VCardReader, DecodesTheQuotedPrintableAndCharsetsOfVCard21) {
    struct Case {
        const char* what;
        std::string text;
        People people;
    };
    for (const auto& c : {
             // The soft break here falls between the two bytes of one UTF-8 character, so lines
             // must be joined before the bytes are decoded. The trailing =20 space does not appear
             // in the name.
             Case{"UTF-8 with a soft line break inside a character",
                  card21("FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=91and=C3=\r\n=BA=20\r\nTEL:1\r\n"),
                  {{"Ñandú", {"1"}}}},
             Case{"several soft line breaks, in N",
                  card21("N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BC=\r\nller;J=\r\n=C3=B6rg;;;\r\n"),
                  {{"Jörg Müller", {}}}},
             Case{"a bare QUOTED-PRINTABLE and lower-case digits", card21("FN;QUOTED-PRINTABLE:J=c3=b6rg\r\n"),
                  {{"Jörg", {}}}},
             Case{"ISO-8859-1", card21("FN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Jos=E9\r\n"), {{"José", {}}}},
             // The second byte of ソ is a backslash in ASCII, and no escape.
             Case{"Shift_JIS bytes", card21("N;CHARSET=SHIFT_JIS:\x83\x5c\x83\x6a\x81\x5b;\x91\xbe\x98\x59;;;\r\n"),
                  {{"太郎 ソニー", {}}}},
             Case{"no charset where the file names one elsewhere",
                  card21("SOUND;X-IRMC-N;CHARSET=SHIFT_JIS:\xbf\xc6\xb0;;;;\r\nFN:\x83\x5c\x83\x6a\x81\x5b\r\n"),
                  {{"ソニー", {}}}},
             Case{"no charset and no UTF-8", card21("FN:M\xfcller \x80\r\n"), {{"Müller €", {}}}},
             Case{"a charset iconv does not know", card21("FN;CHARSET=X-NO-SUCH:Ann\r\n"), {{"Ann", {}}}},
             Case{"a quoted-printable number", card21("FN:Bo\r\nTEL;CELL;ENCODING=QUOTED-PRINTABLE:+49=20170=\r\n=201234\r\n"),
                  {{"Bo", {"+49 170 1234"}}}},
             Case{"a soft line break before END:VCARD ends the value",
                  card21("FN;ENCODING=QUOTED-PRINTABLE:Ann=\r\n") + card21("FN:Ben\r\n"), {{"Ann", {}}, {"Ben", {}}}},
         }) {
        // Each case is parsed as one whole text, so what surrounds a card matters. In the last
        // case, a soft break right before END:VCARD must not swallow that line, or Ben's card
        // would be lost.
        const auto result = VCardReader::parse(c.text);
        ASSERT_TRUE(std::holds_alternative<People>(result)) << c.what << ": " << std::get<std::string>(result);
        EXPECT_EQ(std::get<People>(result), c.people) << c.what;
    }
}

// These cases keep the reader in step through lines that are not properties. A base64 photo runs
// to the blank line after it, so unindented lines inside it are skipped, even ones that look like
// ENDVCARD or BEGIN. A nested AGENT card is skipped whole, so its FN and TEL are not taken as
// Ann's.
TEST(VCardReader, ReadsPastPhotosAgentsAndOddLineEnds) {
    struct Case {
        const char* what;
        std::string text;
        People people;
    };
    for (const auto& c : {
             Case{"a 2.1 photo whose base64 lines are not indented",
                  card21("FN:Ann\r\nPHOTO;ENCODING=BASE64;TYPE=JPEG:\r\n/9j/4AAQSkZJRgABAQEAYABgAAD\r\n"
                         "ENDVCARD0BEGIN+VCARD==\r\n\r\nTEL:1\r\n") +
                      card21("FN:Ben\r\n"),
                  {{"Ann", {"1"}}, {"Ben", {}}}},
             Case{"a 2.1 photo folded with spaces",
                  card21("PHOTO;ENCODING=BASE64;JPEG:/9j/4AAQSkZJRgAB\r\n AQAAAQABAAD/2w==\r\n\r\nFN:Ann\r\nTEL:1\r\n"),
                  {{"Ann", {"1"}}}},
             Case{"an AGENT that is a card of its own",
                  card21("FN:Ann\r\nAGENT:\r\nBEGIN:VCARD\r\nVERSION:2.1\r\nFN:Agent\r\nTEL:999\r\nEND:VCARD\r\n"
                         "TEL:1\r\n") +
                      card21("FN:Ben\r\nTEL:2\r\n"),
                  {{"Ann", {"1"}}, {"Ben", {"2"}}}},
             Case{"an AGENT line of plain text", card21("FN:Ann\r\nAGENT:Invalid line which must be handled.\r\nTEL:1\r\n"),
                  {{"Ann", {"1"}}}},
             Case{"lines ending in CR CR LF",
                  "BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nFN:Anna\r\r\n  Berg\r\r\nTEL:+49 1\r\r\n 70\r\r\nEND:VCARD\r\r\n",
                  {{"Anna Berg", {"+49 170"}}}},
         }) {
        // In the CR CR LF case each extra CR is dropped. The fold "  Berg" loses only its first
        // space, which gives "Anna Berg", and " 70" joins the number to make "+49 170".
        const auto result = VCardReader::parse(c.text);
        ASSERT_TRUE(std::holds_alternative<People>(result)) << c.what << ": " << std::get<std::string>(result);
        EXPECT_EQ(std::get<People>(result), c.people) << c.what;
    }
}

TEST(VCardReader, UnfoldsContinuationLines) {
    // A continuation starts with one space or tab, which is dropped; the rest is kept.
    const std::string text =
        "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Anna Maria Katharina\r\n  von Berg\r\n"
        "TEL;TYPE=\"voi\r\n ce,cell\":+49 1\r\n\t70 1234\r\n"
        "TE\r\n L:+49 2\r\nEND:VCARD\r\n";
    // Folding may split anything: a quoted TYPE list, the property name itself ("TE" + "L"), or a
    // value after a tab. FN gets "Katharina" plus " von Berg" because only the first of the two
    // spaces is dropped.
    const auto result = VCardReader::parse(text);
    ASSERT_TRUE(std::holds_alternative<People>(result)) << std::get<std::string>(result);
    EXPECT_EQ(std::get<People>(result), (People{{"Anna Maria Katharina von Berg", {"+49 170 1234", "+49 2"}}}));

    // With LF endings and no VERSION line the same rule holds. Exactly one space goes, so "Ben"
    // and "Ott" join as "BenOtt", and TEL "1" plus "2" becomes "12".
    const auto lf = VCardReader::parse("BEGIN:VCARD\nFN:Ben\n Ott\nTEL:1\n 2\nEND:VCARD\n");
    ASSERT_TRUE(std::holds_alternative<People>(lf));
    EXPECT_EQ(std::get<People>(lf), (People{{"BenOtt", {"12"}}}));
}

TEST(VCardReader, NamesTheLineOfWhatIsWrong) {
    struct Case {
        std::string text;
        std::string error;
    };
    for (const auto& c : {
             Case{"Name,Phone\nAnna,+49 1\n", "line 1: not a vCard (expected BEGIN:VCARD)"},
             Case{"BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\n\r\nFN:B\r\n", "line 5: not a vCard (expected BEGIN:VCARD)"},
             Case{"BEGIN:VCARD\nFN:A\nEND:VCARD\nBEGIN:VCARD\nFN:B\n", "line 4: BEGIN:VCARD without END:VCARD"},
             Case{"BEGIN:VCARD\nFN:A\nBEGIN:VCARD\nFN:B\nEND:VCARD\n", "line 1: BEGIN:VCARD without END:VCARD"},
             Case{"BEGIN:VCARD\nFN:A\n lpha\nEND:VCARD\nEND:VCARD\n", "line 5: END:VCARD without BEGIN:VCARD"},
         }) {
        // Here the error alternative is expected; the ASSERT keeps std::get from throwing on a
        // People result.
        const auto result = VCardReader::parse(c.text);
        ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.text;
        EXPECT_EQ(std::get<std::string>(result), c.error) << c.text;
    }
}

TEST(VCardReader, ReadsFilesAndNamesTheFileItCannotRead) {
    // The process id in the folder name keeps runs of this test in separate processes from sharing
    // files.
    const auto dir = std::filesystem::temp_directory_path() / ("kelpa-vcard-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        // Each temporary stream is destroyed, and so flushed and closed, at the end of its
        // statement, so both files are complete before they are read.
        std::ofstream(dir / "book.vcf") << card("FN:Anna\r\nTEL:+49 1\r\n");
        std::ofstream(dir / "broken.vcf") << "BEGIN:VCARD\nFN:A\n";
    }
    const auto book = VCardReader::readFile(dir / "book.vcf");
    ASSERT_TRUE(std::holds_alternative<People>(book));
    EXPECT_EQ(std::get<People>(book), (People{{"Anna", {"+49 1"}}}));

    // Each failure message is the fixed prefix and path, then the cause. For a missing file the
    // cause is the system's message; for a folder it is a fixed text; for a broken file it is
    // parse's own error with its line number unchanged.
    for (const auto& [file, error] : std::vector<std::pair<std::filesystem::path, std::string>>{
             {dir / "missing.vcf", "No such file or directory"},
             {dir, "it is a directory"},
             {dir / "broken.vcf", "line 1: BEGIN:VCARD without END:VCARD"},
         }) {
        const auto result = VCardReader::readFile(file);
        ASSERT_TRUE(std::holds_alternative<std::string>(result)) << file;
        EXPECT_EQ(std::get<std::string>(result), "cannot read address book " + file.string() + ": " + error);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kelpa::platform
