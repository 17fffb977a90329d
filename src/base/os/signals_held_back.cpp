#include "base/os/signals_held_back.h"

#include <pthread.h>

namespace vorkel {
namespace {

// The signals by which a user or a system ends a run: Ctrl-C, kill, a closed terminal.
sigset_t ending_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  return signals;
}

// Whether `signal` waits in `pending` and will do something once let through: an ignored one
// waits too, while it is held back, and then comes to nothing.
bool waits_to_act(const sigset_t& pending, int signal) {
  struct sigaction action;
  return sigismember(&pending, signal) == 1 && sigaction(signal, nullptr, &action) == 0 &&
         ((action.sa_flags & SA_SIGINFO) != 0 || action.sa_handler != SIG_IGN);
}

}  // namespace

SignalsHeldBack::SignalsHeldBack() {
  sigset_t held = ending_signals();
  // Fails only for a bad argument.
  (void)pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

SignalsHeldBack::~SignalsHeldBack() {
  // A signal that waits is delivered before this returns.
  (void)pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

bool held_back_signal_pending() {
  sigset_t pending;
  if (sigpending(&pending) != 0) return false;
  return waits_to_act(pending, SIGINT) || waits_to_act(pending, SIGTERM) ||
         waits_to_act(pending, SIGHUP);
}

}  // namespace vorkel
