/*
 * Checks how a radio's version block becomes the texts on the window's version panel. The first
 * test feeds raw bytes straight to the formatter; the others press Retrieve on a real window, with
 * a simulated radio answering on the fake port. Radio.Silent picks the requests that go
 * unanswered, which is how failed and partial readings are made. Message boxes gather in Boxes, so
 * a test can tell a clean reading from a reported failure. One test also fills the history before
 * the window opens, and waits for what is recalled from it.
 */
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <map>

#include "history/HistoryStore.h"
#include "tests/support/HistoryRecords.h"
#include "tests/support/HistoryViews.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/VersionRadio.h"
#include "tests/support/WindowControls.h"
#include "tests/window/FormFixture.h"
#include "window/VersionReadout.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Lays the bytes over a zeroed block. The smaller of the two sizes is copied, so a short list
// leaves zeros at the end and a long one cannot write past the block.
TVersionBlock Block(const Bytes& bytes) {
    TVersionBlock block{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), sizeof block),
                reinterpret_cast<uint8_t*>(&block));
    return block;
}

TEST(FormatVersionLabels, EveryLabelFromItsBytes) {
    struct TRow {
        const char* name;
        Bytes bytes;
        RadioType radioType;
        TVersionLabelTexts texts;
    };
    // By position: bytes 0-1 give 1.2, 2-4 give 3.4.5, 5-7 give 6.7.8, 8-10 give 9.10.11, 11-18
    // are the serial number in hex, 19-20 give 1.13 and 21-22 give 3.4.
    const Bytes full = {1, 2,    3,    4,    5,    6,    7,    8, 9,  10, 11, 0x0A,
                        0, 0xFF, 0x10, 0x01, 0x02, 0x03, 0x04, 1, 13, 3,  4};
    // A zero in one half of a pair still makes a version: 0 and 7 must read 0.7, and 7 and 0 below
    // must read 7.0. In the all-zero row both halves are zero, and the label says Not Applicable.
    Bytes boot07 = full;
    boot07[19] = 0;
    boot07[20] = 7;
    Bytes tpx70 = full;
    tpx70[21] = 7;
    tpx70[22] = 0;
    Bytes large = full;
    // Fills bytes 0 to 10, the four dotted versions before the serial number, to show that 255
    // prints as an unsigned decimal.
    std::fill(large.begin(), large.begin() + 11, 255);
    // The same bytes are formatted for several radio types, because the hardware revision depends
    // on the type: it shows for 1, 5 and 7 and is Not Applicable for 4 and 6, even though the
    // bytes hold 9.10.11.
    const TRow rows[] = {
        {"all zero",
         Bytes(23, 0),
         4,
         {"0.0", "0.0.0", "0.0.0", "Not Applicable", "00-00-00-00-00-00-00-00", "Not Applicable",
          "Not Applicable"}},
        {"full block, radio type 1",
         full,
         1,
         {"1.2", "3.4.5", "6.7.8", "9.10.11", "0A-00-FF-10-01-02-03-04", "1.13", "3.4"}},
        {"hardware revision for type 5",
         full,
         5,
         {"1.2", "3.4.5", "6.7.8", "9.10.11", "0A-00-FF-10-01-02-03-04", "1.13", "3.4"}},
        {"hardware revision for type 7",
         full,
         7,
         {"1.2", "3.4.5", "6.7.8", "9.10.11", "0A-00-FF-10-01-02-03-04", "1.13", "3.4"}},
        {"no hardware revision for type 4",
         full,
         4,
         {"1.2", "3.4.5", "6.7.8", "Not Applicable", "0A-00-FF-10-01-02-03-04", "1.13", "3.4"}},
        {"no hardware revision for type 6",
         full,
         6,
         {"1.2", "3.4.5", "6.7.8", "Not Applicable", "0A-00-FF-10-01-02-03-04", "1.13", "3.4"}},
        {"boot load version 0.7",
         boot07,
         4,
         {"1.2", "3.4.5", "6.7.8", "Not Applicable", "0A-00-FF-10-01-02-03-04", "0.7", "3.4"}},
        {"TPX version 7.0",
         tpx70,
         4,
         {"1.2", "3.4.5", "6.7.8", "Not Applicable", "0A-00-FF-10-01-02-03-04", "1.13", "7.0"}},
        {"largest numbers",
         large,
         1,
         {"255.255", "255.255.255", "255.255.255", "255.255.255", "0A-00-FF-10-01-02-03-04", "1.13",
          "3.4"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        const TVersionLabelTexts texts = FormatVersionLabels(Block(row.bytes), row.radioType);
        // Compared label by label, so a failure points to the one that is wrong.
        EXPECT_EQ(texts.FileFormatVersion, row.texts.FileFormatVersion);
        EXPECT_EQ(texts.DspSoftwareVersion, row.texts.DspSoftwareVersion);
        EXPECT_EQ(texts.ControllerVersion, row.texts.ControllerVersion);
        EXPECT_EQ(texts.HardwareRevision, row.texts.HardwareRevision);
        EXPECT_EQ(texts.RadioSerialNumber, row.texts.RadioSerialNumber);
        EXPECT_EQ(texts.BootLoadVersion, row.texts.BootLoadVersion);
        EXPECT_EQ(texts.TpxVersion, row.texts.TpxVersion);
    }
}

class TVersionReadout : public TFormFixture {
  protected:
    // Makes a window whose port will open and whose radio will answer. Radio.Silent may be set
    // before or after this call, since the radio is a member of the fixture.
    std::unique_ptr<TMainWindow> MakeReadyForm() {
        MakeAvailable({1});
        WriteAttributes(SampleAttributes());
        auto form = MakeForm();
        Radio.Attach(Port);
        // The capture refers to the window itself, not to the local pointer, so it stays good
        // after the pointer is returned, for as long as the caller keeps the window.
        Radio.OnRequest = [this, &form = *form](int request) {
            if (request == 35)
                RetrieveEnabledDuringQuery = Controls(form).Retrieve->isEnabled();
        };
        return form;
    }

    TVersionRadio Radio;
    // Starts as true so that the test fails if the hook never runs: only a look at the button
    // during the query can make it false.
    bool RetrieveEnabledDuringQuery = true;
};

// The rates and the closing of the port are the session's.
TEST_F(TVersionReadout, FillsThePanelWithRetrieveOffDuringTheQuery) {
    auto form = MakeReadyForm();
    EXPECT_EQ(Controls(*form).ControllerVersionHeading->text(), "HC08 Software Version:");
    Controls(*form).Retrieve->click();

    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(Controls(*form).FileFormatVersion->text(), "1.2");
    EXPECT_EQ(Controls(*form).DspSoftwareVersion->text(), "1.2.3");
    EXPECT_EQ(Controls(*form).ControllerVersionHeading->text(), "Controller Version:")
        << "the radio's name for it replaces the design's at the first reading";
    EXPECT_EQ(Controls(*form).ControllerVersion->text(), "2.0.1");
    EXPECT_EQ(Controls(*form).HardwareRevision->text(), "Not Applicable");
    EXPECT_EQ(Controls(*form).RadioSerialNumber->text(), "0A-00-FF-10-01-02-03-04");
    EXPECT_EQ(Controls(*form).BootLoadVersion->text(), "1.12");
    EXPECT_EQ(Controls(*form).TpxVersion->text(), "3.4");

    EXPECT_FALSE(RetrieveEnabledDuringQuery);
    EXPECT_TRUE(Controls(*form).Retrieve->isEnabled());
    // A readout is not an update.
    EXPECT_FALSE((form->Session().State() == ssUpdating));
    EXPECT_EQ(Controls(*form).StatusLine->text(), "Idle");
}

// The history is asked off the window's thread: the reading shows at once,
// what the history recalls of the radio follows it.
TEST_F(TVersionReadout, ARadioLeftHalfWrittenIsRecalledBesideItsReading) {
    QTemporaryDir data;
    // Set before the store is opened and before the window is made, so that both work on a history
    // in the temporary folder and not on the user's own.
    const TScopedEnvironment dataHome("XDG_DATA_HOME", data.path().toStdString());
    TSessionRecord stopped = SampleHistoryRecord("0A-00-FF-10-01-02-03-04", 3600, soStopped);
    stopped.Station = "Bench 3";
    // Together with the stopped outcome this describes a radio whose flash was changed by an
    // update that did not finish, the case the window has to recall.
    stopped.FlashTouched = true;
    {
        // The inner block finishes and closes the store before the window is made, so the record
        // is already there when the history is asked.
        THistoryStore store(HistoryFilePath());
        RecordSession(store, stopped);
        store.Finish();
    }
    auto form = MakeReadyForm();
    Controls(*form).Retrieve->click();

    EXPECT_EQ(Controls(*form).RadioSerialNumber->text(), "0A-00-FF-10-01-02-03-04");
    const QLabel& reading = *Controls(*form).VersionReading;
    // The recalled text arrives later from another thread, so the test keeps the event loop
    // running until it shows, for up to 20 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reading.text().contains("did not finish"); }, 20000))
        << reading.text().toStdString();
    // Worked out from the record in local time, as the label is expected to show it, so the test
    // holds in any time zone.
    const QString when =
        QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           stopped.StartedAt.time_since_epoch())
                                           .count())
            .toString("yyyy-MM-dd HH:mm");
    // Only the start and the end are compared, because the time of the reading between them is the
    // real clock's.
    EXPECT_TRUE(reading.text().startsWith("Read on COM1 at ")) << reading.text().toStdString();
    EXPECT_TRUE(reading.text().endsWith(". This radio's last update, at Bench 3 on " + when +
                                        ", did not finish: update it again."))
        << reading.text().toStdString();
    EXPECT_TRUE(Boxes.empty());
}

