// What a command (/in, /at, /abort, /status) and the running tray program say to each other,
// and what the command then tells the user. Portable: no <windows.h>; the Win32 channel only
// carries the bytes.
//
// Messages are short texts: a header line, then "key=value" lines, each ending in "\n". Both
// sides check everything they receive: the tray never trusts a request it did not validate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/script_commands.h"

// Neither side reads or writes more than this.
constexpr size_t kMaxInstanceMessageBytes = 4096;

// What a command asks of the running tray program. Only In, At, Abort and Status travel.
struct InstanceRequest {
  ScriptVerb verb = ScriptVerb::Status;
  int minutes = 0;                // In
  uint16_t hour = 0, minute = 0;  // At

  bool operator==(const InstanceRequest& other) const {
    return verb == other.verb && minutes == other.minutes && hour == other.hour &&
           minute == other.minute;
  }
};

// The request a decoded command sends; nothing for /check, which the command answers itself.
std::optional<InstanceRequest> RequestFor(const ScriptCommand& command);

std::string EncodeRequest(const InstanceRequest& request);
// Nothing when the bytes are not a well-formed request with valid values (the same bounds as
// on the command line).
std::optional<InstanceRequest> DecodeRequest(const std::string& bytes);

// What is pending in the tray, each as the tray shows it ("Shutdown at 23:40"); empty when
// that kind is not pending.
struct PendingReport {
  std::string countdown;
  std::string oneShot;
  std::string condition;
  std::string schedule;  // the next occurrence of the daily schedule
  // Runs of the schedule, its entries or a met condition that the user postponed, and those
  // due that wait for the countdown to end or for an answer; each "; "-separated.
  std::string postponed;
  std::string waiting;

  bool Any() const {
    return !countdown.empty() || !oneShot.empty() || !condition.empty() || !schedule.empty() ||
           !postponed.empty() || !waiting.empty();
  }
};

// The tray's answer.
struct InstanceReply {
  // In, At: the one-shot is set. Abort: something was cancelled.
  bool done = false;
  // In, At: the one-shot as the tray shows it. Abort: what was cancelled.
  std::string text;
  // Status: what is pending; also sent with every other answer.
  PendingReport pending;
  // Not empty when the tray refused the request, and why.
  std::string refusal;
};

// Line breaks inside texts become blanks; a reply longer than kMaxInstanceMessageBytes is cut
// in its texts, never in its structure.
std::string EncodeReply(const InstanceReply& reply);
std::optional<InstanceReply> DecodeReply(const std::string& bytes);

// What a command prints and the exit code it ends with.
struct ScriptOutcome {
  std::string text;
  int exitCode = kExitDone;
};

// The outcome of a request, from the tray's reply; nothing in `reply` means that no tray
// program runs in this session. /in and /at without a tray program do not come here: the
// command then starts tray mode itself.
ScriptOutcome OutcomeOf(ScriptVerb verb, const std::optional<InstanceReply>& reply);
// A tray program was found but the exchange failed (`reason` says how).
ScriptOutcome UnreachableOutcome(const std::string& reason);
// The command's value was not valid.
ScriptOutcome UsageOutcome(const std::string& usageError);

// The text form of a security identifier: "S-1-" authority, then "-" and each sub-authority
// in decimal. An authority of 2^32 or more is written as 0x and twelve hexadecimal digits.
std::string SidText(uint64_t authority, const std::vector<uint32_t>& subAuthorities);

// The pipe on which the tray program of one user in one logon session listens:
// \\.\pipe\Duskwatch-<SID>-<session id>. Pipe names are shared by every session of the
// machine, so both parts are needed to keep two users, or one user's two sessions, apart.
std::string InstancePipeName(const std::string& sidText, uint32_t sessionId);

// The mutex that the tray program of one user in one logon session holds while it runs:
// Local\Duskwatch-tray-<SID>-<session id>, in the session's own namespace (where the system
// has sessions).
std::string TrayMutexName(const std::string& sidText, uint32_t sessionId);

// What the tray program does for the commands; the tray implements it over its timed actions.
class ScriptableTray {
 public:
  virtual ~ScriptableTray() = default;
  // Sets the one-shot, as "Run action in" does (a one-shot that has not started is replaced),
  // to `minutes` from now, or to the next hour:minute of the day. Returns it as the tray shows
  // it ("Shutdown at 23:40").
  virtual std::string StartOneShotIn(int minutes) = 0;
  virtual std::string StartOneShotAt(uint16_t hour, uint16_t minute) = 0;
  // Cancels the one-shot and the condition that wait, and a countdown as its Cancel button
  // does. Returns what was cancelled, one text per item; empty when nothing was pending.
  virtual std::vector<std::string> CancelPending() = 0;
  virtual PendingReport Pending() = 0;
  // Why /abort may not cancel now (a policy holds a run that has fallen due); empty: it may.
  // A refused /abort cancels nothing.
  virtual std::string AbortRefusal() { return {}; }
};

// The tray's answer to a request it has validated.
InstanceReply AnswerInstanceRequest(ScriptableTray& tray, const InstanceRequest& request);
