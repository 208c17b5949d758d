// SQLite can load extensions from shared libraries through dlopen; callsift
// never asks it to. In a statically linked callsift, glibc warns at link time
// about any program that calls dlopen, so the build copies SQLite's archive
// with those calls pointed here (CMakeLists.txt), at functions that load
// nothing.
#include <cstddef>

extern "C" {

void* callsift_sqlite_dlopen(const char*, int) { return nullptr; }

void* callsift_sqlite_dlsym(void*, const char*) { return nullptr; }

int callsift_sqlite_dlclose(void*) { return 0; }

char* callsift_sqlite_dlerror() {
  static char text[] = "this callsift loads no SQLite extensions";
  return text;
}

}  // extern "C"
