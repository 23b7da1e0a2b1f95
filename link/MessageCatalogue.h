#pragma once
#include <array>
#include <cstdint>

struct TMessageSpec {
    uint8_t FramedOp1;
    uint8_t FramedOp2;
    uint8_t RawOp;
    uint8_t PayloadLength;
    int32_t MessageId;
};

constexpr int LinkMessageCapacity = 300;

// A message as built and as received: the opcode (two bytes framed, one raw)
// followed by the payload. Bytes beyond Count have no meaning.
struct TLinkMessage {
    int32_t Count = 0;
    uint8_t Bytes[LinkMessageCapacity] = {};
};

constexpr int MessageCatalogueSize = 60;
extern const std::array<TMessageSpec, MessageCatalogueSize> MessageCatalogue;

// Row index of the first row with this id, or -1.
int FindMessageSpec(int id);
// Writes the opcode and Count; leaves the message untouched for an absent id.
bool BuildMessage(TLinkMessage& message, int id, bool framed);
// Count a received message must have to be accepted as this reply; 0 when absent.
int ReplyLength(int id, bool framed);
