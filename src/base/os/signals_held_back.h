#pragma once

// Interruptions put off while a file is half written.

#include <signal.h>

namespace vorkel {

// Holds back SIGINT, SIGTERM and SIGHUP on the calling thread while the object lives: for
// the short spans in which a file is written in place or a temporary file exists, where
// ending the process would leave a file part old, part new, or a temporary file in the
// user's tree. A signal that arrives meanwhile waits and, as the object goes, takes effect as
// it would have at once: by default it ends the process by that signal; one that the process
// ignores stays ignored. The process's other threads hold these signals back for good (the
// worker pool starts its threads inside such a span), or the kernel would hand them one
// there. Spans may nest.
class SignalsHeldBack {
 public:
  SignalsHeldBack();
  ~SignalsHeldBack();
  SignalsHeldBack(const SignalsHeldBack&) = delete;
  SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;

 private:
  sigset_t previous_;
};

// Whether one of those signals was sent and waits, held back: a wait for something that may
// take long (another process's lock) gives up then, so that the signal is not put off.
bool held_back_signal_pending();

}  // namespace vorkel
