#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A pseudo-terminal pair: the component opens the slave by its path, the test
// plays the radio on the master.
class TPseudoTerminal {
  public:
    TPseudoTerminal();
    ~TPseudoTerminal();
    TPseudoTerminal(const TPseudoTerminal&) = delete;
    TPseudoTerminal& operator=(const TPseudoTerminal&) = delete;

    const std::string& SlavePath() const { return m_SlavePath; }
    int Master() const { return m_Master; }

    void Write(const std::vector<uint8_t>& bytes);
    // Closes the master: the line drops as when an adapter is unplugged.
    void Hangup();
    // Reads until `count` bytes have come or `timeoutMs` has passed.
    std::vector<uint8_t> Read(size_t count, int timeoutMs);
    // The line rate set on the slave (the master reports the slave's settings).
    int32_t SlaveBaud() const;

  private:
    int m_Master = -1;
    std::string m_SlavePath;
};
