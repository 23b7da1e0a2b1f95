#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "tests/support/FakePort.h"

// The version queries' answers, request id to reply id and payload: file
// format 1.2, DSP 1.2.3, controller 2.0.1, hardware 1.0.0, a serial number,
// boot load 1.12 and TPX 3.4.
inline const std::map<int, std::pair<int, std::vector<uint8_t>>>& VersionAnswers() {
    static const std::map<int, std::pair<int, std::vector<uint8_t>>> answers = {
        {35, {36, {1, 2}}},
        {30, {31, {1, 2, 3}}},
        {28, {29, {2, 0, 1}}},
        {26, {27, {1, 0, 0}}},
        {24, {25, {0x0A, 0x00, 0xFF, 0x10, 0x01, 0x02, 0x03, 0x04}}},
        {56, {57, {1, 12}}},
        {58, {59, {3, 4}}},
    };
    return answers;
}

// A radio on the fake port answering the version queries.
struct TVersionRadio {
    // Requests left unanswered.
    std::set<int> Silent;
    // Runs before each request is answered.
    std::function<void(int request)> OnRequest;

    void Attach(TFakePort& port) {
        port.Radio = [this, &port](const TLinkMessage&) {
            const auto& answers = VersionAnswers();
            const int request = port.SentIds().back();
            if (OnRequest)
                OnRequest(request);
            if (Silent.count(request) || !answers.count(request))
                return;
            port.Reply(answers.at(request).first, answers.at(request).second);
        };
    }
};

// Rate codes of every rate change the host sent.
inline std::vector<int> RateCodes(const TFakePort& port) {
    std::vector<int> codes;
    for (const TLinkMessage& message : port.Sent)
        if (message.Count == 3 && message.Bytes[0] == 0x09 && message.Bytes[1] == 0x00)
            codes.push_back(message.Bytes[2]);
    return codes;
}
