/*
 * Describes the firmware set in a resource store and tells whether it holds together. The
 * attributes are loaded first, because they decide which images are looked for; the set check then
 * yields the image summaries, the computed identity and any mismatch. Problems are gathered in
 * English and in the operator's language side by side. The set is printed as JSON or as a table
 * even when something is wrong with it, and the exit code carries the verdict.
 */
#include "cli/InfoCommand.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliText.h"
#include "cli/JsonOutput.h"
#include "history/ResultJson.h"
#include "images/FirmwareSetCheck.h"
#include "qt/Translations.h"
#include "session/SessionTexts.h"
#include "session/VersionText.h"

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Both the table and the JSON ask this before showing a boot version, so the two forms agree on
// when there is one.
bool HasBootVersion(const TImageAttributes& attributes) {
    return attributes.UpgradeType == utBoot || attributes.UpgradeType == utApplicationBoot;
}

// `text` and spaces to `width` characters, however many bytes each takes.
std::string Padded(const std::string& text, qsizetype width) {
    // The width of a printf format such as %-18s counts bytes, so a label with an accented letter,
    // two bytes in UTF-8, would come out one column short.
    return QString::fromStdString(text).leftJustified(width).toStdString();
}

// info's table for a person, in the operator's language; the labels line up
// however long their translations are.
void PrintSetTable(const TImageAttributes& attributes, const TFirmwareIdentity& identity,
                   const std::vector<TImageSummary>& images) {
    const std::string series = Tr(QT_TRANSLATE_NOOP("brantwick-cli", "Series:"));
    const std::string platform = Tr(QT_TRANSLATE_NOOP("brantwick-cli", "Platform:"));
    const std::string branch = Tr(QT_TRANSLATE_NOOP("brantwick-cli", "Branch:"));
    const std::string upgradeType = Tr(QT_TRANSLATE_NOOP("brantwick-cli", "Upgrade type:"));
    const std::string bootVersion = Tr(QT_TRANSLATE_NOOP("brantwick-cli", "Boot version:"));
    const std::string label = Tr(QT_TRANSLATE_NOOP("brantwick-cli", "Label:"));
    const std::string digest = Tr(QT_TRANSLATE_NOOP("brantwick-cli", "SHA-256:"));
    // The longest label and one space. In English "Upgrade type:" and "Boot version:" have 13
    // characters each, so the values start 14 characters after the indent. The boot label is
    // measured even when its line is left out.
    qsizetype width = 0;
    for (const std::string* text :
         {&series, &platform, &branch, &upgradeType, &bootVersion, &label, &digest})
        width = std::max(width, QString::fromStdString(*text).size() + 1);
    const auto line = [width](const std::string& heading, const std::string& value) {
        std::printf("  %s%s\n", Padded(heading, width).c_str(), value.c_str());
    };

    std::printf("%s\n", Tr(QT_TRANSLATE_NOOP("brantwick-cli", "Target radio")).c_str());
    line(series, Shown(SeriesText(attributes.Series)));
    line(platform, Shown(PlatformText(attributes.Platform)));
    line(branch, Shown(BranchText(attributes.Branch)));
    line(upgradeType, Shown(UpgradeTypeText(attributes.UpgradeType)));
    if (HasBootVersion(attributes))
        line(bootVersion,
             std::to_string(attributes.BootMajor) + "." + std::to_string(attributes.BootMinor));
    std::printf("%s\n", Tr(QT_TRANSLATE_NOOP("brantwick-cli", "Firmware set")).c_str());
    line(label,
         identity.Label.empty() ? Tr(QT_TRANSLATE_NOOP("brantwick-cli", "none")) : identity.Label);
    // A dash keeps the line in place when there is no digest for the whole set.
    line(digest, identity.SetSha256.empty() ? "-" : identity.SetSha256);
    std::printf("%s\n", Tr(QT_TRANSLATE_NOOP("brantwick-cli", "Images")).c_str());
    const auto plural = [](int count) {
        return Tr(QT_TRANSLATE_NOOP("brantwick-cli", "%1 parts"), {std::to_string(count)});
    };
    // One has a text of its own, because a translation may change more than an ending between one
    // and many.
    const auto parts = [&plural](int count) {
        return count == 1 ? Tr(QT_TRANSLATE_NOOP("brantwick-cli", "%1 part"), {"1"})
                          : plural(count);
    };
    // One part takes the room of many, so that the columns after it line up.
    qsizetype partsWidth = 0;
    // Both wordings are measured for each image. For images of 1 and 12 parts the texts are "1
    // part", "1 parts" and "12 parts", so the column is 8 characters wide.
    for (const TImageSummary& image : images)
        partsWidth = std::max({partsWidth, QString::fromStdString(parts(image.Parts)).size(),
                               QString::fromStdString(plural(image.Parts)).size()});
    for (const TImageSummary& image : images) {
        // Room for the 20 digits of the largest 64-bit number and the closing zero. Smaller sizes
        // are set to the right in 10 places, so that the digits line up.
        char size[24];
        std::snprintf(size, sizeof size, "%10llu", static_cast<unsigned long long>(image.Size));
        // 18 characters fit the longest pair of names, "application loader". These names are not
        // translated, so the width can be fixed, unlike that of the labels.
        std::printf("  %s %s  %s  SHA-256 %s\n", Padded(image.Set + " " + image.Image, 18).c_str(),
                    Padded(parts(image.Parts), partsWidth).c_str(),
                    Tr(QT_TRANSLATE_NOOP("brantwick-cli", "%1 bytes"), {size}).c_str(),
                    image.Sha256.empty() ? "-" : image.Sha256.c_str());
    }
}

} // namespace

