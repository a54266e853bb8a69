// Built twice, as the clock is: plain for kelvaran-server, with KELVARAN_TEST_HOOKS for the tests'.
#include "server_faults.h"

namespace {

#ifdef KELVARAN_TEST_HOOKS
ServerFault fault = ServerFault::none;
#endif

}  // namespace

bool set_server_fault([[maybe_unused]] const std::string& name, [[maybe_unused]] ServerOptions& options) {
#ifdef KELVARAN_TEST_HOOKS
    if (name == "checker") {
        fault = ServerFault::checker;
    } else if (name == "checker-timeout") {
        // The replay's own deadline, passed before it begins: the path a slow check takes.
        fault = ServerFault::checker_timeout;
        options.check.wall_seconds = 0;
    } else if (name == "store") {
        fault = ServerFault::store;
    } else {
        return false;
    }
    return true;
#else
    return false;
#endif
}

ServerFault server_fault() {
#ifdef KELVARAN_TEST_HOOKS
    return fault;
#else
    return ServerFault::none;
#endif
}
