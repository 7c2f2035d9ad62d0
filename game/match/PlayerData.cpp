#include "game/match/PlayerData.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "net/Wire.h"

// The record is encoded and decoded with raw stores and loads into a buffer grown once: it travels
// in every roster update and list change, so its codec runs for each player many times a round.
namespace {

uint8_t* PutUInt32LE(uint8_t* p, uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
    return p + 4;
}

uint8_t* PutUInt64LE(uint8_t* p, uint64_t v) {
    for (int k = 0; k < 8; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
    return p + 8;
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

uint32_t GetUInt32LE(const uint8_t* p) {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= uint32_t{p[k]} << (8 * k);
    return v;
}

uint64_t GetUInt64LE(const uint8_t* p) {
    uint64_t v = 0;
    for (int k = 0; k < 8; ++k) v |= uint64_t{p[k]} << (8 * k);
    return v;
}

// Where each field of an encoded record lies, found and checked before anything is written to the
// record, so a bad record leaves it unchanged without a temporary copy.
struct Layout {
    static constexpr int kTexts = 6;
    const uint8_t* text[kTexts];
    uint32_t length[kTexts];
    size_t readable[kTexts];  // bytes from the text's start to the end of the input
    const uint8_t* flags;
    size_t size;
};

constexpr size_t kTextCapacity[Layout::kTexts] = {FixedString64Bytes::capacity, FixedString64Bytes::capacity,
                                                  FixedString32Bytes::capacity, FixedString32Bytes::capacity,
                                                  FixedString32Bytes::capacity, FixedString32Bytes::capacity};

// Reads one text's length and, unless the record is known to be ASCII, checks its bytes; `at`
// moves past it.
bool ScanText(std::span<const uint8_t> in, size_t& at, int field, bool ascii, Layout& layout) {
    if (in.size() - at < 4) return false;
    const uint32_t length = GetUInt32LE(in.data() + at);
    // A negative length is above every capacity as unsigned.
    if (length > kTextCapacity[field] || in.size() - at - 4 < length) return false;
    const std::span<const uint8_t> bytes = in.subspan(at + 4, length);
    // Names and ids arrive from other players and are shown on every screen.
    if (!ascii && !net::IsValidUtf8(bytes)) return false;
    layout.text[field] = bytes.data();
    layout.length[field] = length;
    layout.readable[field] = in.size() - at - 4;
    at += 4 + length;
    return true;
}

// Whether no byte has its high bit set, eight at a time (the tail in one overlapping word).
bool AllAscii(std::span<const uint8_t> bytes) {
    const size_t n = bytes.size();
    uint64_t high = 0, word;
    size_t i = 0;
    for (; n - i >= 8; i += 8) {
        std::memcpy(&word, bytes.data() + i, 8);
        high |= word;
    }
    if (i < n && n >= 8) {
        std::memcpy(&word, bytes.data() + n - 8, 8);
        high |= word;
    } else {
        for (; i < n; ++i) high |= bytes[i];
    }
    return (high & 0x8080808080808080ull) == 0;
}

bool Scan(std::span<const uint8_t> in, Layout& layout) {
    size_t at = 8;
    if (in.size() < PlayerData::kMinEncodedSize) return false;
    // Past the id, a record of ASCII texts has no high bit anywhere (lengths and flags are small):
    // one pass over the input then stands for the check of every text. Input beyond this record
    // only makes the pass fall back to checking each text.
    const bool ascii = AllAscii(in.subspan(8, std::min(in.size(), PlayerData::kMaxEncodedSize) - 8));
    if (!ScanText(in, at, 0, ascii, layout) || !ScanText(in, at, 1, ascii, layout)) return false;
    if (in.size() - at < 5) return false;
    layout.flags = in.data() + at;
    for (int k = 0; k < 5; ++k)
        if (layout.flags[k] > 1) return false;
    at += 5;
    for (int field = 2; field < Layout::kTexts; ++field)
        if (!ScanText(in, at, field, ascii, layout)) return false;
    layout.size = at;
    return true;
}

template <size_t Capacity>
void TakeText(FixedUtf8Text<Capacity>& out, const Layout& layout, int field) {
    out.AssignChecked(reinterpret_cast<const char*>(layout.text[field]), layout.length[field],
                      layout.readable[field]);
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
    Layout layout;
    if (!Scan(in, layout)) return false;
    clientId = GetUInt64LE(in.data());
    TakeText(playerAuthID, layout, 0);
    TakeText(playerName, layout, 1);
    isReadyInLobby = layout.flags[0] == 1;
    isEliminated = layout.flags[1] == 1;
    isQualifiedCurrentRound = layout.flags[2] == 1;
    isJoinedAfterStarted = layout.flags[3] == 1;
    isOwnerLeft = layout.flags[4] == 1;
    TakeText(hairColorID, layout, 2);
    TakeText(skinColorID, layout, 3);
    TakeText(eyeColorID, layout, 4);
    TakeText(outfitPatternID, layout, 5);
    return reader.Skip(layout.size);
}

bool PlayerData::SameValues(const PlayerData& o) const {
    return clientId == o.clientId && playerAuthID == o.playerAuthID && playerName == o.playerName &&
           isReadyInLobby == o.isReadyInLobby && isEliminated == o.isEliminated &&
           isQualifiedCurrentRound == o.isQualifiedCurrentRound &&
           isJoinedAfterStarted == o.isJoinedAfterStarted && isOwnerLeft == o.isOwnerLeft &&
           hairColorID == o.hairColorID && skinColorID == o.skinColorID && eyeColorID == o.eyeColorID &&
           outfitPatternID == o.outfitPatternID;
}
