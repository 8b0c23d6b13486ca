#include <cstdio>
int main() {
  std::puts("Orvanta Studio: the app itself is not built yet");
  return 0;
}
