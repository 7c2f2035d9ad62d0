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

// A text's whole block of Capacity bytes, loaded once: tested for bytes above 0x7F and then stored
// into the record from the same registers. Loaded as a fixed run of 16-byte loads, the last one
// overlapping, so a text costs the same few instructions whatever its length.
template <size_t Capacity>
class TextBlock {
public:
    static_assert(Capacity >= 16 && Capacity < 64);

    // Capacity bytes at `p` must be readable.
    [[gnu::always_inline]] explicit TextBlock(const uint8_t* p) {
#if defined(__SSE2__)
        for (size_t i = 0; i < kChunks; ++i)
            chunks_[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + Offset(i)));
#else
        std::memcpy(bytes_, p, Capacity);
#endif
    }

    // Bit i set where byte i is above 0x7F.
    [[gnu::always_inline]] uint64_t HighBytes() const {
        uint64_t bits = 0;
#if defined(__SSE2__)
        for (size_t i = 0; i < kChunks; ++i)
            bits |= uint64_t(uint32_t(_mm_movemask_epi8(chunks_[i]))) << Offset(i);
#else
        for (size_t i = 0; i < Capacity; ++i) bits |= uint64_t(bytes_[i] >> 7) << i;
#endif
        return bits;
    }

    // Stores the block as `out`'s text of `length` bytes, already checked.
    [[gnu::always_inline]] void StoreAs(FixedUtf8Text<Capacity>& out, size_t length) const {
        char* to = out.AssignBlock(length);
#if defined(__SSE2__)
        for (size_t i = 0; i < kChunks; ++i)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + Offset(i)), chunks_[i]);
#else
        std::memcpy(to, bytes_, Capacity);
#endif
    }

private:
#if defined(__SSE2__)
    static constexpr size_t kChunks = (Capacity + 15) / 16;
    // Chunk i starts at 16 * i, the last one at Capacity - 16.
    static constexpr size_t Offset(size_t i) {
        return i + 1 < kChunks ? 16 * i : Capacity - 16;
    }
    __m128i chunks_[kChunks];
#else
    uint8_t bytes_[Capacity];
#endif
};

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

// Reads one text's length at `p` and checks it against the capacity and against `slack`: the input's
// bytes beyond the shortest record, which a text may take no more of, so every later length field
// stays inside the input. Then checks the bytes as UTF-8 (names and ids arrive from other players
// and are shown on every screen) and moves `p` past the text. `After` is the least number of bytes
// that follow the text in a record: where a whole block is readable, the high-byte test is the
// fixed-size one.
template <size_t Capacity, size_t After>
[[gnu::always_inline]] inline bool ScanText(const uint8_t*& p, size_t& slack, TextField& field) {
    const uint32_t length = GetUInt32LE(p);
    p += 4;
    // A negative length is above every capacity as unsigned.
    if (length > Capacity || length > slack) return false;
    slack -= length;
    // An empty text has nothing to check. Bytes readable from a text's start: its own, the slack left
    // and what follows it.
    if (length == 0) {
    } else if (slack + length + After >= Capacity) {
        const uint64_t high = TextBlock<Capacity>(p).HighBytes() & ((uint64_t{1} << length) - 1);
        if (high != 0 && !HighBytesAreUtf8(p, length, high)) return false;
    } else if (!net::IsAscii(p, length) &&
               !net::IsValidUtf8(std::string_view(reinterpret_cast<const char*>(p), length))) {
        return false;
    }
    field.bytes = p;
    field.length = length;
    p += length;
    return true;
}

// Takes a checked text; `end` bounds how far a fixed-size block may be read.
template <size_t Capacity>
void TakeText(FixedUtf8Text<Capacity>& out, const TextField& field, const uint8_t* end) {
    out.AssignChecked(reinterpret_cast<const char*>(field.bytes), field.length, size_t(end - field.bytes));
}

// Every flag byte is 0 or 1 exactly when their bitwise or is.
bool FlagsValid(const uint8_t* flags) {
    return (flags[0] | flags[1] | flags[2] | flags[3] | flags[4]) <= 1;
}

void TakeFlags(PlayerData& record, const uint8_t* flags) {
    record.isReadyInLobby = flags[0] == 1;
    record.isEliminated = flags[1] == 1;
    record.isQualifiedCurrentRound = flags[2] == 1;
    record.isJoinedAfterStarted = flags[3] == 1;
    record.isOwnerLeft = flags[4] == 1;
}

