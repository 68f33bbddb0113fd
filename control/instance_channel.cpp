#include "control/instance_channel.h"

#include <atomic>
#include <exception>
#include <utility>

#include "control/kernel_handle.h"

namespace {

// Time the tray gives a client to send its request, and to take the answer and hang up.
constexpr DWORD kClientStepMs = 5000;

// A private message of the listener's own window class: lParam is a std::shared_ptr<AnswerJob>
// made with new, which the window procedure (or the listener's end, for one never delivered)
// deletes.
constexpr UINT kAnswerMessage = WM_APP + 1;
constexpr char kWindowClass[] = "DuskwatchInstanceListener";

// One request on its way to the UI thread. It lives on the heap, shared by the listening
// thread and the message that carries it, so that a window procedure that comes to it late
// never writes into a listener that has moved on. Whoever moves `state` away from Waiting first
// decides: the UI thread answers it, or the listening thread has given up and it is dropped.
struct AnswerJob {
  enum State : LONG { Waiting, Answering, Dropped };
  explicit AnswerJob(std::string text)
      : request(std::move(text)), done(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  bool Take(LONG to) { return ::InterlockedCompareExchange(&state, to, Waiting) == Waiting; }
  const std::string request;
  std::string reply;  // written by the UI thread before `done` is set
  volatile LONG state = Waiting;
  KernelHandle done;
};

// Waits for an overlapped operation that `started` says began (or ended at once). False on
// failure, after `timeoutMs`, or when `stop` is signalled; the operation is then cancelled
// and waited for, so that `overlapped` and the buffer may go.
bool FinishIo(HANDLE pipe, OVERLAPPED& overlapped, BOOL started, HANDLE stop, DWORD timeoutMs,
              DWORD& transferred, DWORD& error) {
  error = started ? ERROR_SUCCESS : ::GetLastError();
  if (!started && error != ERROR_IO_PENDING) return false;
  if (!started) {
    HANDLE waits[2] = {overlapped.hEvent, stop};
    const DWORD count = stop != nullptr ? 2 : 1;
    if (::WaitForMultipleObjects(count, waits, FALSE, timeoutMs) != WAIT_OBJECT_0) {
      ::CancelIo(pipe);
      ::GetOverlappedResult(pipe, &overlapped, &transferred, TRUE);
      error = ERROR_TIMEOUT;
      return false;
    }
  }
  if (!::GetOverlappedResult(pipe, &overlapped, &transferred, FALSE)) {
    error = ::GetLastError();
    return false;
  }
  error = ERROR_SUCCESS;
  return true;
}

// One whole message into `text`; false when it fails, times out or is longer than allowed.
bool ReadMessage(HANDLE pipe, HANDLE event, HANDLE stop, DWORD timeoutMs, std::string& text) {
  std::string buffer(kMaxInstanceMessageBytes + 1, '\0');
  OVERLAPPED overlapped{};
  overlapped.hEvent = event;
  DWORD read = 0;
  DWORD error = 0;
  const BOOL started =
      ::ReadFile(pipe, &buffer[0], static_cast<DWORD>(buffer.size()), nullptr, &overlapped);
  if (!FinishIo(pipe, overlapped, started, stop, timeoutMs, read, error)) return false;
  if (read > kMaxInstanceMessageBytes) return false;
  text.assign(buffer.data(), read);
  return true;
}

bool WriteMessage(HANDLE pipe, HANDLE event, HANDLE stop, DWORD timeoutMs,
                  const std::string& text) {
  OVERLAPPED overlapped{};
  overlapped.hEvent = event;
  DWORD written = 0;
  DWORD error = 0;
  const BOOL started =
      ::WriteFile(pipe, text.data(), static_cast<DWORD>(text.size()), nullptr, &overlapped);
  return FinishIo(pipe, overlapped, started, stop, timeoutMs, written, error) &&
         written == text.size();
}

// GetTokenInformation into a buffer of the size the system asks for.
std::vector<BYTE> TokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass) {
  DWORD needed = 0;
  ::GetTokenInformation(token, infoClass, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<BYTE> buffer(needed);
  if (!::GetTokenInformation(token, infoClass, buffer.data(), needed, &needed)) return {};
  return buffer;
}

std::vector<BYTE> TokenUserSid(HANDLE token) {
  const std::vector<BYTE> info = TokenInformation(token, TokenUser);
  if (info.empty()) return {};
  PSID sid = reinterpret_cast<const TOKEN_USER*>(info.data())->User.Sid;
  if (!::IsValidSid(sid)) return {};
  const BYTE* bytes = static_cast<const BYTE*>(sid);
  return std::vector<BYTE>(bytes, bytes + ::GetLengthSid(sid));
}

// The token's logon session; 0 where the system has no sessions (before Terminal Services).
uint32_t TokenSession(HANDLE token) {
  DWORD session = 0;
  DWORD length = 0;
  if (!::GetTokenInformation(token, TokenSessionId, &session, sizeof session, &length)) return 0;
  return session;
}

std::string TextOfSid(PSID sid) {
  const SID_IDENTIFIER_AUTHORITY* authority = ::GetSidIdentifierAuthority(sid);
  uint64_t value = 0;
  for (BYTE b : authority->Value) value = (value << 8) | b;
  std::vector<uint32_t> subs;
  const UCHAR count = *::GetSidSubAuthorityCount(sid);
  for (UCHAR i = 0; i < count; ++i) subs.push_back(*::GetSidSubAuthority(sid, i));
  return SidText(value, subs);
}

bool SameSid(const std::vector<BYTE>& a, PSID b) {
  return !a.empty() && b != nullptr && ::IsValidSid(b) &&
         ::EqualSid(const_cast<BYTE*>(a.data()), b) != FALSE;
}

// Whether the client at the other end of `pipe` is `self`'s user in `self`'s session. The
// client's token is read while impersonating it, and the thread reverts at once.
bool ClientIsSelf(HANDLE pipe, const SessionIdentity& self) {
  if (!::ImpersonateNamedPipeClient(pipe)) return false;
  HANDLE opened = nullptr;
  // TRUE: the access check is made against the process's own token, not the client's.
  const BOOL ok = ::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &opened);
  ::RevertToSelf();
  if (!ok) return false;
  const KernelHandle token(opened);
  const std::vector<BYTE> user = TokenUserSid(token.Get());
  return !user.empty() && SameSid(self.sid, const_cast<BYTE*>(user.data())) &&
         TokenSession(token.Get()) == self.sessionId;
}

// The pipe's security: the user as owner; access for the user alone, and not over the network.
class PipeSecurity {
 public:
  explicit PipeSecurity(const std::vector<BYTE>& userSid) : user_(userSid) {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    network_.resize(::GetSidLengthRequired(1));
    ::InitializeSid(network_.data(), &nt, 1);
    *::GetSidSubAuthority(network_.data(), 0) = SECURITY_NETWORK_RID;

    const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_DENIED_ACE) + sizeof(ACCESS_ALLOWED_ACE) +
                          ::GetLengthSid(network_.data()) + ::GetLengthSid(user_.data());
    acl_.resize((aclSize + sizeof(DWORD) - 1) / sizeof(DWORD));
    PACL acl = reinterpret_cast<PACL>(acl_.data());
    valid_ = ::InitializeAcl(acl, aclSize, ACL_REVISION) &&
             ::AddAccessDeniedAce(acl, ACL_REVISION, GENERIC_ALL, network_.data()) &&
             ::AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, user_.data()) &&
             ::InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
             ::SetSecurityDescriptorOwner(&descriptor_, user_.data(), FALSE) &&
             ::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE);
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
  }
  PipeSecurity(const PipeSecurity&) = delete;
  PipeSecurity& operator=(const PipeSecurity&) = delete;

  SECURITY_ATTRIBUTES* Attributes() { return valid_ ? &attributes_ : nullptr; }

 private:
  std::vector<BYTE> user_;
  std::vector<BYTE> network_;
  std::vector<DWORD> acl_;  // DWORD elements keep the ACL aligned
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
  bool valid_ = false;
};

