// Test builds only: every hand-over the running instance receives is appended, one JSON line
// of its arguments, to "handovers.jsonl" in the data folder, so an end-to-end test can count
// that each second start arrived.
#pragma once

#include <filesystem>

#include "instance/handover.h"

namespace orvanta::linux_shell {

void record_handover(const std::filesystem::path& data_dir, const Handover& handover);

}  // namespace orvanta::linux_shell
