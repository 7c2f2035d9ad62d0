#include "game/match/PlayerData.h"

#include <bit>
#include <cstring>
#include <span>
#include <string_view>

#include "net/Wire.h"

// The record is encoded and decoded with raw stores and loads into a buffer grown once: it travels
// in every roster update and list change, so its codec runs for each player many times a round.
namespace {

// Each number goes as one store and comes back as one load of the same width: a decode that reads
// bytes just encoded then takes them straight from the store (a load spanning several narrower
// stores has to wait for them to reach the cache).
template <class T>
uint8_t* PutLE(uint8_t* p, T v) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, sizeof v);
    } else {
        for (size_t k = 0; k < sizeof v; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
    }
    return p + sizeof v;
}

uint8_t* PutUInt32LE(uint8_t* p, uint32_t v) {
    return PutLE(p, v);
}

uint8_t* PutUInt64LE(uint8_t* p, uint64_t v) {
    return PutLE(p, v);
}

// The room after `p` holds a whole block, so a text goes as one fixed-size move (the next field
// overwrites what it copied past the text); an empty one writes only its length.
template <size_t Capacity>
uint8_t* PutText(uint8_t* p, const FixedUtf8Text<Capacity>& text) {
    const size_t length = text.size();
    p = PutUInt32LE(p, static_cast<uint32_t>(length));
    if (length) std::memcpy(p, text.block(), Capacity);
    return p + length;
}

uint8_t* PutFlag(uint8_t* p, bool flag) {
    *p = flag ? 1 : 0;
    return p + 1;
}

template <class T>
T GetLE(const uint8_t* p) {
    T v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, p, sizeof v);
    } else {
        for (size_t k = 0; k < sizeof v; ++k) v |= T{p[k]} << (8 * k);
    }
    return v;
}

uint32_t GetUInt32LE(const uint8_t* p) {
    return GetLE<uint32_t>(p);
}

uint64_t GetUInt64LE(const uint8_t* p) {
    return GetLE<uint64_t>(p);
}

// Where each text of an encoded record lies, found and checked before anything is written to the
// record, so a bad record leaves it unchanged without a temporary copy.
struct TextField {
    const uint8_t* bytes;
    uint32_t length;
};

// One bit for each of the first Capacity bytes at `p` (bit i for byte i), set where the byte is
// above 0x7F: a fixed run of 16-byte loads, the last one overlapping, so a text's check costs the
// same few instructions whatever its length. Capacity bytes must be readable.
template <size_t Capacity>
[[gnu::always_inline]] inline uint64_t HighBytes(const uint8_t* p) {
    static_assert(Capacity >= 16 && Capacity < 64);
    uint64_t bits = 0;
#if defined(__SSE2__)
    size_t i = 0;
    for (; i + 16 <= Capacity; i += 16)
        bits |=
            uint64_t(uint32_t(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)))))
            << i;
    if (i < Capacity) {
        constexpr size_t last = Capacity - 16;
        bits |=
            uint64_t(uint32_t(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + last)))))
            << last;
    }
#else
    for (size_t i = 0; i < Capacity; ++i) bits |= uint64_t(p[i] >> 7) << i;
#endif
    return bits;
}

// Checks a text's non-ASCII bytes: `high` has bit i set for each byte i of the text above 0x7F. Each
// such byte must start a well-formed sequence (its continuation bytes are high bytes too, passed over
// with it), so only the non-ASCII characters are decoded.
inline bool HighBytesAreUtf8(const uint8_t* text, size_t length, uint64_t high) {
    while (high != 0) {
        const size_t at = size_t(std::countr_zero(high));
        char32_t cp;
        const size_t used = net::DecodeUtf8Sequence(text + at, length - at, cp);
        if (used == 0) return false;
        high &= ~uint64_t{0} << (at + used);  // at + used <= length < 64
    }
    return true;
}

// Reads one text's length at `p` and checks it against the capacity and, unless the input holds a
// whole block for every text (`Blocks`), against `slack`: the input's bytes beyond the shortest
// record, which a text may take no more of, so every later length field stays inside the input.
// Then checks the bytes as UTF-8 (names and ids arrive from other players and are shown on every
// screen) and moves `p` past the text. `After` is the least number of bytes that follow the text in
// a record. Where a whole block is readable, the bytes above 0x7F are found in one fixed-size test
// and only those are decoded.
template <size_t Capacity, size_t After, bool Blocks>
[[gnu::always_inline]] inline bool ScanText(const uint8_t*& p, size_t& slack, TextField& field) {
    const uint32_t length = GetUInt32LE(p);
    p += 4;
    // A negative length is above every capacity as unsigned.
    if (length > Capacity) return false;
    if constexpr (Blocks) {
        const uint64_t high = HighBytes<Capacity>(p) & ((uint64_t{1} << length) - 1);
        if (high != 0 && !HighBytesAreUtf8(p, length, high)) return false;
    } else {
        if (length > slack) return false;
        slack -= length;
        // An empty text has nothing to check. Bytes readable from a text's start: its own, the slack
        // left and what follows it.
        if (length == 0) {
        } else if (slack + length + After >= Capacity) {
            const uint64_t high = HighBytes<Capacity>(p) & ((uint64_t{1} << length) - 1);
            if (high != 0 && !HighBytesAreUtf8(p, length, high)) return false;
        } else if (!net::IsAscii(p, length) &&
                   !net::IsValidUtf8(std::string_view(reinterpret_cast<const char*>(p), length))) {
            return false;
        }
    }
    field.bytes = p;
    field.length = length;
    p += length;
    return true;
}