// Decodes one record from `in` (at least kMinEncodedSize bytes); returns the bytes it used, 0 when
// the record is not valid, in which case `record` is unchanged.
size_t DecodeBounded(PlayerData& record, std::span<const uint8_t> in) {
    const uint8_t* const begin = in.data();
    const uint8_t* const end = begin + in.size();
    size_t slack = in.size() - PlayerData::kMinEncodedSize;
    constexpr size_t kId = FixedString64Bytes::capacity, kCosmetic = FixedString32Bytes::capacity;
    const uint8_t* p = begin + 8;
    TextField text[6];
    if (!ScanText<kId, 4 + 5 + 4 * 4>(p, slack, text[0]) || !ScanText<kId, 5 + 4 * 4>(p, slack, text[1]))
        return 0;
    const uint8_t* const flags = p;
    if (!FlagsValid(flags)) return 0;
    p += 5;
    if (!ScanText<kCosmetic, 3 * 4>(p, slack, text[2]) || !ScanText<kCosmetic, 2 * 4>(p, slack, text[3]) ||
        !ScanText<kCosmetic, 4>(p, slack, text[4]) || !ScanText<kCosmetic, 0>(p, slack, text[5]))
        return 0;

    record.clientId = GetUInt64LE(begin);
    TakeText(record.playerAuthID, text[0], end);
    TakeText(record.playerName, text[1], end);
    TakeFlags(record, flags);
    TakeText(record.hairColorID, text[2], end);
    TakeText(record.skinColorID, text[3], end);
    TakeText(record.eyeColorID, text[4], end);
    TakeText(record.outfitPatternID, text[5], end);
    return size_t(p - begin);
}

// One text of a record whose input holds every text's whole block: its length, checked against the
// capacity only, and its block, loaded once.
template <size_t Capacity>
struct HeldText {
    [[gnu::always_inline]] explicit HeldText(const uint8_t* at)
        : length(GetUInt32LE(at)), bytes(at + 4), block(bytes) {}
    bool Fits() const { return length <= Capacity; }  // a negative length is above it as unsigned
    uint64_t HighBytes() const { return block.HighBytes() & ((uint64_t{1} << length) - 1); }
    const uint8_t* End() const { return bytes + length; }

    uint32_t length;
    const uint8_t* bytes;
    TextBlock<Capacity> block;
};

// The same for an input of at least kMaxEncodedSize bytes, where every text's whole block lies
// inside it whatever the lengths: only the capacities bound them. Each block is loaded once, for
// its high-byte test and then its store into the record, and only non-ASCII characters decoded.
size_t DecodeWholeBlocks(PlayerData& record, const uint8_t* begin) {
    constexpr size_t kId = FixedString64Bytes::capacity, kCosmetic = FixedString32Bytes::capacity;
    const HeldText<kId> authId(begin + 8);
    if (!authId.Fits()) return 0;
    const HeldText<kId> name(authId.End());
    if (!name.Fits()) return 0;
    const uint8_t* const flags = name.End();
    if (!FlagsValid(flags)) return 0;
    const HeldText<kCosmetic> hair(flags + 5);
    if (!hair.Fits()) return 0;
    const HeldText<kCosmetic> skin(hair.End());
    if (!skin.Fits()) return 0;
    const HeldText<kCosmetic> eye(skin.End());
    if (!eye.Fits()) return 0;
    const HeldText<kCosmetic> outfit(eye.End());
    if (!outfit.Fits()) return 0;

    const uint64_t high[6] = {authId.HighBytes(), name.HighBytes(), hair.HighBytes(),
                              skin.HighBytes(),   eye.HighBytes(),  outfit.HighBytes()};
    const uint8_t* const bytes[6] = {authId.bytes, name.bytes, hair.bytes,
                                     skin.bytes,   eye.bytes,  outfit.bytes};
    const uint32_t length[6] = {authId.length, name.length, hair.length,
                                skin.length,   eye.length,  outfit.length};
    for (int k = 0; k < 6; ++k)
        if (high[k] != 0 && !HighBytesAreUtf8(bytes[k], length[k], high[k])) return 0;

    record.clientId = GetUInt64LE(begin);
    authId.block.StoreAs(record.playerAuthID, authId.length);
    name.block.StoreAs(record.playerName, name.length);
    TakeFlags(record, flags);
    hair.block.StoreAs(record.hairColorID, hair.length);
    skin.block.StoreAs(record.skinColorID, skin.length);
    eye.block.StoreAs(record.eyeColorID, eye.length);
    outfit.block.StoreAs(record.outfitPatternID, outfit.length);
    return size_t(outfit.End() - begin);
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
        in.size() >= kMaxEncodedSize ? DecodeWholeBlocks(*this, in.data()) : DecodeBounded(*this, in);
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
