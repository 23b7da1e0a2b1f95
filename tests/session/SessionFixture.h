#pragma once
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "session/UpdateSession.h"
#include "tests/support/FakePort.h"
#include "tests/support/FakePortDirectory.h"
#include "tests/support/FakeSettings.h"
#include "tests/support/FirmwareSet.h"
#include "tests/support/TempDir.h"
#include "tests/support/UpdateRadio.h"

// Keeps everything the session shows and answers it as the test set.
class TRecordingFrontEnd final : public TSessionFrontEnd {
  public:
    struct TBox {
        std::string Text;
        std::string Caption;
        TBoxKind Kind;
    };

    // --- answers ---
    // Nothing: the operator withdrew at the password.
    std::optional<std::string> Password;
    TBoxAnswer QuestionAnswer = baYes;
    std::function<void()> OnBox;

    // --- record ---
    std::vector<std::string> Statuses;
    std::vector<TBox> Boxes;
    std::vector<TSessionState> States;
    // One entry per question for the password: whether a boot one was asked.
    std::vector<bool> PasswordsAsked;

    std::string LastStatus() const { return Statuses.empty() ? "" : Statuses.back(); }

    void ShowStep(const TStepEvent& event) override { Statuses.push_back(StepText(event)); }
    void SetProgressRange(int32_t, int32_t) override {}
    void SetProgressPosition(int32_t) override {}
    std::optional<std::string> AskPassword(bool bootUpdate) override {
        PasswordsAsked.push_back(bootUpdate);
        return Password;
    }
    TBoxAnswer ShowBox(const TOperatorText& text, const TOperatorText& caption,
                       TBoxKind kind) override {
        Boxes.push_back({ComposeText(text), ComposeText(caption), kind});
        if (OnBox)
            OnBox();
        return kind == bkQuestion ? QuestionAnswer : baOk;
    }
    void StateChanged(TSessionState state) override { States.push_back(state); }
};

// A private firmware set directory and TMPDIR, COM1's device plugged into the
// fake port directory, and a session on the fake port with a radio answering
// the update. MakeSession starts every case afresh.
class TSessionFixture : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(Dir.Path().empty());
        std::filesystem::create_directories(Dir.File("firmware"));
        std::filesystem::create_directories(Dir.File("tmp"));
        if (const char* value = std::getenv("TMPDIR"))
            m_SavedTmpdir = value;
        setenv("TMPDIR", Dir.File("tmp").c_str(), 1);
    }

    void TearDown() override {
        Session.reset();
        if (m_SavedTmpdir.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", m_SavedTmpdir.c_str(), 1);
    }

    // COM1 as a front end resolves it.
    TPortChoice Com1() const { return Ports.ComPort(1); }
    std::string PortDevice() const { return Com1().Device; }

    // A new session, port, radio and front end on the set of `record`;
    // `missingPart` names a part left out of the set; `edit` changes the set's
    // files before the session reads them.
    TUpdateSession& MakeSession(const TImageAttributes& record, const std::string& missingPart = {},
                                const std::function<void(const std::string& set)>& edit = {}) {
        Session.reset();
        Port = std::make_unique<TFakePort>();
        Radio = std::make_unique<TUpdateRadio>(*Port);
        FrontEnd = TRecordingFrontEnd{};
        Ports = TFakePortDirectory{};
        Ports.PlugIn(PortDevice());
        EXPECT_TRUE(WriteFirmwareSet(Dir.File("firmware"), record, Images, missingPart));
        if (edit)
            edit(Dir.File("firmware"));
        Resources = MakeDirectoryResourceStore(Dir.File("firmware"));
        Session =
            std::make_unique<TUpdateSession>(*Resources, Settings, *Port, *Port, Ports, FrontEnd);
        EXPECT_TRUE(Session->LoadAttributes());
        return *Session;
    }

    // An update on COM1 with `typed` as the operator's password.
    TSessionResult Update(const std::optional<std::string>& typed, bool bootSelected = false) {
        FrontEnd.Password = typed;
        return Session->Update(Com1(), bootSelected);
    }

    // Every working file the session left in its temporary directory.
    std::vector<std::string> LeftInTmp() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Dir.File("tmp")))
            names.push_back(entry.path().string());
        return names;
    }

    // The update ended as every update must: idle, port closed, no files left.
    void ExpectEndedClean() {
        EXPECT_EQ(Session->State(), ssIdle);
        if (!FrontEnd.States.empty()) {
            EXPECT_EQ(FrontEnd.States.back(), ssIdle);
        }
        EXPECT_FALSE(Port->IsOpen());
        EXPECT_TRUE(Session->WorkingDirectory().Path().empty());
        EXPECT_TRUE(LeftInTmp().empty());
    }

    TTempDir Dir;
    TTestImages Images;
    TFakePortDirectory Ports;
    TMemorySettings Settings;
    TRecordingFrontEnd FrontEnd;
    std::unique_ptr<TFakePort> Port;
    std::unique_ptr<TUpdateRadio> Radio;
    std::unique_ptr<TResourceStore> Resources;
    std::unique_ptr<TUpdateSession> Session;

  private:
    std::string m_SavedTmpdir;
};
