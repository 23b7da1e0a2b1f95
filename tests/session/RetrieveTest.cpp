// A version readout as the session runs it: 19200, up to 115200 for the
// queries, and back to 19200 for the next command.
#include <cstring>

#include "tests/session/SessionFixture.h"
#include "tests/support/VersionRadio.h"

namespace {

using Retrieve = TSessionFixture;

// Series 0 on the Power PC platform, branch 1: radio type 4.
TImageAttributes Type4Attributes() {
    TImageAttributes record = ShortPauseAttributes(utApplicationBoot);
    record.Series = 0;
    record.Platform = 1;
    return record;
}

// Fills the block with a byte that differs from the values checked after a good readout, so that
// clearing the block or writing a part of it shows up as a change.
TVersionBlock Untouched() {
    TVersionBlock block;
    std::memset(&block, 0xEE, sizeof block);
    return block;
}

// Compares the raw bytes of the whole structure, so a change in any field is noticed without
// naming the fields here.
bool IsUntouched(const TVersionBlock& block) {
    const TVersionBlock untouched = Untouched();
    return std::memcmp(&block, &untouched, sizeof block) == 0;
}

TEST_F(Retrieve, LostCableIsToldAsSuchAtOnce) {
    TUpdateSession& session = MakeSession(Type4Attributes());
    TVersionRadio radio;
    radio.Attach(*Port);
    const auto answer = Port->Radio;
    int64_t hungUpAt = -1;
    Port->Radio = [&](const TLinkMessage& message) {
        if (Port->SentIds().back() != 24)
            return answer(message);
        hungUpAt = Port->Now() + 1;
        Port->At(hungUpAt, [&] { Port->HangUp(); });
    };
    TVersionBlock block = Untouched();
    const TSessionResult result = session.Retrieve(Com1(), block);

    const std::string text =
        "Cable or radio disconnected while retrieving version information; reconnect and "
        "retrieve again.";
    EXPECT_EQ(result.Outcome, soCableLost);
    EXPECT_EQ(ComposeText(result.Message), text);
    ASSERT_EQ(FrontEnd.Boxes.size(), 1u);
    EXPECT_EQ(FrontEnd.Boxes[0].Text, text);
    ASSERT_GE(hungUpAt, 0);
    EXPECT_LT(Port->Now() - hungUpAt, 1000);
    EXPECT_TRUE(IsUntouched(block));
    EXPECT_FALSE(Port->IsOpen());
    EXPECT_EQ(FrontEnd.States, (std::vector<TSessionState>{ssReading, ssIdle}));
}

TEST_F(Retrieve, ReadsTheBlockAndReturnsTo19200OrSaysTheRadioIsSilent) {
    struct Row {
        const char* name;
        std::set<int> silent;
        TSessionOutcome outcome;
        std::vector<int> rateCodes;
    };
    const Row rows[] = {
        {"every answer", {}, soSuccess, {5, 1}},
        {"missing TPX version still counts as an answer", {58}, soSuccess, {5, 1}},
        {"no file format version", {35}, soNoAnswer, {5}},
        {"no serial number", {24}, soNoAnswer, {5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TUpdateSession& session = MakeSession(Type4Attributes());
        ASSERT_EQ(session.IntendedRadio(), 4);
        TVersionRadio radio;
        radio.Silent = row.silent;
        radio.Attach(*Port);
        TVersionBlock block = Untouched();
        const TSessionResult result = session.Retrieve(Com1(), block);

        EXPECT_EQ(result.Outcome, row.outcome);
        EXPECT_EQ(RateCodes(*Port), row.rateCodes);
        EXPECT_EQ(FrontEnd.States, (std::vector<TSessionState>{ssReading, ssIdle}));
        EXPECT_FALSE(Port->IsOpen());
        if (row.outcome == soSuccess) {
            EXPECT_TRUE(FrontEnd.Boxes.empty());
            ASSERT_FALSE(Port->BaudChanges.empty());
            EXPECT_EQ(Port->BaudChanges.back().first, 19200);
            EXPECT_EQ(block.FileFormatVersion[1], 2);
            EXPECT_EQ(block.SerialNumber[0], 0x0A);
            EXPECT_EQ(block.SerialNumber[7], 0x04);
            EXPECT_EQ(block.BootLoadVersion[1], 12);
            continue;
        }
        ASSERT_EQ(FrontEnd.Boxes.size(), 1u);
        EXPECT_EQ(FrontEnd.Boxes[0].Text,
                  "Communication error while retrieving version information.");
        EXPECT_EQ(FrontEnd.Boxes[0].Caption, "Communication");
        EXPECT_EQ(FrontEnd.Boxes[0].Kind, bkCritical);
        EXPECT_EQ(ComposeText(result.Message), FrontEnd.Boxes[0].Text);
        EXPECT_TRUE(IsUntouched(block)) << "the block is kept";
    }
}

TEST_F(Retrieve, AnUnavailablePortGivesOnlyTheOpenBox) {
    TUpdateSession& session = MakeSession(Type4Attributes());
    TVersionRadio radio;
    radio.Attach(*Port);
    Ports.Unplug(PortDevice());
    TVersionBlock block = Untouched();
    const TSessionResult result = session.Retrieve(Com1(), block);

    EXPECT_EQ(result.Outcome, soPortProblem);
    ASSERT_EQ(FrontEnd.Boxes.size(), 1u);
    EXPECT_EQ(FrontEnd.Boxes[0].Text, "Selected COM port is in use or not available.\n" +
                                          PortDevice() + ": missing (No such file or directory)");
    EXPECT_EQ(FrontEnd.Boxes[0].Caption, "COM Port");
    EXPECT_TRUE(Port->Sent.empty());
    EXPECT_TRUE(IsUntouched(block));
    EXPECT_EQ(session.State(), ssIdle);
}

} // namespace