KernelHandle CreatePipe(const std::string& name, const std::vector<BYTE>& userSid) {
  PipeSecurity security(userSid);
  if (security.Attributes() == nullptr) return KernelHandle();
  // One instance, made as the first of its name: a pipe that anyone else created under this
  // name first makes this fail, instead of adding an instance to theirs.
  const DWORD mode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE;
  return KernelHandle(::CreateNamedPipeA(
      name.c_str(), mode, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1,
      kMaxInstanceMessageBytes, kMaxInstanceMessageBytes, 0, security.Attributes()));
}

// Whether the kernel object `object` (a pipe, a mutex) is owned by `self`'s user.
bool ObjectOwnedBy(HANDLE object, const SessionIdentity& self) {
  DWORD needed = 0;
  ::GetKernelObjectSecurity(object, OWNER_SECURITY_INFORMATION, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<DWORD> buffer((needed + sizeof(DWORD) - 1) / sizeof(DWORD));
  if (!::GetKernelObjectSecurity(object, OWNER_SECURITY_INFORMATION, buffer.data(), needed,
                                 &needed)) {
    return false;
  }
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!::GetSecurityDescriptorOwner(buffer.data(), &owner, &defaulted)) return false;
  return SameSid(self.sid, owner);
}

// Whether `object` carries an integrity label below medium: made by a low-integrity process
// (a sandboxed browser tab of the same user, say), which the owner check alone lets through.
// The tray, like every program of a normal session, runs at medium integrity or above. Where
// the system has no labels (before Vista) nothing is read and nothing is refused.
bool LabelledBelowMedium(HANDLE object) {
  // From the Vista SDK, which the headers of the oldest Windows we build for do not define.
  constexpr SECURITY_INFORMATION kLabelInformation = 0x00000010;  // LABEL_SECURITY_INFORMATION
  constexpr BYTE kMandatoryLabelAce = 0x11;                       // SYSTEM_MANDATORY_LABEL_ACE_TYPE
  constexpr DWORD kMediumIntegrity = 0x2000;                      // SECURITY_MANDATORY_MEDIUM_RID
  DWORD needed = 0;
  ::GetKernelObjectSecurity(object, kLabelInformation, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<DWORD> buffer((needed + sizeof(DWORD) - 1) / sizeof(DWORD));
  if (!::GetKernelObjectSecurity(object, kLabelInformation, buffer.data(), needed, &needed)) {
    return false;
  }
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL sacl = nullptr;
  // No label at all: the object counts as medium.
  if (!::GetSecurityDescriptorSacl(buffer.data(), &present, &sacl, &defaulted) || !present ||
      sacl == nullptr) {
    return false;
  }
  for (DWORD i = 0; i < sacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!::GetAce(sacl, i, &ace)) continue;
    if (static_cast<const ACE_HEADER*>(ace)->AceType != kMandatoryLabelAce) continue;
    // A label entry is laid out as an access-allowed entry: header, mask, then the SID
    // S-1-16-<level>.
    PSID level = &static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
    if (!::IsValidSid(level) || *::GetSidSubAuthorityCount(level) == 0) continue;
    return *::GetSidSubAuthority(level, *::GetSidSubAuthorityCount(level) - 1U) < kMediumIntegrity;
  }
  return false;
}

