// Opening the port as an update or a readout does: 19200, then the switch to
// 115200, or a box that says why not.
#include "tests/session/SessionFixture.h"

namespace {

using SessionPort = TSessionFixture;

// Runs two paths from one table. A row with a box text must end in exactly one critical box with
// nothing sent, and a row with nullptr must end framed at 115200 and then close. MakeSession
// builds a new fake port for each row, so OpenOutcome has to be set after it.
TEST_F(SessionPort, OpenPortBringsTheLinkTo115200OrSaysWhyNot) {
    struct Row {
        const char* name;
        uint8_t series;
        TFakePort::TOpenOutcome outcome;
        const char* box; // nullptr: opens
    };
    const Row rows[] = {
        {"series 0 opens", 0, TFakePort::TOpenOutcome::Ok, nullptr},
        {"series 1 opens in RS-485 mode", 1, TFakePort::TOpenOutcome::Ok, nullptr},
        // The port's own words follow on a line of their own.
        {"held by another program", 0, TFakePort::TOpenOutcome::InUse,
         "The chosen COM port is in use or not available\nin use"},
        {"vanished after the probe", 0, TFakePort::TOpenOutcome::Missing,
         "Unable to start communication: COM port error\nno such port"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TImageAttributes record = ShortPauseAttributes(utApplication);
        record.Series = row.series;
        TUpdateSession& session = MakeSession(record);
        Port->OpenOutcome = row.outcome;

        // The name COM5 is paired with the device of COM1, so the checks below tell apart the name
        // and the device that reach the port.
        const bool opened = session.OpenPort({"COM5", PortDevice(), {}});
        EXPECT_EQ(opened, row.box == nullptr);
        // These checks stand ahead of the branch, so a refused open must also have given the port
        // its name, its device and the RS-485 mode that goes with series 1.
        EXPECT_EQ(Port->Port().Name, "COM5");
        EXPECT_EQ(Port->Port().Device, PortDevice());
        EXPECT_EQ(Port->RS485Mode(), row.series == 1);
        if (row.box) {
            ASSERT_EQ(FrontEnd.Boxes.size(), 1u);
            EXPECT_EQ(FrontEnd.Boxes[0].Text, row.box);
            EXPECT_EQ(FrontEnd.Boxes[0].Caption, "COM Port");
            EXPECT_EQ(FrontEnd.Boxes[0].Kind, bkCritical);
            EXPECT_TRUE(Port->Sent.empty());
            continue;
        }
        EXPECT_TRUE(FrontEnd.Boxes.empty());
        EXPECT_EQ(session.Link().Port, Port.get());
        EXPECT_EQ(session.Link().Active, 1);
        EXPECT_EQ(session.Link().Mode, lmFramed);
        // The rate change goes out at 19200 before the port follows.
        EXPECT_EQ(Port->SentIds(), std::vector<int>{42});
        ASSERT_EQ(Port->Sent.size(), 1u);
        EXPECT_EQ(Port->Sent[0].Bytes[2], 5);
        ASSERT_EQ(Port->BaudChanges.size(), 1u);
        EXPECT_EQ(Port->BaudChanges[0].first, 115200);
        // The count kept with the rate change must equal all that was written by the end. A byte
        // sent after the switch would make Written longer than that count.
        EXPECT_EQ(Port->BaudChanges[0].second, Port->Written.size());

        session.ClosePort();
        EXPECT_FALSE(Port->IsOpen());
    }
}

TEST_F(SessionPort, OpenPortRefusesAPortTheProbeCannotTake) {
    TUpdateSession& session = MakeSession(ShortPauseAttributes(utApplication));
    // The port has to be available first, or the refusal below would not show that unplugging
    // caused it.
    ASSERT_TRUE(session.PortStatus(Com1()).Available);
    // The device went away after start-up.
    Ports.Unplug(PortDevice());

    EXPECT_FALSE(session.OpenPort(Com1()));
    ASSERT_EQ(FrontEnd.Boxes.size(), 1u);
    EXPECT_EQ(FrontEnd.Boxes[0].Text, "Selected COM port is in use or not available.\n" +
                                          PortDevice() + ": missing (No such file or directory)");
    EXPECT_EQ(FrontEnd.Boxes[0].Caption, "COM Port");
    EXPECT_EQ(FrontEnd.Boxes[0].Kind, bkCritical);
    EXPECT_FALSE(Port->IsOpen());
    // The status is probed afresh: the same call that said available above must now say otherwise.
    EXPECT_FALSE(session.PortStatus(Com1()).Available);

    // Closing after a failed first open touches no port.
    session.ClosePort();
    EXPECT_FALSE(Port->IsOpen());
    EXPECT_TRUE(Port->Written.empty());
}

} // namespace