// Request 58 goes unanswered here. The rest of the reading must still stand, with no box and only
// the TPX label marked Not Applicable.
TEST_F(TVersionReadout, MissingTpxVersionStillCountsAsAnAnswer) {
    Radio.Silent = {58};
    auto form = MakeReadyForm();
    Controls(*form).Retrieve->click();

    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(Controls(*form).RadioSerialNumber->text(), "0A-00-FF-10-01-02-03-04");
    EXPECT_EQ(Controls(*form).TpxVersion->text(), "Not Applicable");
}

// Silence on either request, 35 or 24, fails the whole readout: even when only the serial number
// is missing, the file format version stays blank.
TEST_F(TVersionReadout, SilentRadioLeavesTheLabelsAndSaysSo) {
    struct TRow {
        const char* name;
        int silentOn;
    };
    const TRow rows[] = {{"no file format version", 35}, {"no serial number", 24}};
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Boxes and sent frames belong to the fixture and would carry over from the row before,
        // while the window is made anew for each row.
        Boxes.clear();
        Port.Sent.clear();
        Radio.Silent = {row.silentOn};
        auto form = MakeReadyForm();
        Controls(*form).Retrieve->click();

        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].caption, "Communication");
        EXPECT_EQ(Boxes[0].icon, QMessageBox::Critical);
        EXPECT_EQ(Boxes[0].buttons, QMessageBox::Ok);
        EXPECT_EQ(Controls(*form).FileFormatVersion->text(), "<Blank>");
        EXPECT_EQ(Controls(*form).ControllerVersionHeading->text(), "HC08 Software Version:");
        EXPECT_EQ(Controls(*form).RadioSerialNumber->text(), "<Blank>");
        EXPECT_TRUE(Controls(*form).Retrieve->isEnabled());
    }
}