// Takes a checked text; `end` bounds how far a fixed-size block may be read.
template <bool Blocks, size_t Capacity>
void TakeText(FixedUtf8Text<Capacity>& out, const TextField& field, const uint8_t* end) {
    const size_t readable = Blocks ? Capacity : size_t(end - field.bytes);
    out.AssignChecked(reinterpret_cast<const char*>(field.bytes), field.length, readable);
}

// Decodes one record from `in` (at least kMinEncodedSize bytes); returns the bytes it used, 0 when
// the record is not valid, in which case `record` is unchanged. With `Blocks` the input holds at
// least kMaxEncodedSize bytes, so every text's whole block lies inside it whatever the lengths.
template <bool Blocks>
size_t DecodeRecord(PlayerData& record, std::span<const uint8_t> in) {
    const uint8_t* const begin = in.data();
    const uint8_t* const end = begin + in.size();
    size_t slack = in.size() - PlayerData::kMinEncodedSize;
    constexpr size_t kId = FixedString64Bytes::capacity, kCosmetic = FixedString32Bytes::capacity;
    const uint8_t* p = begin + 8;
    TextField text[6];
    if (!ScanText<kId, 4 + 5 + 4 * 4, Blocks>(p, slack, text[0]) ||
        !ScanText<kId, 5 + 4 * 4, Blocks>(p, slack, text[1]))
        return 0;
    const uint8_t* const flags = p;
    // Every flag byte is 0 or 1 exactly when their bitwise or is.
    if ((flags[0] | flags[1] | flags[2] | flags[3] | flags[4]) > 1) return 0;
    p += 5;
    if (!ScanText<kCosmetic, 3 * 4, Blocks>(p, slack, text[2]) ||
        !ScanText<kCosmetic, 2 * 4, Blocks>(p, slack, text[3]) ||
        !ScanText<kCosmetic, 4, Blocks>(p, slack, text[4]) ||
        !ScanText<kCosmetic, 0, Blocks>(p, slack, text[5]))
        return 0;

    record.clientId = GetUInt64LE(begin);
    TakeText<Blocks>(record.playerAuthID, text[0], end);
    TakeText<Blocks>(record.playerName, text[1], end);
    record.isReadyInLobby = flags[0] == 1;
    record.isEliminated = flags[1] == 1;
    record.isQualifiedCurrentRound = flags[2] == 1;
    record.isJoinedAfterStarted = flags[3] == 1;
    record.isOwnerLeft = flags[4] == 1;
    TakeText<Blocks>(record.hairColorID, text[2], end);
    TakeText<Blocks>(record.skinColorID, text[3], end);
    TakeText<Blocks>(record.eyeColorID, text[4], end);
    TakeText<Blocks>(record.outfitPatternID, text[5], end);
    return size_t(p - begin);
}

}  // namespace

void PlayerData::NetSerialize(net::Writer& writer) const {
    // Room for the longest record, so every text can go as its whole block; the bytes past this
    // record's end are given back.
    const size_t start = writer.Size();
    uint8_t* const begin = writer.Extend(kMaxEncodedSize);
    uint8_t* p = PutUInt64LE(begin, clientId);
    p = PutText(p, playerAuthID);
    p = PutText(p, playerName);
    p = PutFlag(p, isReadyInLobby);
    p = PutFlag(p, isEliminated);
    p = PutFlag(p, isQualifiedCurrentRound);
    p = PutFlag(p, isJoinedAfterStarted);
    p = PutFlag(p, isOwnerLeft);
    p = PutText(p, hairColorID);
    p = PutText(p, skinColorID);
    p = PutText(p, eyeColorID);
    p = PutText(p, outfitPatternID);
    writer.Truncate(start + size_t(p - begin));
}

bool PlayerData::NetDeserialize(net::Reader& reader) {
    const std::span<const uint8_t> in = reader.Rest();
    if (in.size() < kMinEncodedSize) return false;
    const size_t used =
        in.size() >= kMaxEncodedSize ? DecodeRecord<true>(*this, in) : DecodeRecord<false>(*this, in);
    return used != 0 && reader.Skip(used);
}

bool PlayerData::SameValues(const PlayerData& o) const {
    return clientId == o.clientId && playerAuthID == o.playerAuthID && playerName == o.playerName &&
           isReadyInLobby == o.isReadyInLobby && isEliminated == o.isEliminated &&
           isQualifiedCurrentRound == o.isQualifiedCurrentRound &&
           isJoinedAfterStarted == o.isJoinedAfterStarted && isOwnerLeft == o.isOwnerLeft &&
           hairColorID == o.hairColorID && skinColorID == o.skinColorID && eyeColorID == o.eyeColorID &&
           outfitPatternID == o.outfitPatternID;
}
