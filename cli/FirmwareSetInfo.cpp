/*
 * Computes the size and SHA-256 of each image in a firmware set and compares the digests with
 * those recorded in the set's identity. SummariseImages picks resource names and part counts by
 * upgrade type, Summarise hashes the parts, and IdentityMismatch pairs results with stored digests
 * through IdentityImageName. Pass the same upgrade type to both steps, because it decides the
 * names.
 */
#include "cli/FirmwareSetInfo.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <openssl/evp.h>
#include <stdexcept>

namespace {

// Lets unique_ptr free the context on the throwing paths as well.
struct TDigestFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// The parts in the order the extraction joins them: base_1 .. base_count.
TImageSummary Summarise(TResourceStore& store, const std::string& set, const std::string& image,
                        const std::string& base, int count) {
    TImageSummary summary;
    summary.Set = set;
    summary.Image = image;
    summary.Parts = count;
    std::unique_ptr<EVP_MD_CTX, TDigestFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
    // The digest runs over the parts as if joined, so their order matters: base "Code_Boot" with
    // count 3 reads Code_Boot_1, Code_Boot_2, Code_Boot_3.
    for (int n = 1; n <= count; ++n) {
        try {
            const auto part = store.Find(base + "_" + std::to_string(n), "TEXT");
            if (!part.found) {
                ++summary.MissingParts;
                continue;
            }
            EVP_DigestUpdate(context.get(), part.data.data(), part.data.size());
            summary.Size += part.data.size();
        } catch (const std::exception&) {
            // A part that throws counts as missing and the loop goes on, so the total covers all
            // parts.
            ++summary.MissingParts;
        }
    }
    unsigned char hash[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), hash, &length) != 1)
        throw std::runtime_error("SHA-256 failed");
    // A digest over only some parts would look like a real one, so it stays empty; Size still sums
    // the parts that were read.
    if (summary.MissingParts == 0) {
        char hex[3];
        for (unsigned int i = 0; i < length; ++i) {
            std::snprintf(hex, sizeof hex, "%02x", hash[i]);
            summary.Sha256 += hex;
        }
    }
    return summary;
}

} // namespace

std::vector<TImageSummary> SummariseImages(TResourceStore& store,
                                           const TImageAttributes& attributes) {
    std::vector<TImageSummary> images;
    const auto addSet = [&](const std::string& set, const std::string& suffix, int loaderParts,
                            int codeParts) {
        images.push_back(Summarise(store, set, "loader", "Loader" + suffix, loaderParts));
        images.push_back(Summarise(store, set, "code", "Code" + suffix, codeParts));
    };
    switch (attributes.UpgradeType) {
    case utBoot:
        // A boot set keeps its images under the plain names.
        addSet("boot", "", attributes.AppLoaderParts, attributes.AppCodeParts);
        break;
    case utDsp:
        addSet("dsp", "", attributes.AppLoaderParts, attributes.AppCodeParts);
        break;
    case utApplicationBoot:
        addSet("application", "", attributes.AppLoaderParts, attributes.AppCodeParts);
        addSet("boot", "_Boot", attributes.BootLoaderParts, attributes.BootCodeParts);
        break;
    default:
        addSet("application", "", attributes.AppLoaderParts, attributes.AppCodeParts);
        break;
    }
    return images;
}

std::string IdentityImageName(const TImageSummary& image, uint8_t upgradeType) {
    // A combined set has two loaders and two codes, so its boot pair needs the prefix; a pure boot
    // set keeps "loader" and "code".
    const bool bootOfCombined = upgradeType == utApplicationBoot && image.Set == "boot";
    return (bootOfCombined ? "boot-" : "") + image.Image;
}

std::string IdentityMismatch(const TFirmwareIdentity& identity,
                             const std::vector<TImageSummary>& images, uint8_t upgradeType) {
    if (identity.Images.empty())
        return {};
    std::string mismatched;
    const auto add = [&](const std::string& name) {
        mismatched += (mismatched.empty() ? "" : ", ") + name;
    };
    for (const TImageSummary& image : images) {
        const std::string name = IdentityImageName(image, upgradeType);
        const auto stored =
            std::find_if(identity.Images.begin(), identity.Images.end(),
                         [&](const TImageDigest& digest) { return digest.Image == name; });
        // An image without a stored digest is named even if parts are missing; one with a digest
        // is compared only when complete.
        if (stored == identity.Images.end() ||
            (image.MissingParts == 0 && stored->Sha256 != image.Sha256))
            add(name);
    }
    // The reverse pass catches names known only to the identity, which the loop over the images
    // cannot see.
    for (const TImageDigest& stored : identity.Images)
        if (std::none_of(images.begin(), images.end(), [&](const TImageSummary& image) {
                return IdentityImageName(image, upgradeType) == stored.Image;
            }))
            add(stored.Image);
    return mismatched;
}
