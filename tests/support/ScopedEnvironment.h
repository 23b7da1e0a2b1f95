#pragma once
#include <cstdlib>
#include <optional>
#include <string>

// Sets an environment variable for as long as it lives, then puts back what
// was there before (or nothing).
class TScopedEnvironment {
  public:
    TScopedEnvironment(const char* name, const std::string& value) : m_Name(name) {
        if (const char* old = std::getenv(name))
            m_Old = old;
        setenv(name, value.c_str(), 1);
    }
    ~TScopedEnvironment() {
        if (m_Old)
            setenv(m_Name.c_str(), m_Old->c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }
    TScopedEnvironment(const TScopedEnvironment&) = delete;
    TScopedEnvironment& operator=(const TScopedEnvironment&) = delete;

  private:
    std::string m_Name;
    std::optional<std::string> m_Old;
};
