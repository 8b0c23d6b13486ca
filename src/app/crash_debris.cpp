#include "app/crash_debris.h"

#include "base/atomic_file.h"

namespace orvanta {

void clear_crash_debris(Folders& folders) {
  if (auto dir = folders.data_dir()) remove_stale_temporaries(*dir, replaced_data_files);
}

}  // namespace orvanta
