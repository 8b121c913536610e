// Included ahead of every source of GoogleTest and of the tests using it in
// the Windows build.
//
// The win32 thread model of our compiler has no std::mutex, which
// GoogleTest's Notification (its helper-thread start signal) is written
// with; this one is a Windows event instead.
//
// GoogleTest also hands every failure to OutputDebugStringA, for a
// debugger's output window. Under 32-bit user-mode emulation that call, made
// from there, ends the program ("*** stack smashing detected ***"), so a
// test program stopped at its first failed check and reported nothing after
// it. The failure is printed on the console all the same;
// the debugger copy is left out.
#pragma once
#ifdef __cplusplus
#include <windows.h>

namespace testing {
namespace internal {

class Notification {
  public:
    Notification() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~Notification() { CloseHandle(event_); }
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;
    void Notify() { SetEvent(event_); }
    void WaitForNotification() { WaitForSingleObject(event_, INFINITE); }

  private:
    HANDLE event_;
};

}  // namespace internal
}  // namespace testing

#define GTEST_HAS_NOTIFICATION_ 1

inline void vuq_no_debugger_copy(const char*) {}
#define OutputDebugStringA vuq_no_debugger_copy
#endif
