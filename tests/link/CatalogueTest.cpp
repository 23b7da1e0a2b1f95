/*
 * Checks the message table and the functions that read it: finding a row by id, building the
 * opcode bytes in framed or raw form, and working out the length of a reply. The table is indexed
 * by position, so an id has to go through FindMessageSpec first. The last tests pin lengths and
 * opcodes, because receives are told what to expect in terms of these numbers.
 */
#include <gtest/gtest.h>

#include <set>

#include "link/MessageCatalogue.h"

TEST(MessageCatalogue, HoldsEachIdOnce) {
    std::set<int> ids;
    for (const TMessageSpec& spec : MessageCatalogue)
        ids.insert(spec.MessageId);
    // 60 distinct values with 0 as the lowest and 59 as the highest leave no gap between them.
    EXPECT_EQ(ids.size(), 60u);
    EXPECT_EQ(*ids.begin(), 0);
    EXPECT_EQ(*ids.rbegin(), 59);
    // The result is a position in the table, not an id. The rows are not sorted by id: 2 comes
    // first and 42 sits at position 59.
    EXPECT_EQ(FindMessageSpec(2), 0);
    EXPECT_EQ(FindMessageSpec(42), 59);
    EXPECT_EQ(FindMessageSpec(48), 21);
}

TEST(MessageCatalogue, BuildsBothForms) {
    TLinkMessage framed;
    // The framed form has two opcode bytes and the raw form a single, different one, so the same
    // id gives Count 2 or 1.
    ASSERT_TRUE(BuildMessage(framed, 35, true));
    EXPECT_EQ(framed.Count, 2);
    EXPECT_EQ(framed.Bytes[0], 0x04);
    EXPECT_EQ(framed.Bytes[1], 0x1C);

    TLinkMessage raw;
    ASSERT_TRUE(BuildMessage(raw, 35, false));
    EXPECT_EQ(raw.Count, 1);
    EXPECT_EQ(raw.Bytes[0], 0xEB);
}

// A true result means that the id has a row, not that the row has an opcode for the chosen form;
// where it has none, the message is built from zeros.
TEST(MessageCatalogue, OddFormsBuildWithoutComplaint) {
    TLinkMessage rawOnlyFramed;
    ASSERT_TRUE(BuildMessage(rawOnlyFramed, 37, true));
    EXPECT_EQ(rawOnlyFramed.Bytes[0], 0x00);
    EXPECT_EQ(rawOnlyFramed.Bytes[1], 0x00);
    TLinkMessage framedOnlyRaw;
    ASSERT_TRUE(BuildMessage(framedOnlyRaw, 24, false));
    EXPECT_EQ(framedOnlyRaw.Count, 1);
    EXPECT_EQ(framedOnlyRaw.Bytes[0], 0x00);
}

TEST(MessageCatalogue, AbsentIdsChangeNothing) {
    for (int id : {60, -1, 1000}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(FindMessageSpec(id), -1);
        TLinkMessage message;
        // Marker values: a build that cleared or partly filled the message before failing would
        // show here.
        message.Count = 7;
        message.Bytes[0] = 0xAA;
        EXPECT_FALSE(BuildMessage(message, id, true));
        EXPECT_EQ(message.Count, 7);
        EXPECT_EQ(message.Bytes[0], 0xAA);
        EXPECT_EQ(ReplyLength(id, true), 0);
        EXPECT_EQ(ReplyLength(id, false), 0);
    }
}

TEST(MessageCatalogue, ReplyLengths) {
    struct Row {
        const char* name;
        int id;
        bool framed;
        int length;
    };
    // The length is opcode bytes plus payload, without header or checksum: 2 + 128 = 130 for id 48
    // framed, 1 + 2 = 3 for id 36 raw. Read as a signed byte, the payload of 128 for id 2 would be
    // -128 and the length -127 instead of 129.
    const Row rows[] = {
        {"data block framed", 48, true, 130},
        {"file format reply framed", 36, true, 4},
        {"query negative reply framed", 51, true, 2},
        {"file format reply raw", 36, false, 3},
        {"sixteen byte payload framed", 34, true, 18},
        {"128 payload read unsigned, raw", 2, false, 129},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ReplyLength(row.id, row.framed), row.length);
    }
}

// The rows that this system sends or awaits: a wrong byte here breaks the wire.
TEST(MessageCatalogue, RowsInUse) {
    struct Row {
        const char* name;
        int id;
        uint8_t framed1, framed2, raw, payload;
    };
    // Raw opcodes repeat, such as 0xEB for requests 28, 30 and 35 and 0x72 for their replies,
    // while the framed pairs in this list all differ.
    const Row rows[] = {
        {"DSP download start", 1, 0x02, 0x00, 0xD8, 0},
        {"checksum report", 3, 0x02, 0x02, 0xC5, 2},
        {"end-of-page acknowledgement", 4, 0x02, 0x03, 0xC6, 0},
        {"end of download", 5, 0x02, 0x04, 0xDF, 0},
        {"checksum confirmed", 6, 0x02, 0x05, 0xE9, 0},
        {"checksum mismatch", 7, 0x02, 0x06, 0xEA, 0},
        {"acknowledgement", 8, 0x02, 0x07, 0xC4, 0},
        {"end of DSP page", 11, 0x02, 0x08, 0xEF, 0},
        {"serial number request", 24, 0x04, 0x04, 0x00, 0},
        {"serial number reply", 25, 0x04, 0x05, 0x00, 8},
        {"hardware revision request", 26, 0x04, 0x07, 0x00, 0},
        {"hardware revision reply", 27, 0x04, 0x08, 0x00, 3},
        {"controller version request", 28, 0x04, 0x09, 0xEB, 0},
        {"controller version reply", 29, 0x04, 0x0A, 0x72, 3},
        {"DSP software version request", 30, 0x04, 0x0B, 0xEB, 0},
        {"DSP software version reply", 31, 0x04, 0x0C, 0x72, 3},
        {"file format version request", 35, 0x04, 0x1C, 0xEB, 0},
        {"file format version reply", 36, 0x04, 0x1D, 0x72, 2},
        {"baud rate change", 42, 0x09, 0x00, 0x00, 0},
        {"code download start", 47, 0x02, 0x01, 0xD8, 0},
        {"data block", 48, 0x02, 0x09, 0xD9, 128},
        {"download negative reply", 49, 0x02, 0x0A, 0xC7, 0},
        {"query negative reply", 51, 0x04, 0x20, 0xC7, 0},
        {"boot load version request", 56, 0x04, 0x2D, 0x00, 0},
        {"boot load version reply", 57, 0x04, 0x2E, 0x00, 2},
        {"TPX version request", 58, 0x04, 0x3E, 0x00, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int index = FindMessageSpec(row.id);
        // The test has to stop on -1, which would index in front of the table.
        ASSERT_GE(index, 0);
        const TMessageSpec& spec = MessageCatalogue[index];
        EXPECT_EQ(spec.FramedOp1, row.framed1);
        EXPECT_EQ(spec.FramedOp2, row.framed2);
        EXPECT_EQ(spec.RawOp, row.raw);
        EXPECT_EQ(spec.PayloadLength, row.payload);
    }
}
