#include "window/PasswordDialog.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "passwords/PasswordInput.h"
#include "window/ControlNames.h"
#include "window/OperatorDialogs.h"

TPasswordDialog::TPasswordDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle(tr("Radio Code Update - Factory Intended Feature"));

    m_PasswordPanel = new QFrame(this);
    m_PasswordPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_PromptLabel = new QLabel(tr("Please enter your password:"), m_PasswordPanel);
    m_PasswordField = new QLineEdit(m_PasswordPanel);
    m_PasswordField->setEchoMode(QLineEdit::Password);
    // The style's own mask character varies between desktops; the operator
    // expects stars.
    m_PasswordField->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    m_PasswordField->setMinimumWidth(265);
    m_PasswordField->setAccessibleName(tr("Factory password"));
    m_PromptLabel->setBuddy(m_PasswordField);

    auto* panelLayout = new QVBoxLayout(m_PasswordPanel);
    panelLayout->setContentsMargins(8, 8, 8, 12);
    panelLayout->setSpacing(12);
    panelLayout->addWidget(m_PromptLabel);
    panelLayout->addWidget(m_PasswordField);

    m_OkButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), tr("OK"), this);
    m_CancelButton =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), tr("Cancel"), this);
    // Enter in the field presses OK. Cancel is not auto-default, so gaining the focus does not
    // make it the default button in OK's place.
    m_OkButton->setDefault(true);
    m_OkButton->setAutoDefault(true);
    m_CancelButton->setAutoDefault(false);
    m_OkButton->setMinimumWidth(75);
    m_CancelButton->setMinimumWidth(75);
    connect(m_OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_OkButton);
    buttons->addWidget(m_CancelButton);
    buttons->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(15);
    layout->addWidget(m_PasswordPanel, 1);
    layout->addLayout(buttons);
    // The dialog keeps the size its contents ask for, so it follows the font and cannot be resized
    // by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_PromptLabel->setObjectName(ControlName::PasswordPrompt);
    m_PasswordField->setObjectName(ControlName::PasswordField);
    m_OkButton->setObjectName(ControlName::PasswordOk);
    m_CancelButton->setObjectName(ControlName::PasswordCancel);

    setTabOrder(m_PasswordField, m_OkButton);
    setTabOrder(m_OkButton, m_CancelButton);
}

void TPasswordDialog::FocusPasswordField() {
    // Unlike the Tab reason, this one does not select the field's text, so the next key adds to a
    // half-typed password instead of replacing it.
    m_PasswordField->setFocus(Qt::ActiveWindowFocusReason);
}

void TPasswordDialog::showEvent(QShowEvent* event) {
    // The base class places the dialog itself, so it runs first and the move below has the last
    // word.
    QDialog::showEvent(event);
    // Centre on the owner; a dialog without one is centred by the window system.
    if (QWidget* owner = parentWidget()) {
        const QRect area = owner->window()->frameGeometry();
        // Both centres are half extents, so their difference is the top left corner. An owner
        // frame at (100, 100) of 600 by 400 has its centre at (399, 299); a dialog of 400 by 120
        // has (199, 59) and goes to (200, 240).
        move(area.center() - rect().center());
    }
    FocusPasswordField();
}

void TPasswordDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The event comes on losing activation too; only a gain moves the focus, even from a button.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FocusPasswordField();
}

std::string TPasswordDialog::ReadPassword() const {
    QByteArray bytes = m_PasswordField->text().toUtf8();
    // Every byte of a multi-byte UTF-8 sequence is above 127, so trimming
    // bytes trims exactly the characters of code 32 or below.
    qsizetype first = 0;
    qsizetype last = bytes.size();
    // Without the cast a signed char above 127 would be negative and count as blank, cutting
    // accented letters. "  ab " gives first 2 and last 4, so two bytes remain; for blanks alone
    // first meets last and the result is empty.
    while (first < last && static_cast<unsigned char>(bytes[first]) <= 32)
        ++first;
    while (last > first && static_cast<unsigned char>(bytes[last - 1]) <= 32)
        --last;
    // On the heap from the start, so passing it on leaves no copy behind.
    std::string password;
    // 32 is more than common libraries keep inside the string object, where a move would leave the
    // characters behind. The full length is reserved, so append does not reallocate.
    password.reserve(std::max<size_t>(static_cast<size_t>(last - first), 32));
    password.append(bytes.constData() + first, static_cast<size_t>(last - first));
    // Must follow the append, which reads from these bytes.
    bytes.fill('\0');
    return password;
}

void TPasswordDialog::ClearPassword() {
    // setText starts the field's undo history afresh, which clear() would keep.
    m_PasswordField->setText(QString());
}

std::optional<std::string> ConfirmedPassword(TPasswordDialog& dialog, TOperatorDialogs& dialogs) {
    // From the first password on: Qt may keep what was typed in freed memory.
    KeepPasswordsOutOfCoreDumps();
    dialogs.RunPasswordDialog(dialog);
    const bool confirmed = dialog.result() == QDialog::Accepted;
    std::string typed = dialog.ReadPassword();
    dialog.ClearPassword();
    if (!confirmed) {
        WipePassword(typed);
        return std::nullopt;
    }
    return typed;
}
