/*
 * Computes the SHA-256 digests of a firmware set from its stored parts and either makes an
 * identity from them or compares them with the identity the set carries. Both ways decode the
 * attributes record, plan the images from it, and run one pass that digests each image and the
 * whole set. They differ on trouble: making an identity throws, while checking gathers problems
 * and joins them into one text. The order of the record, images and parts is part of the set's
 * digest, so changing it changes the digest of every set.
 */
#include "images/FirmwareSetCheck.h"

#include "images/SetLayout.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "images/ImageTexts.h"
#include "images/Sha256.h"

namespace {

// The set's layout: which resources make up which image.
struct TImagePlan {
    // The name that the identity's sha256 lines use; stated and computed digests are matched by
    // it.
    const char* Name;
    const char* Set;
    const char* Image;
    const char* PartBase; // the resource name before "_n"
    // Comes from the attributes record as it stands, so it can be zero or negative.
    int Parts;
};

// Lists the images in SetLayout's order, which is also the order in which Digest feeds them to the
// set's digest. Rows for boot images are left out unless the set is of type utApplicationBoot.
std::vector<TImagePlan> PlanImages(const TImageAttributes& attributes) {
    // A boot set and a DSP set keep their images under the plain names.
    const char* set = attributes.UpgradeType == utBoot  ? "boot"
                      : attributes.UpgradeType == utDsp ? "dsp"
                                                        : "application";
    std::vector<TImagePlan> plan;
    for (const TSetImageLayout& image : SetLayout) {
        if (image.Boot && attributes.UpgradeType != utApplicationBoot)
            continue;
        // Each layout row holds a pointer to the attributes member with its part count, so the
        // count is read from this set's own record.
        plan.push_back({image.Name, image.Boot ? "boot" : set, image.Loader ? "loader" : "code",
                        image.PartBase, attributes.*image.Parts});
    }
    return plan;
}

struct TDigests {
    std::vector<TImageSummary> Images;
    std::string SetSha256; // empty when a part is missing
};

// One pass over the parts feeds each image's digest and the set's.
TDigests Digest(TResourceStore& store, const TImageAttributes& attributes,
                std::span<const uint8_t> record) {
    TDigests digests;
    TSha256 set;
    // The record goes in first, so a change to it alters the set's digest even when every image is
    // unchanged.
    set.Add(record);
    bool whole = true;
    for (const TImagePlan& plan : PlanImages(attributes)) {
        TImageSummary summary;
        summary.Name = plan.Name;
        summary.Set = plan.Set;
        summary.Image = plan.Image;
        // A negative count is shown as 0; the loop below does not run for it either.
        summary.Parts = std::max(plan.Parts, 0);
        TSha256 image;
        // Parts are numbered from 1: a plan of 3 parts asks for the base name with _1, _2 and _3.
        // The loop goes on after a missing part so that the summary counts them all.
        for (int n = 1; n <= plan.Parts; ++n) {
            try {
                const auto part =
                    store.Find(std::string(plan.PartBase) + "_" + std::to_string(n), "TEXT");
                if (!part.found) {
                    ++summary.MissingParts;
                    continue;
                }
                image.Add(part.data);
                set.Add(part.data);
                summary.Size += part.data.size();
                // Part by part: a bench of processes would otherwise hold
                // the whole set each at once.
                store.ReleaseResident();
            } catch (const std::runtime_error&) {
                // A part whose reading fails with a runtime_error counts as missing, and the pass
                // continues. Other exceptions reach the caller.
                ++summary.MissingParts;
            }
        }
        // A digest over only some of the parts would look like a valid one that differs, so it is
        // left empty. One incomplete image also leaves the set's digest empty, while the other
        // images keep theirs.
        if (summary.MissingParts == 0)
            summary.Sha256 = image.Hex();
        else
            whole = false;
        digests.Images.push_back(std::move(summary));
    }
    if (whole)
        digests.SetSha256 = set.Hex();
    return digests;
}

std::string Short(const std::string& digest) {
    return digest.substr(0, 12);
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

// Makes the identity from the parts alone and does not read one the set may already carry. Throws
// when the record is absent or has the wrong size, or when an image lacks a part. The label is
// taken as given; FormatFirmwareIdentity cleans it when the text is written.
TFirmwareIdentity IdentifySet(TResourceStore& store, const std::string& label) {
    const auto record = store.Find(ImageAttributesResource, "TEXT");
    if (!record.found)
        throw std::runtime_error(std::string("the set has no ") + ImageAttributesResource);
    // The size is checked before the record is decoded.
    if (record.data.size() != static_cast<size_t>(ImageAttributesSize))
        throw std::runtime_error(std::string(ImageAttributesResource) + " is not a " +
                                 std::to_string(ImageAttributesSize) + "-byte record");
    const TDigests digests = Digest(store, DecodeImageAttributes(record.data), record.data);
    TFirmwareIdentity identity;
    identity.Label = label;
    for (const TImageSummary& image : digests.Images) {
        if (image.MissingParts > 0)
            throw std::runtime_error("the set lacks " + std::to_string(image.MissingParts) +
                                     " of the " + std::to_string(image.Parts) + " parts of its " +
                                     image.Name);
        identity.Images.push_back({image.Name, image.Sha256});
    }
    // Not empty here: the loop above has thrown if any image lacked a part.
    identity.SetSha256 = digests.SetSha256;
    return identity;
}

std::vector<std::string> SetImageNames(const TImageAttributes& attributes) {
    std::vector<std::string> names;
    for (const TImagePlan& plan : PlanImages(attributes))
        names.push_back(plan.Name);
    return names;
}

// Names the loader and then the code of the images to send. The boot pair is chosen only when the
// caller asks for it and the set is of type utApplicationBoot; in other cases the plain names are
// given, which boot and DSP sets use too.
std::vector<std::string> ImagesSent(const TImageAttributes& attributes, bool bootSet) {
    const bool boot = attributes.UpgradeType == utApplicationBoot && bootSet;
    return {SetImageLayout(boot, true).Name, SetImageLayout(boot, false).Name};
}

// Compares the computed digests with the claimed ones. `sent` names the images about to be sent;
// missing parts in those are kept out of the problems. Standard exceptions become a problem text,
// and an empty Problem means that nothing was found to report.
TSetCheck CheckFirmwareSet(TResourceStore& store, const std::vector<std::string>& sent) {
    TSetCheck check;
    std::vector<TOperatorText> problems;
    try {
        const auto record = store.Find(ImageAttributesResource, "TEXT");
        if (!record.found || record.data.size() != static_cast<size_t>(ImageAttributesSize)) {
            check.Problem = Text(otSetRecordUnreadable);
            return check;
        }
        const TDigests digests = Digest(store, DecodeImageAttributes(record.data), record.data);
        check.Images = digests.Images;
        const TFirmwareIdentity claimed = ReadFirmwareIdentity(store);
        // The label is the one value taken over from the claimed identity, as it cannot be
        // computed. The digests beside it are the computed ones, even where the claim differs.
        check.Computed.Label = claimed.Label;
        check.Computed.SetSha256 = digests.SetSha256;
        for (const TImageSummary& image : digests.Images)
            check.Computed.Images.push_back({image.Name, image.Sha256});

        // A label alone gives nothing to compare with, so it counts as no identity. A malformed
        // line does not end here, because it shows that an identity was meant.
        if (claimed.SetSha256.empty() && claimed.Images.empty() && claimed.Malformed.empty()) {
            check.Problem = Text(otSetWithoutIdentity);
            return check;
        }
        if (!claimed.Malformed.empty())
            problems.push_back(Text(otSetIdentityMalformed, {claimed.Malformed}));
        bool imagesAgree = true;
        bool sentIncomplete = false;
        for (const TImageSummary& image : digests.Images) {
            const auto stated = std::find_if(
                claimed.Images.begin(), claimed.Images.end(),
                [&](const TImageDigest& digest) { return digest.Image == image.Name; });
            // Tested before the digests: an incomplete image has an empty digest, which would
            // otherwise be reported as differing from the stated one.
            if (image.MissingParts > 0) {
                imagesAgree = false;
                if (Contains(sent, image.Name))
                    sentIncomplete = true;
                else
                    problems.push_back(
                        Text(otSetImageIncomplete, {image.Name, std::to_string(image.MissingParts),
                                                    std::to_string(image.Parts)}));
            } else if (stated == claimed.Images.end()) {
                imagesAgree = false;
                problems.push_back(Text(otSetNoImageDigest, {image.Name}));
            } else if (stated->Sha256 != image.Sha256) {
                imagesAgree = false;
                problems.push_back(Text(otSetImageDigestDiffers,
                                        {image.Name, Short(image.Sha256), Short(stated->Sha256)}));
            }
        }
        // The other direction: the identity may state a digest for an image that this set's plan
        // does not have.
        for (const TImageDigest& stated : claimed.Images)
            if (std::none_of(
                    digests.Images.begin(), digests.Images.end(),
                    [&](const TImageSummary& image) { return image.Name == stated.Image; }))
                problems.push_back(Text(otSetImageUnknown, {stated.Image}));
        // A missing part of an image to be sent is the extraction's to report.
        if (!sentIncomplete && !digests.SetSha256.empty()) {
            // Reached only when the set's digest could be computed. If every image agrees with its
            // stated digest and the set's digest still differs, the images are ruled out and the
            // text points to the record; otherwise the general text is used.
            if (claimed.SetSha256.empty())
                problems.push_back(Text(otSetNoSetDigest));
            else if (claimed.SetSha256 != digests.SetSha256)
                problems.push_back(
                    Text(imagesAgree ? otSetDigestDiffersInRecord : otSetDigestDiffers,
                         {Short(digests.SetSha256), Short(claimed.SetSha256)}));
        }
    } catch (const std::exception& error) {
        // Problems found before the exception are kept, and this one is added after them.
        problems.push_back(Text(otSetUnreadable, {error.what()}));
    }
    // Joins pairwise from the left: for A, B and C, A and B make one list text, which is then
    // joined with C. A single problem stays as it is.
    for (const TOperatorText& problem : problems)
        check.Problem =
            check.Problem.Empty() ? problem : Text(otProblemList, {check.Problem, problem});
    return check;
}

std::string FirmwareSetVersionLine(TResourceStore& store) {
    TImageAttributes attributes;
    if (!LoadImageAttributes(store, attributes))
        return "Firmware set: unreadable (its attributes record cannot be read)";
    // Every image is passed as one to be sent, so missing parts do not become a problem here; they
    // show through the empty set digest as "(incomplete)". A set that lacks a part but otherwise
    // agrees gets that word and no remark about its identity.
    const TSetCheck check = CheckFirmwareSet(store, SetImageNames(attributes));
    const TFirmwareIdentity& identity = check.Computed;
    std::string line = "Firmware set: " + (identity.Label.empty() ? "unlabelled" : identity.Label);
    line += identity.SetSha256.empty() ? " (incomplete)" : " (SHA-256 " + identity.SetSha256 + ")";
    if (!check.Problem.Empty())
        line += ", not matching its identity";
    return line;
}
