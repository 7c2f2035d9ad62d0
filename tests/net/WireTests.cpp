/*
 * Checks the byte format of a writer and reader pair, along with the UTF-8, UTF-16 and ASCII
 * helpers beside them. Tables of cases pin the exact bytes of each value and the inputs that must
 * be refused, and run through one loop each. Malformed data is also read at random from memory
 * that ends at an inaccessible page, so an overrun crashes the test instead of passing unnoticed.
 * The last tests place faults at successive offsets, because the text checks work on blocks of
 * bytes.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <limits>
#include <random>

#include "net/Wire.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One row of the round-trip table. The bytes from write must equal expected, and readBack decodes
// those same bytes and returns whether the value matched.
struct EncodingCase {
    const char* name;
    std::function<void(net::Writer&)> write;
    Bytes expected;
    // Reads the value back and checks it; the reader must end exactly at the end.
    std::function<bool(net::Reader&)> readBack;
};

TEST(WireTest, EncodesEachPrimitiveToItsExactBytesAndReadsItBack) {
    // Varuints store seven bits per byte, lowest first, with the high bit meaning that more
    // follows: 300 is 0x2C plus 2 * 128, hence AC 02. Varints first map signed values to unsigned
    // ones so that small magnitudes stay short: 0, -1, 1 become 0, 1, 2, so -64 becomes 127 and
    // fits one byte while 64 becomes 128 and needs two.
    const std::vector<EncodingCase> cases = {
        {"varuint 0", [](auto& w) { w.WriteVarUInt(0); }, {0x00}, [](auto& r) { return r.VarUInt() == 0u; }},
        {"varuint 127",
         [](auto& w) { w.WriteVarUInt(127); },
         {0x7F},
         [](auto& r) { return r.VarUInt() == 127u; }},
        {"varuint 128",
         [](auto& w) { w.WriteVarUInt(128); },
         {0x80, 0x01},
         [](auto& r) { return r.VarUInt() == 128u; }},
        {"varuint 300",
         [](auto& w) { w.WriteVarUInt(300); },
         {0xAC, 0x02},
         [](auto& r) { return r.VarUInt() == 300u; }},
        {"varuint max",
         [](auto& w) { w.WriteVarUInt(UINT64_MAX); },
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
         [](auto& r) { return r.VarUInt() == UINT64_MAX; }},
        {"varint 0", [](auto& w) { w.WriteVarInt(0); }, {0x00}, [](auto& r) { return r.VarInt() == 0; }},
        {"varint -1", [](auto& w) { w.WriteVarInt(-1); }, {0x01}, [](auto& r) { return r.VarInt() == -1; }},
        {"varint 1", [](auto& w) { w.WriteVarInt(1); }, {0x02}, [](auto& r) { return r.VarInt() == 1; }},
        {"varint -64",
         [](auto& w) { w.WriteVarInt(-64); },
         {0x7F},
         [](auto& r) { return r.VarInt() == -64; }},
        {"varint 64",
         [](auto& w) { w.WriteVarInt(64); },
         {0x80, 0x01},
         [](auto& r) { return r.VarInt() == 64; }},
        {"varint min",
         [](auto& w) { w.WriteVarInt(INT64_MIN); },
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
         [](auto& r) { return r.VarInt() == INT64_MIN; }},
        {"varint max",
         [](auto& w) { w.WriteVarInt(INT64_MAX); },
         {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
         [](auto& r) { return r.VarInt() == INT64_MAX; }},
        {"bools",
         [](auto& w) {
             w.WriteBool(true);
             w.WriteBool(false);
         },
         {0x01, 0x00},
         [](auto& r) {
             // Both start at the opposite of the expected value, so a read that succeeds without
             // storing anything is caught.
             bool a = false, b = true;
             return r.ReadBool(a) && r.ReadBool(b) && a && !b;
         }},
        {"float",
         [](auto& w) { w.WriteFloat(1.0f); },
         {0x00, 0x00, 0x80, 0x3F},
         [](auto& r) {
             float f;
             return r.ReadFloat(f) && f == 1.0f;
         }},
        {"vector3",
         [](auto& w) {
             // Three floats in x, y, z order with no prefix, each low byte first: -2.0f is
             // 0xC0000000 and ends in C0.
             w.WriteVector3({1.0f, -2.0f, 0.5f});
         },
         {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F},
         [](auto& r) {
             engine::Vector3 v;
             return r.ReadVector3(v) && v == engine::Vector3(1.0f, -2.0f, 0.5f);
         }},
        {"quaternion",
         [](auto& w) {
             w.WriteQuaternion({0, 0, 0, 1});
         },
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F},
         [](auto& r) {
             // Starts from values that differ from the expected ones, so a component left
             // unwritten shows. On the wire w comes last.
             engine::Quaternion q(5, 5, 5, 5);
             return r.ReadQuaternion(q) && q.x == 0 && q.y == 0 && q.z == 0 && q.w == 1;
         }},
        {"int32 le",
         [](auto& w) { w.WriteInt32LE(-2); },
         {0xFE, 0xFF, 0xFF, 0xFF},
         [](auto& r) {
             // The fixed-width form is plain two's complement, 0xFFFFFFFE with the low byte first,
             // unlike the mapping used for varints.
             int32_t v;
             return r.ReadInt32LE(v) && v == -2;
         }},
        {"uint64 le",
         [](auto& w) { w.WriteUInt64LE(0x0102030405060708ull); },
         {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01},
         [](auto& r) {
             // Eight different bytes, so any swap in the order is visible.
             uint64_t v;
             return r.ReadUInt64LE(v) && v == 0x0102030405060708ull;
         }},
        {"string utf8",
         [](auto& w) { w.WriteString("h\xC3\xA9"); },
         {0x03, 'h', 0xC3, 0xA9},
         [](auto& r) {
             // The length prefix counts bytes, not characters: the two characters take three
             // bytes.
             std::string s;
             return r.ReadString(s) && s == "h\xC3\xA9";
         }},
        {"string empty",
         [](auto& w) { w.WriteString(""); },
         {0x00},
         [](auto& r) {
             // Starts non-empty, so the read has to clear the old content.
             std::string s = "x";
             return r.ReadString(s) && s.empty();
         }},
        // U+1F600 is a surrogate pair in UTF-16.
        {"utf16 text",
         [](auto& w) { w.WriteUtf16String("A\xF0\x9F\x98\x80"); },
         {0x01, 0x03, 0x00, 0x00, 0x00, 0x41, 0x00, 0x3D, 0xD8, 0x00, 0xDE},
         [](auto& r) {
             // A presence byte, then a four-byte count of UTF-16 units, then the units, low byte
             // first. The count is 3: one unit for A and two, D83D and DE00, for the emoji.
             std::optional<std::string> s;
             return r.ReadUtf16String(s) && s == "A\xF0\x9F\x98\x80";
         }},
        {"utf16 empty",
         [](auto& w) { w.WriteUtf16String(""); },
         {0x01, 0x00, 0x00, 0x00, 0x00},
         [](auto& r) {
             std::optional<std::string> s;
             // An empty optional does not equal an empty string, so this tells a present but empty
             // text from an absent one.
             return r.ReadUtf16String(s) && s == "";
         }},
        {"utf16 absent",
         [](auto& w) { w.WriteUtf16String(std::nullopt); },
         {0x00},
         [](auto& r) {
             // Holds a value beforehand, so reading an absent text must reset it.
             std::optional<std::string> s = "x";
             return r.ReadUtf16String(s) && !s.has_value();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        net::Writer writer;
        c.write(writer);
        EXPECT_EQ(Bytes(writer.Data().begin(), writer.Data().end()), c.expected);
        // Reads straight from the writer's storage, so the writer must stay alive and unchanged
        // meanwhile.
        net::Reader reader(writer.Data());
        EXPECT_TRUE(c.readBack(reader));
        // Catches a reader that gets the value right but consumes too few bytes.
        EXPECT_TRUE(reader.AtEnd());
    }
}

TEST(WireTest, WriterAppendsToACallerBufferAndClearKeepsCapacity) {
    Bytes buffer = {0xAA};
    net::Writer writer(buffer);
    writer.WriteVarUInt(300);
    EXPECT_EQ(buffer, (Bytes{0xAA, 0xAC, 0x02}));
    // Forces the buffer to at least 103 bytes, so a Clear that released storage would show in the
    // capacity.
    writer.WriteBytes(Bytes(100, 7));
    const size_t capacity = buffer.capacity();
    // Clears the whole caller buffer, including the 0xAA that was there before the writer; the
    // later comparison with a single 0x01 relies on it.
    writer.Clear();
    EXPECT_EQ(writer.Size(), 0u);
    EXPECT_EQ(buffer.capacity(), capacity);

    // Moving keeps the target: the caller's buffer, or the bytes of the writer's own.
    net::Writer moved(std::move(writer));
    moved.WriteBool(true);
    EXPECT_EQ(buffer, (Bytes{0x01}));
    net::Writer own;
    own.WriteVarUInt(5);
    // The new writer must hold the 5 already written and append the 6 after it.
    net::Writer taken(std::move(own));
    taken.WriteVarUInt(6);
    EXPECT_EQ(Bytes(taken.Data().begin(), taken.Data().end()), (Bytes{5, 6}));
}

TEST(WireTest, ExtendHandsOutRoomThatTruncateGivesBackInBothBuffers) {
    Bytes callerBuffer;
    net::Writer own, caller(callerBuffer);
    for (net::Writer* writer : {&own, &caller}) {
        // Past the first capacity, so growth must carry the bytes already written.
        for (int i = 0; i < 200; ++i) writer->WriteByte(uint8_t(i));
        // Reserves 300 bytes at the end and returns where they start. The pointer is used before
        // the next write, since growth can move the storage.
        uint8_t* room = writer->Extend(300);
        room[0] = 0xEE;
        room[1] = 0xFF;
        // Takes the total size to keep, not the number of bytes to drop: 200 written plus 2 used.
        // The next byte therefore lands at index 202.
        writer->Truncate(202);
        writer->WriteByte(7);
        const auto data = writer->Data();
        ASSERT_EQ(data.size(), 203u);
        for (int i = 0; i < 200; ++i) ASSERT_EQ(data[size_t(i)], uint8_t(i)) << i;
        EXPECT_EQ(data[200], 0xEE);
        EXPECT_EQ(data[201], 0xFF);
        EXPECT_EQ(data[202], 7);
    }
    // The caller's vector itself must shrink back, not stay at the 500 bytes it reached after
    // Extend.
    EXPECT_EQ(callerBuffer.size(), 203u);
}

// One row of the refusal table. read returns the reader's own success flag, which must be false;
// the row owns its input, so the reader's view stays valid.
struct RejectCase {
    const char* name;
    Bytes input;
    std::function<bool(net::Reader&)> read;
};

TEST(WireTest, RejectsMalformedInputWithoutMovingThePosition) {
    // Ten varuint bytes carry 70 bits, so the tenth may add only bit 63: a 0x02 there would be bit
    // 64. Bytes(10, 0x80) is ten bytes that each announce another one, so the number never ends.
    const std::vector<RejectCase> cases = {
        {"varuint truncated", {0x80, 0x80}, [](auto& r) { return r.VarUInt().has_value(); }},
        {"varuint eleven bytes", Bytes(10, 0x80), [](auto& r) { return r.VarUInt().has_value(); }},
        {"varuint tenth byte overflows",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02},
         [](auto& r) { return r.VarUInt().has_value(); }},
        {"varuint above 32 bits",
         {0x80, 0x80, 0x80, 0x80, 0x10},
         [](auto& r) {
             // The fifth byte is shifted by 28, so 0x10 gives 2^32, one more than a uint32_t can
             // hold.
             uint32_t v;
             return r.ReadVarUInt(v);
         }},
        {"varint above 32 bits",
         {0x80, 0x80, 0x80, 0x80, 0x10},
         [](auto& r) {
             // The same bytes as a signed value mean 2^31, one above the largest int32_t.
             int32_t v;
             return r.ReadVarInt(v);
         }},
        {"bool not 0 or 1",
         {0x02},
         [](auto& r) {
             bool b;
             return r.ReadBool(b);
         }},
        {"float short",
         {0x00, 0x00, 0x80},
         [](auto& r) {
             float f;
             return r.ReadFloat(f);
         }},
        {"vector3 short", Bytes(11, 0),
         [](auto& r) {
             // Eleven bytes hold x and y but only part of z, so the position must return to the
             // start after two components would have fitted.
             engine::Vector3 v;
             return r.ReadVector3(v);
         }},
        {"bytes beyond end",
         {1, 2, 3},
         [](auto& r) {
             std::span<const uint8_t> s;
             return r.ReadBytes(4, s);
         }},
        {"string longer than input",
         {0x05, 'a', 'b'},
         [](auto& r) {
             std::string s;
             return r.ReadString(s);
         }},
        {"string over limit",
         {0x03, 'a', 'b', 'c'},
         [](auto& r) {
             // The three bytes are present; the caller's limit of 2 is what refuses them.
             std::string s;
             return r.ReadString(s, 2);
         }},
        // A length near 2^64 must not be trusted (or allocated).
        {"string huge length",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 'a'},
         [](auto& r) {
             std::string s;
             // With the limit out of the way, only the comparison with the remaining input can
             // refuse the length. Adding a length this large to a position would wrap around.
             return r.ReadString(s, SIZE_MAX);
         }},
        {"string invalid utf8",
         {0x02, 0xC0, 0x80},
         [](auto& r) {
             // C0 80 is a two-byte spelling of U+0000, which UTF-8 forbids because a shorter one
             // exists.
             std::string s;
             return r.ReadString(s);
         }},
        {"utf16 presence not bool",
         {0x07, 0, 0, 0, 0},
         [](auto& r) {
             std::optional<std::string> s;
             return r.ReadUtf16String(s);
         }},
        {"utf16 count beyond input",
         {0x01, 0x02, 0x00, 0x00, 0x00, 0x41, 0x00},
         [](auto& r) {
             // Two units need four bytes and only two follow.
             std::optional<std::string> s;
             return r.ReadUtf16String(s);
         }},
        {"utf16 count huge",
         {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x41, 0x00},
         [](auto& r) {
             // The byte size is twice the count, which no longer fits in 32 bits here, so the
             // check must not be done in 32-bit arithmetic.
             std::optional<std::string> s;
             return r.ReadUtf16String(s, SIZE_MAX);
         }},
        {"utf16 over limit",
         {0x01, 0x02, 0x00, 0x00, 0x00, 0x41, 0x00, 0x42, 0x00},
         [](auto& r) {
             // The input is complete; its two units exceed the limit of one.
             std::optional<std::string> s;
             return r.ReadUtf16String(s, 1);
         }},
        {"utf16 unpaired surrogate",
         {0x01, 0x01, 0x00, 0x00, 0x00, 0x3D, 0xD8},
         [](auto& r) {
             // D83D is the first half of a pair and nothing follows it.
             std::optional<std::string> s;
             return r.ReadUtf16String(s);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        net::Reader reader(c.input);
        EXPECT_FALSE(c.read(reader));
        // A failed read must leave the position where it was, even if a prefix such as a length or
        // presence byte had already parsed.
        EXPECT_EQ(reader.Position(), 0u);
    }
}

TEST(WireTest, ConvertsBetweenUtf8AndUtf16) {
    // Each row is checked in both directions. U+FFFF is the highest code point that fits one
    // UTF-16 unit, and the emoji beyond it takes two.
    const std::vector<std::pair<std::string, std::u16string>> valid = {
        {"", u""},
        {"plain", u"plain"},
        {"gr\xC3\xBC\xC3\x9F", u"gr\u00FC\u00DF"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x98\x80!", u"\U0001F600!"},
        {"\xEF\xBF\xBF", u"\uFFFF"},
    };
    for (const auto& [utf8, utf16] : valid) {
        std::u16string units;
        std::string text;
        EXPECT_TRUE(net::Utf8ToUtf16(utf8, units));
        EXPECT_EQ(units, utf16);
        EXPECT_TRUE(net::Utf16ToUtf8(utf16, text));
        EXPECT_EQ(text, utf8);
    }
    // Overlong, surrogate, beyond U+10FFFF, truncated, stray continuation: each becomes U+FFFD.
    for (const std::string bad : {"\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\x80"}) {
        std::u16string units;
        // The leading a shows that good text before the fault survives the conversion, although
        // the result is false.
        EXPECT_FALSE(net::Utf8ToUtf16("a" + bad, units));
        // Sets only a minimum, since one bad sequence may yield more than one replacement
        // character. ASSERT keeps the indexing below in range.
        ASSERT_GE(units.size(), 2u);
        EXPECT_EQ(units[0], u'a');
        EXPECT_EQ(units[1], u'\uFFFD');
    }
    std::string text;
    EXPECT_FALSE(net::Utf16ToUtf8(std::u16string(1, char16_t(0xDC00)) + u"b", text));
    // The expected text is split in two because a hex escape takes every hex digit that follows,
    // and b is one.
    EXPECT_EQ(text,
              "\xEF\xBF\xBD"
              "b");
}

// A buffer whose last byte sits just before an inaccessible page, so any read past its end faults.
class GuardedBuffer {
public:
    // Maps two pages and closes the second. Protection works on whole pages, so the page size is
    // asked of the system.
    GuardedBuffer() : page_(static_cast<size_t>(sysconf(_SC_PAGESIZE))) {
        void* memory = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(memory, MAP_FAILED);
        base_ = static_cast<uint8_t*>(memory);
        EXPECT_EQ(mprotect(base_ + page_, page_, PROT_NONE), 0);
    }
    ~GuardedBuffer() { munmap(base_, 2 * page_); }

    // Copies the bytes so that they end exactly at the closed page. With 4096-byte pages, ten
    // bytes start at offset 4086 and reading an eleventh faults. The input must fit in one page,
    // and the next call overwrites what an earlier span shows.
    std::span<const uint8_t> Place(std::span<const uint8_t> bytes) {
        uint8_t* start = base_ + page_ - bytes.size();
        // An empty span may have a null pointer, which memcpy does not accept even for zero bytes.
        if (!bytes.empty()) std::memcpy(start, bytes.data(), bytes.size());
        return {start, bytes.size()};
    }

private:
    size_t page_;
    // Start of both pages, needed again for munmap.
    uint8_t* base_ = nullptr;
};

// Runs a sequence of reads chosen by `ops` until one fails; returns false if the reader ever claims
// a position beyond its input.
bool DecodeAll(std::span<const uint8_t> input, std::mt19937& rng) {
    net::Reader reader(input);
    // Bounded because a read of zero bytes succeeds without consuming input, so success alone does
    // not mean progress.
    for (int step = 0; step < 32; ++step) {
        bool ok = false;
        // Draws one of eleven read kinds; 10 falls to the default. Decoded values are ignored, as
        // only the bounds matter here.
        switch (rng() % 11) {
            case 0:
                ok = reader.VarUInt().has_value();
                break;
            case 1:
                ok = reader.VarInt().has_value();
                break;
            case 2: {
                bool b;
                ok = reader.ReadBool(b);
                break;
            }
            case 3: {
                engine::Vector3 v;
                ok = reader.ReadVector3(v);
                break;
            }
            case 4: {
                engine::Quaternion q;
                ok = reader.ReadQuaternion(q);
                break;
            }
            case 5: {
                std::string s;
                // The limit exceeds every input used by the caller, so refusing a long length is
                // left to the check against the input.
                ok = reader.ReadString(s, 512);
                break;
            }
            case 6: {
                std::optional<std::string> s;
                ok = reader.ReadUtf16String(s, 512);
                break;
            }
            case 7: {
                uint64_t v;
                ok = reader.ReadUInt64LE(v);
                break;
            }
            case 8: {
                int32_t v;
                ok = reader.ReadInt32LE(v);
                break;
            }
            case 9: {
                std::span<const uint8_t> s;
                // Asks for 0 to 15 bytes, so empty requests are covered too.
                ok = reader.ReadBytes(rng() % 16, s);
                break;
            }
            default: {
                uint32_t v;
                ok = reader.ReadVarUInt(v);
                break;
            }
        }
        // Remaining is checked as well because an unsigned subtraction past the end would wrap to
        // a huge number.
        if (reader.Position() > input.size() || reader.Remaining() > input.size()) return false;
        if (!ok) break;
    }
    // True means only that the bounds held, not that the input decoded.
    return true;
}

TEST(WireTest, RandomAndTruncatedInputNeverReadsPastTheEnd) {
    GuardedBuffer guard;
    // A fixed seed makes a failing cut or round come back on the next run.
    std::mt19937 rng(12345);

    net::Writer writer;
    writer.WriteVarUInt(987654321);
    writer.WriteString("name \xE2\x82\xAC");
    writer.WriteUtf16String("t\xF0\x9F\x98\x80xt");
    writer.WriteVector3({1, 2, 3});
    writer.WriteQuaternion({0, 0, 0, 1});
    writer.WriteVarInt(-77);
    writer.WriteUInt64LE(42);
    writer.WriteInt32LE(-5);
    writer.WriteBool(true);
    // A copy of 72 bytes, which gives 73 cuts from empty to complete.
    const Bytes valid(writer.Data().begin(), writer.Data().end());

    // Every truncation of a valid message, read in random orders.
    for (size_t cut = 0; cut <= valid.size(); ++cut) {
        const auto input = guard.Place(std::span(valid).first(cut));
        // The generator carries on between calls, so the eight passes over one cut draw different
        // reads.
        for (int order = 0; order < 8; ++order) ASSERT_TRUE(DecodeAll(input, rng)) << "cut at " << cut;
    }
    // Random garbage, biased towards bytes that look like lengths and continuations.
    Bytes garbage;
    for (int round = 0; round < 3000; ++round) {
        // At most 63 bytes, well within the one page that Place can use.
        garbage.resize(rng() % 64);
        // 0xFF is forced about a quarter of the time: it keeps a varuint going and makes
        // fixed-width counts huge.
        for (auto& b : garbage) b = (rng() % 4 == 0) ? 0xFF : static_cast<uint8_t>(rng());
        ASSERT_TRUE(DecodeAll(guard.Place(garbage), rng)) << "round " << round;
    }
}

}  // namespace

TEST(WireTest, Utf8CheckFindsAFaultAnywhereInALongAsciiRun) {
    // ASCII is checked 16 bytes at a time: a sequence at every position, across those blocks.
    struct Case {
        const char* what;
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"two-byte", "\xC3\xA9", true},          {"three-byte", "\xE2\x82\xAC", true},
        {"four-byte", "\xF0\x9F\x98\x80", true}, {"byte 0xFF", "\xFF", false},
        {"lone continuation", "\x80", false},    {"overlong", "\xC0\x80", false},
        {"surrogate", "\xED\xA0\x80", false},    {"above U+10FFFF", "\xF4\x90\x80\x80", false},
    };
    for (const Case& c : cases) {
        // Also behind a valid two-byte character, so the check resumes ASCII runs after it.
        for (const std::string lead : {"", "\xC3\xA9"}) {
            // Slides the sequence through 40 ASCII bytes, two full blocks and a half. At 15
            // without a lead, a two-byte sequence has one byte in each of the first two blocks.
            for (size_t at = 0; at <= 40; ++at) {
                std::string text = lead + std::string(40, 'a');
                // The offset skips the lead, so that character is never split.
                text.insert(lead.size() + at, c.bytes);
                EXPECT_EQ(net::IsValidUtf8(text), c.valid)
                    << c.what << " at " << at << " lead " << lead.size();
            }
        }
        // Cut short at the very end.
        if (c.bytes.size() > 1) {
            // Sixteen ASCII bytes fill one block exactly, leaving the unfinished sequence alone in
            // the tail.
            const std::string cut = std::string(16, 'a') + c.bytes.substr(0, c.bytes.size() - 1);
            EXPECT_FALSE(net::IsValidUtf8(cut)) << c.what << " cut";
        }
    }
    // A default view has a null pointer and no length, and counts as valid.
    EXPECT_TRUE(net::IsValidUtf8(std::string_view()));
}

TEST(WireTest, AsciiCheckSeesAHighBitAtEveryPositionOfEveryLength) {
    // Lengths across the byte, word and 16-byte paths, each with its overlapping last load.
    for (size_t size = 0; size <= 40; ++size) {
        std::vector<uint8_t> bytes(size, 'a');
        // Covers size 0 too, where data() may be null.
        EXPECT_TRUE(net::IsAscii(bytes.data(), size)) << size;
        for (size_t at = 0; at < size; ++at) {
            // 0x80 is the smallest byte outside ASCII, with nothing but the high bit set.
            bytes[at] = 0x80;
            EXPECT_FALSE(net::IsAscii(bytes.data(), size)) << size << " at " << at;
            // Restored so that each check has exactly one byte to find.
            bytes[at] = 'a';
        }
    }
}
