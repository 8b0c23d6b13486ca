#include "app/crash_debris.h"

#include "base/atomic_file.h"
#include "downloads/download_router.h"

namespace orvanta {

void clear_crash_debris(Folders& folders) {
  if (auto dir = folders.data_dir()) remove_stale_temporaries(*dir, replaced_data_files);
  // The Downloads folder may be shared with other profiles; each staging folder's own hold says
  // whether a live run still writes there.
  clear_abandoned_staging(folders);
}

}  // namespace orvanta
