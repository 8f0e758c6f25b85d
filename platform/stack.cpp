#include "platform/stack.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>

namespace {

struct WorkCall {
  int (*body)(int, char **);
  int argc;
  char **argv;
  int result;
};

void *RunWork(void *arg) {
  WorkCall *call = static_cast<WorkCall *>(arg);
  call->result = call->body(call->argc, call->argv);
  return nullptr;
}

}  // namespace

int RunOnWorkStack(int (*body)(int, char **), int argc, char **argv) {
  WorkCall call{body, argc, argv, 0};
  pthread_attr_t attr;
  int error = pthread_attr_init(&attr);
  if (error == 0) {
    error = pthread_attr_setstacksize(&attr, kWorkStackBytes);
    pthread_t thread;
    if (error == 0) error = pthread_create(&thread, &attr, RunWork, &call);
    if (error == 0) error = pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
  }
  if (error != 0) {
    fprintf(stderr, "Cannot start the work thread: %s\n", strerror(error));
    return 2;
  }
  return call.result;
}
