/*
 * Supplies the platform names that fill the endpoint address and form the manifest keys; the
 * preprocessor picks the processor, and for this_build_target the system too.
 */
#include "update/update_target.h"

namespace orvanta::update {
namespace {

constexpr const char* this_arch() {
#if defined(__x86_64__) || defined(_M_X64)
  return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
  return "i686";
#else
#error "unknown processor architecture: add its target name"
#endif
}

}  // namespace

std::vector<std::string> UpdateTarget::keys() const {
  std::vector<std::string> keys;
  // The longer key goes first because decide stops at the first match: "linux-x86_64-deb" wins
  // over "linux-x86_64".
  if (!installer.empty()) keys.push_back(os + '-' + arch + '-' + installer);
  keys.push_back(os + '-' + arch);
  return keys;
}

UpdateTarget target_for(TargetOs os) {
  if (os == TargetOs::windows) return {"windows", this_arch(), "nsis"};
  return {"linux", this_arch(), "deb"};
}

UpdateTarget this_build_target() {
#ifdef _WIN32
  return target_for(TargetOs::windows);
#else
  return target_for(TargetOs::linux);
#endif
}

}  // namespace orvanta::update
