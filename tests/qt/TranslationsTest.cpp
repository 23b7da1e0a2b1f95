#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cerrno>
#include <gtest/gtest.h>
#include <map>
#include <string>

#include "download/DownloadTexts.h"
#include "dsp/DspTexts.h"
#include "images/ImageAttributes.h"
#include "link/LinkResult.h"
#include "platform/PortDescription.h"
#include "platform/PortProbe.h"
#include "qt/PortMap.h"
#include "qt/Translations.h"
#include "session/SessionOutcome.h"
#include "session/SessionTexts.h"
#include "session/SlowAdapter.h"
#include "session/VersionText.h"
#include "tests/support/EveryText.h"
#include "texts/PlatformTexts.h"

namespace {

struct TEnvironmentRow {
    const char* name;
    std::map<std::string, QByteArray> variables;
    QString language;
};

// Stands in for the process environment: ChosenLanguage gets a lookup into the row's map, so the
// variables of the machine running the test have no influence. A missing name gives a default
// QByteArray, a name set to "" gives the empty value stored in the map.
QString LanguageFrom(const std::map<std::string, QByteArray>& variables) {
    return ChosenLanguage([&](const char* name) {
        const auto found = variables.find(name);
        return found == variables.end() ? QByteArray() : found->second;
    });
}

TEST(ChosenLanguage, FollowsTheLocaleVariablesInGettextOrder) {
    // With LC_ALL "en_US.UTF-8" and LANGUAGE "de:fr:en" the answer is "de": LANGUAGE wins and its
    // list is cut at the first colon. Elsewhere the codeset and modifier are dropped, as
    // "de_CH.UTF-8@euro" becomes "de_CH".
    const TEnvironmentRow rows[] = {
        {"nothing set", {}, "C"},
        {"LANG alone", {{"LANG", "de_DE.UTF-8"}}, "de_DE"},
        {"LC_MESSAGES over LANG",
         {{"LANG", "en_GB.UTF-8"}, {"LC_MESSAGES", "de_AT.UTF-8"}},
         "de_AT"},
        {"LC_ALL over LC_MESSAGES",
         {{"LC_MESSAGES", "en_US.UTF-8"}, {"LC_ALL", "de_CH.UTF-8@euro"}},
         "de_CH"},
        {"LANGUAGE over LC_ALL, its first entry",
         {{"LC_ALL", "en_US.UTF-8"}, {"LANGUAGE", "de:fr:en"}},
         "de"},
        {"an empty LANGUAGE counts as unset", {{"LANGUAGE", ""}, {"LANG", "de_DE.UTF-8"}}, "de_DE"},
        {"C.UTF-8 is English", {{"LANG", "C.UTF-8"}}, "C"},
        {"POSIX is English", {{"LC_ALL", "POSIX"}}, "C"},
        {"the pseudo-language", {{"LANGUAGE", "pseudo"}, {"LANG", "C.UTF-8"}}, "pseudo"},
    };
    for (const TEnvironmentRow& row : rows)
        EXPECT_EQ(LanguageFrom(row.variables), row.language) << row.name;
}

// The places (%1, %n) of a text, in order of their numbers; the accelerators
// (a single &) counted.
QStringList Places(const QString& text) {
    // Matches one digit, so "%12" counts as the place %1. The first % of "%%" is no place unless a
    // digit, L and a digit, or n follows the pair's second one.
    static const QRegularExpression place("%(?:L?[1-9]|n)");
    QStringList places;
    for (const QRegularExpressionMatch& match : place.globalMatch(text))
        places << match.captured();
    // Sorting lets a translation change the word order: "%2 of %1" equals "%1 of %2". Repeats stay
    // in the list, so a place used twice must be used twice in the translation too.
    places.sort();
    return places;
}

// Takes the text by value because remove() edits it in place. A doubled && is a literal ampersand
// and goes first: "&&&Start" leaves "&Start", which counts as one.
int Accelerators(QString text) {
    return static_cast<int>(text.remove("&&").count('&'));
}

TEST(PseudoText, IsLongerAndAccentedWithPlacesAndAcceleratorsKept) {
    std::vector<const TTextDefinition*> texts = EveryOwnText();
    texts.push_back(&otVerbatim);
    for (const TTextDefinition* text : texts) {
        const QString source = QString::fromUtf8(text->Source);
        SCOPED_TRACE(source.toStdString());
        const QString pseudo = PseudoText(source);
        EXPECT_GE(pseudo.size(), source.size() * 1.4);
        EXPECT_EQ(Places(pseudo), Places(source));
        EXPECT_EQ(Accelerators(pseudo), Accelerators(source));
        EXPECT_EQ(pseudo.count('\n'), source.count('\n'));
        if (source.contains(QRegularExpression("[A-Za-z]{2}"))) {
            EXPECT_TRUE(pseudo.contains(QRegularExpression("[^\\x00-\\x7f]")));
        }
    }
    EXPECT_EQ(PseudoText("&Start"), "&Sţàŕţ ~~");
    EXPECT_EQ(PseudoText("%1%% of %2"), "%1%% öƒ %2 ~~~");
    EXPECT_EQ(PseudoText(""), "");
}

struct TMessage {
    QString context;
    QString source;
    QStringList translations; // one, or a numerus form each
    QString type;             // empty when finished
};

// Reads the messages in file order. The checks inside are EXPECTs because a fatal ASSERT cannot be
// used in a function that returns a value; a caller has to check for an empty result itself.
std::vector<TMessage> ReadTs(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&file);
    std::vector<TMessage> messages;
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // The name comes before the messages of its context, so the last one read holds for the
        // messages that follow.
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            TMessage message{context, {}, {}, {}};
            // Visits the direct children of the message and ends at its closing tag. That works
            // because each branch consumes its child up to the end tag.
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("source")) {
                    message.source = xml.readElementText();
                } else if (xml.name() == QLatin1String("translation")) {
                    message.type = xml.attributes().value("type").toString();
                    QString text;
                    bool numerus = false;
                    while (xml.readNext() != QXmlStreamReader::EndElement ||
                           xml.name() != QLatin1String("translation")) {
                        if (xml.isCharacters())
                            text += xml.text();
                        if (xml.isStartElement() && xml.name() == QLatin1String("numerusform")) {
                            numerus = true;
                            message.translations << xml.readElementText();
                        }
                    }
                    // White space between plural forms also lands in text and is dropped here. An
                    // empty translation element without forms gives one empty string, not an empty
                    // list, so the test for empty translations sees it.
                    if (!numerus)
                        message.translations << text;
                } else {
                    xml.skipCurrentElement();
                }
            }
            messages.push_back(message);
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return messages;
}

