#include <gtest/gtest.h>

#include "link/Comm.h"
#include "tests/support/FakePort.h"
