/*
 * Lays out one history record as a one-page PDF and puts the file in place by rename.
 * WriteUpdateReport settles the target, opens a temporary file beside it and hands a QPdfWriter on
 * that file to Draw. Draw runs LayOut over a TPage that only measures, shrinking the scale as
 * needed, then once more over a TPage that paints; sharing the code keeps the positions of both
 * passes the same. LatestUpdate finds the record to print, and ReportApplication makes the GUI
 * application that has to exist before anything is drawn.
 */
#include "report/UpdateReport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextOption>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <span>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "passwords/PasswordTexts.h"
#include "qt/TextRegistry.h"
#include "qt/Translations.h"
#include "report/ReportTexts.h"
#include "session/SessionOutcome.h"
#include "texts/PlatformTexts.h"

namespace {

// The report's own words, in the context "UpdateReport".
struct TReportText {
    // This context has to match the one in the QT_TRANSLATE_NOOP calls below: those only mark the
    // words, and OutcomeText looks them up here at run time.
    Q_DECLARE_TR_FUNCTIONS(UpdateReport)
};

QString Shown(const TOperatorText& text) {
    return QString::fromStdString(ComposeText(text, OperatorTextTranslator()));
}

// Words from a file: a control character would be drawn as a box. Line
// breaks stay line breaks.
QString Printable(QString text) {
    // `text` is a copy, so the caller's string stays as it was. The line break is tested first
    // because it is itself a control character and would otherwise become a space: "a\tb\nc" turns
    // into "a b", a line separator and "c".
    for (QChar& c : text) {
        if (c == QLatin1Char('\n'))
            c = QChar::LineSeparator;
        else if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return text;
}

QString Printable(const std::string& text) {
    return Printable(QString::fromStdString(text));
}

// What a cell without a value shows.
const QString Missing = QStringLiteral("\u2014");

// What became of the update, for the radio's owner: the outcome's name is for
// scripts. An ending that may leave the radio without working firmware says
// after it whether this one did, as the technician was told.
const char* OutcomeWords(const std::string& outcome, bool flashTouched) {
    if (outcome == InProgressOutcome)
        return QT_TRANSLATE_NOOP("UpdateReport", "Still running when this report was made");
    if (outcome == CutShortOutcome)
        return QT_TRANSLATE_NOOP("UpdateReport",
                                 "Cut short: the program ended before the update did.");
    const std::optional<TSessionOutcome> named = OutcomeNamed(outcome);
    if (!named)
        return nullptr;
    switch (*named) {
    case soSuccess:
        return QT_TRANSLATE_NOOP("UpdateReport", "Updated successfully");
    case soWithdrawn:
        return QT_TRANSLATE_NOOP("UpdateReport", "Not updated: no password was given");
    case soWrongPassword:
        return QT_TRANSLATE_NOOP("UpdateReport", "Not updated: the password was wrong");
    case soSettingsProblem:
        return QT_TRANSLATE_NOOP("UpdateReport", "Not updated: the settings could not be used");
    case soFileProblem:
        // The first wording ends in a full stop because OutcomeText can add a sentence about the
        // firmware after it. The second stands alone: LeftHalfWrittenBy gives nothing for this
        // outcome while the flash is untouched.
        return flashTouched
                   ? QT_TRANSLATE_NOOP("UpdateReport",
                                       "Failed: the firmware could not be read or sent whole.")
                   : QT_TRANSLATE_NOOP("UpdateReport",
                                       "Not updated: the firmware could not be read or sent");
    case soPortProblem:
        return QT_TRANSLATE_NOOP("UpdateReport", "Not updated: the port could not be used");
    case soNoAnswer:
        return flashTouched
                   ? QT_TRANSLATE_NOOP("UpdateReport", "Failed: the radio stopped answering.")
                   : QT_TRANSLATE_NOOP("UpdateReport", "Not updated: the radio did not answer");
    case soWrongRadio:
        return QT_TRANSLATE_NOOP("UpdateReport", "Not updated: the firmware is not for this radio");
    case soTransferFailed:
        return QT_TRANSLATE_NOOP("UpdateReport", "Failed: the firmware did not arrive intact.");
    case soStopped:
        return QT_TRANSLATE_NOOP("UpdateReport", "Stopped before its end.");
    case soBusy:
        return QT_TRANSLATE_NOOP("UpdateReport", "Not updated: another update was running");
    case soCableLost:
        return QT_TRANSLATE_NOOP("UpdateReport",
                                 "Failed: the cable or the radio was disconnected.");
    case soUnexpectedError:
        if (flashTouched)
            return QT_TRANSLATE_NOOP("UpdateReport", "Failed: an unexpected error.");
        [[fallthrough]];
    case soUsageError:
    case soOutcomeCount:
        return QT_TRANSLATE_NOOP("UpdateReport", "Not updated: an unexpected error");
    }
    return nullptr;
}

// Whether the outcome's words are followed by what became of the firmware:
// for every ending that may leave the radio half-written, and a record cut
// short, whose phase the record keeps.
std::optional<bool> LeftHalfWrittenBy(const std::string& outcome, bool flashTouched) {
    if (outcome == CutShortOutcome)
        return flashTouched;
    const std::optional<TSessionOutcome> named = OutcomeNamed(outcome);
    // An empty optional means that nothing is added, which differs from false: false adds the
    // sentence that the firmware was not changed.
    if (!named || !OutcomeRow(*named).MayLeaveRadioHalfWritten)
        return std::nullopt;
    // "Not updated: ..." says it already.
    if (!flashTouched && (*named == soFileProblem || *named == soNoAnswer))
        return std::nullopt;
    return LeftHalfWritten(*named, flashTouched);
}

// Joins the outcome's words and, where LeftHalfWrittenBy has a value, a second sentence. A record
// cut short with the flash untouched reads "Cut short: the program ended before the update did.
// The radio's firmware was not changed."
QString OutcomeText(const std::string& outcome, bool flashTouched) {
    const char* words = OutcomeWords(outcome, flashTouched);
    QString text = words ? TReportText::tr(words) : Printable(outcome);
    // The condition asks whether there is a value, not whether it is true; a held false enters too
    // and picks the second sentence.
    if (const std::optional<bool> halfWritten = LeftHalfWrittenBy(outcome, flashTouched))
        text += " " + (*halfWritten ? TReportText::tr("The radio may be left without working "
                                                      "firmware: update it again before it is "
                                                      "used.")
                                    : TReportText::tr("The radio's firmware was not changed."));
    return text;
}

// The record keeps what the technician was shown in English; a whole text of
// the table reads in the installed language again.
QString RecordText(const std::string& text) {
    const std::span<const TTextTable> session = SessionTextTables();
    std::vector<TTextTable> tables(session.begin(), session.end());
    tables.push_back(ReportTexts());
    for (const TTextTable& table : tables)
        for (const TTextDefinition* definition : table) {
            const char* source = definition->Source;
            // otNone and otVerbatim are excluded by address, not by wording. A source with a '%'
            // placeholder is passed over, because the record holds it with its arguments filled in
            // and Text(*definition) here would have none to give.
            if (definition != &otNone && definition != &otVerbatim && text == source &&
                !std::strchr(source, '%'))
                return Shown(Text(*definition));
        }
    return Printable(text);
}

// Local time with its offset from UTC, the month in words.
QString LocalTime(std::chrono::system_clock::time_point time) {
    const qint64 ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    // The offset is the one in force at `time`, so a winter update printed in summer keeps its
    // winter offset.
    const int offset = local.offsetFromUtc();
    // The sign is written separately, so the division works on the absolute value: an offset of
    // -12600 seconds gives 210 minutes, then 3 and 30, shown as "UTC-03:30".
    const int minutes = std::abs(offset) / 60;
    const QString zone = QStringLiteral("UTC%1%2:%3")
                             .arg(offset < 0 ? QStringLiteral("-") : QStringLiteral("+"))
                             .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                             .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return OperatorLocale().toString(local, TReportText::tr("d MMMM yyyy, HH:mm:ss")) + " (" +
           zone + ")";
}

QString Duration(const TSessionRecord& record) {
    if (!record.Ended)
        return Missing;
    const double seconds = std::max(0.0, record.DurationSeconds());
    const QLocale locale = OperatorLocale();
    // One decimal would round 59.97 to "60.0 s", so from 59.95 the other form takes over: 59.9
    // stays "59.9 s", and 59.97 becomes "1 min 0 s".
    if (seconds < 59.95)
        return TReportText::tr("%1 s").arg(locale.toString(seconds, 'f', 1));
    // Rounded before it is split, so 119.6 becomes 120 and reads "2 min 0 s"; rounding the
    // remainder alone would give "1 min 60 s".
    const qint64 whole = std::llround(seconds);
    return TReportText::tr("%1 min %2 s").arg(locale.toString(whole / 60)).arg(whole % 60);
}

struct TVersionRow {
    std::string Key;
    QString Label;
    QString Before;
    QString After;
};

// Before and after side by side, in the panel's order; a key only one of the
// readings holds has a row too.
std::vector<TVersionRow> VersionRows(const TSessionRecord& record) {
    std::vector<TVersionRow> rows;
    const auto add = [&](const std::vector<TVersionLine>& lines, QString TVersionRow::*column) {
        for (const TVersionLine& line : lines) {
            auto row = std::find_if(rows.begin(), rows.end(),
                                    [&](const TVersionRow& made) { return made.Key == line.Key; });
            if (row == rows.end()) {
                rows.push_back(
                    TVersionRow{line.Key, Printable(Shown(line.Heading)), Missing, Missing});
                // push_back may move the vector's storage, which leaves the iterator from find_if
                // invalid, so it is taken afresh.
                row = rows.end() - 1;
            }
            (*row).*column = Printable(Shown(line.Value));
        }
    };
    // The earlier reading sets the order; keys found only in the later one follow at the end. With
    // a and b before and b and c after, the rows are a, b, c, with a dash where a reading lacks
    // the key.
    add(record.VersionsBefore, &TVersionRow::Before);
    add(record.VersionsAfter, &TVersionRow::After);
    return rows;
}

const QColor LabelColor(0x44, 0x44, 0x44);
const QColor RuleColor(0x99, 0x99, 0x99);

// One page, laid out from the top: measured first, then drawn at the size
// at which all of it fits, so that no long value is cut off.
class TPage {
  public:
    TPage(QPainter& painter, const QRectF& area, double scale, bool draw)
        : m_Painter(painter), m_Area(area), m_Scale(scale), m_Draw(draw), m_Y(area.top()) {
        m_Option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_Body = QGuiApplication::font();
        m_Body.setPointSizeF(10 * scale);
        // No ligatures: words copied from the page are the words written.
        m_Body.setStyleStrategy(QFont::PreferNoShaping);
        m_Bold = m_Body;
        m_Bold.setBold(true);
        // A digest's letters and numbers one width each, easy to compare.
        m_Fixed = QFont(QStringLiteral("monospace"));
        m_Fixed.setStyleHint(QFont::TypeWriter);
        m_Fixed.setStyleStrategy(QFont::PreferNoShaping);
        m_Fixed.setPointSizeF(8.5 * scale);
    }

    double Bottom() const { return m_Y; }

    // Put draws at m_Y without moving it, and Advance moves on afterwards. Keeping the two apart
    // is what lets Field and Versions set several cells on one line.
    void Title(const QString& text) {
        QFont font = m_Bold;
        font.setPointSizeF(18 * m_Scale);
        Advance(Put(m_Area.left(), m_Area.width(), text, font, Qt::black));
        Gap(2);
    }

    void Heading(const QString& text) {
        Gap(5);
        QFont font = m_Bold;
        font.setPointSizeF(12 * m_Scale);
        Advance(Put(m_Area.left(), m_Area.width(), text, font, Qt::black));
        Rule();
        Gap(1.5);
    }

    // A label and its value beside it; the value wraps within its column.
    void Field(const QString& label, const QString& value, const QFont* font = nullptr) {
        // The label column gives up the gap from its own side. On A4 with 18 mm margins, 174 mm
        // wide, it has 52.2 mm: at full scale labels wrap at 49.2 mm, and values have 121.8 mm.
        const double labelWidth = m_Area.width() * 0.3;
        const double gap = Mm(3);
        const double labelHeight = Put(m_Area.left(), labelWidth - gap, label, m_Body, LabelColor);
        const double valueHeight =
            Put(m_Area.left() + labelWidth, m_Area.width() - labelWidth,
                value.isEmpty() ? Missing : value, font ? *font : m_Body, Qt::black);
        Advance(std::max(labelHeight, valueHeight));
        Gap(1.5);
    }

    void Versions(const std::vector<TVersionRow>& rows) {
        const double labelWidth = m_Area.width() * 0.4;
        const double valueWidth = (m_Area.width() - labelWidth) / 2;
        const double gap = Mm(3);
        const auto row = [&](const QString& label, const QString& before, const QString& after,
                             const QFont& font, const QColor& labelColor) {
            const double left = m_Area.left();
            const double height =
                std::max({Put(left, labelWidth - gap, label, font, labelColor),
                          Put(left + labelWidth, valueWidth - gap, before, font, Qt::black),
                          Put(left + labelWidth + valueWidth, valueWidth, after, font, Qt::black)});
            Advance(height);
            Gap(1);
        };
        row(QString(), TReportText::tr("Before the update"), TReportText::tr("After the update"),
            m_Bold, LabelColor);
        for (const TVersionRow& version : rows)
            row(version.Label, version.Before, version.After, m_Body, LabelColor);
    }

    void Note(const QString& text) {
        Gap(1);
        Advance(Put(m_Area.left(), m_Area.width(), text, m_Body, LabelColor));
    }

    // Small words at the foot of the page, whatever stands above them.
    double Footer(const QString& text) {
        QFont font = m_Body;
        font.setPointSizeF(8 * m_Scale);
        const double height = Measure(m_Area.width(), text, font);
        const double top = m_Area.bottom() - height;
        if (m_Draw) {
            m_Painter.setPen(QPen(RuleColor, Mm(0.2)));
            m_Painter.drawLine(QPointF(m_Area.left(), top - Mm(2)),
                               QPointF(m_Area.right(), top - Mm(2)));
            // Put draws at m_Y, so the position is lent to the foot of the page and given back;
            // otherwise the title would start down there.
            const double y = m_Y;
            m_Y = top;
            Put(m_Area.left(), m_Area.width(), text, font, LabelColor);
            m_Y = y;
        }
        return height + Mm(4);
    }

    const QFont& Fixed() const { return m_Fixed; }
    const QFont& Bold() const { return m_Bold; }

  private:
    double Mm(double millimetres) const {
        return millimetres * m_Painter.device()->logicalDpiY() / 25.4 * m_Scale;
    }

    void Gap(double millimetres) { m_Y += Mm(millimetres); }
    void Advance(double height) { m_Y += height; }

    void Rule() {
        Gap(1);
        if (m_Draw) {
            m_Painter.setPen(QPen(RuleColor, Mm(0.3)));
            m_Painter.drawLine(QPointF(m_Area.left(), m_Y), QPointF(m_Area.right(), m_Y));
        }
    }

    double Measure(double width, const QString& text, const QFont& font) {
        // The font stays set on the painter, and Put relies on that: it draws right after
        // measuring and sets no font itself.
        m_Painter.setFont(font);
        const double line = QFontMetricsF(font, m_Painter.device()).lineSpacing();
        // An empty text still takes one line. The 1e7 is a height far beyond the page, so that the
        // width alone decides the wrapping.
        return std::max(line,
                        m_Painter.boundingRect(QRectF(0, 0, width, 1e7), text, m_Option).height());
    }

    // Draws `text` wrapped into `width` at the current line; its height.
    double Put(double left, double width, const QString& text, const QFont& font,
               const QColor& color) {
        const double height = Measure(width, text, font);
        if (m_Draw) {
            m_Painter.setPen(color);
            m_Painter.drawText(QRectF(left, m_Y, width, height), text, m_Option);
        }
        return height;
    }

    QPainter& m_Painter;
    const QRectF m_Area;
    // Shrinks fonts and millimetre distances, not column widths, which are shares of m_Area;
    // smaller text therefore also gets more characters on a line.
    const double m_Scale;
    const bool m_Draw;
    double m_Y;
    QTextOption m_Option;
    QFont m_Body, m_Bold, m_Fixed;
};

// Lays the report out on `page`; where it ends.
double LayOut(TPage& page, const THistoryRecord& entry) {
    const TSessionRecord& record = entry.Record;
    // Footer leaves m_Y as it was, so it can come before the title. Its height is added to the
    // body's end in the return value, which tells Draw whether the two would overlap.
    const double footer = page.Footer(
        entry.RecordId.empty()
            ? TReportText::tr("Made with Brantwick")
            : TReportText::tr("Made with Brantwick from record %1").arg(Printable(entry.RecordId)));
    page.Title(TReportText::tr("Firmware Update Report"));
    page.Field(TReportText::tr("Radio serial number"), Printable(record.SerialNumber()),
               &page.Bold());
    page.Field(TReportText::tr("Date and time"), LocalTime(record.StartedAt));
    page.Field(TReportText::tr("Duration"), Duration(record));
    page.Field(TReportText::tr("Outcome"), OutcomeText(entry.Outcome, record.FlashTouched),
               &page.Bold());
    // A record read from history holds its message as verbatim words, so they are composed without
    // a translator first and RecordText then looks for a translation.
    page.Field(TReportText::tr("Message"), RecordText(ComposeText(record.Result.Message)));

    page.Heading(TReportText::tr("Firmware"));
    page.Field(TReportText::tr("Label"), Printable(Shown(record.Firmware.DisplayText())));
    page.Field(TReportText::tr("Set SHA-256"), Printable(record.Firmware.SetSha256), &page.Fixed());

    page.Heading(TReportText::tr("Radio versions"));
    const std::vector<TVersionRow> rows = VersionRows(record);
    if (rows.empty())
        page.Note(TReportText::tr("The radio's versions were not read."));
    else
        page.Versions(rows);
    if (record.VersionsAfter.empty() && !record.AfterReading.Empty())
        page.Note(
            TReportText::tr("After the update: %1").arg(Printable(Shown(record.AfterReading))));

    page.Heading(TReportText::tr("Done by"));
    page.Field(TReportText::tr("Technician"), Printable(record.Operator));
    page.Field(TReportText::tr("Station"), Printable(record.Station));
    return page.Bottom() + footer;
}

bool Draw(QPdfWriter& writer, const THistoryRecord& entry) {
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const QRectF area = writer.pageLayout().paintRectPixels(writer.resolution());
    // The painter's origin is already inside the margins, so the area is moved to 0,0; keeping its
    // offset would add the margins twice.
    const QRectF page(0, 0, area.width(), area.height());
    // Smaller until it fits: long values take more lines, never another page.
    double scale = 1;
    for (int attempt = 0; attempt < 8; ++attempt) {
        TPage measured(painter, page, scale, false);
        const double height = LayOut(measured, entry);
        if (height <= page.bottom() || scale <= 0.4)
            break;
        // Smaller text takes fewer lines as well as lower ones, so height goes roughly with the
        // square of the scale and the root estimates the step. A layout 25% too tall gives about
        // 0.894. One 2% too tall would give 0.99, so the 0.95 cap forces a real step; 0.4 is the
        // floor.
        scale = std::max(0.4, scale * std::min(0.95, std::sqrt(page.bottom() / height)));
    }
    TPage drawn(painter, page, scale, true);
    LayOut(drawn, entry);
    // Ending the painter writes the last parts of the PDF, so this has to come before
    // WriteUpdateReport flushes the file.
    return painter.end();
}

TTextId KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return otKindFolder;
    if (S_ISFIFO(mode))
        return otKindFifo;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return otKindDevice;
    if (S_ISSOCK(mode))
        return otKindSocket;
    return otKindNotFile;
}

TOperatorText NotWritten(const QString& path, TTextArgument why) {
    return Text(otReportNotWritten, {path.toStdString(), std::move(why)});
}

} // namespace

