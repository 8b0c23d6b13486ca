#pragma once

#include <filesystem>
#include <string_view>

#include "platform/error.h"

namespace orvanta {

// Replaces `path` with `content` whole: written to a temporary file in the same folder, flushed,
// then renamed over the target. Creates missing parent folders. Readers never see half a file.
Status write_file_atomically(const std::filesystem::path& path, std::string_view content);

}  // namespace orvanta
