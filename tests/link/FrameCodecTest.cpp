#include <gtest/gtest.h>

#include "link/FrameCodec.h"
