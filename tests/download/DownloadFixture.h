#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "download/BlockTransfer.h"
#include "link/Comm.h"
#include "tests/support/FakePort.h"
#include "tests/support/RecordingObserver.h"
#include "tests/support/SampleImage.h"

// What the radio does at one of its turns in the block exchange.
enum class TRadioTurn { Announce, FirstBlock, SecondBlock, Verdict, Resend };

struct TRadioAnswer {
    enum class TKind { Ack, Plain49, Verify49, SumBytes, Silent, Stop, Plain49ThenAck };
    TKind kind = TKind::Ack;
    std::vector<uint8_t> bytes; // the sum (high, low) or the 4 address bytes
};

// The Nth time (from 0) the radio reaches `turn`, it answers this way.
struct TRadioOverride {
    TRadioTurn turn;
    int occurrence;
    TRadioAnswer answer;
};

inline TRadioAnswer Answer(TRadioAnswer::TKind kind, std::vector<uint8_t> bytes = {}) {
    return {kind, std::move(bytes)};
}

// A well-behaved radio unless overridden: acknowledges the announcement and
// every block, reports the true sum of each pair, acknowledges 6, 7 and resends.
class TScriptedRadio {
  public:
    TScriptedRadio(TFakePort& port, TCommLink& link) : m_Port(port), m_Link(link) {
        // The port's callback points at this object, so the radio must stay where it was built for
        // as long as messages are sent.
        port.Radio = [this](const TLinkMessage& message) { Hear(message); };
    }

    std::vector<TRadioOverride> Overrides;
    std::vector<std::vector<uint8_t>> Blocks; // payloads of every message 48, resends included
    std::vector<uint16_t> PairSums;           // the true sum of each pair received

  private:
    int IdOf(const TLinkMessage& message) const {
        for (const TMessageSpec& spec : MessageCatalogue)
            if (spec.FramedOp1 == message.Bytes[0] && spec.FramedOp2 == message.Bytes[1])
                return spec.MessageId;
        // Matches no case in Hear, so an unknown message gets no answer.
        return -1;
    }

    void Hear(const TLinkMessage& message) {
        switch (IdOf(message)) {
        case 47:
            Respond(TRadioTurn::Announce, Answer(TRadioAnswer::TKind::Ack));
            break;
        case 48: {
            Blocks.emplace_back(message.Bytes + 2, message.Bytes + message.Count);
            // After a 7, each block counts as a resend until a 6 arrives. Resends add no pair sum
            // and leave the first/second state alone.
            if (m_AwaitingResend) {
                Respond(TRadioTurn::Resend, Answer(TRadioAnswer::TKind::Ack));
            } else if (!m_SecondOfPair) {
                m_SecondOfPair = true;
                Respond(TRadioTurn::FirstBlock, Answer(TRadioAnswer::TKind::Ack));
            } else {
                m_SecondOfPair = false;
                const uint16_t sum = SumOfLastPair();
                PairSums.push_back(sum);
                Respond(TRadioTurn::SecondBlock,
                        Answer(TRadioAnswer::TKind::SumBytes,
                               {static_cast<uint8_t>(sum >> 8), static_cast<uint8_t>(sum)}));
            }
            break;
        }
        case 6:
            m_AwaitingResend = false;
            Respond(TRadioTurn::Verdict, Answer(TRadioAnswer::TKind::Ack));
            break;
        case 7:
            m_AwaitingResend = true;
            Respond(TRadioTurn::Verdict, Answer(TRadioAnswer::TKind::Ack));
            break;
        default:
            break;
        }
    }

    // Adds the blocks as 16-bit words, low byte first, modulo 65536: bytes 0B 30 count as 300B. It
    // needs two stored blocks, which holds because Hear calls it only on the second block of a
    // pair.
    uint16_t SumOfLastPair() const {
        uint16_t sum = 0;
        for (size_t b = Blocks.size() - 2; b < Blocks.size(); ++b)
            for (size_t i = 0; i + 1 < Blocks[b].size(); i += 2)
                sum = static_cast<uint16_t>(sum + Blocks[b][i] + Blocks[b][i + 1] * 256);
        return sum;
    }

    void Respond(TRadioTurn turn, TRadioAnswer answer) {
        // Occurrences run on over the radio's whole life, not per image, and 6 and 7 share one
        // count. If several overrides match, the last in the list wins.
        const int occurrence = m_Seen[static_cast<int>(turn)]++;
        for (const TRadioOverride& o : Overrides)
            if (o.turn == turn && o.occurrence == occurrence)
                answer = o.answer;
        using K = TRadioAnswer::TKind;
        switch (answer.kind) {
        case K::Ack:
            m_Port.Reply(8);
            break;
        case K::Plain49:
            m_Port.Reply(49);
            break;
        case K::Verify49:
            m_Port.Reply(49, answer.bytes);
            break;
        case K::SumBytes:
            m_Port.Reply(3, answer.bytes);
            break;
        case K::Silent:
            break;
        case K::Stop:
            // The operator's Stop: clear Active, then close the port.
            m_Port.At(m_Port.Now() + 100, [this] {
                StopLink(m_Link);
                CloseLink(m_Link);
            });
            break;
        case K::Plain49ThenAck:
            m_Port.Reply(49);
            m_Port.Reply(8, {}, 200);
            break;
        }
    }

    TFakePort& m_Port;
    TCommLink& m_Link;
    bool m_SecondOfPair = false;
    bool m_AwaitingResend = false;
    // One counter for each TRadioTurn value, indexed by it: a new turn needs a larger array.
    int m_Seen[5] = {};
};

using TStatusLog = std::vector<std::string>;

// An S-record file on disk, read from its start.
class TImageFile {
  public:
    // tmpfile opens the file in binary mode, so CR LF stays as written. C also requires a
    // reposition, here the rewind, between writing and reading one stream.
    explicit TImageFile(const std::string& text) : m_File(std::tmpfile()) {
        std::fputs(text.c_str(), m_File);
        std::rewind(m_File);
    }
    ~TImageFile() { std::fclose(m_File); }
    // A copy would close the same FILE twice.
    TImageFile(const TImageFile&) = delete;
    TImageFile& operator=(const TImageFile&) = delete;
    std::FILE* get() const { return m_File; }
    // Goes to the end to learn the length and then back, so a reader in mid-file keeps its place.
    long Size() const {
        std::FILE* f = m_File;
        const long here = std::ftell(f);
        std::fseek(f, 0, SEEK_END);
        const long size = std::ftell(f);
        std::fseek(f, here, SEEK_SET);
        return size;
    }

  private:
    std::FILE* m_File;
};

// An open framed link on the fake port with the download watchdog installed.
class TLinkFixture : public ::testing::Test {
  protected:
    TLinkFixture() {
        InitCommLink(link, port);
        std::string error;
        OpenLink(link, port, error);
        SetActive(link, true);
        SetLinkMode(link, lmFramed);
    }

    TFakePort port;
    TCommLink link;
    TScriptedRadio radio{port, link};
    TRecordingObserver observer;
    TStatusLog& statuses = observer.Statuses;
};
