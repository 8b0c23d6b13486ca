/*
 * Maps a download's state, byte count and path to one end report.
 */
#include "shells/windows/download_end.h"

namespace orvanta::windows_shell {

std::optional<DownloadEnd> download_end(COREWEBVIEW2_DOWNLOAD_STATE state, INT64 received,
                                        std::wstring_view result_path) {
  if (state == COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS) return std::nullopt;
  DownloadEnd end;
  if (!result_path.empty()) end.final_path = std::filesystem::path(result_path);
  end.engine_succeeded = state == COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED;
  // A negative count would wrap to a huge unsigned number, so it leaves the default instead.
  if (received > 0) end.received = static_cast<std::uint64_t>(received);
  return end;
}

}  // namespace orvanta::windows_shell
