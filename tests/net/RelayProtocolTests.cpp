/*
 * Round-trips relay bind and ack datagrams through their encoders and decoders, and checks that
 * malformed binds are refused. The tests start from one valid bind, which is either decoded whole
 * or damaged in a single place, so a refusal can be put down to that change.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/RelayProtocol.h"

namespace {

namespace protocol = net::relayprotocol;

const std::string kId = "0f8fad5b-d9cb-469f-a165-70867728950e";

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

std::vector<uint8_t> ValidBind() {
    protocol::BindDatagram bind{};
    EXPECT_TRUE(protocol::EncodeBind(Bytes(kId), std::vector<uint8_t>(protocol::kKeySize, 0xab), bind));
    return {bind.begin(), bind.end()};
}

TEST(RelayProtocolTests, ABindAndItsAckDecodeToWhatWasEncoded) {
    const std::vector<uint8_t> datagram = ValidBind();
    const auto bind = protocol::DecodeBind(datagram);
    ASSERT_TRUE(bind);
    EXPECT_EQ(std::string(bind->allocationId.begin(), bind->allocationId.end()), kId);
    EXPECT_EQ(std::vector<uint8_t>(bind->key.begin(), bind->key.end()), std::vector<uint8_t>(64, 0xab));
    // Neither type may pass for the other: the bind goes to the ack decoder here, the ack to the
    // bind decoder below.
    EXPECT_FALSE(protocol::DecodeAck(datagram));

    protocol::AckDatagram ack{};
    protocol::EncodeAck(bind->allocationId, ack);
    const auto id = protocol::DecodeAck(ack);
    ASSERT_TRUE(id);
    EXPECT_EQ(std::string(id->begin(), id->end()), kId);
    EXPECT_FALSE(protocol::DecodeBind(ack));
}

// Datagrams that start with the magic but are no bind: each is ignored.
TEST(RelayProtocolTests, AnythingButAWellFormedBindIsRefused) {
    struct Case {
        const char* what;
        size_t index;  // byte to change, or the new size when `resize`
        uint8_t value;
        bool resize;
    };
    const std::vector<Case> cases = {
        {"one byte short", protocol::kBindSize - 1, 0, true},
        {"one byte long", protocol::kBindSize + 1, 0, true},
        {"the header alone", protocol::kHeaderSize, 0, true},
        {"another version", 4, 2, false},
        {"an ack's type", 5, uint8_t(protocol::Type::Ack), false},
        {"an unknown type", 5, 9, false},
        {"a control character in the id", protocol::kHeaderSize + 3, '\n', false},
        {"a non-ASCII byte in the id", protocol::kHeaderSize + 35, 0xc3, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> datagram = ValidBind();
        if (c.resize)
            datagram.resize(c.index);
        else
            datagram[c.index] = c.value;
        // The magic has to survive the change, which shows that DecodeBind refuses for a later
        // reason and not because of a broken prefix.
        EXPECT_TRUE(protocol::StartsWithMagic(datagram)) << c.what;
        EXPECT_FALSE(protocol::DecodeBind(datagram)) << c.what;
    }

    protocol::BindDatagram unused{};
    // The encoder checks lengths as well: an id of 8 characters instead of 36, then a key of 63
    // bytes instead of 64, each with the other argument valid.
    EXPECT_FALSE(protocol::EncodeBind(Bytes("short-id"), std::vector<uint8_t>(64, 1), unused));
    EXPECT_FALSE(protocol::EncodeBind(Bytes(kId), std::vector<uint8_t>(63, 1), unused));
}

}  // namespace