std::string RefusalBytes(const char* why) {
  InstanceReply reply;
  reply.refusal = why;
  return EncodeReply(reply);
}

}  // namespace

std::optional<SessionIdentity> CurrentSessionIdentity() {
  HANDLE opened = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &opened)) return std::nullopt;
  const KernelHandle token(opened);
  SessionIdentity identity;
  identity.sid = TokenUserSid(token.Get());
  if (identity.sid.empty()) return std::nullopt;
  identity.sidText = TextOfSid(identity.sid.data());
  identity.sessionId = TokenSession(token.Get());
  return identity;
}

// ---- The tray's side ----

struct InstanceListener::Shared {
  Handler handler;
  SessionIdentity self;
  KernelHandle pipe;
  KernelHandle stop;
  KernelHandle ioEvent;
  KernelHandle thread;
  HWND window = nullptr;
  DWORD answerTimeoutMs = kTrayAnswerTimeoutMs;
  std::atomic<bool> stopping{false};

  // On the UI thread, through the window.
  std::string Answer(const std::string& request) {
    if (stopping) return RefusalBytes("Duskwatch is closing");
    const std::optional<InstanceRequest> decoded = DecodeRequest(request);
    if (!decoded) return RefusalBytes("the request is not valid");
    try {
      return EncodeReply(handler(*decoded));
    } catch (const std::exception& error) {
      return RefusalBytes(error.what());
    } catch (...) {
      return RefusalBytes("unknown error");
    }
  }

