#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "passwords/PasswordPrecedence.h"
#include "texts/OperatorTexts.h"

class TSettingsStore;

// The factory passwords live in the settings file only as salted PBKDF2
// digests, "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>", so the
// file (or the executable) does not give the passwords away.

inline constexpr const char* ApplicationPasswordSetting = "ApplicationPassword";
inline constexpr const char* BootPasswordSetting = "BootPassword";

// Used when the setting is absent: digests of the shipped passwords.
extern const char* const ShippedApplicationPasswordDigest;
extern const char* const ShippedBootPasswordDigest;

// Slow on purpose, yet a check takes well under a tenth of a second on an idle
// machine.
inline constexpr int PasswordDigestIterations = 310000;
// Refuses to work through a setting that asks for absurd effort.
inline constexpr int MaxPasswordDigestIterations = 10000000;

// The dialog's edit holds text: a password that is not UTF-8 or longer than
// this could never be typed into it.
inline constexpr size_t MaxPasswordBytes = 256;

// Why `password` cannot be a factory password, or empty.
std::string PasswordProblem(const std::string& password);

// A fresh random salt. Empty on failure of the random source.
std::string MakePasswordDigest(const std::string& password);
std::string MakePasswordDigest(const std::string& password, std::span<const uint8_t> salt,
                               int iterations);
// The fields of a digest text.
struct TPasswordDigest {
    int Iterations = 0;
    std::vector<uint8_t> Salt;
    std::vector<uint8_t> Hash;
};
// False for a digest that is not well formed.
bool ParsePasswordDigest(std::string_view text, TPasswordDigest& digest);
// False for a digest that is not well formed.
bool PasswordMatchesDigest(const std::string& password, const std::string& digest);

// The setting a Start press checks against.
const char* PasswordSettingFor(bool bootUpdate);
std::string ExpectedPasswordDigest(const TSettingsStore& settings, const char* setting);
// False while the settings cannot be relied on, whatever was entered.
bool FactoryPasswordAccepted(const TSettingsStore& settings, bool bootUpdate,
                             const std::string& entered);
// False, with the reason in `error`, when the password is refused, the
// settings cannot be relied on (rewriting a damaged file would lose what
// QSettings could not read), a digest stored would not count, or the digest
// did not reach the file.
bool StoreFactoryPassword(TSettingsStore& settings, const char* setting,
                          const std::string& password, std::string* error = nullptr);
