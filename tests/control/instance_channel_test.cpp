// The channel between a command and the tray program, over real named pipes under Wine: the
// listener answers on the thread that started it, and the command trusts only a pipe that its
// own user owns.
#include "control/instance_channel.h"

#include <gtest/gtest.h>
#include <sddl.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "control/kernel_handle.h"
#include "support/background_thread.h"

namespace {

SessionIdentity Self() {
  const std::optional<SessionIdentity> self = CurrentSessionIdentity();
  if (!self) throw std::runtime_error("the test's own token cannot be read");
  return *self;
}

std::string TestPipeName(const char* test) {
  return "\\\\.\\pipe\\DuskwatchTest-" + std::string(test) + "-" +
         std::to_string(::GetCurrentProcessId());
}

// Runs `work` on another thread while this one pumps messages, as the tray's UI thread does.
void WhilePumping(const std::function<void()>& work) {
  std::atomic<bool> done{false};
  BackgroundThread worker([&] {
    work();
    done = true;
  });
  while (!done) {
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&message);
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  worker.Join();
}

TEST(CurrentSessionIdentityTest, NamesTheUserAndSession) {
  const SessionIdentity self = Self();
  EXPECT_EQ(self.sidText.rfind("S-1-", 0), 0u) << self.sidText;
  EXPECT_TRUE(::IsValidSid(const_cast<BYTE*>(self.sid.data())));
}

TEST(InstanceChannelTest, TheTrayAnswersOnItsOwnThread) {
  const SessionIdentity self = Self();
  const DWORD uiThread = ::GetCurrentThreadId();
  DWORD answeredOn = 0;
  InstanceRequest seen;
  auto listener =
      InstanceListener::StartOn(TestPipeName("answer"), self, [&](const InstanceRequest& request) {
        answeredOn = ::GetCurrentThreadId();
        seen = request;
        InstanceReply reply;
        reply.done = true;
        reply.text = "Shutdown at 23:40";
        reply.pending.oneShot = "Shutdown at 23:40";
        return reply;
      });
  ASSERT_NE(listener, nullptr);

  for (const InstanceRequest& request :
       {InstanceRequest{ScriptVerb::In, 15, 0, 0}, InstanceRequest{ScriptVerb::At, 0, 23, 40},
        InstanceRequest{ScriptVerb::Status, 0, 0, 0}}) {
    InstanceExchange exchange;
    WhilePumping([&] { exchange = SendOnPipe(listener->PipeName(), self, request, 10000); });
    ASSERT_EQ(exchange.result, InstanceExchange::Result::Answered) << exchange.failure;
    EXPECT_TRUE(exchange.reply.done);
    EXPECT_EQ(exchange.reply.pending.oneShot, "Shutdown at 23:40");
    EXPECT_EQ(seen, request);
    EXPECT_EQ(answeredOn, uiThread);
  }
}

TEST(InstanceChannelTest, NoPipeMeansNoTrayRuns) {
  const InstanceExchange exchange =
      SendOnPipe(TestPipeName("nobody"), Self(), InstanceRequest{ScriptVerb::Abort, 0, 0, 0}, 2000);
  EXPECT_EQ(exchange.result, InstanceExchange::Result::NotRunning);
}

TEST(InstanceChannelTest, ASecondListenerOnTheSameNameIsRefused) {
  const SessionIdentity self = Self();
  auto handler = [](const InstanceRequest&) { return InstanceReply{}; };
  bool nameTaken = true;
  auto first = InstanceListener::StartOn(TestPipeName("twice"), self, handler, 1000, &nameTaken);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(nameTaken);
  EXPECT_EQ(InstanceListener::StartOn(TestPipeName("twice"), self, handler, 1000, &nameTaken),
            nullptr);
  EXPECT_TRUE(nameTaken) << "the tray tells the user why scripts cannot reach it";
}

TEST(InstanceChannelTest, RequestsThatAreNotValidAreRefusedWithoutTheHandler) {
  const SessionIdentity self = Self();
  bool called = false;
  auto listener =
      InstanceListener::StartOn(TestPipeName("garbage"), self, [&](const InstanceRequest&) {
        called = true;
        return InstanceReply{};
      });
  ASSERT_NE(listener, nullptr);
  std::string answer;
  WhilePumping([&] {
    KernelHandle pipe(::CreateFileA(listener->PipeName().c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(pipe);
    DWORD mode = PIPE_READMODE_MESSAGE;
    ::SetNamedPipeHandleState(pipe.Get(), &mode, nullptr, nullptr);
    const std::string bytes = "duskwatch-request 1\nverb=shutdown\n";
    DWORD done = 0;
    ASSERT_TRUE(
        ::WriteFile(pipe.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr));
    char buffer[4200];
    ASSERT_TRUE(::ReadFile(pipe.Get(), buffer, sizeof buffer, &done, nullptr));
    answer.assign(buffer, done);
  });
  const std::optional<InstanceReply> reply = DecodeReply(answer);
  ASSERT_TRUE(reply.has_value()) << answer;
  EXPECT_EQ(reply->refusal, "the request is not valid");
  EXPECT_FALSE(called);
}

TEST(InstanceChannelTest, AnErrorInTheHandlerBecomesARefusal) {
  const SessionIdentity self = Self();
  auto listener = InstanceListener::StartOn(
      TestPipeName("throws"), self,
      [](const InstanceRequest&) -> InstanceReply { throw std::runtime_error("settings locked"); });
  ASSERT_NE(listener, nullptr);
  InstanceExchange exchange;
  WhilePumping([&] {
    exchange =
        SendOnPipe(listener->PipeName(), self, InstanceRequest{ScriptVerb::Status, 0, 0, 0}, 10000);
  });
  ASSERT_EQ(exchange.result, InstanceExchange::Result::Answered) << exchange.failure;
  EXPECT_EQ(exchange.reply.refusal, "settings locked");
}

// The UI thread is held up (here: it pumps no messages) while a command waits. Whichever side
// gives up, the request is never carried out afterwards: the tray refuses it before the command
// stops waiting, and a command that hung up first is not acted on when the UI thread comes to
// it. The next request is answered as usual.
TEST(InstanceChannelTest, ARequestGivenUpOnIsNeverCarriedOut) {
  const SessionIdentity self = Self();
  const struct {
    const char* name;
    DWORD trayWaitsMs;
    DWORD commandWaitsMs;
    InstanceExchange::Result result;
  } cases[] = {
      {"tray-first", 300, 10000, InstanceExchange::Result::Answered},
      {"command-first", 10000, 300, InstanceExchange::Result::Failed},
  };
  for (const auto& c : cases) {
    std::vector<InstanceRequest> handled;
    auto listener = InstanceListener::StartOn(
        TestPipeName(c.name), self,
        [&](const InstanceRequest& request) {
          handled.push_back(request);
          InstanceReply reply;
          reply.done = true;
          return reply;
        },
        c.trayWaitsMs);
    ASSERT_NE(listener, nullptr);

    InstanceExchange givenUp;
    {
      BackgroundThread command([&] {
        givenUp = SendOnPipe(listener->PipeName(), self, InstanceRequest{ScriptVerb::In, 5, 0, 0},
                             c.commandWaitsMs);
      });
      command.Join();  // this thread answers nothing meanwhile
    }
    ASSERT_EQ(givenUp.result, c.result) << c.name << ": " << givenUp.failure;
    if (c.result == InstanceExchange::Result::Answered) {
      EXPECT_EQ(givenUp.reply.refusal, "Duskwatch is busy") << c.name;
    }

    const InstanceRequest status{ScriptVerb::Status, 0, 0, 0};
    InstanceExchange next;
    WhilePumping([&] { next = SendOnPipe(listener->PipeName(), self, status, 20000); });
    ASSERT_EQ(next.result, InstanceExchange::Result::Answered) << c.name << ": " << next.failure;
    EXPECT_TRUE(next.reply.refusal.empty()) << c.name << ": " << next.reply.refusal;
    EXPECT_EQ(handled, std::vector<InstanceRequest>{status})
        << c.name << ": the request given up on was carried out";
  }
}

// One tray program per user and session: while one holds the lock, a second (another thread,
// as another process would be) is refused and a command sees that one runs; once the first has
// ended, the next one gets it.
TEST(TrayInstanceLockTest, OneTrayPerUserAndSession) {
  const SessionIdentity self = Self();
  const std::string name = "Local\\DuskwatchTest-tray-" + std::to_string(::GetCurrentProcessId());
  // Asked from another thread: a mutex lets its own owner in again.
  const auto elsewhere = [](const std::function<void()>& work) {
    BackgroundThread thread(work);
    thread.Join();
  };
  bool secondRefused = false;
  bool runs = true;
  elsewhere([&] { runs = TrayInstanceRunsNamed(name, self); });
  EXPECT_FALSE(runs) << "no tray yet";

  auto first = TrayInstanceLock::AcquireNamed(name, self);
  ASSERT_NE(first, nullptr);
  elsewhere([&] {
    secondRefused = TrayInstanceLock::AcquireNamed(name, self) == nullptr;
    runs = TrayInstanceRunsNamed(name, self);
  });
  EXPECT_TRUE(secondRefused);
  EXPECT_TRUE(runs);

  first.reset();
  elsewhere([&] {
    runs = TrayInstanceRunsNamed(name, self);
    secondRefused = TrayInstanceLock::AcquireNamed(name, self) == nullptr;
  });
  EXPECT_FALSE(runs);
  EXPECT_FALSE(secondRefused) << "the lock of a tray that ended is free";
}

// A pipe of the tray's name that the same user made first from a low-integrity process: its
// owner is right, its label is not, and the command says nothing to it.
TEST(InstanceChannelTest, APipeLabelledLowIntegrityIsNotTalkedTo) {
  const SessionIdentity self = Self();
  const std::string sddl = "O:" + self.sidText + "D:(A;;GA;;;" + self.sidText + ")S:(ML;;NW;;;LW)";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                                     &descriptor, nullptr))
      << ::GetLastError();
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  const std::string name = TestPipeName("low");
  const KernelHandle squatter(::CreateNamedPipeA(
      name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_NOWAIT, 1,
      4096, 4096, 0, &attributes));
  ::LocalFree(descriptor);
  ASSERT_TRUE(squatter);
  ::ConnectNamedPipe(squatter.Get(), nullptr);

  const InstanceExchange exchange =
      SendOnPipe(name, self, InstanceRequest{ScriptVerb::Abort, 0, 0, 0}, 2000);
  EXPECT_EQ(exchange.result, InstanceExchange::Result::Failed);
  EXPECT_NE(exchange.failure.find("low integrity"), std::string::npos) << exchange.failure;
  DWORD waiting = 0;
  ::PeekNamedPipe(squatter.Get(), nullptr, 0, nullptr, &waiting, nullptr);
  EXPECT_EQ(waiting, 0u) << "the request reached the low-integrity pipe";
}

// A pipe of the tray's name that another owner made first: the command says nothing to it.
TEST(InstanceChannelTest, APipeOwnedByAnotherIsNotTalkedTo) {
  // BUILTIN\Administrators, which the test's token may set as owner but which is not its user.
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  ASSERT_TRUE(::AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                         DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                         &administrators));
  SECURITY_DESCRIPTOR descriptor;
  ::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  ::SetSecurityDescriptorOwner(&descriptor, administrators, FALSE);
  ::SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE);  // open to everyone
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
  const std::string name = TestPipeName("squatted");
  const KernelHandle squatter(::CreateNamedPipeA(
      name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_NOWAIT, 1,
      4096, 4096, 0, &attributes));
  ::FreeSid(administrators);
  ASSERT_TRUE(squatter);
  ::ConnectNamedPipe(squatter.Get(), nullptr);  // listens without blocking (PIPE_NOWAIT)

  const InstanceExchange exchange =
      SendOnPipe(name, Self(), InstanceRequest{ScriptVerb::Abort, 0, 0, 0}, 2000);
  EXPECT_EQ(exchange.result, InstanceExchange::Result::Failed);
  EXPECT_NE(exchange.failure.find("another user"), std::string::npos) << exchange.failure;
  DWORD waiting = 0;
  ::PeekNamedPipe(squatter.Get(), nullptr, 0, nullptr, &waiting, nullptr);
  EXPECT_EQ(waiting, 0u) << "the request reached the other owner's pipe";
}

}  // namespace
