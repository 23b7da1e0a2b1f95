#include "window/PortDoctorDialog.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>
#include <exception>

#include "platform/PortDirectory.h"
#include "platform/SafeText.h"
#include "qt/Translations.h"
#include "window/ControlNames.h"

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(ShownSafe(text));
}

QString Composed(const TOperatorText& text) {
    QString composed = Q(ComposeText(text, OperatorTextTranslator()));
    if (!composed.isEmpty())
        composed[0] = composed[0].toUpper();
    return composed;
}

QLabel* SelectableLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

// What the checks came back with, or why they did not.
struct TExamined {
    std::optional<TDoctorReport> Report;
    QString Failure;
};

} // namespace

TPortDoctorDialog::TPortDoctorDialog(const TPortChoice& port, TExamine examine, QWidget* parent)
    : QDialog(parent), m_Port(port), m_Examine(std::move(examine)) {
    setObjectName(ControlName::PortDoctorDialog);
    setWindowTitle(tr("Check Port %1").arg(Q(port.Name)));
    auto* column = new QVBoxLayout(this);
    m_About = SelectableLabel({}, this);
    m_About->setObjectName(ControlName::PortDoctorAbout);
    column->addWidget(m_About);
    m_Findings = new QWidget(this);
    m_Findings->setObjectName(ControlName::PortDoctorFindings);
    m_FindingRows = new QVBoxLayout(m_Findings);
    m_FindingRows->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_Findings, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_CheckAgain = buttons->addButton(tr("Check &Again"), QDialogButtonBox::ActionRole);
    m_CheckAgain->setObjectName(ControlName::PortDoctorCheckAgain);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_CheckAgain, &QPushButton::clicked, this, [this] { CheckAgain(); });
    setMinimumWidth(fontMetrics().averageCharWidth() * 70);
    CheckAgain();
}

TPortDoctorDialog::~TPortDoctorDialog() = default;

void TPortDoctorDialog::CheckAgain() {
    m_Checking = true;
    m_CheckAgain->setEnabled(false);
    const int round = ++m_Round;
    m_About->setText(tr("Checking %1 (%2)...").arg(Q(m_Port.Name), Q(m_Port.Device)));
    ClearFindings();
    // Never waited for: a check stuck in the kernel must hold up neither the
    // window nor the program's end. Its answer finds the dialog through a
    // guard. A QThread, as udev's monitor wants one.
    QThread* checks = QThread::create(
        [examine = m_Examine, dialog = QPointer<TPortDoctorDialog>(this), round]() mutable {
            TExamined examined;
            try {
                examined.Report = examine();
            } catch (const std::exception& error) {
                examined.Failure = QString::fromLocal8Bit(error.what());
            } catch (...) {
                examined.Failure = QStringLiteral("?");
            }
            QCoreApplication* application = QCoreApplication::instance();
            if (!application)
                return;
            QMetaObject::invokeMethod(
                application,
                [dialog = std::move(dialog), round, examined = std::move(examined)] {
                    if (!dialog || dialog->m_Round != round)
                        return;
                    if (examined.Report) {
                        dialog->ShowReport(*examined.Report);
                    } else {
                        dialog->m_Checking = false;
                        dialog->m_CheckAgain->setEnabled(true);
                        dialog->m_About->setText(
                            tr("The checks of %1 failed: %2")
                                .arg(Q(dialog->m_Port.Name), Q(examined.Failure.toStdString())));
                        emit dialog->Examined();
                    }
                },
                Qt::QueuedConnection);
        });
    connect(checks, &QThread::finished, checks, &QObject::deleteLater);
    checks->start();
}

void TPortDoctorDialog::ClearFindings() {
    while (QLayoutItem* item = m_FindingRows->takeAt(0)) {
        if (QLayout* row = item->layout())
            while (QLayoutItem* part = row->takeAt(0)) {
                delete part->widget();
                delete part;
            }
        delete item->widget();
        delete item;
    }
}

void TPortDoctorDialog::AddFinding(const QString& verdict, const QString& fix, bool problem) {
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(m_Findings);
    icon->setObjectName(problem ? ControlName::PortDoctorProblemIcon
                                : ControlName::PortDoctorNoteIcon);
    const int size = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    icon->setPixmap(style()
                        ->standardIcon(problem ? QStyle::SP_MessageBoxWarning
                                               : QStyle::SP_MessageBoxInformation,
                                       nullptr, this)
                        .pixmap(size, size));
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon);
    auto* words = new QVBoxLayout;
    QLabel* verdictLabel = SelectableLabel(verdict, m_Findings);
    verdictLabel->setObjectName(ControlName::PortDoctorVerdict);
    QFont bold = verdictLabel->font();
    bold.setBold(true);
    verdictLabel->setFont(bold);
    words->addWidget(verdictLabel);
    if (!fix.isEmpty()) {
        QLabel* fixLabel = SelectableLabel(tr("Fix: %1").arg(fix), m_Findings);
        fixLabel->setObjectName(ControlName::PortDoctorFix);
        words->addWidget(fixLabel);
    }
    auto* holder = new QWidget(m_Findings);
    holder->setLayout(words);
    words->setContentsMargins(0, 0, 0, 0);
    row->addWidget(holder, 1);
    m_FindingRows->addLayout(row);
}

void TPortDoctorDialog::ShowReport(const TDoctorReport& report) {
    m_Checking = false;
    m_CheckAgain->setEnabled(true);
    m_Report = report;
    QString about = QStringLiteral("%1  %2").arg(Q(m_Port.Name), Q(report.Device));
    if (!report.Driver.empty())
        about += "  " + tr("driver %1").arg(Q(report.Driver));
    if (!report.UsbId.empty())
        about += "  " + tr("USB %1").arg(Q(report.UsbId));
    m_About->setText(about);
    ClearFindings();
    for (const TDoctorFinding& finding : report.Findings)
        AddFinding(Composed(finding.Verdict), Composed(finding.Fix), !finding.Note);
    if (Problems(report).empty())
        AddFinding(tr("No problems found."), {}, false);
    adjustSize();
    emit Examined();
}

QAction* MakePortCheckAction(QWidget& owner, const TPortDirectory& directory,
                             std::function<TPortChoice()> port) {
    auto* action = new QAction(TPortDoctorDialog::tr("&Check Port..."), &owner);
    action->setObjectName(ControlName::CheckPortCommand);
    QObject::connect(
        action, &QAction::triggered, &owner, [&owner, &directory, port = std::move(port)] {
            const TPortChoice chosen = port();
            auto* dialog = new TPortDoctorDialog(
                chosen, [&directory, chosen] { return directory.Examine(chosen); }, owner.window());
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->show();
        });
    return action;
}

void OfferPortCheck(QWidget& widget, const TPortDirectory& directory,
                    std::function<TPortChoice()> port) {
    widget.addAction(MakePortCheckAction(widget, directory, std::move(port)));
    widget.setContextMenuPolicy(Qt::ActionsContextMenu);
}