  // On the listening thread: posts the request to the UI thread and waits for its answer. The
  // tray gives up before the command does (answerTimeoutMs is below the command's wait): a
  // request the UI thread has not begun by then is dropped and answered with a refusal, so
  // that the command is told and nothing is carried out after it was told. False when the
  // listener is stopping.
  bool HandToUiThread(std::string request, std::string& reply) {
    auto job = std::make_shared<AnswerJob>(std::move(request));
    if (!job->done) {
      reply = RefusalBytes("Duskwatch is busy");
      return true;
    }
    auto* carried = new std::shared_ptr<AnswerJob>(job);
    if (!::PostMessageA(window, kAnswerMessage, 0, reinterpret_cast<LPARAM>(carried))) {
      delete carried;
      reply = RefusalBytes("Duskwatch is busy");
      return true;
    }
    HANDLE waits[2] = {job->done.Get(), stop.Get()};
    DWORD waited = ::WaitForMultipleObjects(2, waits, FALSE, answerTimeoutMs);
    if (waited == WAIT_TIMEOUT && job->Take(AnswerJob::Dropped)) {
      reply = RefusalBytes("Duskwatch is busy");
      return true;
    }
    // Begun on the UI thread: its answer comes once the handler has returned.
    if (waited == WAIT_TIMEOUT) waited = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    // Dropped on the UI thread: the command has hung up, there is no one to answer.
    if (waited != WAIT_OBJECT_0 || job->state != AnswerJob::Answering) return false;
    reply = job->reply;
    return true;
  }

  // On the UI thread, for the message that carries `job`.
  void AnswerOnUiThread(AnswerJob& job) {
    // The command may have given up and hung up meanwhile: what it no longer waits for is
    // not carried out.
    const bool clientGone = !::PeekNamedPipe(pipe.Get(), nullptr, 0, nullptr, nullptr, nullptr) &&
                            ::GetLastError() != ERROR_MORE_DATA;
    if (!clientGone && job.Take(AnswerJob::Answering)) {
      job.reply = Answer(job.request);
    } else {
      job.Take(AnswerJob::Dropped);
    }
    ::SetEvent(job.done.Get());
  }

  // On the listening thread: one connected client.
  void Serve() {
    const HANDLE pipeHandle = pipe.Get();
    std::string request;
    if (!ReadMessage(pipeHandle, ioEvent.Get(), stop.Get(), kClientStepMs, request)) return;
    std::string reply;
    if (!ClientIsSelf(pipeHandle, self)) {
      reply = RefusalBytes("the request comes from another user or session");
    } else if (!HandToUiThread(std::move(request), reply)) {
      return;
    }
    if (!WriteMessage(pipeHandle, ioEvent.Get(), stop.Get(), kClientStepMs, reply)) return;
    // The client hangs up once it has the answer; disconnecting earlier would throw away what
    // it has not read yet.
    std::string ignored;
    ReadMessage(pipeHandle, ioEvent.Get(), stop.Get(), kClientStepMs, ignored);
  }

  void Listen() {
    const HANDLE pipeHandle = pipe.Get();
    while (!stopping) {
      OVERLAPPED overlapped{};
      overlapped.hEvent = ioEvent.Get();
      DWORD transferred = 0;
      DWORD error = 0;
      const BOOL started = ::ConnectNamedPipe(pipeHandle, &overlapped);
      // A client that came between DisconnectNamedPipe and ConnectNamedPipe.
      const bool connected =
          (!started && ::GetLastError() == ERROR_PIPE_CONNECTED) ||
          FinishIo(pipeHandle, overlapped, started, stop.Get(), INFINITE, transferred, error);
      if (stopping) break;
      if (connected) {
        Serve();
      } else if (error != ERROR_NO_DATA) {
        // A pipe that keeps failing must not spin: try again a second later.
        ::WaitForSingleObject(stop.Get(), 1000);
      }
      ::DisconnectNamedPipe(pipeHandle);
    }
  }

  static DWORD WINAPI ThreadMain(void* parameter) {
    static_cast<Shared*>(parameter)->Listen();
    return 0;
  }

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kAnswerMessage) {
      const std::unique_ptr<std::shared_ptr<AnswerJob>> job(
          reinterpret_cast<std::shared_ptr<AnswerJob>*>(lParam));
      auto* self = reinterpret_cast<Shared*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
      if (self != nullptr && job && *job) self->AnswerOnUiThread(**job);
      return 0;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
  }
};

