#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// The firmware set a build carries. Names are matched without regard to case.
class TResourceStore {
public:
    virtual ~TResourceStore() = default;
    // The whole content of a resource, or an empty optional-like null span
    // with `found` false when there is none. Throws std::runtime_error when
    // the resource exists but cannot be read. The span stays valid as long as
    // the store.
    struct TResource {
        bool found = false;
        std::span<const uint8_t> data;
    };
    virtual TResource Find(std::string_view name, std::string_view type) = 0;
    // What has been read may go back to the system until it is read again
    // (the set is read part by part to check and to extract it). Spans stay
    // valid.
    virtual void ReleaseResident() {}
};

// A firmware set kept as a directory of files named after the resources.
// Standard library only, so tests and tools can use it without Qt.
std::unique_ptr<TResourceStore> MakeDirectoryResourceStore(const std::string& directory);
