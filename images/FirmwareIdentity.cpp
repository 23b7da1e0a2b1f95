/*
 * Reads and writes the text that names a firmware set, and chooses what to show for it. Reading
 * goes from the store's resource to the line parser, which cleans the label, checks the form of
 * each digest and remembers the first bad line instead of stopping. Writing cleans the label by
 * the same routine, so a label cannot add lines of its own. Whether the digests fit the images is
 * not decided here.
 */
#include "images/FirmwareIdentity.h"

#include <algorithm>
#include <exception>

#include "images/ImageTexts.h"
#include "platform/SafeText.h"

namespace {

// Upper-case digits are refused: digests are compared as text, so one spelling has to hold
// throughout.
bool IsDigest(std::string_view text) {
    if (text.size() != 64)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // The carriage return is dropped at the end only, which lets lines ending in CR LF parse like
    // those ending in LF.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::string CleanLabel(std::string_view text) {
    std::string label(Trim(text));
    for (char& c : label)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    // What C0 leaves (C1, broken UTF-8, direction overrides) is made safe
    // before the cut: its stand-ins are longer than the bytes they replace.
    label = ShownSafe(Trim(label));
    if (label.size() > FirmwareLabelMaxBytes) {
        // Cut before a whole UTF-8 character, not inside one.
        size_t end = FirmwareLabelMaxBytes;
        // The label is longer than the limit here, so label[end] exists. With a three-byte
        // character at bytes 199 to 201, label[200] is a continuation byte; end steps back to 199,
        // the lead byte, and the whole character is dropped.
        while (end > 0 && (static_cast<unsigned char>(label[end]) & 0xC0) == 0x80)
            --end;
        label.resize(end);
    }
    // Trimmed once more because the cut may have left a space at the end.
    return std::string(Trim(label));
}

} // namespace

TOperatorText TFirmwareIdentity::DisplayText() const {
    if (!Label.empty())
        return Verbatim(Label);
    if (!SetSha256.empty())
        return Text(otSetByDigest, {SetSha256.substr(0, 12)});
    return Text(otUnidentifiedSet);
}

std::string TFirmwareIdentity::DisplayName() const {
    return ComposeText(DisplayText());
}

TFirmwareIdentity ParseFirmwareIdentity(std::string_view text) {
    TFirmwareIdentity identity;
    int number = 0;
    const auto fault = [&](const std::string& why) {
        if (identity.Malformed.empty())
            identity.Malformed = "line " + std::to_string(number) + " " + why;
    };
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        if (Trim(line).empty())
            continue;

        // The key must start the line and end at a space. An indented line gets an empty key and
        // is skipped like an unknown one, without a fault.
        const size_t space = line.find(' ');
        const std::string_view key = line.substr(0, space);
        const std::string_view value =
            space == std::string_view::npos ? std::string_view{} : Trim(line.substr(space + 1));
        if (key == "label") {
            identity.Label = CleanLabel(value);
        } else if (key == "set") {
            if (!IsDigest(value))
                fault("gives no SHA-256 of the set");
            else if (!identity.SetSha256.empty())
                fault("gives the set's digest a second time");
            else
                identity.SetSha256 = std::string(value);
        } else if (key == "sha256") {
            const size_t gap = value.find(' ');
            const std::string_view digest = value.substr(0, gap);
            const std::string_view image =
                gap == std::string_view::npos ? std::string_view{} : Trim(value.substr(gap + 1));
            if (!IsDigest(digest) || image.empty()) {
                fault("is not \"sha256 <64 hex digits> <image>\"");
                continue;
            }
            const bool again =
                std::any_of(identity.Images.begin(), identity.Images.end(),
                            [&](const TImageDigest& known) { return known.Image == image; });
            // The first digest given for an image stays; a repeat is only reported. A second
            // label, by contrast, replaces the first.
            if (again)
                fault("gives the digest of " + std::string(image) + " a second time");
            else
                identity.Images.push_back({std::string(image), std::string(digest)});
        }
    }
    return identity;
}

std::string FormatFirmwareIdentity(const TFirmwareIdentity& identity) {
    std::string text;
    // A label set by a caller may not have been through the parser. Cleaning turns a line feed in
    // it into a space; otherwise the rest of the label would be read back as a line with its own
    // key.
    if (!identity.Label.empty())
        text += "label " + CleanLabel(identity.Label) + "\n";
    if (!identity.SetSha256.empty())
        text += "set " + identity.SetSha256 + "\n";
    for (const auto& image : identity.Images)
        text += "sha256 " + image.Sha256 + " " + image.Image + "\n";
    return text;
}

TFirmwareIdentity ReadFirmwareIdentity(TResourceStore& store) {
    try {
        const auto resource = store.Find(FirmwareIdentityName, "TEXT");
        if (!resource.found)
            return {};
        // The view points into the resource's data, which outlives the call; the parser copies
        // what it keeps into strings.
        return ParseFirmwareIdentity(std::string_view(
            reinterpret_cast<const char*>(resource.data.data()), resource.data.size()));
    } catch (const std::exception&) {
        return {};
    }
}
