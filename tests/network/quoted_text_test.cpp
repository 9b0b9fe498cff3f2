// The one form in which messages show the user's text: a saved network's
// words and a table's cells alike.
#include "brelvik/quoted_text.h"

#include <string>

#include <gtest/gtest.h>

#include "utf8.h"

namespace brelvik {
namespace {

std::string Repeated(const std::string& text, int times)
{
    std::string repeated;
    for (int n = 0; n < times; ++n) {
        repeated += text;
    }
    return repeated;
}

// The text in quotes with `after` past its end ("...'" or "'").
std::string InQuotes(const std::string& text, const std::string& after = "'")
{
    std::string shown(1, '\'');
    shown += text;
    shown += after;
    return shown;
}

TEST(Quoted, EscapesControlCharactersAndCutsAtWholeCharacters)
{
    const std::string euro = "\u20ac";       // three bytes
    const std::string smile = "\U0001F600";  // four bytes
    const struct {
        const char* name;
        std::string text;
        CutLength length;
        std::string shown;
    } cases[] = {
        {"control characters escaped", "a\tb\x01\n\r\x7f", CutLength::Untold, "'a\\tb\\x01\\n\\r\\x7f'"},
        {"cut at a NUL", std::string("ab\0cd", 5), CutLength::Untold, "'ab'"},
        {"empty", "", CutLength::Told, "''"},
        {"32 characters in whole", std::string(32, 'x'), CutLength::Told, InQuotes(std::string(32, 'x'))},
        {"cut after 32 characters", std::string(40, 'x'), CutLength::Untold, InQuotes(std::string(32, 'x'), "...'")},
        {"cut, its length told", std::string(70, 'x'), CutLength::Told,
         InQuotes(std::string(32, 'x'), "...' (70 characters)")},
        // Twenty euro signs are 60 bytes but 20 characters: shown in whole.
        {"twenty three-byte characters", Repeated(euro, 20), CutLength::Untold, InQuotes(Repeated(euro, 20))},
        {"forty three-byte characters", Repeated(euro, 40), CutLength::Untold, InQuotes(Repeated(euro, 32), "...'")},
        {"cut before a four-byte character", std::string(31, 'x') + Repeated(smile, 3), CutLength::Told,
         InQuotes(std::string(31, 'x') + smile, "...' (34 characters)")},
        {"a byte that is not UTF-8 is a character", std::string(31, 'x') + "\xff\xfe", CutLength::Told,
         InQuotes(std::string(31, 'x'), "\xff...' (33 characters)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = Quoted(c.text, c.length);
        EXPECT_EQ(c.shown, shown);
        EXPECT_EQ(test::IsUtf8(c.text), test::IsUtf8(shown)) << "a cut never makes text of UTF-8 into other bytes";
    }
}

}  // namespace
}  // namespace brelvik
