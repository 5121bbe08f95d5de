// A voucher server for tests, put behind the connection with
// host::SetServerActivator: it records each call (method, arguments as they
// came in) and answers with a scripted result, log text and error text, or
// raises; a slow one waits as the connection does, and may answer late.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "framework/automation.h"
#include "framework/exception.h"
#include "framework/forms.h"
#include "host/OBrelcaOPR.h"

namespace testkit {

using fw::String;
using fw::Variant;

struct Argument {
  bool isVariant = false;  // by-reference variant; otherwise a by-reference string
  Variant variant;
  String text;
};

struct Call {
  String method;
  std::vector<Argument> arguments;
};

class RecordingServer : public fw::AutomationObject {
 public:
  fw::Reply Invoke(fw::StringView method, std::span<const fw::Argument> args, std::any tag) override {
    // As the real connection: one call at a time, none while one given up
    // has not been answered.
    if (const auto out = StillOut()) throw fw::Exception(fw::StillOutText(u"RecordingServer", *out));
    ++invocations;
    if (registrar) {
      Call call{String(method), {}};
      for (const auto& a : args)
        call.arguments.push_back(a.bstr ? Argument{false, {}, a.value.AsText()} : Argument{true, a.value, {}});
      calls.push_back(std::move(call));
    }
    if (duringCall) duringCall();
    if (delays > 0) Wait(method, args, tag);
    if (noAnswer) throw fw::CallOutcomeUnknown(*noAnswer);
    return Answer(args);
  }
  std::optional<fw::CallStillOut> StillOut() const override {
    if (!givenUp) return std::nullopt;
    return fw::CallStillOut{givenUp->method, givenUp->when};
  }

  // The answer of the call whose wait was given up, as the script says now,
  // to the connection that made it, as the connection hands it on: on the
  // GUI thread with no handler running.
  void AnswerLate() {
    if (!givenUp) throw std::logic_error("no call was given up");
    fw::LateAnswer answer{givenUp->method, givenUp->when, givenUp->tag, {}, {}};
    try {
      if (noAnswer) throw fw::CallOutcomeUnknown(*noAnswer);
      answer.reply = Answer(givenUp->args);
    } catch (...) {
      answer.error = std::current_exception();
    }
    givenUp.reset();
    if (!connection || !connection->OnLateAnswer) throw std::logic_error("no connection hears late answers");
    connection->OnLateAnswer(answer);
  }

  // Script.
  Variant result = Variant(std::int32_t{0});
  std::optional<String> log = String(u"LOG del servidor");  // nothing: a response without element 0
  std::optional<Variant> rawResponse;                     // the whole response, when set
  String error = u"ERR del servidor";
  std::optional<String> exception;  // raised instead of answering
  bool registrar = true;
  // Runs inside the call, as the messages a modal wait delivers do.
  std::function<void()> duringCall;
  // The call went out and no answer came (its process ended): this error.
  std::optional<String> noAnswer;
  // Busy delays the call takes: it waits through the user interface in
  // place, as the connection does, and raises fw::CallAbandoned when the
  // person gives up, leaving the call for AnswerLate.
  int delays = 0;

  // Record.
  std::vector<Call> calls;
  long invocations = 0;
  // The connection the server was last reached through.
  const host::ServerConnection* connection = nullptr;
  struct GivenUp {
    String method;
    fw::DateTime when = 0;
    std::vector<fw::Argument> args;
    std::any tag;
  };
  std::optional<GivenUp> givenUp;  // the call given up, until it is answered

  // The script and the record as they start; the connection stays.
  void Restart() {
    const host::ServerConnection* c = connection;
    *this = RecordingServer();
    connection = c;
  }

 private:
  // What the server leaves in each argument, read back as the caller asks,
  // as the real connection reads it back.
  fw::Reply Answer(std::span<const fw::Argument> args) {
    if (exception) throw fw::Exception(*exception);
    fw::Reply reply{result, {}};
    for (std::size_t i = 0; i < args.size(); ++i) {
      Variant left = args[i].value;
      if (i == 1) left = rawResponse ? *rawResponse : log ? fw::ArrayVariant({Variant(*log)}) : fw::ArrayVariant({});
      if (i == 2) left = Variant(error);
      reply.arguments.push_back(fw::ReadBackOf(args[i], left));
    }
    return reply;
  }

  // The call waits; each WaitDone that is not for good is one busy delay.
  void Wait(fw::StringView method, std::span<const fw::Argument> args, const std::any& tag) {
    struct Delay : fw::PendingCall {
      int remaining;
      explicit Delay(int n) : remaining(n) {}
      bool WaitDone(unsigned ms) override { return ms == kForever || remaining-- <= 0; }
      fw::NativeHandle Event() const override { return 0; }
    } delay(delays);
    if (fw::CurrentUi().WaitForServer({u"RecordingServer", String(method), 8000, &delay}) == fw::WaitEnd::Done)
      return;
    givenUp = GivenUp{String(method), fw::Now(), std::vector<fw::Argument>(args.begin(), args.end()), tag};
    throw fw::CallAbandoned(u"Se dejó de esperar la respuesta de " + String(method));
  }
};

// Puts a server behind every connection for a scope.
class ServerInUse {
 public:
  explicit ServerInUse(std::shared_ptr<RecordingServer> server) {
    host::SetServerActivator([server](const host::ServerConnection& c) {
      server->connection = &c;
      return server;
    });
  }
  ~ServerInUse() { host::SetServerActivator({}); }
  ServerInUse(const ServerInUse&) = delete;
  ServerInUse& operator=(const ServerInUse&) = delete;
};

}  // namespace testkit
