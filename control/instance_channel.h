// How a command finds the tray program of its own user in its own logon session and speaks to
// it: a named pipe, \\.\pipe\Duskwatch-<user SID>-<session id>.
//
// Why it cannot be spoofed by another user:
// - The tray creates the pipe with its user's SID as owner and a DACL that lets only that SID
//   in, from this machine only (the network logon is denied). It is created as the first
//   instance of that name, so a pipe someone else made first is never taken over.
// - The command asks the pipe who owns it before it says anything: a pipe of that name owned by
//   anyone else is refused, so another user who created the name first learns nothing and
//   cannot answer in the tray's place. Where the system has integrity labels, a pipe labelled
//   below medium (made first by a low-integrity process of the same user) is refused too.
// - The tray reads the identity of each client (it impersonates the client at identification
//   level, reads the user and session of that token, and reverts) and refuses anyone who is not
//   its own user in its own session, whatever the DACL let through.
// Everything used is in Windows 2000.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "control/kernel_handle.h"
#include "core/instance_protocol.h"

// The user and logon session of the running process.
struct SessionIdentity {
  std::vector<BYTE> sid;  // the user's SID, as the token holds it
  std::string sidText;    // "S-1-5-21-..."
  uint32_t sessionId = 0;
};

// Nothing when the process token cannot be read.
std::optional<SessionIdentity> CurrentSessionIdentity();

// How long a command waits for the tray's answer, and how long the tray waits for its UI thread
// to begin a request. The tray gives up first and says so: a command never gives up on a request
// that the tray then carries out.
constexpr DWORD kCommandAnswerTimeoutMs = 15000;
constexpr DWORD kTrayAnswerTimeoutMs = 10000;
static_assert(kTrayAnswerTimeoutMs < kCommandAnswerTimeoutMs, "the tray must give up first");

// The tray's side. Requests are read on a thread of the listener's own; each one is answered on
// the thread that started the listener (the tray's UI thread), through a message-only window,
// so the handler may touch the tray's state freely. That thread must run a message loop. A
// request the UI thread has not begun within `answerTimeoutMs` is refused as "Duskwatch is
// busy" and never carried out; nor is one whose command has hung up before it was begun.
class InstanceListener {
 public:
  using Handler = std::function<InstanceReply(const InstanceRequest&)>;

  // Nothing when the pipe cannot be created: another instance of this user and session
  // already listens, or someone else holds the name. The tray then runs without listening.
  // `nameTaken` (when given) says whether it failed because a pipe of that name exists.
  static std::unique_ptr<InstanceListener> Start(Handler handler, bool* nameTaken = nullptr);
  // The same on a pipe of the given name (tests use names of their own).
  static std::unique_ptr<InstanceListener> StartOn(const std::string& pipeName,
                                                   const SessionIdentity& self, Handler handler,
                                                   DWORD answerTimeoutMs = kTrayAnswerTimeoutMs,
                                                   bool* nameTaken = nullptr);
  // Stops listening; a request not yet begun is dropped. Returns once the listening thread has
  // ended.
  ~InstanceListener();
  InstanceListener(const InstanceListener&) = delete;
  InstanceListener& operator=(const InstanceListener&) = delete;

  // The pipe's name (for tests).
  const std::string& PipeName() const { return pipeName_; }

 private:
  struct Shared;
  InstanceListener() = default;
  std::string pipeName_;
  std::shared_ptr<Shared> shared_;
};

// Held by the tray program for as long as it runs, on the thread that runs it: one tray program per
// user and logon session. The mutex lets in its user alone; one of that name that another user made
// first is not taken as a tray program of this user.
class TrayInstanceLock {
 public:
  // Nothing when a tray program of this user and session holds it already.
  static std::unique_ptr<TrayInstanceLock> Acquire();
  // The same on a mutex of the given name (tests use names of their own).
  static std::unique_ptr<TrayInstanceLock> AcquireNamed(const std::string& name,
                                                        const SessionIdentity& self);
  ~TrayInstanceLock();
  TrayInstanceLock(const TrayInstanceLock&) = delete;
  TrayInstanceLock& operator=(const TrayInstanceLock&) = delete;

 private:
  explicit TrayInstanceLock(KernelHandle mutex) : mutex_(std::move(mutex)) {}
  KernelHandle mutex_;  // owned by the thread that acquired it; nothing: not guarded
};

// Whether a tray program of this user and session runs (holds its TrayInstanceLock), whether or
// not it listens yet.
bool TrayInstanceRuns();
bool TrayInstanceRunsNamed(const std::string& name, const SessionIdentity& self);

// The command's side.
struct InstanceExchange {
  enum class Result {
    Answered,    // `reply` holds the tray's answer
    NotRunning,  // no tray program of this user runs in this session
    Failed,      // a tray program was found but the exchange failed; `failure` says how
  };
  Result result = Result::NotRunning;
  InstanceReply reply;
  std::string failure;
};

// Sends `request` to the tray program of this user and session and waits up to `timeoutMs`
// for its answer.
InstanceExchange SendToRunningTray(const InstanceRequest& request,
                                   DWORD timeoutMs = kCommandAnswerTimeoutMs);

// The same, on a pipe of the given name (tests use names of their own).
InstanceExchange SendOnPipe(const std::string& pipeName, const SessionIdentity& self,
                            const InstanceRequest& request, DWORD timeoutMs);
