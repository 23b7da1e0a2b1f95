#include <gtest/gtest.h>

#include <set>

#include "link/MessageCatalogue.h"

TEST(MessageCatalogue, HoldsEachIdOnce) {
    std::set<int> ids;
    for (const TMessageSpec& spec : MessageCatalogue)
        ids.insert(spec.MessageId);
    EXPECT_EQ(ids.size(), 60u);
    EXPECT_EQ(*ids.begin(), 0);
    EXPECT_EQ(*ids.rbegin(), 59);
    EXPECT_EQ(FindMessageSpec(2), 0);
    EXPECT_EQ(FindMessageSpec(42), 59);
    EXPECT_EQ(FindMessageSpec(48), 21);
}

TEST(MessageCatalogue, BuildsBothForms) {
    TLinkMessage framed;
    ASSERT_TRUE(BuildMessage(framed, 35, true));
    EXPECT_EQ(framed.Count, 2);
    EXPECT_EQ(framed.Bytes[0], 0x04);
    EXPECT_EQ(framed.Bytes[1], 0x1C);

    TLinkMessage raw;
    ASSERT_TRUE(BuildMessage(raw, 35, false));
    EXPECT_EQ(raw.Count, 1);
    EXPECT_EQ(raw.Bytes[0], 0xEB);
}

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
