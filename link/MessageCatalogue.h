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

// The ids this program sends or awaits; the catalogue holds more.
enum TMessageId : int32_t {
    miDspImageStart = 1,     // host: a DSP image follows; answered by 8 or 49
    miChecksumReport = 3,    // radio: its sum of the last pair, high byte first
    miPageEndAck = 4,        // radio: acknowledges miPageEnd
    miDownloadEnd = 5,       // host: the image is complete; no reply
    miChecksumConfirmed = 6, // host: the radio's sum equals ours
    miChecksumMismatch = 7,  // host: the sums differ
    miAcknowledge = 8,       // radio
    miPageEnd = 11,          // host: end of a DSP page; answered by 4 or 49
    miSerialNumberRequest = 24,
    miSerialNumberReply = 25,
    miHardwareRevisionRequest = 26,
    miHardwareRevisionReply = 27,
    miControllerVersionRequest = 28,
    miControllerVersionReply = 29,
    miDspVersionRequest = 30,
    miDspVersionReply = 31,
    miFileFormatVersionRequest = 35,
    miFileFormatVersionReply = 36,
    miBaudRateChange = 42,    // host: one rate code byte follows; no reply
    miCodeDownloadStart = 47, // host: a code image follows; answered by 8 or 49
    miDataBlock = 48,         // host: 128 data bytes
    miDownloadNegative = 49,  // radio: refusal; after a block, 4 bytes of verify address
    miQueryNegative = 51,     // radio: the query has no answer on this radio
    miBootLoadVersionRequest = 56,
    miBootLoadVersionReply = 57,
    miTpxVersionRequest = 58, // any frame counts as its reply
};

constexpr int MessageCatalogueSize = 60;
extern const std::array<TMessageSpec, MessageCatalogueSize> MessageCatalogue;

// Row index of the first row with this id, or -1.
int FindMessageSpec(int id);
// Writes the opcode and Count; leaves the message untouched for an absent id.
bool BuildMessage(TLinkMessage& message, int id, bool framed);
// Count a received message must have to be accepted as this reply; 0 when absent.
int ReplyLength(int id, bool framed);
