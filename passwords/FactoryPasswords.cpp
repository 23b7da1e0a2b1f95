/*
 * Makes, parses and checks the salted digests that stand for the factory passwords, and stores new
 * ones in the settings. A check picks the setting for the kind of update, takes its digest or the
 * shipped one, and derives a hash from the entered password with that digest's own salt and
 * iteration count. Storing runs the other way: the password, the settings file and the precedence
 * of its layers are checked before a digest is made and written.
 */
#include "passwords/FactoryPasswords.h"

#include <charconv>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <vector>

#include "platform/SettingsStore.h"
#include "platform/Utf8.h"

namespace {

// Part of the stored format, as is HashBytes: changing either makes the digests already stored,
// the shipped ones included, fail to parse.
constexpr std::string_view Scheme = "pbkdf2-sha256";
constexpr int HashBytes = 32;
// Concerns new digests only; parsing takes a salt of any length but zero.
constexpr int SaltBytes = 16;

std::string Base64(std::span<const uint8_t> bytes) {
    // Four characters for every three bytes begun: a 16-byte salt takes 24, a 32-byte hash 44.
    // EVP_EncodeBlock also writes a closing NUL, which lands on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                        static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(written));
    return out;
}

bool FromBase64(std::string_view text, std::vector<uint8_t>& bytes) {
    // The decoder works on whole groups of four characters; the upper bound keeps an oversized
    // setting from being decoded at all.
    if (text.empty() || text.size() % 4 != 0 || text.size() > 1024)
        return false;
    bytes.resize(text.size() / 4 * 3);
    const int decoded =
        EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
    if (decoded < 0)
        return false;
    // The decoder counts the padding as zero bytes.
    size_t padding = 0;
    // A 16-byte salt is 24 characters ending in "==": the decoder reports 18 bytes and two are
    // dropped. A 32-byte hash ends in one "=": 33 less one.
    if (text.back() == '=')
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    bytes.resize(static_cast<size_t>(decoded) - padding);
    return true;
}

bool Derive(const std::string& password, std::span<const uint8_t> salt, int iterations,
            uint8_t (&hash)[HashBytes]) {
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                             static_cast<int>(salt.size()), iterations, EVP_sha256(), HashBytes,
                             hash) == 1;
}

// Cuts the text up to the next '$' off the front of `rest`. Without a '$' it takes all that is
// left, and further calls give empty fields, so a digest with too few fields fails on an empty
// one.
std::string_view NextField(std::string_view& rest) {
    const size_t end = rest.find('$');
    std::string_view field = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    return field;
}

} // namespace

// Made with MakePasswordDigest and fixed salts, so the shipped passwords work
// on an untouched install without being written down anywhere.
const char* const ShippedApplicationPasswordDigest =
    "pbkdf2-sha256$310000$+2F9Zbb4o0TQEj5nygfByw==$oqseOrrcs+KmAEQLpmHVj2dOQS2tZFZGj2CBwFaK/Ao=";
const char* const ShippedBootPasswordDigest =
    "pbkdf2-sha256$310000$ZRqDyrO+St6KAB3CYSevwQ==$T12kSyW5MpMYE4KH7asEqsNS9Qzv795EAdW27zMPX9o=";

std::string MakePasswordDigest(const std::string& password) {
    uint8_t salt[SaltBytes];
    if (RAND_bytes(salt, sizeof salt) != 1)
        return {};
    return MakePasswordDigest(password, salt, PasswordDigestIterations);
}

std::string MakePasswordDigest(const std::string& password, std::span<const uint8_t> salt,
                               int iterations) {
    uint8_t hash[HashBytes];
    // The iteration count and salt are checked here because callers may pass their own; an empty
    // string means no digest was made.
    if (iterations < 1 || salt.empty() || !Derive(password, salt, iterations, hash))
        return {};
    return std::string(Scheme) + "$" + std::to_string(iterations) + "$" + Base64(salt) + "$" +
           Base64(hash);
}

