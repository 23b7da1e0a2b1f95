/*
 * Drives the password prompt with synthetic keys and clicks, then checks its widgets, its finished
 * signal and what ReadPassword returns. TPasswordControls reaches the prompt, field and buttons of
 * a given dialog. Tests that depend on focus or key handling first open the dialog and wait until
 * it is exposed. The trimming test sets the field's text directly on a dialog it leaves closed.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/support/WindowControls.h"
#include "window/PasswordDialog.h"

namespace {

class PasswordDialog : public ::testing::Test {
  protected:
    TPasswordDialog dialog;

    // open() returns at once, so the wait runs the event loop until the window is exposed. Call
    // this before sending keys.
    void Open() {
        dialog.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
};

TEST_F(PasswordDialog, OpensEmptyWithTheCaretInThePasswordField) {
    Open();
    EXPECT_EQ(dialog.windowTitle(), "Radio Code Update - Factory Intended Feature");
    EXPECT_EQ(TPasswordControls(dialog).Prompt->text(), "Please enter your password:");
    EXPECT_TRUE(TPasswordControls(dialog).Field->text().isEmpty());
    EXPECT_EQ(dialog.focusWidget(), TPasswordControls(dialog).Field);
    // Keys typed without a click land in the field.
    QTest::keyClicks(QApplication::focusWidget(), "abc");
    EXPECT_EQ(TPasswordControls(dialog).Field->text(), "abc");
}

TEST_F(PasswordDialog, ShowsOneStarPerCharacter) {
    Open();
    QTest::keyClicks(TPasswordControls(dialog).Field, "pel ican");
    // The eight stars include the blank in "pel ican". displayText is the masked view, text the
    // real content.
    EXPECT_EQ(TPasswordControls(dialog).Field->displayText(), QString(8, QLatin1Char('*')));
    EXPECT_EQ(TPasswordControls(dialog).Field->text(), "pel ican");
}

TEST_F(PasswordDialog, TabGoesFromTheFieldToOkThenCancel) {
    Open();
    QTest::keyClick(TPasswordControls(dialog).Field, Qt::Key_Tab);
    EXPECT_EQ(dialog.focusWidget(), TPasswordControls(dialog).Ok);
    QTest::keyClick(TPasswordControls(dialog).Ok, Qt::Key_Tab);
    EXPECT_EQ(dialog.focusWidget(), TPasswordControls(dialog).Cancel);
}

TEST_F(PasswordDialog, KeysAndButtonsEndTheDialogWithTheirResult) {
    struct Row {
        const char* name;
        std::function<void(TPasswordDialog&)> act;
        int result;
    };
    const Row rows[] = {
        {"Enter in the field accepts",
         [](auto& d) { QTest::keyClick(TPasswordControls(d).Field, Qt::Key_Return); },
         QDialog::Accepted},
        {"keypad Enter accepts",
         [](auto& d) { QTest::keyClick(TPasswordControls(d).Field, Qt::Key_Enter); },
         QDialog::Accepted},
        {"Escape rejects",
         [](auto& d) { QTest::keyClick(TPasswordControls(d).Field, Qt::Key_Escape); },
         QDialog::Rejected},
        {"OK clicked accepts",
         [](auto& d) { QTest::mouseClick(TPasswordControls(d).Ok, Qt::LeftButton); },
         QDialog::Accepted},
        {"Cancel clicked rejects",
         [](auto& d) { QTest::mouseClick(TPasswordControls(d).Cancel, Qt::LeftButton); },
         QDialog::Rejected},
        {"closing the window rejects", [](auto& d) { d.close(); }, QDialog::Rejected},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh dialog for each row keeps the text, result and signal count of the previous row
        // out of this one.
        TPasswordDialog d;
        QSignalSpy finished(&d, &QDialog::finished);
        // exec() would block in its own event loop here and the row's action would not run.
        d.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        QTest::keyClicks(TPasswordControls(d).Field, "marigold");
        row.act(d);
        // Exactly one signal is expected. Stopping here on a mismatch also keeps front() off an
        // empty list.
        ASSERT_EQ(finished.size(), 1);
        EXPECT_EQ(finished.front().front().toInt(), row.result);
        EXPECT_FALSE(d.isVisible());
        // The text stays readable after the dialog closed, whichever way.
        EXPECT_EQ(d.ReadPassword(), "marigold");
    }
}

TEST(ReadPassword, TrimsOnlyOuterCharactersOfCode32OrBelow) {
    struct Row {
        const char* name;
        QString typed;
        std::string read;
    };
    // Codes up to 32 go from both ends until a higher code is met: the control character row drops
    // 1 and 31 in front and 2, 32 and 27 behind. A \x escape takes in every hex digit that
    // follows, so the letter after one must not be a to f.
    const Row rows[] = {
        {"plain", "pelican", "pelican"},
        {"outer spaces", "   pelican  ", "pelican"},
        {"outer tabs", "\tpelican\t", "pelican"},
        {"other control characters", QString::fromLatin1("\x01\x1fpelican\x02 \x1b"), "pelican"},
        {"inner blanks stay", " pel \t ican ", "pel \t ican"},
        {"only spaces", "     ", ""},
        {"empty", "", ""},
        {"DEL is above 32 and stays", QString::fromLatin1("\x7fpelican\x7f"), "\x7fpelican\x7f"},
        {"no-break space stays", QString::fromUtf8("\u00a0pelican"), "\u00a0pelican"},
        {"letters beyond ASCII stay", QString::fromUtf8(" \u00e9t\u00e9 "), "\u00e9t\u00e9"},
        {"case is kept", " PeLiCaN ", "PeLiCaN"},
    };
    TPasswordDialog dialog;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // setText puts tabs and control characters in the field, where a typed Tab would move the
        // focus.
        TPasswordControls(dialog).Field->setText(row.typed);
        // Shows that the field kept the text unchanged, so a difference below comes from
        // ReadPassword.
        ASSERT_EQ(TPasswordControls(dialog).Field->text(), row.typed);
        EXPECT_EQ(dialog.ReadPassword(), row.read);
    }
}

} // namespace
