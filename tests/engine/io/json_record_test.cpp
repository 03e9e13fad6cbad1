/*
 * Checks that C++ structs are written to JSON text and read back through the field lists they give
 * in DescribeJson. The sample structs come first, with defaults chosen so that an untouched field
 * can be told from one that was read. Most tests then read a text into a fresh record and check
 * either the fields or the exact error, while others write a record and compare the text. The last
 * ones cover broken UTF-8, the nesting bound with its memory use, and lists or texts at the top
 * level.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/io/json_reader.hpp"
#include "engine/io/json_record.hpp"
#include "engine/io/json_value.hpp"

namespace {

struct Pet {
    std::int32_t id = 0;
    // Not empty, so a test can tell a name that was never read from one that was read as "".
    std::string name = "unnamed";
    bool indoor = false;
    double weight = 0;
    std::vector<std::string> tags;

    bool operator==(const Pet&) const = default;
    // Members are written in the order of these calls, so reordering them changes the expected
    // texts below.
    static constexpr auto DescribeJson() {
        return engine::JsonRecord<Pet>()
            .Field("id", &Pet::id)
            .Field("name", &Pet::name)
            .Field("indoor", &Pet::indoor)
            .Field("weight", &Pet::weight)
            .Field("tags", &Pet::tags);
    }
};

struct Owner {
    std::string name;
    // One byte wide, so the accepted range is 0 to 255. The default of 30 shows whether a null or
    // missing member left it alone.
    std::uint8_t age = 30;
    Pet favourite;
    std::vector<Pet> pets;
    std::int64_t big = 0;
    std::uint64_t huge = 0;
    std::string note = "keep";  // a value of another kind leaves it as it is

    bool operator==(const Owner&) const = default;
    static constexpr auto DescribeJson() {
        return engine::JsonRecord<Owner>()
            .Field("name", &Owner::name)
            .Field("age", &Owner::age)
            .Field("favourite", &Owner::favourite)
            .Field("pets", &Owner::pets)
            .Field("big", &Owner::big)
            .Field("huge", &Owner::huge)
            .Field("note", &Owner::note, engine::JsonMismatch::Ignore);
    }
};

struct Empty {
    static constexpr auto DescribeJson() { return engine::JsonRecord<Empty>(); }
};

// A record type that contains itself, through a list.
struct Node {
    std::string label;
    // A vector may be declared with the still incomplete Node. The field list is built inside a
    // function because a member function's body is compiled once the class is complete.
    std::vector<Node> children;
    static constexpr auto DescribeJson() {
        return engine::JsonRecord<Node>().Field("label", &Node::label).Field("children", &Node::children);
    }
};

// Fills the record with edge values: characters that need escaping, the ends of the integer
// ranges, an empty name, an empty list and a four-byte UTF-8 character.
Owner SampleOwner() {
    Owner owner;
    owner.name = "Peña \"la niña\" \\ \n\t\x01";
    owner.age = 255;
    owner.favourite = {7, "Tom", true, 4.5, {"gato", "naranja"}};
    // The smallest 32-bit integer is written as a subtraction because 2147483648 doesn't fit an
    // int, so its negation would have a wider type.
    owner.pets = {owner.favourite, {-2147483647 - 1, "", false, 3, {}}};
    owner.big = std::numeric_limits<std::int64_t>::min();
    owner.huge = std::numeric_limits<std::uint64_t>::max();
    owner.note = "\xF0\x9F\x8C\xB1";
    return owner;
}

// For texts that must be refused: it expects the read to fail with a message and returns that
// message. A text that reads well fails the calling test.
std::string Read(std::string_view text, Owner& owner) {
    std::string error;
    EXPECT_FALSE(engine::ReadJson(text, owner, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
    return error;
}

TEST(JsonRecordTest, WritesCompactInDescriptionOrder) {
    EXPECT_EQ(engine::ToJson(SampleOwner()),
              R"({"name":"Peña \"la niña\" \\ \n\t\u0001","age":255,)"
              R"("favourite":{"id":7,"name":"Tom","indoor":true,"weight":4.5,"tags":["gato","naranja"]},)"
              R"("pets":[{"id":7,"name":"Tom","indoor":true,"weight":4.5,"tags":["gato","naranja"]},)"
              R"({"id":-2147483648,"name":"","indoor":false,"weight":3,"tags":[]}],)"
              R"("big":-9223372036854775808,"huge":18446744073709551615,"note":"🌱"})");
    EXPECT_EQ(engine::ToJson(Empty{}), "{}");
    EXPECT_EQ(engine::ToJson(std::vector<Pet>{}), "[]");
    // Starts with a character so that the check shows AppendJson adding to the text and not
    // replacing it.
    std::string out = "x";
    engine::AppendJson(out, Pet{});
    EXPECT_EQ(out, R"(x{"id":0,"name":"unnamed","indoor":false,"weight":0,"tags":[]})");
}

TEST(JsonRecordTest, ReadingWhatWasWrittenGivesTheSameRecord) {
    Owner original = SampleOwner();
    Owner read;
    std::string error;
    ASSERT_TRUE(engine::ReadJson(engine::ToJson(original), read, error)) << error;
    EXPECT_EQ(read, original);

    Node tree{"root", {{"a", {{"a1", {}}}}, {"b", {}}}};
    Node back;
    ASSERT_TRUE(engine::ReadJson(engine::ToJson(tree), back, error)) << error;
    // Node has no comparison operator, so the trees are compared through their texts.
    EXPECT_EQ(engine::ToJson(back), R"({"label":"root","children":[{"label":"a","children":[{"label":"a1",)"
                                    R"("children":[]}]},{"label":"b","children":[]}]})");
}

TEST(JsonRecordTest, MissingAndNullMembersKeepTheirValuesExtraOnesAreSkipped) {
    Owner owner;
    // Starts with two pets, so ending with one proves that the list was replaced, neither extended
    // nor merged.
    owner.pets = {Pet{}, Pet{}};
    std::string error;
    ASSERT_TRUE(engine::ReadJson(R"( {"extra": {"deep": [1, {"x": [[]]}], "name": 5}, "name": "Eva", "age": null,
                                      "favourite": {"name": "Rex", "unknown": true},
                                      "pets": [{"id": 1}], "more": "x"} )",
                                 owner, error))
        << error;
    EXPECT_EQ(owner.name, "Eva");
    EXPECT_EQ(owner.age, 30);
    EXPECT_EQ(owner.favourite.name, "Rex");
    EXPECT_EQ(owner.favourite.id, 0);
    // A list member replaces the list; its elements start as new records.
    ASSERT_EQ(owner.pets.size(), 1u);
    EXPECT_EQ(owner.pets[0].id, 1);
    EXPECT_EQ(owner.pets[0].name, "unnamed");
    EXPECT_EQ(owner.note, "keep");
}

TEST(JsonRecordTest, AMemberOfAnotherKindIsOneErrorNamingIt) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The path in a message joins members with dots and counts list elements from 0, so
    // "pets[0].tags[2]" is the third tag of the first pet. A wrong kind at the top has no path and
    // is called "the JSON text". Null is skipped as a member's value, but it is an error as a list
    // element or as the whole text.
    const Case cases[] = {
        {R"({"name":3})", R"(member "name" must be a text; it is 3)"},
        {R"({"age":"30"})", R"(member "age" must be a whole number from 0 to 255; it is a text)"},
        {R"({"favourite":{"indoor":1}})", R"(member "favourite.indoor" must be true or false; it is 1)"},
        {R"({"favourite":{"weight":"heavy"}})", R"(member "favourite.weight" must be a number; it is a text)"},
        {R"({"favourite":[]})", R"(member "favourite" must be an object; it is a list)"},
        {R"({"pets":{}})", R"(member "pets" must be a list; it is an object)"},
        {R"({"pets":[{},7]})", R"(member "pets[1]" must be an object; it is 7)"},
        {R"({"pets":[null]})", R"(member "pets[0]" must be an object; it is null)"},
        {R"({"pets":[{"tags":["a","b",false]}]})", R"(member "pets[0].tags[2]" must be a text; it is false)"},
        {R"({"pets":[{"tags":[["a"]]}]})", R"(member "pets[0].tags[0]" must be a text; it is a list)"},
        {R"([{"name":"Eva"}])", "the JSON text must be an object; it is a list"},
        {R"("Eva")", "the JSON text must be an object; it is a text"},
        {"null", "the JSON text must be an object; it is null"},
    };
    for (const auto& c : cases) {
        Owner owner;
        EXPECT_EQ(Read(c.text, owner), c.error) << c.text;
    }
}

TEST(JsonRecordTest, AFieldThatIgnoresMismatchesKeepsItsValue) {
    // The last text would pass for an ordinary field too, since null never changes a member. The
    // first three depend on JsonMismatch::Ignore, and the object and list show that a whole nested
    // value is passed over.
    for (const char* text : {R"({"note":5})", R"({"note":{"a":[1]}})", R"({"note":[]})", R"({"note":null})"}) {
        Owner owner;
        std::string error;
        ASSERT_TRUE(engine::ReadJson(text, owner, error)) << text << ": " << error;
        EXPECT_EQ(owner.note, "keep") << text;
    }
}

TEST(JsonRecordTest, IntegersOutsideTheirFieldsRangeAreRefused) {
    struct Case {
        const char* text;
        bool fits;
    };
    // Each limit is tested on both sides. How the number is written doesn't matter, only its
    // value: 1e2 is the whole number 100 and fits age, while 2147483648.0 is whole but one too
    // large for a 32-bit id.
    const Case cases[] = {
        {R"({"age":255})", true},
        {R"({"age":0})", true},
        {R"({"age":2.0})", true},  // a number with a zero fraction is whole
        {R"({"age":1e2})", true},
        {R"({"age":256})", false},
        {R"({"age":-1})", false},
        {R"({"age":1.5})", false},
        {R"({"age":-0.5})", false},
        {R"({"favourite":{"id":2147483647}})", true},
        {R"({"favourite":{"id":-2147483648}})", true},
        {R"({"favourite":{"id":2147483648}})", false},
        {R"({"favourite":{"id":-2147483649}})", false},
        {R"({"favourite":{"id":2147483648.0}})", false},
        {R"({"big":9223372036854775807})", true},
        {R"({"big":-9223372036854775808})", true},
        {R"({"big":9223372036854775808})", false},
        {R"({"big":9.3e18})", false},
        {R"({"big":-9.3e18})", false},
        {R"({"huge":18446744073709551615})", true},
        {R"({"huge":-1})", false},
        {R"({"huge":18446744073709551616})", false},  // beyond 64 bits: a double of 2^64
        {R"({"huge":1e300})", false},
    };
    for (const auto& c : cases) {
        Owner owner;
        std::string error;
        EXPECT_EQ(engine::ReadJson(c.text, owner, error), c.fits) << c.text << ": " << error;
        if (!c.fits) {
            EXPECT_NE(error.find("must be a whole number from "), std::string::npos) << error;
        }
    }
    Owner owner;
    std::string error;
    // These two values need all 64 bits. A double holds 53 bits of precision, so a detour through
    // one would round 18446744073709551615 up to 2^64, which no longer fits.
    ASSERT_TRUE(engine::ReadJson(R"({"big":-9223372036854775808,"huge":18446744073709551615})", owner, error));
    EXPECT_EQ(owner.big, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(owner.huge, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(Read(R"({"favourite":{"id":2147483648}})", owner),
              R"(member "favourite.id" must be a whole number from -2147483648 to 2147483647; it is 2147483648)");
}

TEST(JsonRecordTest, TextsThatAreNoJsonAreRefusedWithTheirPlace) {
    // Among these are a trailing comma, text after the end, single quotes and a raw line break
    // inside a string, none of which JSON allows. 1e400 is well formed but larger than a double
    // can hold.
    const char* texts[] = {"", "   ", "{", R"({"name":"Eva",})", R"({"name":"Eva"} x)", R"({"name":'Eva'})",
                           "{\"name\":\"a\nb\"}", R"({"age":1e400})"};
    for (const char* text : texts) {
        Owner owner;
        std::string error = Read(text, owner);
        // The JSON library starts its messages with this prefix, and it must not show in the error
        // handed to callers.
        EXPECT_EQ(error.find("[json.exception"), std::string::npos) << error;
    }
    Owner owner;
    // Lines and columns count from 1: on the second line two spaces, the quoted name, the colon
    // and a space take columns 1 to 10, so x stands at 11.
    EXPECT_NE(Read("{\n  \"name\": x}", owner).find("parse error at line 2, column 11"), std::string::npos);
    EXPECT_NE(Read(R"({"age":1e400})", owner).find("number overflow parsing '1e400'"), std::string::npos);
}

TEST(JsonRecordTest, BytesThatAreNotUtf8AreRefusedOnReadingAndReplacedOnWriting) {
    // In order: a byte that UTF-8 never uses, a two-byte character cut short, an overlong form of
    // "/", an encoded surrogate and a code point above U+10FFFF.
    const std::string invalid[] = {"\xff", "a\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"};
    for (const std::string& bytes : invalid) {
        Owner owner;
        std::string error = Read("{\"name\":\"" + bytes + "\"}", owner);
        EXPECT_NE(error.find("UTF-8"), std::string::npos) << error;

        // The brackets show that replacing stops at the bad bytes. After "a\xc3" the ">" stands
        // where the missing byte belongs, and it must not be swallowed.
        owner.name = "<" + bytes + ">";
        std::string text = engine::ToJson(owner);
        Owner back;
        ASSERT_TRUE(engine::ReadJson(text, back, error)) << error;
        EXPECT_NE(back.name.find("\xEF\xBF\xBD"), std::string::npos) << back.name;  // U+FFFD
        EXPECT_EQ(back.name.front(), '<');
        EXPECT_EQ(back.name.back(), '>');
    }
}

// The highest resident memory of the process so far, which Linux reports in kilobytes. It never
// goes down, so a difference of two readings shows only growth beyond the earlier peak.
long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(JsonRecordTest, NestingDeeperThanTheBoundIsRefusedWithoutBuildingIt) {
    // nested(2) gives "[[]]".
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    std::string error;
    Owner owner;
    // Inside a member that is skipped, up to the bound.
    ASSERT_TRUE(engine::ReadJson("{\"extra\":" + nested(engine::k_JsonMaxDepth - 1) + "}", owner, error)) << error;
    // The enclosing object counts as a level. With a bound of 64, the object and 63 lists just
    // fit, and one list more makes 65.
    EXPECT_NE(Read("{\"extra\":" + nested(engine::k_JsonMaxDepth) + "}", owner).find("deeper than 64 levels"),
              std::string::npos);
    EXPECT_TRUE(engine::ParseJson(nested(engine::k_JsonMaxDepth), error)) << error;
    EXPECT_FALSE(engine::ParseJson(nested(engine::k_JsonMaxDepth + 1), error));
    EXPECT_NE(error.find("deeper than 64 levels"), std::string::npos) << error;

    // Ten mebibytes of "[": refused at the bound, never built.
    const std::string brackets(10 << 20, '[');
    // Both large texts are built before the first memory reading, so their own size isn't counted
    // as growth.
    const std::string skipped = "{\"extra\":" + brackets;
    const long before = PeakKilobytes();
    EXPECT_FALSE(engine::ParseJson(brackets, error));
    // The brackets are never closed, yet the error is about depth: the bound is applied while
    // reading, before the end of the text is reached.
    EXPECT_NE(error.find("deeper than"), std::string::npos) << error;
    EXPECT_NE(Read(skipped, owner).find("deeper than"), std::string::npos);
    std::vector<Node> forest;
    // Here the elements have to be objects, so the first inner "[" is already of the wrong kind.
    // Only the refusal is checked, not its reason.
    EXPECT_FALSE(engine::ReadJson(brackets, forest, error));
    const long grownKilobytes = PeakKilobytes() - before;
    EXPECT_LT(grownKilobytes, 32 * 1024) << "reading 10 MiB of '[' took " << grownKilobytes << " KiB";
}

TEST(JsonRecordTest, ListsAndTextsReadAtTheTop) {
    std::vector<Pet> pets;
    std::string error;
    ASSERT_TRUE(engine::ReadJson(R"([{"id":1},{"id":2,"tags":["x"]}])", pets, error)) << error;
    ASSERT_EQ(pets.size(), 2u);
    EXPECT_EQ(pets[1].tags, std::vector<std::string>{"x"});
    EXPECT_FALSE(engine::ReadJson(R"([{"id":1},{"id":"2"}])", pets, error));
    // With a list at the top there is no member name to begin with, so the path starts at the
    // index.
    EXPECT_EQ(error, R"(member "[1].id" must be a whole number from -2147483648 to 2147483647; it is a text)");
    std::string text;
    ASSERT_TRUE(engine::ReadJson(R"("a\u00f1\ud83c\udf31")", text, error)) << error;
    EXPECT_EQ(text, "a\xC3\xB1\xF0\x9F\x8C\xB1");
}

}  // namespace