std::unique_ptr<InstanceListener> InstanceListener::Start(Handler handler, bool* nameTaken) {
  if (nameTaken) *nameTaken = false;
  const std::optional<SessionIdentity> self = CurrentSessionIdentity();
  if (!self) return nullptr;
  return StartOn(InstancePipeName(self->sidText, self->sessionId), *self, std::move(handler),
                 kTrayAnswerTimeoutMs, nameTaken);
}

std::unique_ptr<InstanceListener> InstanceListener::StartOn(const std::string& pipeName,
                                                            const SessionIdentity& self,
                                                            Handler handler, DWORD answerTimeoutMs,
                                                            bool* nameTaken) {
  if (nameTaken) *nameTaken = false;
  auto shared = std::make_shared<Shared>();
  shared->handler = std::move(handler);
  shared->answerTimeoutMs = answerTimeoutMs;
  shared->self = self;
  shared->pipe = CreatePipe(pipeName, self.sid);
  // FILE_FLAG_FIRST_PIPE_INSTANCE refuses a name that a pipe already has with access denied;
  // busy: all its instances are in use.
  const DWORD pipeError = shared->pipe ? ERROR_SUCCESS : ::GetLastError();
  if (nameTaken) *nameTaken = pipeError == ERROR_ACCESS_DENIED || pipeError == ERROR_PIPE_BUSY;
  shared->stop = KernelHandle(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
  shared->ioEvent = KernelHandle(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!shared->pipe || !shared->stop || !shared->ioEvent) return nullptr;

  const HINSTANCE instance = ::GetModuleHandleA(nullptr);
  WNDCLASSA windowClass{};
  if (!::GetClassInfoA(instance, kWindowClass, &windowClass)) {
    windowClass.lpfnWndProc = &Shared::WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    if (!::RegisterClassA(&windowClass)) return nullptr;
  }
  // A message-only window: no taskbar button, never shown, not found by enumeration.
  shared->window = ::CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     instance, nullptr);
  if (shared->window == nullptr) return nullptr;
  ::SetWindowLongPtrA(shared->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(shared.get()));

  DWORD threadId = 0;
  shared->thread =
      KernelHandle(::CreateThread(nullptr, 0, &Shared::ThreadMain, shared.get(), 0, &threadId));
  if (!shared->thread) {
    ::DestroyWindow(shared->window);
    return nullptr;
  }
  std::unique_ptr<InstanceListener> listener(new InstanceListener());
  listener->pipeName_ = pipeName;
  listener->shared_ = std::move(shared);
  return listener;
}

InstanceListener::~InstanceListener() {
  if (!shared_) return;
  shared_->stopping = true;
  ::SetEvent(shared_->stop.Get());
  ::WaitForSingleObject(shared_->thread.Get(), INFINITE);
  // Requests posted but never delivered go with their messages.
  MSG message;
  while (::PeekMessageA(&message, shared_->window, kAnswerMessage, kAnswerMessage, PM_REMOVE)) {
    delete reinterpret_cast<std::shared_ptr<AnswerJob>*>(message.lParam);
  }
  ::DestroyWindow(shared_->window);
}

// ---- One tray program per user and session ----

std::unique_ptr<TrayInstanceLock> TrayInstanceLock::Acquire() {
  const std::optional<SessionIdentity> self = CurrentSessionIdentity();
  // A token that cannot be read gives no name to keep apart: the tray runs unguarded.
  if (!self) return std::unique_ptr<TrayInstanceLock>(new TrayInstanceLock(KernelHandle()));
  return AcquireNamed(TrayMutexName(self->sidText, self->sessionId), *self);
}

namespace {

// Whether `mutex` is owned by a thread that still runs: the wait for it times out. A mutex that
// this thread gets (its owner ended, or it had none) is kept by `keep`, or released at once.
bool OwnedByAnother(HANDLE mutex, bool keep) {
  const DWORD waited = ::WaitForSingleObject(mutex, 0);
  if (waited == WAIT_TIMEOUT) return true;
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) return false;
  if (!keep) ::ReleaseMutex(mutex);
  return false;
}

}  // namespace

