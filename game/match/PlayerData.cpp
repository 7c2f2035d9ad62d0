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

// `end` is the end of the record's bytes: where a whole block fits before it, the text goes as one
// fixed-size move (the next field overwrites what it copied past the text).
template <size_t Capacity>
uint8_t* PutText(uint8_t* p, const uint8_t* end, const FixedUtf8Text<Capacity>& text) {
    const size_t length = text.size();
    p = PutUInt32LE(p, static_cast<uint32_t>(length));
    if (size_t(end - p) >= Capacity)
        std::memcpy(p, text.block(), Capacity);
    else if (length)
        std::memcpy(p, text.block(), length);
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

// Reads one text's length at `p`, checks it against the capacity and the input left, and checks the
// bytes as UTF-8 (names and ids arrive from other players and are shown on every screen); moves `p`
// past the text. ASCII text is passed by an inline check; the full check runs only for text with a
// byte above 0x7F.
template <size_t Capacity>
[[gnu::always_inline]] inline bool ScanText(const uint8_t*& p, const uint8_t* end, TextField& field) {
    if (end - p < 4) return false;
    const uint32_t length = GetUInt32LE(p);
    p += 4;
    // A negative length is above every capacity as unsigned.
    if (length > Capacity || size_t(end - p) < length) return false;
    if (!net::IsAscii(p, length) &&
        !net::IsValidUtf8(std::string_view(reinterpret_cast<const char*>(p), length)))
        return false;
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

}  // namespace

void PlayerData::NetSerialize(net::Writer& writer) const {
    const size_t size = kMinEncodedSize + playerAuthID.size() + playerName.size() + hairColorID.size() +
                        skinColorID.size() + eyeColorID.size() + outfitPatternID.size();
    std::vector<uint8_t>& out = writer.Buffer();
    const size_t start = out.size();
    out.resize(start + size);
    uint8_t* p = out.data() + start;
    const uint8_t* end = p + size;
    p = PutUInt64LE(p, clientId);
    p = PutText(p, end, playerAuthID);
    p = PutText(p, end, playerName);
    p = PutFlag(p, isReadyInLobby);
    p = PutFlag(p, isEliminated);
    p = PutFlag(p, isQualifiedCurrentRound);
    p = PutFlag(p, isJoinedAfterStarted);
    p = PutFlag(p, isOwnerLeft);
    p = PutText(p, end, hairColorID);
    p = PutText(p, end, skinColorID);
    p = PutText(p, end, eyeColorID);
    PutText(p, end, outfitPatternID);
}

bool PlayerData::NetDeserialize(net::Reader& reader) {
    const std::span<const uint8_t> in = reader.Rest();
    if (in.size() < kMinEncodedSize) return false;
    const uint8_t* const begin = in.data();
    const uint8_t* const end = begin + in.size();
    const uint8_t* p = begin + 8;
    TextField text[6];
    if (!ScanText<FixedString64Bytes::capacity>(p, end, text[0]) ||
        !ScanText<FixedString64Bytes::capacity>(p, end, text[1]) || end - p < 5)
        return false;
    const uint8_t* const flags = p;
    // Every flag byte is 0 or 1 exactly when their bitwise or is.
    if ((flags[0] | flags[1] | flags[2] | flags[3] | flags[4]) > 1) return false;
    p += 5;
    for (int k = 2; k < 6; ++k)
        if (!ScanText<FixedString32Bytes::capacity>(p, end, text[k])) return false;

    clientId = GetUInt64LE(begin);
    TakeText(playerAuthID, text[0], end);
    TakeText(playerName, text[1], end);
    isReadyInLobby = flags[0] == 1;
    isEliminated = flags[1] == 1;
    isQualifiedCurrentRound = flags[2] == 1;
    isJoinedAfterStarted = flags[3] == 1;
    isOwnerLeft = flags[4] == 1;
    TakeText(hairColorID, text[2], end);
    TakeText(skinColorID, text[3], end);
    TakeText(eyeColorID, text[4], end);
    TakeText(outfitPatternID, text[5], end);
    return reader.Skip(size_t(p - begin));
}

bool PlayerData::SameValues(const PlayerData& o) const {
    return clientId == o.clientId && playerAuthID == o.playerAuthID && playerName == o.playerName &&
           isReadyInLobby == o.isReadyInLobby && isEliminated == o.isEliminated &&
           isQualifiedCurrentRound == o.isQualifiedCurrentRound &&
           isJoinedAfterStarted == o.isJoinedAfterStarted && isOwnerLeft == o.isOwnerLeft &&
           hairColorID == o.hairColorID && skinColorID == o.skinColorID && eyeColorID == o.eyeColorID &&
           outfitPatternID == o.outfitPatternID;
}
