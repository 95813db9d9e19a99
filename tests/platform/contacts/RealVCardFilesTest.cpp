// Every address book in the real-world folder, read as a person reading the file by hand
// would: each card's name and its phone numbers in file order.
#include "RealData.h"

#include "platform/contacts/VCardReader.h"
#include "platform/phone/PhoneNumbers.h"

#include "PrintPerson.h"

#include <gtest/gtest.h>

#include <set>

namespace kelpa::platform {
namespace {

using People = std::vector<AddressBookPerson>;

struct Book {
    const char* file;
    People people;
};

const std::vector<Book> kBooks = {
    // Shift_JIS names in N, no FN.
    {"vcard/android-v21_multiple_entry.vcf",
     {{"安藤ロイド3", {"9", "10", "11", "12"}},
      {"安藤ロイド4", {"13", "14", "15", "16"}},
      {"安藤ロイド5", {"17", "18", "19", "20"}}}},
    // An AGENT line that is no vCard.
    {"vcard/android-v21_winmo_65.vcf", {{"Example", {}}}},
    // A folded photo; lines end in CR CR LF.
    {"vcard/android-v30_ios_613_multiline.vcf", {{"Bob Smith", {"(650) 555-1212"}}}},
    // Quoted-printable UTF-8 names with soft line breaks; two cards with neither name nor number.
    {"vcard/ezvcard-John_Doe_ANDROID.vcf",
     {{"", {}},
      {"", {}},
      {"Ñ Ñ Ñ Ñ Ñ", {"123456789"}},
      {"Ñ Ñ Ñ Ñ Ñ Ñ Ñ Ñ Ñ Ñ Ñ", {"123456", "234567", "3456789", "45678901"}},
      {"Ñ Ñ Ñ Ñ", {"123456", "123456", "123456"}},
      {"ÑÑÑÑ", {"55556666"}}}},
    {"vcard/ezvcard-John_Doe_BLACK_BERRY.vcf", {{"John Doe", {"+96123456789"}}}},
    // Folded TEL values.
    {"vcard/ezvcard-John_Doe_EVOLUTION.vcf", {{"Mr. John Richter, James Doe Sr.", {"905-666-1234", "905-555-1234"}}}},
    {"vcard/ezvcard-John_Doe_GMAIL.vcf", {{"Mr. John Richter, James Doe Sr.", {"905-555-1234", "905-666-1234"}}}},
    {"vcard/ezvcard-John_Doe_IPHONE.vcf",
     {{"Mr. John Richter James Doe Sr.",
       {"905-555-1234", "905-666-1234", "905-777-1234", "905-888-1234", "905-999-1234", "905-111-1234",
        "905-222-1234"}}}},
    {"vcard/ezvcard-John_Doe_LOTUS_NOTES.vcf", {{"Mr. Doe John I Johny", {"+1 (212) 204-34456", "00-1-212-555-7777"}}}},
    {"vcard/ezvcard-John_Doe_MAC_ADDRESS_BOOK.vcf",
     {{"Mr. John Richter,James Doe Sr.",
       {"905-777-1234", "905-666-1234", "905-555-1234", "905-888-1234", "905-999-1234", "905-111-1234",
        "905-222-1234"}}}},
    // Base64 photo folded in the 2.1 way.
    {"vcard/ezvcard-John_Doe_MS_OUTLOOK.vcf", {{"Mr. John Richter James Doe Sr.", {"(905) 555-1234", "(905) 666-1234"}}}},
    {"vcard/ezvcard-fullcontact.vcf",
     {{"Prefix FirstName MiddleName LastName Suffix",
       {"555-555-1111", "555-555-1112", "555-555-1113", "555-555-1114", "555-555-1115", "555-555-1116",
        "555-555-1117", "555-555-1118", "555-555-1119"}}}},
    {"vcard/ezvcard-gmail-single2.vcf",
     {{"VCard Test",
       {"5555551111", "5555551112", "5555551113", "5555551114", "5555551115", "5555551116", "5555551117",
        "5555551118", "5555551119", "5555551120", "5555551121"}}}},
    {"vcard/ezvcard-issue114.vcf", {{"Dummy, Dummy", {"+49 1234 56789", "+49 9876 54321"}}}},
    // X-MS-TEL is no TEL.
    {"vcard/ezvcard-outlook-2007.vcf",
     {{"Mr. Michael Angstadt Jr.", {"(111) 555-1111", "(111) 555-2222", "(111) 555-4444", "(111) 555-3333"}}}},
    {"vcard/ezvcard-thunderbird-MoreFunctionsForAddressBook-extension.vcf",
     {{"John Doe", {"555-555-1111", "555-555-2222", "555-555-5555", "555-555-3333", "555-555-4444"}}}},
    // tel: URIs, one with ";ext=".
    {"vcard/kcontacts-testfullvcard.vcf", {{"Sherlock Holmes", {"+44-555-555-5555", "+44-555-555-6666", "+44-555-555-7777"}}}},
    {"vcard/kcontacts-vcardwithitemasapplesupport.vcf", {{"Name of Broken Card", {"(111) 111-1111"}}}},
};

// One file; a failed assertion ends the check of this file only.
void expectBook(const Book& book) {
    SCOPED_TRACE(book.file);
    const auto result = VCardReader::readFile(testing::realDataFolder() / book.file);
    ASSERT_TRUE(std::holds_alternative<People>(result)) << std::get<std::string>(result);
    EXPECT_EQ(std::get<People>(result), book.people);
}

TEST(RealVCardFiles, ReadAsTheyWereWritten) {
    KELPA_SKIP_WITHOUT_REAL_DATA();
    for (const auto& book : kBooks) expectBook(book);
}

std::string digitsOf(std::string_view text) {
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits += c;
    return digits;
}

// Each number the app would send for the book is the number in the file: its own country
// code kept, or, without one, Germany's in place of the trunk 0 or in front of it. A number
// that cannot be read (too short, too long for its country) is not sent at all.
TEST(RealVCardFiles, TheNumbersSentAreTheNumbersOfTheFile) {
    for (const auto& book : kBooks) {
        for (const auto& person : book.people) {
            for (const auto& number : person.phoneNumbers) {
                SCOPED_TRACE(std::string(book.file) + ": " + number);
                const auto e164 = PhoneNumbers::e164(number, "DE");
                const auto digits = digitsOf(number);
                if (!e164) {
                    EXPECT_TRUE(digits.size() < 4 || number == "+1 (212) 204-34456") << "a readable number left out";
                    continue;
                }
                const auto sent = digitsOf(*e164);
                if (number.starts_with("+")) {
                    EXPECT_EQ(sent, digits);
                } else if (number.starts_with("00")) {
                    EXPECT_EQ(sent, digits.substr(2));
                } else {
                    EXPECT_TRUE(sent == "49" + digits || (digits.starts_with("0") && sent == "49" + digits.substr(1)))
                        << *e164;
                }
            }
        }
    }
}

TEST(RealVCardFiles, EveryFileHasItsRow) {
    KELPA_SKIP_WITHOUT_REAL_DATA();
    std::set<std::string> rows;
    for (const auto& book : kBooks) rows.insert(book.file);
    const auto files = testing::realDataFiles("vcard");
    EXPECT_FALSE(files.empty()) << "no files in " << (testing::realDataFolder() / "vcard");
    for (const auto& file : files) EXPECT_TRUE(rows.contains(file)) << file << " has no row in kBooks";
}

}  // namespace
}  // namespace kelpa::platform
