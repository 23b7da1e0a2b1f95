#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "window/CodeDownPassDlg.h"

namespace {

class PasswordDialog : public ::testing::Test {
  protected:
    TCodeDownPassDispDlg dialog;

    void Open() {
        dialog.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
};

TEST_F(PasswordDialog, OpensEmptyWithTheCaretInThePasswordField) {
    Open();
    EXPECT_EQ(dialog.windowTitle(), "Radio Code Update - Factory Intended Feature");
    EXPECT_EQ(dialog.m_PromptLabel->text(), "Please enter your password:");
    EXPECT_TRUE(dialog.m_PasswordEdit->text().isEmpty());
    EXPECT_EQ(dialog.focusWidget(), dialog.m_PasswordEdit);
    // Keys typed without a click land in the field.
    QTest::keyClicks(QApplication::focusWidget(), "abc");
    EXPECT_EQ(dialog.m_PasswordEdit->text(), "abc");
}

TEST_F(PasswordDialog, ShowsOneStarPerCharacter) {
    Open();
    QTest::keyClicks(dialog.m_PasswordEdit, "pel ican");
    EXPECT_EQ(dialog.m_PasswordEdit->displayText(), QString(8, QLatin1Char('*')));
    EXPECT_EQ(dialog.m_PasswordEdit->text(), "pel ican");
}

TEST_F(PasswordDialog, TabGoesFromTheFieldToOkThenCancel) {
    Open();
    QTest::keyClick(dialog.m_PasswordEdit, Qt::Key_Tab);
    EXPECT_EQ(dialog.focusWidget(), dialog.m_OkButton);
    QTest::keyClick(dialog.m_OkButton, Qt::Key_Tab);
    EXPECT_EQ(dialog.focusWidget(), dialog.m_CancelButton);
}

TEST_F(PasswordDialog, KeysAndButtonsEndTheDialogWithTheirResult) {
    struct Row {
        const char* name;
        std::function<void(TCodeDownPassDispDlg&)> act;
        int result;
    };
    const Row rows[] = {
        {"Enter in the field accepts",
         [](auto& d) { QTest::keyClick(d.m_PasswordEdit, Qt::Key_Return); }, QDialog::Accepted},
        {"keypad Enter accepts", [](auto& d) { QTest::keyClick(d.m_PasswordEdit, Qt::Key_Enter); },
         QDialog::Accepted},
        {"Escape rejects", [](auto& d) { QTest::keyClick(d.m_PasswordEdit, Qt::Key_Escape); },
         QDialog::Rejected},
        {"OK clicked accepts", [](auto& d) { QTest::mouseClick(d.m_OkButton, Qt::LeftButton); },
         QDialog::Accepted},
        {"Cancel clicked rejects",
         [](auto& d) { QTest::mouseClick(d.m_CancelButton, Qt::LeftButton); }, QDialog::Rejected},
        {"closing the window rejects", [](auto& d) { d.close(); }, QDialog::Rejected},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TCodeDownPassDispDlg d;
        QSignalSpy finished(&d, &QDialog::finished);
        d.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        QTest::keyClicks(d.m_PasswordEdit, "marigold");
        row.act(d);
        ASSERT_EQ(finished.size(), 1);
        EXPECT_EQ(finished.front().front().toInt(), row.result);
        EXPECT_FALSE(d.isVisible());
        // The text stays readable after the dialog closed, whichever way.
        EXPECT_EQ(ReadPassword(d), "marigold");
    }
}

TEST(ReadPassword, TrimsOnlyOuterCharactersOfCode32OrBelow) {
    struct Row {
        const char* name;
        QString typed;
        std::string read;
    };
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
    TCodeDownPassDispDlg dialog;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        dialog.m_PasswordEdit->setText(row.typed);
        ASSERT_EQ(dialog.m_PasswordEdit->text(), row.typed);
        EXPECT_EQ(ReadPassword(dialog), row.read);
    }
}

} // namespace
