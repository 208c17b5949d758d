// The classes of kernel calls: groups a call filter can name at once
// ("%file", "%sync", ...). Each export's classes are a column of its
// prototype row (call_prototypes.def).
#pragma once

#include <cstdint>
#include <string_view>

namespace callsift {

enum CallClass : uint16_t {
  kClassFile = 1u << 0,    // files, volumes and the file cache
  kClassMemory = 1u << 1,  // pools, virtual and physical memory, memory blocks
  kClassThread = 1u << 2,  // threads, APCs, DPCs, priorities
  kClassSync = 1u << 3,    // waits, events, mutants, semaphores, locks, queues, IRQL
  kClassObject = 1u << 4,  // handles and the object manager
  kClassIo = 1u << 5,      // devices, IRPs, I/O requests and completion
  kClassTime = 1u << 6,    // clocks, timers, time conversion
  kClassString = 1u << 7,  // counted strings, characters, formatting
  kClassCrypto = 1u << 8,  // hashes, ciphers, signatures
  kClassDebug = 1u << 9,   // debugger, exceptions, bug checks, stack walks
  kClassHal = 1u << 10,    // hardware: interrupts, buses, video, ports, firmware
  kClassData = 1u << 11,   // data exports: variables, never called
};

// A class as the command line spells it, without the leading '%'.
struct CallClassName {
  std::string_view name;
  CallClass bit;
};

inline constexpr CallClassName kCallClassNames[] = {
    {"file", kClassFile},   {"memory", kClassMemory}, {"thread", kClassThread},
    {"sync", kClassSync},   {"object", kClassObject}, {"io", kClassIo},
    {"time", kClassTime},   {"string", kClassString}, {"crypto", kClassCrypto},
    {"debug", kClassDebug}, {"hal", kClassHal},       {"data", kClassData},
};

// The classes of a known ordinal (1 to kCallCount), as CallClass bits.
uint16_t ClassesOfCall(uint32_t ordinal);

// A call's first class in kCallClassNames' order, by which a run's calls are
// grouped; "data" for a call of none.
inline std::string_view PrimaryClass(uint32_t ordinal) {
  const uint16_t classes = ClassesOfCall(ordinal);
  for (const CallClassName& name : kCallClassNames) {
    if ((classes & name.bit) != 0) return name.name;
  }
  return "data";
}

}  // namespace callsift
