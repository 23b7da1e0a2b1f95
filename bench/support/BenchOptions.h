#pragma once
// The command line of every benchmark: each option names the variable it
// sets. Numbers are read as atoi reads them (what is not a number is 0), and a
// benchmark checks their range itself. An option it does not know, one given
// without its value, or a value its reader refuses makes Parse fail; the
// benchmark then prints its usage and exits with 2.
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

class TBenchOptions {
  public:
    // `--name` alone sets `target` to `value`.
    TBenchOptions& Flag(const char* name, bool& target, bool value = true) {
        m_Options.push_back({name, false, [&target, value](const char*) {
                                 target = value;
                                 return true;
                             }});
        return *this;
    }
    TBenchOptions& Number(const char* name, int& target) {
        return Value(name, [&target](const char* text) {
            target = std::atoi(text);
            return true;
        });
    }
    TBenchOptions& Number(const char* name, long long& target) {
        return Value(name, [&target](const char* text) {
            target = std::atoll(text);
            return true;
        });
    }
    TBenchOptions& Text(const char* name, std::string& target) {
        return Value(name, [&target](const char* text) {
            target = text;
            return true;
        });
    }
    // `--name VALUE`, read by `read`, which returns false for a value it refuses.
    TBenchOptions& Value(const char* name, std::function<bool(const char*)> read) {
        m_Options.push_back({name, true, std::move(read)});
        return *this;
    }
    // At most one argument that is not an option, read as a number.
    TBenchOptions& Positional(int& target) {
        m_Positional = [&target](const char* text) {
            target = std::atoi(text);
            return true;
        };
        return *this;
    }
    // Arguments it does not know are left in argv, in their order, for another
    // reader (Google Benchmark's flags) instead of refused.
    TBenchOptions& LeaveOthers() {
        m_LeaveOthers = true;
        return *this;
    }

    // Reads argv[1..argc-1]; with LeaveOthers, argc and argv keep only what it
    // did not read.
    bool Parse(int& argc, char** argv) const {
        int kept = 1;
        bool positionalRead = false;
        for (int i = 1; i < argc; ++i) {
            const std::string argument = argv[i];
            const TOption* option = Find(argument);
            if (option == nullptr) {
                if (m_LeaveOthers) {
                    argv[kept++] = argv[i];
                    continue;
                }
                if (!m_Positional || positionalRead || argument.rfind("--", 0) == 0)
                    return false;
                positionalRead = true;
                if (!m_Positional(argv[i]))
                    return false;
                continue;
            }
            if (option->TakesValue && i + 1 >= argc)
                return false;
            if (!option->Read(option->TakesValue ? argv[++i] : nullptr))
                return false;
        }
        if (m_LeaveOthers) {
            argc = kept;
            argv[argc] = nullptr;
        }
        return true;
    }

  private:
    struct TOption {
        std::string Name;
        bool TakesValue;
        std::function<bool(const char*)> Read;
    };

    const TOption* Find(const std::string& name) const {
        for (const TOption& option : m_Options)
            if (option.Name == name)
                return &option;
        return nullptr;
    }

    std::vector<TOption> m_Options;
    std::function<bool(const char*)> m_Positional;
    bool m_LeaveOthers = false;
};
