// Compiler shim: WebView2.h includes <EventToken.h>, which mingw-w64 ships in lower case only
// (eventtoken.h). Delete this file once mingw-w64 ships the mixed-case name too.
#pragma once
#include <eventtoken.h>
