/*
 * Encodes values into bytes and decodes them again, with the UTF-8 and UTF-16 checks and
 * conversions that text needs. The writer appends through Extend or Append, which hide whether the
 * bytes go to its own buffer or a caller's vector. The reader works on a cursor that moves only
 * once a value is accepted, so reads built on other reads save the position and restore it on
 * failure. Nothing on the wire tells what type a value has, so reads must follow the order and
 * types of the writes.
 */
#include "net/Wire.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <memory>
#include <utility>

namespace net {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Needs i < text.size(), because the first byte is read without a check. On a result of 0, cp may
// hold a partial value.
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& cp) {
    return DecodeUtf8Sequence(reinterpret_cast<const uint8_t*>(text.data()) + i, text.size() - i, cp);
}

// Takes any code point as given, so surrogates must be replaced beforehand. U+20AC takes the
// three-byte branch and gives E2 82 AC.
void AppendUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool IsValidUtf16(std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            // Steps over the low half of the pair, which the next round would otherwise reject as
            // unpaired.
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

}  // namespace

namespace {

// The number of leading bytes of data[0, size) below 0x80.
size_t AsciiPrefixLength(const uint8_t* data, size_t size) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; size - i >= 16; i += 16) {
        // The mask holds one bit per byte, the lowest address in bit 0, so its count of trailing
        // zeros is the index of the first non-ASCII byte.
        const int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)));
        if (high != 0) return i + size_t(std::countr_zero(unsigned(high)));
    }
    if (size >= 16) {
        // The last 16 bytes in one load; bytes before `i` are already known to be ASCII.
        const size_t base = size - 16;
        // The shift drops the bits of bytes already checked, leaving bit 0 for byte i. With size
        // 20, i is 16 and base is 4: a non-ASCII byte 18 sets bit 14, which 12 places lower is bit
        // 2, giving 16 + 2. With nothing left over, the shift of 16 empties the mask and size is
        // returned.
        const unsigned high =
            unsigned(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + base)))) >>
            (i - base);
        return high == 0 ? size : i + size_t(std::countr_zero(high));
    }
#endif
    for (; size - i >= 8; i += 8) {
        uint64_t word;
        std::memcpy(&word, data + i, 8);
        // Tells only that one of the eight bytes is non-ASCII; the byte loop below finds which, so
        // host byte order does not matter.
        if ((word & 0x8080808080808080ull) != 0) break;
    }
    while (i < size && data[i] < 0x80) ++i;
    return i;
}

}  // namespace

// Alternates between skipping a run of ASCII and decoding one multi-byte sequence, so the decoder
// runs only where a high bit is set.
bool IsValidUtf8(std::string_view text) {
    const auto* data = reinterpret_cast<const uint8_t*>(text.data());
    const size_t n = text.size();
    char32_t cp;
    for (size_t i = AsciiPrefixLength(data, n); i < n;) {
        const size_t used = DecodeUtf8(text, i, cp);
        if (used == 0) return false;
        i += used;
        i += AsciiPrefixLength(data + i, n - i);
    }
    return true;
}

