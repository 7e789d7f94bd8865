// A memory stream over a binary registry value.
#pragma once

#include "MemoryStream.h"

#include <string>

// A memory stream that loads from and saves to a binary registry value.
class TRegistryStream : public TMemoryStream {
public:
    // Reads the value into the stream; false (stream unchanged) when missing or empty.
    bool LoadFromRegistry(const std::string& keyPath, const std::string& valueName);
    // Stores the stream's whole content as the binary value.
    void SaveToRegistry(const std::string& keyPath, const std::string& valueName);
};