const QString GermanTs = QStringLiteral(BRANTWICK_TRANSLATIONS_DIR "/brantwick_de.ts");

TEST(GermanTranslation, EveryTextIsFinishedAndKeepsPlacesAndAccelerators) {
    const std::vector<TMessage> messages = ReadTs(GermanTs);
    ASSERT_FALSE(messages.empty());
    for (const TMessage& message : messages) {
        SCOPED_TRACE((message.context + ": " + message.source).toStdString());
        // "unfinished", and lupdate's "obsolete" and "vanished" for texts gone.
        EXPECT_TRUE(message.type.isEmpty()) << message.type.toStdString();
        ASSERT_FALSE(message.translations.isEmpty());
        for (const QString& translation : message.translations) {
            EXPECT_FALSE(translation.isEmpty());
            // Holds for each plural form on its own: a singular form that drops %n fails.
            EXPECT_EQ(Places(translation), Places(message.source)) << translation.toStdString();
            EXPECT_EQ(Accelerators(translation), Accelerators(message.source))
                << translation.toStdString();
        }
    }
}

TEST(GermanTranslation, CoversEveryRowOfTheOperatorTextTable) {
    QMap<QString, QString> operatorTexts;
    for (const TMessage& message : ReadTs(GermanTs))
        if (message.context == OperatorTextContext && !message.translations.isEmpty())
            operatorTexts.insert(message.source, message.translations.front());
    // What is built into the program is what the .ts file says.
    const TTranslations german("de_DE");
    ASSERT_TRUE(german.Found());
    const TTextTranslator translate = OperatorTextTranslator();
    for (const TTextDefinition* text : EveryOwnText()) {
        const char* source = text->Source;
        SCOPED_TRACE(source);
        ASSERT_TRUE(operatorTexts.contains(QString::fromUtf8(source)));
        EXPECT_EQ(translate(*text, source),
                  operatorTexts.value(QString::fromUtf8(source)).toStdString());
    }
}

TTransferFailure Failure(TFailureKind kind, TTextId download, TOperatorText where) {
    TTransferFailure failure;
    failure.Kind = kind;
    failure.Download = download;
    failure.Where = std::move(where);
    return failure;
}

