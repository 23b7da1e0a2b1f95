/*
 * Checks a desktop notifier over D-Bus by reading what a fake notification service records and
 * what Sent() reports. With a service on the bus, each call must arrive as one notification with
 * the right texts. Without a service, a bus address or a live connection, the call must return
 * with Sent() false.
 */
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SessionBus.h"
#include "window/DesktopNotifier.h"

namespace {

TEST(DesktopNotifier, TellsTheNotificationServiceWhereOneRuns) {
    TSessionBus bus;
    ASSERT_FALSE(bus.Address().isEmpty()) << "dbus-daemon did not start";
    TFakeNotifications service;
    ASSERT_TRUE(service.Serve(bus.Connect("service")));
    TDesktopNotifier notifier(bus.Connect("window"));

    // One notifier serves both passes, so Sent() and the sound hint must follow the latest call.
    // The calls are cleared on each pass so that a count of one means this pass alone.
    for (const bool sound : {false, true}) {
        SCOPED_TRACE(sound ? "with a sound" : "silent");
        service.Calls.clear();
        notifier.UpdateEnded("The update on COM 3 has ended", "Download finished.", sound);
        EXPECT_TRUE(notifier.Sent());
        ASSERT_TRUE(service.AwaitCall());
        ASSERT_EQ(service.Calls.size(), 1u);
        EXPECT_EQ(service.Calls[0].appName, "Brantwick");
        EXPECT_EQ(service.Calls[0].summary, "The update on COM 3 has ended");
        EXPECT_EQ(service.Calls[0].body, "Download finished.");
        // A missing key yields an invalid QVariant, whose string is empty, so the silent pass
        // accepts an absent hint as well as an empty one.
        EXPECT_EQ(service.Calls[0].hints.value("sound-name").toString(), sound ? "complete" : "");
    }
}

// Nothing to tell it to: nothing is sent, and nothing fails or waits for a
// service that is not there.
TEST(DesktopNotifier, WithoutAServiceNothingHappens) {
    TSessionBus bus;
    ASSERT_FALSE(bus.Address().isEmpty()) << "dbus-daemon did not start";
    {
        SCOPED_TRACE("a bus without a notification service");
        TFakeNotifications bystander;
        TDesktopNotifier notifier(bus.Connect("window"));
        notifier.UpdateEnded("The update on COM 3 has ended", "Download finished.", false);
        EXPECT_FALSE(notifier.Sent());
        // The name is taken only now: a call sent before would reach it.
        ASSERT_TRUE(bystander.Serve(bus.Connect("late service")));
        EXPECT_FALSE(bystander.AwaitCall(300));
    }
    {
        SCOPED_TRACE("no session bus named by the environment");
        QTemporaryDir runtime;
        TScopedEnvironment noAddress("DBUS_SESSION_BUS_ADDRESS", "");
        // The address alone is not enough: a D-Bus client without one looks for a socket named bus
        // in the runtime directory, and this fresh directory has none.
        TScopedEnvironment noRuntimeBus("XDG_RUNTIME_DIR", runtime.path().toStdString());
        TDesktopNotifier notifier;
        notifier.UpdateEnded("The update on COM 3 has ended", "Download finished.", true);
        EXPECT_FALSE(notifier.Sent());
    }
    {
        SCOPED_TRACE("a bus that is gone");
        TDesktopNotifier notifier(QDBusConnection::connectToBus(
            QString("unix:path=%1/none").arg(QDir::tempPath()), "nowhere"));
        notifier.UpdateEnded("The update on COM 3 has ended", "Download finished.", false);
        EXPECT_FALSE(notifier.Sent());
        // Qt keeps a named connection in a process-wide table until it is disconnected by that
        // name.
        QDBusConnection::disconnectFromBus("nowhere");
    }
}

} // namespace