int RunInfo(TResourceStore& resources, bool json) {
    TImageAttributes attributes;
    // Without attributes there is no list of images to check, so this ends here. Standard error
    // gets the message in the operator's language, and with --json a result with the English text
    // is printed too.
    if (!LoadImageAttributes(resources, attributes)) {
        const TOperatorText message = Text(otAttributesUnreadable);
        std::fprintf(stderr, "%s\n", Shown(message).c_str());
        if (json)
            PrintJson(ResultJson("info", soFileProblem, ComposeText(message)));
        return ExitCodeFor(soFileProblem);
    }
    // Every image counts here, whichever an update would send.
    const TSetCheck check = CheckFirmwareSet(resources, SetImageNames(attributes));
    // Both names refer into `check`, which has to live as long as they are used.
    const std::vector<TImageSummary>& images = check.Images;
    const TFirmwareIdentity& identity = check.Computed;
    const std::string bootVersion =
        std::to_string(attributes.BootMajor) + "." + std::to_string(attributes.BootMinor);
    // What is wrong, in English for --json and as the operator reads it.
    std::string english;
    // Grows in step with `english`: each problem has to go through `add`, or the JSON result and
    // standard error would tell different things.
    std::string shown;
    const auto add = [&english, &shown](const char* source,
                                        const std::vector<std::string>& englishArguments,
                                        const std::vector<std::string>& shownArguments) {
        // Puts one space between two problems and none before the first, so `english` stays empty
        // until something is wrong.
        const auto join = [](const std::string& first, const std::string& next) {
            return first.empty() ? next : first + " " + next;
        };
        english = join(english, Untranslated(source, englishArguments));
        shown = join(shown, Tr(source, shownArguments));
    };
    // Names only the first image with missing parts and then stops. If the dsp code has 2 of 5
    // parts missing, the text is "The embedded dsp code lacks 2 of its 5 parts."
    for (const TImageSummary& image : images)
        if (image.MissingParts > 0) {
            // The same arguments serve both languages, since the image names and the numbers are
            // not translated.
            const std::vector<std::string> arguments{image.Set, image.Image,
                                                     std::to_string(image.MissingParts),
                                                     std::to_string(image.Parts)};
            add(QT_TRANSLATE_NOOP("brantwick-cli", "The embedded %1 %2 lacks %3 of its "
                                                   "%4 parts."),
                arguments, arguments);
            break;
        }
    // Can follow a missing-parts sentence in the same message. The problem is itself a
    // translatable text, so it is composed once for each language.
    if (!check.Problem.Empty())
        add(QT_TRANSLATE_NOOP("brantwick-cli", "The set's identity does not match the images: %1."),
            {ComposeText(check.Problem)}, {Shown(check.Problem)});
    // The verdict rests on the gathered text alone: whatever adds a sentence also makes the
    // command fail.
    const bool sound = english.empty();
    if (json) {
        QJsonObject set{{"series", Q(SeriesName(attributes.Series))},
                        {"platform", Q(PlatformName(attributes.Platform))},
                        {"branch", Q(BranchName(attributes.Branch))},
                        {"upgradeType", Q(UpgradeTypeName(attributes.UpgradeType))},
                        {"label", Q(identity.Label)},
                        {"setSha256", Q(identity.SetSha256)}};
        // The key is left out, not set to an empty text, for sets without a boot version.
        if (HasBootVersion(attributes))
            set["bootVersion"] = Q(bootVersion);
        QJsonArray list;
        // Images with missing parts are listed as well; their `missingParts` is above 0 and their
        // `sha256` is empty.
        for (const TImageSummary& image : images)
            list.append(QJsonObject{{"set", Q(image.Set)},
                                    {"image", Q(image.Image)},
                                    {"parts", image.Parts},
                                    {"missingParts", image.MissingParts},
                                    {"size", static_cast<qint64>(image.Size)},
                                    {"sha256", Q(image.Sha256)}});
        set["images"] = list;
        QJsonObject result = ResultJson("info", sound ? soSuccess : soFileProblem, english);
        result["set"] = set;
        PrintJson(result);
    } else {
        PrintSetTable(attributes, identity, images);
    }
    // Also done with --json, where the result already carries the same problem in English.
    if (!sound)
        std::fprintf(stderr, "%s\n", shown.c_str());
    return ExitCodeFor(sound ? soSuccess : soFileProblem);
}