// The words the core puts into its sentences are texts of the table too: on
// screen they are in the sentence's language, while the log and --json keep
// the English of old.
TEST(GermanTranslation, FillsThePlacesOfASentenceInGermanToo) {
    TTransferFailure checksum =
        Failure(fkChecksum, otCodeDownload, Text(otWherePair, {Text(otImageLoader), "3"}));
    checksum.Resends = 4;
    TVersionBlock block{};
    const TAdapterLatency slow{"ftdi_sio: latency timer 16 ms", 16, "ttyUSB0"};
    TPortDescription pty;
    pty.PseudoTerminal = true;
    const struct {
        const char* name;
        TOperatorText text;
        std::string english;
        std::string german;
    } rows[] = {
        {"checksum in the loader", FailureMessage(checksum),
         "Code download failed: checksum mismatch (Loader, pair 3) after 4 resends.",
         "Code-Download fehlgeschlagen: Prüfsummenfehler (Loader, Paar 3) nach 4 Wiederholungen."},
        {"silent at a DSP page's end",
         FailureMessage(Failure(fkNoResponse, otDspDownload,
                                Text(otWhereEnd, {Text(otImagePage, {"2", "4"})}))),
         "Communication problem during DSP download: the radio stopped answering (page 2 of 4, "
         "end).",
         "Kommunikationsproblem beim DSP-Download: Das Funkgerät antwortet nicht mehr (Seite 2 von "
         "4, Ende)."},
        {"the code download named within a sentence",
         FailureMessage(Failure(fkNoResponse, otCodeDownload, Text(otWherePreparing))),
         "Communication problem during code download: the radio stopped answering (preparing the "
         "download).",
         "Kommunikationsproblem beim Code-Download: Das Funkgerät antwortet nicht mehr "
         "(Vorbereitung des Downloads)."},
        {"cable lost outside a download",
         FailureMessage(CableLost(otNone, Text(otWhereReadingVersions))),
         "Cable or radio disconnected while reading the radio's versions.",
         "Kabel oder Funkgerät getrennt (beim Lesen der Versionen des Funkgeräts)."},
        {"an update that ended after the erase began",
         WithFirmwareState(soCableLost, true,
                           FailureMessage(CableLost(otCodeDownload, Text(otWhereErasing)))),
         "Cable or radio disconnected during code download (erasing flash). The radio may be left "
         "without working firmware: update it again before it is used.",
         "Kabel oder Funkgerät beim Code-Download getrennt (Flash löschen). Das Funkgerät hat "
         "möglicherweise keine funktionsfähige Firmware mehr: Aktualisieren Sie es erneut, bevor "
         "es benutzt wird."},
        {"an update that ended before the erase",
         WithFirmwareState(soWrongPassword, false, Text(otWrongPassword)),
         "The password is not the factory password. The radio's firmware was not changed.",
         "Das Passwort ist nicht das Werkspasswort. Die Firmware des Funkgeräts wurde nicht "
         "verändert."},
        {"a port error without a device", FailureMessage(Failure(fkPort, otNone, {})),
         "COM port error on the port.", "COM-Port-Fehler an dem Port."},
        {"the slow adapter's cost", RoughDuration(std::chrono::seconds(122)), "about 2 minutes",
         "etwa 2 Minuten"},
        {"a version the radio does not have", FormatVersionLines(block, 0)[5].Value,
         "Not Applicable", "Entfällt"},
        {"the upgrade type", UpgradeTypeText(utApplicationBoot), "Application_Boot",
         "Anwendung und Boot"},
        {"an upgrade type past the table", UpgradeTypeText(200), "Unknown (200)",
         "Unbekannt (200)"},
        {"a pseudo-terminal in the port list", PortSummary(pty), "pseudo-terminal",
         "Pseudo-Terminal"},
        {"a port another program holds", DeviceErrorText(EBUSY, "/dev/ttyUSB0"),
         "in use by another program", "von einem anderen Programm belegt"},
        {"a port bound to a relative path",
         BoundPathProblem(QStringLiteral("Ports/COM2"), QStringLiteral("tty")),
         "The setting Ports/COM2 is not an absolute device path.",
         "Die Einstellung Ports/COM2 ist kein absoluter Gerätepfad."},
    };
    const TTranslations german("de_DE");
    ASSERT_TRUE(german.Found());
    const TTextTranslator translate = OperatorTextTranslator();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ComposeText(row.text), row.english);
        EXPECT_EQ(ComposeText(row.text, translate), row.german);
    }
    // The notice as a whole: the duration inside it is German as well.
    const std::string notice = ComposeText(SlowAdapterNotice(slow, {{7, 7, 8'000}}), translate);
    EXPECT_NE(notice.find("Dieses Update dauert etwa 2 Minuten länger"), std::string::npos)
        << notice;
}

TEST(Translations, InstallOnlyWhileTheyLive) {
    const char* source = SourceText(otUpdateStopped);
    // Taken before any translation is installed and used throughout, so the test also shows that
    // the translator looks up the installed language at each call and not when it is made.
    const TTextTranslator translate = OperatorTextTranslator();
    {
        const TTranslations pseudo(PseudoLanguage);
        EXPECT_EQ(QString::fromStdString(translate(otUpdateStopped, source)),
                  PseudoText(QString::fromUtf8(source)));
        // Words from elsewhere are not the program's to translate.
        EXPECT_EQ(translate(otVerbatim, "%1"), "%1");
    }
    EXPECT_EQ(translate(otUpdateStopped, source), source);
    // English counts as found although nothing changes: the source texts are the English ones. An
    // unknown language leaves the same texts but reports Found() as false, which is how a caller
    // tells the two apart.
    for (const char* english : {"C", "en_US"}) {
        const TTranslations none(english);
        EXPECT_TRUE(none.Found());
        EXPECT_EQ(translate(otUpdateStopped, source), source);
    }
    const TTranslations unknown("xx_XX");
    EXPECT_FALSE(unknown.Found());
    EXPECT_EQ(translate(otUpdateStopped, source), source);
}

} // namespace
