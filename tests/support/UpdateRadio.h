#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "link/MessageCatalogue.h"
#include "tests/support/FakePort.h"
#include "tests/support/VersionRadio.h"

// Answers the version queries (the boot load version as set here) and runs
// the radio's side of the block exchange: every image (47) and page phase (1)
// becomes one unit of data.
class TUpdateRadio {
  public:
    explicit TUpdateRadio(TFakePort& port) : m_Port(port) {
        port.Radio = [this](const TLinkMessage& message) { Hear(message); };
    }

    uint8_t Boot[2] = {1, 3};
    bool SilentOnBoot = false;
    // Leaves every version query but the boot load version's unanswered.
    bool SilentOnVersions = false;
    // Reports every pair's sum one off, resends included.
    bool WrongSums = false;
    int BootQueries = 0;
    int Blocks = 0;
    std::vector<std::vector<uint8_t>> Units;
    std::vector<int> Ids;
    // Runs before the radio answers message `id`.
    std::function<void(int id)> OnMessage;
    // How long the radio takes over its next answer; OnMessage may change it.
    int64_t ReplyAfterMs = 1;

  private:
    static int IdOf(const TLinkMessage& message) {
        for (const TMessageSpec& spec : MessageCatalogue)
            if (spec.FramedOp1 == message.Bytes[0] && spec.FramedOp2 == message.Bytes[1])
                return spec.MessageId;
        return -1;
    }

    void Hear(const TLinkMessage& message) {
        const int id = IdOf(message);
        Ids.push_back(id);
        if (OnMessage)
            OnMessage(id);
        switch (id) {
        case 56:
            ++BootQueries;
            if (!SilentOnBoot)
                m_Port.Reply(57, {Boot[0], Boot[1]}, ReplyAfterMs);
            break;
        case 47:
        case 1:
            Units.emplace_back();
            m_Second = false;
            m_Port.Reply(8, {}, ReplyAfterMs);
            break;
        case 48: {
            ++Blocks;
            // A pair's second block sent again after a mismatch.
            if (m_Resending) {
                m_Port.Reply(8, {}, ReplyAfterMs);
                break;
            }
            const uint8_t* data = message.Bytes + 2;
            if (Units.empty())
                Units.emplace_back();
            Units.back().insert(Units.back().end(), data, data + 128);
            if (!m_Second) {
                std::copy(data, data + 128, m_First);
                m_Second = true;
                m_Port.Reply(8, {}, ReplyAfterMs);
                break;
            }
            m_Second = false;
            uint16_t sum = 0;
            for (int i = 0; i < 128; i += 2)
                sum = static_cast<uint16_t>(sum + m_First[i] + 256 * m_First[i + 1] + data[i] +
                                            256 * data[i + 1]);
            if (WrongSums)
                ++sum;
            m_Port.Reply(3, {static_cast<uint8_t>(sum >> 8), static_cast<uint8_t>(sum)},
                         ReplyAfterMs);
            break;
        }
        case 6:
        case 7:
            m_Resending = id == 7;
            m_Port.Reply(8, {}, ReplyAfterMs);
            break;
        case 11:
            m_Second = false;
            m_Port.Reply(4, {}, ReplyAfterMs);
            break;
        default:
            if (!SilentOnVersions && VersionAnswers().count(id))
                m_Port.Reply(VersionAnswers().at(id).first, VersionAnswers().at(id).second,
                             ReplyAfterMs);
            break;
        }
    }

    TFakePort& m_Port;
    bool m_Second = false;
    bool m_Resending = false;
    uint8_t m_First[128] = {};
};
