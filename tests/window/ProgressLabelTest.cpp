// The progress bar during a whole update, offscreen, on the fake port and its
// simulated clock.
#include <QProgressBar>

#include "tests/support/DriverFixture.h"
#include "tests/support/FakePort.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/SessionEnd.h"
#include "tests/support/UpdateRadio.h"
#include "tests/support/WindowControls.h"

namespace {

class TProgressLabel : public TDriverFixture {
  protected:
    void SetUp() override {
        TDriverFixture::SetUp();
        // Only terminals are ports.
        ASSERT_TRUE(QFile::link(QString::fromStdString(Line.SlavePath()), Dir.filePath("port1")));
        Settings->SetValue("Ports/COM1", Dir.filePath("port1"));
        WriteFirmwareSet(ShortPauseAttributes(utApplication), TTestImages{});
        Resources = MakeDirectoryResourceStore(Dir.filePath("firmware").toStdString());
        Assembly = std::make_unique<TAssembly>(*Resources, *Settings, Port, Port);
        Form = std::make_unique<TMainWindow>(*Assembly, "/opt/brantwick/Brantwick", &Dialogs);
        Form->show();
    }

    TPseudoTerminal Line;
    TFakePort Port;
    TUpdateRadio Radio{Port};
    std::unique_ptr<TResourceStore> Resources;
    std::unique_ptr<TAssembly> Assembly;
    // Declared before the window, so it outlives the session it records.
    TSessionEnd End;
    std::unique_ptr<TMainWindow> Form;
};

TEST_F(TProgressLabel, TheBarNamesTheImageItShowsWhileBusy) {
    std::vector<QString> shown; // each new text of the bar, at the radio's blocks
    Radio.OnMessage = [&](int id) {
        if (id != 48)
            return;
        const QProgressBar& bar = *Controls(*Form).Progress;
        const QString text = bar.isTextVisible() ? bar.text() : "(hidden)";
        if (shown.empty() || shown.back() != text)
            shown.push_back(text);
    };
    Form->Session().AddRecorder(End);
    PressStart(*Form, "pelican");

    ASSERT_TRUE(End.Last);
    ASSERT_EQ(End.Last->Outcome, soSuccess);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_TRUE(shown.front().startsWith("Loader ")) << shown.front().toStdString();
    EXPECT_TRUE(shown.back().startsWith("Code ")) << shown.back().toStdString();
    for (const QString& text : shown)
        EXPECT_TRUE(text.startsWith("Loader ") || text.startsWith("Code ")) << text.toStdString();
    EXPECT_FALSE(Controls(*Form).Progress->isTextVisible()) << "idle again";
}

} // namespace