bool IsValidUtf8(std::span<const uint8_t> bytes) {
    return IsValidUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool Utf8ToUtf16(std::string_view utf8, std::u16string& out) {
    out.clear();
    // Enough for the whole result: a sequence of up to three bytes gives one unit, one of four
    // bytes gives two, and a rejected byte gives one.
    out.reserve(utf8.size());
    bool valid = true;
    char32_t cp;
    for (size_t i = 0; i < utf8.size();) {
        const size_t used = DecodeUtf8(utf8, i, cp);
        if (used == 0) {
            valid = false;
            cp = kReplacement;
            // Moves on by a single byte, so decoding resumes at the earliest place a good sequence
            // can start. E2 82 41 becomes two U+FFFD and then A.
            i += 1;
        } else {
            i += used;
        }
        if (cp >= 0x10000) {
            // Splits the 20 bits left after the subtraction into two halves: U+1F600 leaves
            // 0xF600, which gives D83D and DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return valid;
}

bool Utf16ToUtf8(std::u16string_view utf16, std::string& out) {
    out.clear();
    // Only a starting size, since one unit can need three bytes; the string grows past it when
    // necessary.
    out.reserve(utf16.size());
    bool valid = true;
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        // A high surrogate followed by a low one is joined here; any surrogate that reaches the
        // next branch is unpaired.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            valid = false;
            cp = kReplacement;
        }
        AppendUtf8(cp, out);
    }
    return valid;
}

// ---- Writer ----

void Writer::OwnBytes::Grow(size_t count) {
    // Doubling keeps many small appends cheap, while a single large request gets its exact size: a
    // full 64-byte buffer asked for 100 more becomes 164. Growing moves the bytes, so pointers
    // from an earlier Extend no longer hold.
    const size_t capacity = std::max({capacity_ * 2, size_ + count, size_t{64}});
    auto bigger = std::make_unique_for_overwrite<uint8_t[]>(capacity);
    // On the first growth there is no old block, and memcpy must not be given a null source.
    if (size_) std::memcpy(bigger.get(), bytes_.get(), size_);
    bytes_ = std::move(bigger);
    capacity_ = capacity;
}

// Both branches give the same bytes: 300 becomes AC 02. For the own buffer the length is worked
// out first, (9 + 6) / 7 = 2 here; the value | 1 makes zero count as one bit, so it still gets its
// byte.
void Writer::WriteVarUInt(uint64_t value) {
    if (external_) {
        while (value >= 0x80) {
            external_->push_back(static_cast<uint8_t>(value | 0x80));
            value >>= 7;
        }
        external_->push_back(static_cast<uint8_t>(value));
        return;
    }
    // The own buffer grows once by the encoded size, 7 bits a byte.
    uint8_t* out = own_.Extend((size_t(std::bit_width(value | 1)) + 6) / 7);
    while (value >= 0x80) {
        *out++ = static_cast<uint8_t>(value | 0x80);
        value >>= 7;
    }
    *out = static_cast<uint8_t>(value);
}

void Writer::WriteVarInt(int64_t value) {
    const auto bits = static_cast<uint64_t>(value);
    // Shifts the unsigned copy, as the sign bit may fall off the top. For -3 the shifted bits are
    // inverted to give 5, while 3 gives 6.
    WriteVarUInt((bits << 1) ^ (value < 0 ? ~uint64_t{0} : 0));
}

void Writer::WriteFloat(float value) {
    WriteUInt32LE(std::bit_cast<uint32_t>(value));
}

void Writer::WriteVector3(const engine::Vector3& value) {
    WriteFloat(value.x);
    WriteFloat(value.y);
    WriteFloat(value.z);
}

void Writer::WriteQuaternion(const engine::Quaternion& value) {
    WriteFloat(value.x);
    WriteFloat(value.y);
    WriteFloat(value.z);
    WriteFloat(value.w);
}

// Fixed-size values are assembled on the stack and appended in one move (one capacity check).
void Writer::WriteUInt64LE(uint64_t value) {
    uint8_t bytes[8];
    // Shifting instead of copying memory makes the order little-endian on every host.
    for (int k = 0; k < 8; ++k) bytes[k] = static_cast<uint8_t>(value >> (8 * k));
    Append(bytes, 8);
}

void Writer::WriteUInt32LE(uint32_t value) {
    uint8_t bytes[4];
    for (int k = 0; k < 4; ++k) bytes[k] = static_cast<uint8_t>(value >> (8 * k));
    Append(bytes, 4);
}

void Writer::WriteInt32LE(int32_t value) {
    WriteUInt32LE(static_cast<uint32_t>(value));
}

// The bytes are not checked here, but ReadString refuses malformed UTF-8 and texts above its
// limit, so callers must pass text the receiver will accept.
void Writer::WriteString(std::string_view utf8) {
    WriteVarUInt(utf8.size());
    Append(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
}

void Writer::WriteUtf16String(std::optional<std::string_view> utf8) {
    if (!utf8) {
        WriteUtf16Units(std::nullopt);
        return;
    }
    // The converted units live in scratch_ until the next conversion, long enough because they are
    // written out at once.
    Utf8ToUtf16(*utf8, scratch_);
    WriteUtf16Units(std::u16string_view(scratch_));
}

void Writer::WriteUtf16Units(std::optional<std::u16string_view> utf16) {
    // Keeps an absent text apart from an empty one: absent is the single byte 0, empty is 1
    // followed by a zero count.
    WriteBool(utf16.has_value());
    if (!utf16) return;
    WriteUInt32LE(static_cast<uint32_t>(utf16->size()));
    uint8_t* out = Extend(utf16->size() * 2);
    for (char16_t unit : *utf16) {
        *out++ = static_cast<uint8_t>(unit);
        *out++ = static_cast<uint8_t>(unit >> 8);
    }
}

// ---- Reader ----

bool Reader::ReadVarUInt(uint64_t& out) {
    uint64_t value = 0;
    // Works on a copy of the position, so a truncated or oversized number consumes nothing.
    size_t pos = position_;
    for (int shift = 0; shift < 64; shift += 7) {
        if (pos >= data_.size()) return false;
        const uint8_t byte = data_[pos++];
        // The tenth byte may only carry the top bit of a 64-bit value.
        if (shift == 63 && byte > 1) return false;
        value |= uint64_t{byte & 0x7Fu} << shift;
        if ((byte & 0x80) == 0) {
            out = value;
            position_ = pos;
            return true;
        }
    }
    return false;
}

bool Reader::ReadVarUInt(uint32_t& out) {
    const size_t start = position_;
    uint64_t value;
    if (!ReadVarUInt(value)) return false;
    if (value > UINT32_MAX) {
        // The 64-bit read has already moved past the number, so it is put back.
        position_ = start;
        return false;
    }
    out = static_cast<uint32_t>(value);
    return true;
}

bool Reader::ReadVarInt(int64_t& out) {
    uint64_t zigzag;
    if (!ReadVarUInt(zigzag)) return false;
    // The right-hand term is 0 for even input and all ones for odd, which undoes the inversion: 5
    // gives 2 with every bit flipped, which is -3.
    out = static_cast<int64_t>((zigzag >> 1) ^ (~(zigzag & 1) + 1));
    return true;
}

bool Reader::ReadVarInt(int32_t& out) {
    const size_t start = position_;
    int64_t value;
    if (!ReadVarInt(value)) return false;
    if (value < INT32_MIN || value > INT32_MAX) {
        position_ = start;
        return false;
    }
    out = static_cast<int32_t>(value);
    return true;
}

bool Reader::ReadBool(bool& out) {
    // The length test must come first, as it guards the access to the byte.
    if (Remaining() < 1 || data_[position_] > 1) return false;
    out = data_[position_++] == 1;
    return true;
}

bool Reader::ReadByte(uint8_t& out) {
    if (Remaining() < 1) return false;
    out = data_[position_++];
    return true;
}

bool Reader::ReadUInt32LE(uint32_t& out) {
    if (Remaining() < 4) return false;
    uint32_t value = 0;
    // Widening to unsigned before the shift keeps a byte of 0x80 or more from overflowing a signed
    // int at shift 24.
    for (int k = 0; k < 4; ++k) value |= uint32_t{data_[position_ + k]} << (8 * k);
    position_ += 4;
    out = value;
    return true;
}

bool Reader::ReadUInt64LE(uint64_t& out) {
    if (Remaining() < 8) return false;
    uint64_t value = 0;
    for (int k = 0; k < 8; ++k) value |= uint64_t{data_[position_ + k]} << (8 * k);
    position_ += 8;
    out = value;
    return true;
}

bool Reader::ReadInt32LE(int32_t& out) {
    uint32_t value;
    if (!ReadUInt32LE(value)) return false;
    out = static_cast<int32_t>(value);
    return true;
}

bool Reader::ReadFloat(float& out) {
    uint32_t bits;
    if (!ReadUInt32LE(bits)) return false;
    out = std::bit_cast<float>(bits);
    return true;
}

bool Reader::ReadVector3(engine::Vector3& out) {
    // Checking all twelve bytes up front means the three reads below cannot fail halfway, so their
    // result can be ignored. The floats are taken bit for bit, NaN and infinities included.
    if (Remaining() < 12) return false;
    engine::Vector3 v;
    (void)(ReadFloat(v.x) && ReadFloat(v.y) && ReadFloat(v.z));
    out = v;
    return true;
}

bool Reader::ReadQuaternion(engine::Quaternion& out) {
    if (Remaining() < 16) return false;
    engine::Quaternion q;
    (void)(ReadFloat(q.x) && ReadFloat(q.y) && ReadFloat(q.z) && ReadFloat(q.w));
    out = q;
    return true;
}

bool Reader::ReadBytes(size_t count, std::span<const uint8_t>& out) {
    // Comparing with what is left, not adding count to the position, avoids overflow for a huge
    // count.
    if (Remaining() < count) return false;
    out = data_.subspan(position_, count);
    position_ += count;
    return true;
}

bool Reader::ReadString(std::string& out, size_t maxBytes) {
    const size_t start = position_;
    uint64_t length;
    if (!ReadVarUInt(length)) return false;
    // Compared while still 64 bits wide, before the cast to size_t could cut a huge length down to
    // a plausible one.
    if (length > maxBytes || length > Remaining()) {
        position_ = start;
        return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(data_.data() + position_),
                                static_cast<size_t>(length));
    if (!IsValidUtf8(text)) {
        position_ = start;
        return false;
    }
    out.assign(text);
    position_ += text.size();
    return true;
}

bool Reader::ReadUtf16String(std::optional<std::u16string>& out, size_t maxUnits) {
    const size_t start = position_;
    bool present;
    if (!ReadBool(present)) return false;
    if (!present) {
        out.reset();
        return true;
    }
    uint32_t count;
    // Widening count before doubling keeps the product from wrapping at 32 bits, and testing it
    // here means a false count never causes a large allocation.
    if (!ReadUInt32LE(count) || count > maxUnits || size_t{count} * 2 > Remaining()) {
        position_ = start;
        return false;
    }
    std::u16string units(count, u'\0');
    for (uint32_t k = 0; k < count; ++k) {
        units[k] = static_cast<char16_t>(data_[position_ + 2 * k] | (data_[position_ + 2 * k + 1] << 8));
    }
    if (!IsValidUtf16(units)) {
        position_ = start;
        return false;
    }
    // Moves past the units only after they have passed validation; the count was consumed by its
    // own read.
    position_ += size_t{count} * 2;
    out = std::move(units);
    return true;
}

// The limit counts UTF-16 units, so the UTF-8 result may take up to three times as many bytes.
bool Reader::ReadUtf16String(std::optional<std::string>& out, size_t maxUnits) {
    std::optional<std::u16string> units;
    if (!ReadUtf16String(units, maxUnits)) return false;
    if (!units) {
        out.reset();
        return true;
    }
    std::string text;
    // The result needs no check, since the inner read has already refused unpaired surrogates.
    Utf16ToUtf8(*units, text);
    out = std::move(text);
    return true;
}

}  // namespace net
