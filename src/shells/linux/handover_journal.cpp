#include "shells/linux/handover_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "shells/linux/unique_fd.h"

namespace orvanta::linux_shell {

void record_handover(const std::filesystem::path& data_dir, const Handover& handover) {
  // The arguments arrive repaired to valid UTF-8, which the JSON writer requires.
  const std::string line = nlohmann::json{{"args", handover.args}}.dump() + "\n";
  const UniqueFd fd(::open((data_dir / "handovers.jsonl").c_str(),
                           O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  if (!fd) return;
  (void)!::write(fd.get(), line.data(), line.size());  // one write: a line is never split
}

}  // namespace orvanta::linux_shell