// The same window reads twice, first with answers and then with request 30 silent. Old values must
// not stay on the panel, where they could be taken for those of the radio now on the cable.
TEST_F(TVersionReadout, AFailedReadoutBlanksWhatTheLastOneShowed) {
    auto form = MakeReadyForm();
    Controls(*form).Retrieve->click();
    ASSERT_EQ(Controls(*form).DspSoftwareVersion->text(), "1.2.3");

    Radio.Silent = {30};
    Controls(*form).Retrieve->click();
    EXPECT_EQ(Boxes.size(), 1u);
    for (const QLabel* value :
         {Controls(*form).FileFormatVersion, Controls(*form).DspSoftwareVersion,
          Controls(*form).ControllerVersion, Controls(*form).HardwareRevision,
          Controls(*form).RadioSerialNumber, Controls(*form).BootLoadVersion,
          Controls(*form).TpxVersion})
        EXPECT_EQ(value->text(), "<Blank>");
    // The heading is not a reading, so it keeps the name it took from the first answer and does
    // not go back to the design's text.
    EXPECT_EQ(Controls(*form).ControllerVersionHeading->text(), "Controller Version:");
}

// Does not use MakeReadyForm, because that would make the port available. The radio is attached
// and able to answer, so the failure comes from the port alone, and no Communication box may
// follow the first one.
TEST_F(TVersionReadout, UnavailablePortShowsOnlyTheOpenBox) {
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    Radio.Attach(Port);
    Controls(*form).Retrieve->click();

    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].caption, "COM Port");
    EXPECT_TRUE(Controls(*form).Retrieve->isEnabled());
    EXPECT_EQ(Controls(*form).FileFormatVersion->text(), "<Blank>");
}

} // namespace
