// The HTTP helper (http_client_process.h): one request on its input, one answer on its output.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "shells/linux/http_client_curl.h"
#include "shells/linux/http_client_process.h"

int main() {
  // Ends with the program that started it: an orphaned transfer has nobody to answer.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  auto client = orvanta::linux_shell::make_http_client();
  return orvanta::linux_shell::serve_http_request(*client, STDIN_FILENO, STDOUT_FILENO);
}
