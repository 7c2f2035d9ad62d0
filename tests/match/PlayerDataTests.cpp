#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/match/PlayerData.h"
#include "net/Wire.h"

namespace {

std::vector<uint8_t> Encode(const PlayerData& d) {
    net::Writer w;
    d.NetSerialize(w);
    return std::vector<uint8_t>(w.Data().begin(), w.Data().end());
}

PlayerData FullRecord() {
    PlayerData d;
    d.clientId = 0x0102030405060708ull;
    d.playerAuthID = std::string(61, 'a');
    d.playerName = std::string(61, 'n');
    d.isReadyInLobby = true;
    d.isOwnerLeft = true;
    d.hairColorID = std::string(29, 'h');
    d.skinColorID = std::string(29, 's');
    d.eyeColorID = std::string(29, 'e');
    d.outfitPatternID = std::string(29, 'o');
    return d;
}

TEST(PlayerDataCodec, EncodedSizeRunsFrom37To275Bytes) {
    EXPECT_EQ(Encode(PlayerData{}).size(), 37u);
    EXPECT_EQ(Encode(FullRecord()).size(), 275u);
}

TEST(PlayerDataCodec, LayoutIsLittleEndianIdThenCountedTextsAndFlagBytes) {
    PlayerData d;
    d.clientId = 0x0102030405060708ull;
    d.playerAuthID = "ab";
    d.playerName = "\xC3\xA9";  // one two-byte character
    d.isEliminated = true;
    d.outfitPatternID = "P1";
    const std::vector<uint8_t> expected = {8, 7, 6, 5, 4,    3,    2, 1,  // clientId
                                           2, 0, 0, 0, 'a',  'b',         // playerAuthID
                                           2, 0, 0, 0, 0xC3, 0xA9,  // playerName (byte count, not characters)
                                           0, 1, 0, 0, 0,           // the five flags
                                           0, 0, 0, 0, 0,    0,    0, 0,
                                           0, 0, 0, 0,              // hair, skin, eye: empty
                                           2, 0, 0, 0, 'P',  '1'};  // outfitPatternID
    EXPECT_EQ(Encode(d), expected);
}

TEST(PlayerDataCodec, RoundTripKeepsEveryField) {
    const PlayerData d = FullRecord();
    const auto bytes = Encode(d);
    net::Reader r(bytes);
    PlayerData back;
    ASSERT_TRUE(back.NetDeserialize(r));
    EXPECT_TRUE(r.AtEnd());
    EXPECT_TRUE(back.SameValues(d));
}

TEST(PlayerDataCodec, RecordsBackToBackInOneBufferDecodeOneAfterAnother) {
    // Texts are copied in whole blocks where the input runs on past them: into the next record's
    // bytes here, which must not show in the decoded texts.
    PlayerData shortAscii;
    shortAscii.clientId = 1;
    shortAscii.playerName = "Bo";
    shortAscii.outfitPatternID = "P";
    PlayerData accented = FullRecord();
    accented.clientId = 2;
    accented.playerName = std::string(59, 'n') + "\xC3\xA9";
    PlayerData empty;
    empty.clientId = 3;
    PlayerData mixed = FullRecord();  // two-, three- and four-byte characters between ASCII runs
    mixed.clientId = 4;
    mixed.playerName = "a\xC3\xA9" + std::string(20, 'b') + "\xE2\x82\xAC" + "c\xF0\x9F\x98\x80";
    mixed.outfitPatternID = std::string(25, 'o') + "\xC3\xA9\xC3\xA9";
    const std::vector<PlayerData> records = {accented, shortAscii, empty, mixed, FullRecord(), shortAscii};
    net::Writer w;
    for (const PlayerData& d : records) d.NetSerialize(w);
    net::Reader r(w.Data());
    PlayerData back = FullRecord();  // starts with every text long: none may leave a tail behind
    for (const PlayerData& d : records) {
        ASSERT_TRUE(back.NetDeserialize(r)) << d.clientId;
        EXPECT_TRUE(back.SameValues(d)) << d.clientId;
        EXPECT_EQ(back.playerName.view(), d.playerName.view()) << d.clientId;
    }
    EXPECT_TRUE(r.AtEnd());
}

TEST(PlayerDataCodec, MalformedInputIsRejectedAndLeavesTheRecordAlone) {
    PlayerData good;
    good.clientId = 7;
    good.playerName = "Name";
    const auto valid = Encode(good);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    for (size_t n : {size_t(0), size_t(7), size_t(12), valid.size() - 1})
        cases.push_back({"truncated", std::vector<uint8_t>(valid.begin(), valid.begin() + n)});
    auto withAuthLength = [&](int32_t len) {
        auto b = valid;
        for (int i = 0; i < 4; ++i) b[8 + i] = static_cast<uint8_t>(static_cast<uint32_t>(len) >> (8 * i));
        return b;
    };
    cases.push_back({"negative length", withAuthLength(-1)});
    cases.push_back({"length above 61", withAuthLength(62)});
    cases.push_back({"huge length", withAuthLength(0x7FFFFFFF)});
    {
        auto b = valid;
        b[8 + 4 + 4 + 4] = 2;  // isReadyInLobby after the 4-byte name: not a boolean
        cases.push_back({"flag byte 2", b});
    }
    {
        PlayerData bad = good;
        bad.playerName = "Name";
        auto b = Encode(bad);
        b[16] = 0xFF;  // inside the name's bytes
        cases.push_back({"invalid UTF-8", b});
    }
    {
        auto b = valid;
        // Cosmetic id of 30 bytes: over the 29-byte capacity of those fields.
        const size_t hairAt = 8 + 4 + 4 + 4 + 5;
        b[hairAt] = 30;
        b.insert(b.begin() + hairAt + 4, 30, 'x');
        cases.push_back({"cosmetic id above 29", b});
    }

    // A whole-capacity record, whose texts are checked in fixed-size blocks; the bytes after it
    // belong to the next record and must not complete or excuse anything in its texts.
    const std::vector<uint8_t> full = Encode(FullRecord());
    const size_t nameAt = 8 + 4 + 61 + 4, outfitEnd = full.size();
    auto fullWith = [&](size_t at, std::vector<uint8_t> bytes) {
        auto b = full;
        std::copy(bytes.begin(), bytes.end(), b.begin() + std::ptrdiff_t(at));
        b.insert(b.end(), {0xA9, 0xA9, 0xA9});  // continuation bytes just past the record
        return b;
    };
    cases.push_back({"invalid byte in a full record", fullWith(nameAt + 30, {0xFF})});
    cases.push_back({"stray continuation byte", fullWith(nameAt + 5, {0x80})});
    cases.push_back({"overlong form", fullWith(nameAt + 60 - 1, {0xC0, 0xAF})});
    cases.push_back({"surrogate", fullWith(nameAt, {0xED, 0xA0, 0x80})});
    cases.push_back({"sequence cut by the text's end", fullWith(outfitEnd - 1, {0xC3})});

    for (const Case& c : cases) {
        PlayerData target;
        target.clientId = 99;
        net::Reader r(c.bytes);
        EXPECT_FALSE(target.NetDeserialize(r)) << c.what;
        EXPECT_EQ(target.clientId, 99u) << c.what;
    }
}

TEST(PlayerDataText, LongTextIsCutToWholeCharacters) {
    // 30 two-byte characters (60 bytes) then a three-byte one: 63 bytes, the cut must fall before it.
    std::string s;
    for (int i = 0; i < 30; ++i) s += "\xC3\xA9";
    s += "\xE2\x82\xAC";
    FixedString64Bytes t(s);
    EXPECT_EQ(t.size(), 60u);
    EXPECT_EQ(t.view(), s.substr(0, 60));

    FixedString32Bytes ascii(std::string(40, 'x'));
    EXPECT_EQ(ascii.size(), 29u);
}

TEST(PlayerDataEquality, OnlyTheClientIdCounts) {
    PlayerData a, b;
    a.clientId = b.clientId = 3;
    a.playerName = "A";
    b.playerName = "B";
    b.isEliminated = true;
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a.SameValues(b));
    b.clientId = 4;
    EXPECT_FALSE(a == b);
}

}  // namespace