TOperatorText WriteUpdateReport(const THistoryRecord& entry, const QString& path) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return NotWritten(path, Text(otReportNotDrawn));
    // Through a link to the file it names, as an editor saves.
    const QFileInfo given(path);
    // A link that leads nowhere has no canonical path, so its own path becomes the target, as for
    // a plain file.
    const QString target = given.isSymLink() && !given.canonicalFilePath().isEmpty()
                               ? given.canonicalFilePath()
                               : given.absoluteFilePath();
    const QByteArray targetName = QFile::encodeName(target);
    struct stat status {};
    // A missing target just means a new report. Any other stat error, such as a folder that may
    // not be searched, ends the work before a temporary file exists.
    if (::stat(targetName.constData(), &status) == 0) {
        if (!S_ISREG(status.st_mode))
            return Text(otInputNotRegular, {path.toStdString(), Text(KindOf(status.st_mode))});
    } else if (errno != ENOENT) {
        return NotWritten(path, std::strerror(errno));
    }

    // Beside it, so the rename never crosses a file system.
    const QFileInfo final(target);
    // For report.pdf the template is ".report.pdf.XXXXXX" in the same folder; mkostemp writes the
    // final letters over the X's in this buffer, which then holds the name to rename or unlink.
    QByteArray temporary =
        QFile::encodeName(final.absolutePath() + "/." + final.fileName() + ".XXXXXX");
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return NotWritten(path, std::strerror(errno));
    // For failures while fd is open. Callers read errno in the argument, before close and unlink
    // can overwrite it.
    const auto fail = [&](TTextArgument why) {
        ::close(fd);
        ::unlink(temporary.constData());
        return NotWritten(path, std::move(why));
    };
    // A document for others: readable by all, whatever the umask made.
    if (::fchmod(fd, 0644) != 0)
        return fail(std::strerror(errno));
    {
        QFile file;
        // DontCloseHandle leaves fd to this function: the QFile ends with this block, and fsync
        // and close still need the descriptor after it.
        if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
            return fail(file.errorString().toStdString());
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Portrait);
        writer.setPageMargins(QMarginsF(18, 16, 18, 14), QPageLayout::Millimeter);
        writer.setResolution(300);
        writer.setTitle(TReportText::tr("Firmware Update Report") + " " +
                        Printable(entry.Record.SerialNumber()));
        writer.setCreator(QStringLiteral("Brantwick"));
        if (!Draw(writer, entry))
            return fail(Text(otReportNotDrawn));
        // Write errors during painting, such as a full disk, are kept in the QFile, so they are
        // asked for here after the last buffered bytes are pushed out.
        if (!file.flush() || file.error() != QFileDevice::NoError)
            return fail(file.errorString().toStdString());
    }
    // The data reaches the disk before the rename; in the other order a crash could leave the name
    // pointing at an incomplete report.
    if (::fsync(fd) != 0)
        return fail(std::strerror(errno));
    // From here fd is spent, so fail() no longer fits: it would close the descriptor a second
    // time. The branches below clean up themselves and save errno before unlink can change it.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return NotWritten(path, std::strerror(error));
    }
    if (::rename(temporary.constData(), targetName.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return NotWritten(path, std::strerror(error));
    }
    return {};
}

std::optional<THistoryRecord> LatestUpdate(THistorySource& source, const std::string& serialNumber,
                                           TOperatorText& problem) {
    THistoryFilter filter;
    filter.SerialNumber = serialNumber;
    filter.Kind = "update";
    filter.Limit = 1;
    std::optional<THistoryRecord> found;
    const bool read = source.Read(
        filter,
        [&](const THistoryRecord& entry, const THistoryPosition&) {
            found = entry;
            return false;
        },
        problem);
    if (read && !found)
        problem = Text(otNoUpdateRecorded, {serialNumber});
    return read ? found : std::nullopt;
}

// Qt keeps using argc and argv for as long as the application lives, so both must outlive the
// returned object.
std::unique_ptr<QCoreApplication> ReportApplication(int& argc, char** argv) {
    // Fonts need a GUI application; a page drawn for a file needs no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The constructor picks the platform from the environment, so the variable has to be set
    // first; it replaces any value the caller's environment had.
    return std::make_unique<QGuiApplication>(argc, argv);
}
