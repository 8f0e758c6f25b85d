// Takes from the calling process the capability to raise resource limits,
// for the programs it starts too, as an unprivileged user lacks it: with it,
// a child's limit above the parent's would be accepted and a test of the
// lowering would see nothing. Where the process lacks it already nothing
// changes.
#pragma once

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

inline void DropRaisingLimits() {
  prctl(PR_CAPBSET_DROP, CAP_SYS_RESOURCE, 0, 0, 0);
  struct __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  struct __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) == 0) {
    const unsigned bit = 1u << CAP_SYS_RESOURCE;
    data[0].effective &= ~bit;
    data[0].permitted &= ~bit;
    data[0].inheritable &= ~bit;
    syscall(SYS_capset, &header, data);
  }
}
