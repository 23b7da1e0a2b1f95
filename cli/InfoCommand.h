#pragma once
#include "platform/ResourceStore.h"

// `info`: the embedded firmware set, its target radio and each image's size
// and SHA-256, checked against the digests the set carries; ecFirmware when
// they do not match or a part is missing.
int RunInfo(TResourceStore& resources, bool json);
