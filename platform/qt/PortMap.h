#pragma once
#include <QString>

class TSettings;

constexpr int HighestComNumber = 64;

// The device behind "COM n": COM1-COM32 are /dev/ttyS0-31, COM33-COM48
// /dev/ttyUSB0-15, COM49-COM64 /dev/ttyACM0-15, unless the settings bind the
// port elsewhere with the key Ports/COM<n> (a /dev/serial/by-id name, a
// pseudo-terminal). Empty for numbers outside 1-64 without such a key.
QString DevicePathForCom(int n, const TSettings& settings);
