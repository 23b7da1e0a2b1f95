/*
 * Checks which language is chosen from the environment, how the pseudo-language is made, and
 * whether the German translation is complete and is what the program shows. The first tests call
 * plain functions with prepared input. The German tests parse the .ts file into a list of messages
 * and compare those with their sources and with the texts an installed TTranslations gives. Places
 * and accelerators are compared through two shared helpers, so pseudo and German texts are held to
 * the same rule. A TTranslations must stay alive while its texts are asked for.
 */
#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <map>
#include <string>

#include "qt/Translations.h"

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
    for (int id = otNone + 1; id < otTextCount; ++id) {
        const QString source = QString::fromUtf8(SourceText(static_cast<TTextId>(id)));
        SCOPED_TRACE(source.toStdString());
        const QString pseudo = PseudoText(source);
        // A source of ten characters must grow to at least 14.
        EXPECT_GE(pseudo.size(), source.size() * 1.4);
        EXPECT_EQ(Places(pseudo), Places(source));
        EXPECT_EQ(Accelerators(pseudo), Accelerators(source));
        EXPECT_EQ(pseudo.count('\n'), source.count('\n'));
        // Two letters in a row mark a source with a real word in it. A text of places alone, such
        // as "%n", need not hold an accented letter.
        if (source.contains(QRegularExpression("[A-Za-z]{2}"))) {
            EXPECT_TRUE(pseudo.contains(QRegularExpression("[^\\x00-\\x7f]")));
        }
    }
    // "&Start" has 6 characters and becomes 9, above the 8.4 asked for in the loop; "%1%% of %2"
    // goes from 10 to exactly 14.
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
    // Keyed by source text, as the table is looked up by text and not by id below.
    QMap<QString, QString> operatorTexts;
    for (const TMessage& message : ReadTs(GermanTs))
        if (message.context == OperatorTextContext && !message.translations.isEmpty())
            operatorTexts.insert(message.source, message.translations.front());
    // What is built into the program is what the .ts file says.
    const TTranslations german("de_DE");
    // Fatal, since without the translation the comparisons below would fail row by row and hide
    // the one cause.
    ASSERT_TRUE(german.Found());
    const TTextTranslator translate = OperatorTextTranslator();
    // Starts after otVerbatim, whose words are passed through untranslated, as the next test
    // shows.
    for (int id = otVerbatim + 1; id < otTextCount; ++id) {
        const char* source = SourceText(static_cast<TTextId>(id));
        SCOPED_TRACE(source);
        // Must stop the test: value() gives an empty string for a missing key, and the comparison
        // would then blame the wrong thing.
        ASSERT_TRUE(operatorTexts.contains(QString::fromUtf8(source)));
        EXPECT_EQ(translate(static_cast<TTextId>(id), source),
                  operatorTexts.value(QString::fromUtf8(source)).toStdString());
    }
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
