/*
 * Fills the soak's global options from the environment, then from the command line, so an argument
 * overrides its variable and anything given by neither keeps its default. The reader is registered
 * during static initialization, and one bad value makes it print the usage text and return false.
 */
#include "tests/soak/SoakOptions.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "tests/support/TestMain.h"

TSoakOptions SoakOptions;

namespace {

// Strict decimal parse: "12x" leaves end at 'x' and is refused, as is empty text. It writes value
// even when it returns false.
bool ReadNumber(const char* text, long long minimum, long long& value) {
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return *text != '\0' && *end == '\0' && value >= minimum;
}

bool Usage() {
    std::fputs("Usage: soak_tests [gtest options] [--runs N] [--seed S] [--first R]\n"
               "N updates and readouts through the offscreen window against the virtual radio,\n"
               "each with a fault drawn from seed S, starting at run R of that sequence.\n"
               "SOAK_RUNS, SOAK_SEED and SOAK_FIRST give the same from the environment.\n",
               stderr);
    return false;
}

bool ReadSoakOptions(int argc, char** argv) {
    long long value = 0;
    const auto fromEnvironment = [&](const char* name, long long minimum, auto& field) {
        // An unset variable leaves the field alone, but one set to nothing is refused.
        if (const char* text = std::getenv(name)) {
            if (!ReadNumber(text, minimum, value))
                return false;
            field = static_cast<std::remove_reference_t<decltype(field)>>(value);
        }
        return true;
    };
    if (!fromEnvironment("SOAK_RUNS", 1, SoakOptions.Runs) ||
        !fromEnvironment("SOAK_SEED", 0, SoakOptions.Seed) ||
        !fromEnvironment("SOAK_FIRST", 1, SoakOptions.First))
        return Usage();
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Every option takes a value, so a trailing name is an error.
        if (i + 1 >= argc)
            return Usage();
        const char* text = argv[++i];
        // A bad value falls through to the last else, like an unknown option.
        if (option == "--runs" && ReadNumber(text, 1, value))
            SoakOptions.Runs = static_cast<int>(value);
        else if (option == "--seed" && ReadNumber(text, 0, value) && value <= UINT32_MAX)
            SoakOptions.Seed = static_cast<uint32_t>(value);
        else if (option == "--first" && ReadNumber(text, 1, value))
            SoakOptions.First = static_cast<int>(value);
        else
            return Usage();
    }
    return true;
}

[[maybe_unused]] const bool SoakOptionsRead = AddTestOptionReader(ReadSoakOptions);

} // namespace
