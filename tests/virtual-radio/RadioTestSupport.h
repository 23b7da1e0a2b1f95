#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "link/FrameCodec.h"
#include "link/MessageCatalogue.h"

// The host's side, built from the link's own codec.
inline TLinkMessage HostMessage(int id, const std::vector<uint8_t>& payload = {}) {
    TLinkMessage message;
    BuildMessage(message, id, true);
    for (uint8_t b : payload)
        message.Bytes[message.Count++] = b;
    return message;
}

inline std::vector<uint8_t> HostWire(const TLinkMessage& message) {
    const TLinkFrame frame = EncodeFrame(message);
    return std::vector<uint8_t>(frame.Bytes, frame.Bytes + frame.Count);
}

inline std::vector<uint8_t> HostWire(int id, const std::vector<uint8_t>& payload = {}) {
    return HostWire(HostMessage(id, payload));
}

// 128 data bytes: a ramp from `seed`, so blocks differ from each other.
inline std::vector<uint8_t> BlockData(uint8_t seed) {
    std::vector<uint8_t> data(128);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(seed + i * 7);
    return data;
}

inline uint16_t PairSumOf(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    uint32_t sum = 0;
    for (size_t i = 0; i < 128; i += 2)
        sum += a[i] + 256u * a[i + 1] + b[i] + 256u * b[i + 1];
    return static_cast<uint16_t>(sum);
}

// Every frame with a valid sum in a stream of radio bytes.
inline std::vector<TLinkMessage> RadioMessages(const std::vector<uint8_t>& bytes) {
    std::vector<TLinkMessage> out;
    FrameDecoder decoder = FrameDecoder::AnyFrame();
    for (uint8_t b : bytes) {
        if (decoder.Feed(b)) {
            out.push_back(decoder.Message());
            decoder = FrameDecoder::AnyFrame();
        }
    }
    return out;
}

// True when the message is catalogue reply `id` carrying exactly `payload`.
inline bool IsReply(const TLinkMessage& message, int id, const std::vector<uint8_t>& payload = {}) {
    TLinkMessage expected = HostMessage(id, payload);
    if (message.Count != expected.Count)
        return false;
    for (int i = 0; i < expected.Count; ++i)
        if (message.Bytes[i] != expected.Bytes[i])
            return false;
    return true;
}

inline std::string Describe(const TLinkMessage& message) {
    std::string text;
    char hex[4];
    for (int i = 0; i < message.Count; ++i) {
        std::snprintf(hex, sizeof hex, "%02X ", message.Bytes[i]);
        text += hex;
    }
    return text;
}

class TRadioTempDir {
  public:
    TRadioTempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vradio.XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) != nullptr)
            m_Path = name.data();
    }
    ~TRadioTempDir() {
        std::error_code error;
        std::filesystem::remove_all(m_Path, error);
    }
    TRadioTempDir(const TRadioTempDir&) = delete;
    TRadioTempDir& operator=(const TRadioTempDir&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }
    bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }
    std::vector<uint8_t> Read(const std::string& name) const {
        std::ifstream in(File(name), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    std::string ReadText(const std::string& name) const {
        std::ifstream in(File(name));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    std::string m_Path;
};

inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}
