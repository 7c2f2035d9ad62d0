/*
 * Checks the JSON mapping that ENGINE_JSON_RECORD derives from a list of members. Values go
 * through ToJson and back through FromJson and are compared whole, so the equality operators are
 * part of the check. Reading is lenient about absent or unknown members but strict about types and
 * ranges. On bad input FromJson throws JsonError, while TryFromJson returns false.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/json/Json.h"

namespace jsontest {

struct Item {
    std::string id;
    int count = 1;
    bool operator==(const Item&) const = default;
};
// The member list decides what is written and in which order. The macro stands in the namespace of
// the type, where the JSON library can find the mapping by argument-dependent lookup.
ENGINE_JSON_RECORD(Item, id, count)

struct Profile {
    // Declared in an order different from the alphabet, so a sorted writer would show.
    std::string name = "guest";
    int64_t score = 0;
    bool active = false;
    float ratio = 0.5f;
    double precise = 0.0;
    int balance = 100;
    Item favourite;
    std::vector<Item> items;
    std::vector<std::vector<int>> grid;
    std::vector<std::string> tags;
    std::vector<bool> flags;
    bool operator==(const Profile&) const = default;
};
// A new member of Profile must be added here too, or it is neither written nor read.
ENGINE_JSON_RECORD(Profile, name, score, active, ratio, precise, balance, favourite, items, grid, tags, flags)

struct Empty {
    bool operator==(const Empty&) const = default;
};
ENGINE_JSON_RECORD(Empty)

}  // namespace jsontest

namespace {

using engine::FromJson;
using engine::JsonError;
using engine::ToJson;
using engine::TryFromJson;
using jsontest::Item;
using jsontest::Profile;

// Every member differs from its default, so one that is lost on the way out or back makes the
// comparison fail.
Profile FilledProfile() {
    Profile p;
    p.name = "Ann \"the\" \\ best\n";
    p.score = int64_t{1} << 40;
    p.active = true;
    // Widened to double, 0.1f would be written as 0.10000000149011612; the expected text has the
    // short form 0.1.
    p.ratio = 0.1f;
    p.precise = 2.25;
    p.balance = -3;
    p.favourite = {"hair_red", 2};
    p.items = {{"a", 1}, {"b", 7}};
    p.grid = {{1, 2}, {}, {3}};
    p.tags = {"x", ""};
    p.flags = {false, true, false};
    return p;
}

TEST(JsonTests, WritesMembersInDeclaredOrderCompactlyAndReadsThemBack) {
    Profile p = FilledProfile();
    std::string text = ToJson(p);
    EXPECT_EQ(text, R"({"name":"Ann \"the\" \\ best\n","score":1099511627776,"active":true,"ratio":0.1,)"
                    R"("precise":2.25,"balance":-3,"favourite":{"id":"hair_red","count":2},)"
                    R"("items":[{"id":"a","count":1},{"id":"b","count":7}],"grid":[[1,2],[],[3]],)"
                    R"("tags":["x",""],"flags":[false,true,false]})");
    EXPECT_EQ(FromJson<Profile>(text), p);
    // The same mapping serves documents of the unordered kind.
    nlohmann::json plain = p;
    EXPECT_EQ(plain.get<Profile>(), p);

    EXPECT_TRUE(ToJson(Profile{}).starts_with(R"({"name":"guest",)"));
    EXPECT_EQ(ToJson(jsontest::Empty{}), "{}");
    EXPECT_EQ(ToJson(std::vector<Item>{{"z", 0}}), R"([{"id":"z","count":0}])");
}

TEST(JsonTests, MissingMembersKeepDefaultsAndUnknownMembersAreIgnored) {
    EXPECT_EQ(FromJson<Profile>("{}"), Profile{});

    Profile partial =
        FromJson<Profile>(R"({"score":5,"future":{"deep":[1,2]},"items":[{"id":"q","extra":null}]})");
    Profile expected;
    expected.score = 5;
    expected.items = {{"q", 1}};  // the element's missing count keeps its own default
    EXPECT_EQ(partial, expected);

    // Whitespace and member order in the text do not matter when reading.
    Profile reordered = FromJson<Profile>(" { \"balance\" : 7 ,\n \"name\" : \"b\" } ");
    EXPECT_EQ(reordered.balance, 7);
    EXPECT_EQ(reordered.name, "b");
}

TEST(JsonTests, MalformedTextAndWrongTypesAreErrors) {
    struct Case {
        const char* text;
        const char* inMessage;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"{", ""},
        {R"({"name":"a"} trailing)", ""},
        {"[]", "expected an object"},
        {"null", "expected an object"},
        {R"({"name":1})", "\"name\""},
        {R"({"name":null})", "\"name\""},
        {R"({"score":"12"})", "\"score\""},
        {R"({"balance":2.5})", "expected an integer"},
        {R"({"balance":true})", "expected an integer"},
        {R"({"balance":4294967296})", "in range"},
        {R"({"active":1})", "expected a boolean"},
        {R"({"ratio":"0.5"})", "expected a number"},
        {R"({"ratio":1e300})", "in range"},
        {R"({"favourite":[]})", "\"favourite\""},
        {R"({"items":{}})", "expected an array"},
        {R"({"items":[{"id":"a"},{"id":3}]})", "element 1: member \"id\""},
        {R"({"grid":[[1,"2"]]})", "\"grid\""},
        {R"({"tags":[1]})", "\"tags\""},
        {R"({"flags":[0]})", "\"flags\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            (void)FromJson<Profile>(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const JsonError& error) {
            // An empty inMessage is found in any text, so for the syntax errors only the exception
            // type is checked.
            EXPECT_NE(std::string(error.what()).find(c.inMessage), std::string::npos) << error.what();
        }
        Profile untouched = FilledProfile();
        EXPECT_FALSE(TryFromJson(c.text, untouched));
        // Some cases fail late, such as the bad second element of items, and still no part of the
        // target may have changed.
        EXPECT_EQ(untouched, FilledProfile());
    }

    Profile parsed;
    // The lowest value of each integer width is accepted, so the range check must not cut off the
    // end of the range. The rejected 4294967296 is 2 to the power of 32 and would become 0 if
    // simply narrowed.
    ASSERT_TRUE(TryFromJson(R"({"balance":-2147483648,"score":-9223372036854775808})", parsed));
    EXPECT_EQ(parsed.balance, INT32_MIN);
    EXPECT_EQ(parsed.score, INT64_MIN);
    EXPECT_EQ(parsed.name, "guest");
}

TEST(JsonTests, TextsSurviveAnyCharacterAndInvalidUtf8IsReplaced) {
    // The zero byte is appended separately, since a string literal converted to std::string would
    // end at it.
    Item item{std::string("line\n\ttab \x01 \"quote\" \xc3\xa9 ") + '\0' + "end", 0};
    EXPECT_EQ(FromJson<Item>(ToJson(item)), item);

    Item broken{"bad \xff byte", 0};
    // The byte ff cannot occur in UTF-8. It becomes U+FFFD, encoded as the bytes ef bf bd, so this
    // text does not round-trip.
    EXPECT_EQ(FromJson<Item>(ToJson(broken)).id, "bad \xef\xbf\xbd byte");
}

TEST(JsonTests, FloatsAreWrittenShortestAndReadBackExactly) {
    // The values cover rounding, the smallest subnormal, the largest float, and 16777217, which as
    // a float is already 16777216. The comparison is exact, with no tolerance.
    for (float value : {0.1f, 1.0f / 3.0f, -65.0f, 1e-45f, 3.4028235e38f, 16777217.0f}) {
        Profile p;
        p.ratio = value;
        EXPECT_EQ(FromJson<Profile>(ToJson(p)).ratio, value) << ToJson(p);
    }
    Profile p;
    p.ratio = -65.0f;
    // A whole number keeps its ".0", so it remains recognisable as a floating-point value in the
    // text.
    EXPECT_NE(ToJson(p).find(R"("ratio":-65.0,)"), std::string::npos) << ToJson(p);
}

}  // namespace