bool ParsePasswordDigest(std::string_view text, TPasswordDigest& digest) {
    std::string_view rest = text;
    if (NextField(rest) != Scheme)
        return false;
    const std::string_view count = NextField(rest);
    int iterations = 0;
    const auto [end, error] =
        std::from_chars(count.data(), count.data() + count.size(), iterations);
    // from_chars stops at the first character that is no digit, so "310000x" is caught by the end
    // check, while an empty or overflowing count sets the error.
    if (error != std::errc{} || end != count.data() + count.size() || iterations < 1 ||
        iterations > MaxPasswordDigestIterations)
        return false;
    std::vector<uint8_t> salt;
    std::vector<uint8_t> hash;
    if (!FromBase64(NextField(rest), salt) || salt.empty())
        return false;
    const std::string_view hashText = NextField(rest);
    // Text after a fourth '$' is refused. The exact hash length matters to PasswordMatchesDigest,
    // which compares HashBytes bytes without looking at the size.
    if (!rest.empty() || !FromBase64(hashText, hash) || hash.size() != HashBytes)
        return false;
    digest = {iterations, std::move(salt), std::move(hash)};
    return true;
}

bool PasswordMatchesDigest(const std::string& password, const std::string& digest) {
    TPasswordDigest fields;
    if (!ParsePasswordDigest(digest, fields))
        return false;
    uint8_t hash[HashBytes];
    if (!Derive(password, fields.Salt, fields.Iterations, hash))
        return false;
    // Takes the same time wherever the first difference lies, which memcmp does not promise.
    return CRYPTO_memcmp(hash, fields.Hash.data(), HashBytes) == 0;
}

std::string PasswordProblem(const std::string& password) {
    // The dialog trims what is typed, so a password with outer blanks could
    // never be entered.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    // Control characters count as blanks too. The cast in `blank` keeps UTF-8 bytes above 127 from
    // turning negative and passing for blanks.
    if (password.empty() || blank(password.front()) || blank(password.back()))
        return "A password must not be empty nor begin or end with a blank";
    // Counts bytes, not characters: a letter such as é uses two of them in UTF-8.
    if (password.size() > MaxPasswordBytes)
        return "A password must not be longer than " + std::to_string(MaxPasswordBytes) + " bytes";
    if (!IsUtf8(password))
        return "A password must be UTF-8 text, as the dialog's field holds it";
    return {};
}

const char* PasswordSettingFor(bool bootUpdate) {
    return bootUpdate ? BootPasswordSetting : ApplicationPasswordSetting;
}

std::string ExpectedPasswordDigest(const TSettingsStore& settings, const char* setting) {
    // Compared by content, not by pointer. Any name other than the boot setting's falls back to
    // the application digest.
    const bool boot = std::string_view(setting) == BootPasswordSetting;
    // The shipped digest steps in only when there is no value. A malformed value that is returned
    // matches no password, so damage to it does not bring the shipped password back.
    return settings.Text(setting).value_or(boot ? ShippedBootPasswordDigest
                                                : ShippedApplicationPasswordDigest);
}

bool FactoryPasswordAccepted(const TSettingsStore& settings, bool bootUpdate,
                             const std::string& entered) {
    // A damaged file would otherwise read as one without the setting, and the
    // shipped password would work again.
    if (!settings.FileProblem().Empty())
        return false;
    return PasswordMatchesDigest(entered,
                                 ExpectedPasswordDigest(settings, PasswordSettingFor(bootUpdate)));
}

bool StoreFactoryPassword(TSettingsStore& settings, const char* setting,
                          const std::string& password, std::string* error) {
    const auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    if (const std::string problem = PasswordProblem(password); !problem.empty())
        return fail(problem);
    if (const TOperatorText problem = settings.FileProblem(); !problem.Empty())
        return fail("The settings file cannot be used and is left as it is: " +
                    ComposeText(problem));
    // Without this the store could succeed while a digest in another layer went on deciding.
    if (const std::string held = PasswordSettingOverride(settings, setting); !held.empty())
        return fail(held);
    // An empty digest must not be stored: it would count as present, parse as malformed and so
    // refuse every password.
    const std::string digest = MakePasswordDigest(password);
    if (digest.empty())
        return fail("Could not make the digest");
    std::string written;
    if (!settings.Store(setting, digest, &written))
        return fail("The password did not reach the settings file: " + written);
    return true;
}