std::unique_ptr<TrayInstanceLock> TrayInstanceLock::AcquireNamed(const std::string& name,
                                                                 const SessionIdentity& self) {
  PipeSecurity security(self.sid);
  KernelHandle mutex(::CreateMutexA(security.Attributes(), FALSE, name.c_str()));
  // Made first by someone who keeps this user out, or owned by another user: it proves nothing
  // about a tray program of this user and must not keep this one from running.
  if (!mutex || !ObjectOwnedBy(mutex.Get(), self)) {
    return std::unique_ptr<TrayInstanceLock>(new TrayInstanceLock(KernelHandle()));
  }
  // Held while the tray runs, by the thread that runs it: a command that only looks at the
  // mutex does not hold it, and one whose tray has ended finds it free.
  if (OwnedByAnother(mutex.Get(), true)) return nullptr;
  return std::unique_ptr<TrayInstanceLock>(new TrayInstanceLock(std::move(mutex)));
}

TrayInstanceLock::~TrayInstanceLock() {
  if (mutex_) ::ReleaseMutex(mutex_.Get());
}

bool TrayInstanceRuns() {
  const std::optional<SessionIdentity> self = CurrentSessionIdentity();
  return self && TrayInstanceRunsNamed(TrayMutexName(self->sidText, self->sessionId), *self);
}

bool TrayInstanceRunsNamed(const std::string& name, const SessionIdentity& self) {
  const KernelHandle mutex(::OpenMutexA(SYNCHRONIZE | READ_CONTROL, FALSE, name.c_str()));
  return mutex && ObjectOwnedBy(mutex.Get(), self) && OwnedByAnother(mutex.Get(), false);
}

// ---- The command's side ----

namespace {

InstanceExchange Failure(std::string why) {
  InstanceExchange exchange;
  exchange.result = InstanceExchange::Result::Failed;
  exchange.failure = std::move(why);
  return exchange;
}

std::string ErrorText(const char* what, DWORD error) {
  return std::string(what) + " (error " + std::to_string(error) + ")";
}

}  // namespace

InstanceExchange SendOnPipe(const std::string& pipeName, const SessionIdentity& self,
                            const InstanceRequest& request, DWORD timeoutMs) {
  KernelHandle pipe;
  for (int attempt = 0; attempt < 3 && !pipe; ++attempt) {
    // Identification level: the tray may read who is asking, but cannot act as the caller.
    pipe = KernelHandle(::CreateFileA(
        pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
        FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
    if (pipe) break;
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return InstanceExchange{};
    if (error != ERROR_PIPE_BUSY) return Failure(ErrorText("its pipe cannot be opened", error));
    // Another command is being answered.
    if (!::WaitNamedPipeA(pipeName.c_str(), timeoutMs)) {
      return Failure(ErrorText("it is busy", ::GetLastError()));
    }
  }
  if (!pipe) return Failure("it is busy");
  if (!ObjectOwnedBy(pipe.Get(), self)) {
    return Failure("the program listening under this user's name belongs to another user");
  }
  if (LabelledBelowMedium(pipe.Get())) {
    return Failure("the program listening under this user's name runs at low integrity");
  }
  DWORD mode = PIPE_READMODE_MESSAGE;
  if (!::SetNamedPipeHandleState(pipe.Get(), &mode, nullptr, nullptr)) {
    return Failure(ErrorText("its pipe cannot be read by message", ::GetLastError()));
  }
  const KernelHandle event(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!event) return Failure(ErrorText("no event", ::GetLastError()));
  if (!WriteMessage(pipe.Get(), event.Get(), nullptr, timeoutMs, EncodeRequest(request))) {
    return Failure("the request could not be sent");
  }
  std::string bytes;
  if (!ReadMessage(pipe.Get(), event.Get(), nullptr, timeoutMs, bytes)) {
    return Failure("no answer within " + std::to_string(timeoutMs / 1000) + " seconds");
  }
  const std::optional<InstanceReply> reply = DecodeReply(bytes);
  if (!reply) return Failure("its answer is not understood");
  InstanceExchange exchange;
  exchange.result = InstanceExchange::Result::Answered;
  exchange.reply = *reply;
  return exchange;
}

InstanceExchange SendToRunningTray(const InstanceRequest& request, DWORD timeoutMs) {
  const std::optional<SessionIdentity> self = CurrentSessionIdentity();
  if (!self) return Failure("the user of this process cannot be read");
  return SendOnPipe(InstancePipeName(self->sidText, self->sessionId), *self, request, timeoutMs);
}
