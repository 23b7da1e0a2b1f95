/*
 * Drives the tracing decorator over a fake port and reads the trace file back to see what it
 * recorded. The first tests call the port directly and compare the notes and byte lines for
 * exchanges, setting changes, flushes, port names and failed opens. The later ones run a complete
 * version readout through ReadVersions, once on the bare fake and once through the decorator, and
 * require both runs to agree in result, bytes and timing. That comparison is repeated with traces
 * that cannot be written. Where the file's content is checked, the trace object is destroyed
 * first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <typeinfo>
#include <unistd.h>

#include "link/RadioQueries.h"
#include "tests/support/FakePort.h"
#include "tests/support/VersionRadio.h"
#include "tests/wiretrace/TraceFiles.h"
#include "wiretrace/TracingPort.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put(TPortComponent& port, const Bytes& bytes) {
    port.PutBlock(bytes.data(), static_cast<int>(bytes.size()));
}

// The radio's bytes reach the host, which reads them all.
void Arrive(TFakePort& fake, TPortComponent& port, const Bytes& bytes) {
    // The bytes enter at the fake but are read through the given port. Reading matters: the trace
    // shows received bytes when the host takes them, not when they arrive, as the flush row below
    // demonstrates.
    fake.Deliver(bytes, 0);
    fake.ProcessMessages();
    while (port.CharReady())
        port.GetChar();
}

// The COM3 here has to match the name the first test gives to SetPort; the rate and the RS-485
// state are those of a port opened without setting either.
const std::string Opened = "* open COM3 at 19200 bit/s, RS-485 off";

} // namespace

TEST(TracingPort, TracesBytesAndPortEventsInOrder) {
    struct Row {
        const char* name;
        // Gets both ends: the decorator to act as the host, the fake to let radio bytes arrive
        // underneath it.
        std::function<void(TTracingPort&, TFakePort&)> script;
        std::vector<std::string> entries;
    };
    const Row rows[] = {
        {"an exchange",
         [](TTracingPort& p, TFakePort& f) {
             // Bytes read without a write between them share a line, so 06 and 07 give "< 06 07";
             // the write of 03 ends that line and 08 starts another.
             p.Open();
             Put(p, {0x02, 0x41});
             Arrive(f, p, {0x06, 0x07});
             Put(p, {0x03});
             Arrive(f, p, {0x08});
             p.Close();
         },
         {Opened, "> 02 41", "< 06 07", "> 03", "< 08", "* close COM3"}},
        {"rate and RS-485 changes, repeats left out",
         [](TTracingPort& p, TFakePort&) {
             p.Open();
             p.SetBaud(115200);
             p.SetBaud(115200);
             p.SetRS485Mode(true);
             p.SetRS485Mode(true);
             // Switching off is a change again, so it is noted. This row never closes the port,
             // and the expected entries show that destroying the decorator adds no close note.
             p.SetRS485Mode(false);
         },
         {Opened, "* rate 115200 bit/s", "* RS-485 on", "* RS-485 off"}},
        {"flushes",
         [](TTracingPort& p, TFakePort& f) {
             p.Open();
             // The 09 is delivered but never read before the flush, so no "< 09" line is expected.
             f.Deliver({0x09}, 0);
             f.ProcessMessages();
             p.FlushInBuffer();
             p.FlushOutBuffer();
         },
         {Opened, "* input flushed", "* output flushed"}},
        {"closing a closed port",
         [](TTracingPort& p, TFakePort&) {
             p.Open();
             p.Close();
             p.Close();
         },
         {Opened, "* close COM3"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTempDir dir;
        // The trace's time source refers back to this object, so the clock has to be declared
        // outside the trace's scope and outlive it. It is never moved here, so the source gives
        // the same instant on each call.
        TManualClock clock;
        TFakePort fake;
        {
            TWireTrace trace(dir.File("trace"), 1 << 20, clock.Source());
            TTracingPort port(fake, trace);
            port.SetPort({"COM3", "/dev/ttyS2", {}});
            row.script(port, fake);
        }
        // The whole list is compared, so an extra line fails the row just as a missing one does.
        EXPECT_EQ(Entries(dir.File("trace")), row.entries);
    }
}

// Lines of several processes share one file: each says which process and
// which port it comes from.
TEST(TracingPort, LinesNameTheProcessAndThePort) {
    struct Row {
        const char* name;
        std::string portName; // as the technician named it
        std::string column;   // in every line
        std::string noted;    // in the notes
    };
    // The port column must hold no space, because a line is taken apart at its first three spaces.
    // In the last row the space and the tab both become '_' there, while the note, which runs to
    // the end of the line, keeps the space and turns the tab into one.
    const Row rows[] = {
        {"a COM number", "COM3", "COM3", "COM3"},
        {"a path as given", "/dev/serial/by-id/usb-0403_6001-if00",
         "/dev/serial/by-id/usb-0403_6001-if00", "/dev/serial/by-id/usb-0403_6001-if00"},
        {"spaces would split the column", "/dev/my port\t1", "/dev/my_port_1", "/dev/my port 1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTempDir dir;
        TFakePort fake;
        {
            TWireTrace trace(dir.File("trace"), 1 << 20);
            TTracingPort port(fake, trace);
            port.SetPort({row.portName, "/dev/ttyUSB0", {}});
            port.Open();
            Put(port, {0x02});
            Arrive(fake, port, {0x06});
            port.Close();
        }
        // Entries() would drop the process and port columns, which are what this test is about, so
        // the lines are split here.
        std::vector<std::string> entries;
        for (const std::string& line : ReadLines(dir.File("trace"))) {
            if (line.starts_with("#"))
                continue;
            const TTraceLine parts = SplitTraceLine(line);
            EXPECT_EQ(parts.Process, std::to_string(::getpid())) << line;
            EXPECT_EQ(parts.Port, row.column) << line;
            entries.push_back(parts.Entry);
        }
        EXPECT_EQ(entries,
                  (std::vector<std::string>{"* open " + row.noted + " at 19200 bit/s, RS-485 off",
                                            "> 02", "< 06", "* close " + row.noted}));
    }
}

TEST(TracingPort, OpenFailurePassesThroughAfterANote) {
    struct Row {
        const char* name;
        TFakePort::TOpenOutcome outcome;
        // A reference, since type_info cannot be copied; the objects typeid yields last until the
        // program ends.
        const std::type_info& type;
        std::string entry;
    };
    const Row rows[] = {
        {"in use", TFakePort::TOpenOutcome::InUse, typeid(EPortInUse),
         "* open COM1 failed: in use"},
        {"missing", TFakePort::TOpenOutcome::Missing, typeid(EPortError),
         "* open COM1 failed: no such port"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTempDir dir;
        TFakePort fake;
        fake.OpenOutcome = row.outcome;
        {
            TWireTrace trace(dir.File("trace"), 1 << 20);
            TTracingPort port(fake, trace);
            port.SetPort({"COM1", "/dev/ttyS0", {}});
            try {
                port.Open();
                // Records the failure without leaving the test, so the trace is still compared
                // below.
                ADD_FAILURE() << "opened";
            } catch (const EPortError& e) {
                // The handler catches by base reference, and typeid then gives the type actually
                // thrown. An EPortInUse passed on as a plain EPortError would be caught as well,
                // but fail here.
                EXPECT_EQ(typeid(e), row.type);
            }
        }
        // Exactly one line: a failed open leaves no ordinary open note and no close note.
        EXPECT_EQ(Entries(dir.File("trace")), std::vector<std::string>{row.entry});
    }
}

namespace {

// One readout of the version block over a link on the fake port, through the
// decorator when given a trace. The rate change and the 36-tick watchdog
// both run through the port.
struct TReadout {
    TLinkResult result = lrOk;
    TVersionBlock block{};
    Bytes written;
    std::vector<std::pair<int32_t, size_t>> rateChanges;
    // The fake port's own time at the end, not real time, so two runs can be compared exactly.
    int64_t endedAtMs = 0;
};

// With a null trace the link runs on the fake itself, which gives the reference run.
TReadout ReadVersions(const std::set<int>& silent, TWireTrace* trace) {
    TFakePort fake;
    TVersionRadio radio;
    radio.Silent = silent;
    radio.Attach(fake);
    // Declared after the fake it wraps, so it is destroyed before it.
    std::optional<TTracingPort> tracing;
    if (trace)
        tracing.emplace(fake, *trace);
    // The cast gives both branches a common type; the decorator and the fake are different
    // classes, and the conditional could not choose between them otherwise.
    TPortComponent& port = tracing ? static_cast<TPortComponent&>(*tracing) : fake;

    TCommLink link;
    // The link is initialised with the fake in both runs; only OpenLink below sees the decorator.
    InitCommLink(link, fake);
    std::string error;
    // An ASSERT cannot be used in a function that returns a value, so a failed open is recorded
    // and the run goes on.
    EXPECT_TRUE(OpenLink(link, port, error)) << error;
    SetActive(link, true);
    SetLinkMode(link, lmFramed);
    SendBaudChange(link, 115200);
    TReadout out;
    out.result = QueryVersionInfo(link, 5, out.block, true);
    CloseLink(link);
    // Copied only after CloseLink, so that anything closing does to the port is compared too, and
    // before the fake goes out of scope.
    out.written = fake.Written;
    out.rateChanges = fake.BaudChanges;
    out.endedAtMs = fake.Now();
    return out;
}

} // namespace

TEST(TracingPort, LinkRunsAsWithoutTheTrace) {
    struct Row {
        const char* name;
        std::set<int> silent;
        TLinkResult result;
        int replies;
    };
    // The replies column counts '<' lines. Seven requests are answered in full; silence at the
    // last leaves six, and silence at the first ends the readout with none.
    const Row rows[] = {
        {"every request answered", {}, lrOk, 7},
        {"silent at the first request", {35}, lrNoResponse, 0},
        {"silent at the last request", {58}, lrNoTpxVersion, 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TReadout plain = ReadVersions(row.silent, nullptr);
        // Makes sure the row really produces its case before the traced run is measured against
        // it.
        ASSERT_EQ(plain.result, row.result);

        TTempDir dir;
        TManualClock clock;
        TReadout traced;
        {
            TWireTrace trace(dir.File("trace"), 1 << 20, clock.Source());
            traced = ReadVersions(row.silent, &trace);
            EXPECT_FALSE(trace.Failed()) << trace.Problem();
        }
        EXPECT_EQ(traced.result, plain.result);
        // Both blocks start out zeroed, so fields left unfilled when the radio falls silent
        // compare equal.
        EXPECT_EQ(std::memcmp(&traced.block, &plain.block, sizeof plain.block), 0);
        EXPECT_EQ(traced.written, plain.written);
        EXPECT_EQ(traced.rateChanges, plain.rateChanges);
        EXPECT_EQ(traced.endedAtMs, plain.endedAtMs);

        // The sent lines hold exactly the bytes the port queued, and every
        // answered request is followed by its reply.
        std::string sentHex, expectedHex;
        int replies = 0;
        for (const std::string& entry : Entries(dir.File("trace"))) {
            // Dropping only the '>' keeps the space before each byte: "> 02 41" and "> 03" add up
            // to " 02 41 03". How the writes are divided into lines therefore does not affect the
            // comparison.
            if (entry[0] == '>')
                sentHex += entry.substr(1);
            replies += entry[0] == '<';
        }
        // Room for a space, two hex digits and the terminating zero.
        char text[4];
        for (uint8_t byte : plain.written) {
            std::snprintf(text, sizeof text, " %02X", byte);
            expectedHex += text;
        }
        EXPECT_EQ(sentHex, expectedHex);
        EXPECT_EQ(replies, row.replies);
    }
}

// A trace that cannot be written stops quietly; the link never notices.
TEST(TracingPort, UnwritableTraceLeavesTheLinkAlone) {
    struct Row {
        const char* name;
        // A function, because the temporary folder exists only once the loop reaches the row; it
        // also puts the obstacle in place before the trace is constructed.
        std::function<std::string(const TTempDir&)> path;
        uint64_t maxBytes;
        std::string reason;
    };
    // The device is refused for not being a regular file, so the reason does not depend on a write
    // failing. The last row needs its 300-byte bound: the trace has to outgrow it before it is
    // moved to trace.1, where the folder stands in the way.
    const Row rows[] = {
        {"a directory", [](const TTempDir& d) { return d.Path(); }, 1 << 20, "Is a directory"},
        {"a folder that cannot be made",
         [](const TTempDir& d) {
             std::ofstream(d.File("plain"));
             return d.File("plain/trace");
         },
         1 << 20, "Not a directory"},
        {"a device", [](const TTempDir&) { return std::string("/dev/full"); }, 1 << 20,
         "not a regular file"},
        {"the old file's name taken by a folder",
         [](const TTempDir& d) {
             std::filesystem::create_directories(d.File("trace.1/keep"));
             return d.File("trace");
         },
         300, "Is a directory"},
    };
    // One reference run serves each row, since the radio answers everything in all of them.
    const TReadout plain = ReadVersions({}, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTempDir dir;
        const std::string path = row.path(dir);
        TWireTrace trace(path, row.maxBytes);
        TReadout traced;
        EXPECT_NO_THROW(traced = ReadVersions({}, &trace));
        // Has to come before the checks on Failed, so that lines still held back have also been
        // tried.
        EXPECT_NO_THROW(trace.Flush());
        EXPECT_EQ(traced.result, lrOk);
        EXPECT_EQ(traced.written, plain.written);
        EXPECT_TRUE(trace.Failed());
        // Named by the file, or by the folder that could not be made.
        EXPECT_TRUE(trace.Problem().starts_with(path) || trace.Problem().starts_with(dir.Path()))
            << trace.Problem();
        EXPECT_TRUE(trace.Problem().ends_with(": " + std::string(row.reason))) << trace.Problem();
    }
}
