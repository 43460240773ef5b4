/*
 * Keeps one audio-server context on a GLib main loop shared with Qt, connects it on first use and
 * again after it has failed, and wraps source and server queries as coroutines. Each query awaits
 * context(), allocates a Pending holding a shared PulseReply, and hands it to follow; the reply
 * callback fills the reply, and the coroutine awaits its wait(). All callers who ask for the
 * context during one connect wait on the same _connecting reply.
 */
#include "plugins/audio_capture/linux/pulse_connection.h"

#include <QAbstractEventDispatcher>
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/glib-mainloop.h>
#include <pulse/introspect.h>
#include <pulse/operation.h>

namespace zovra::plugins {
namespace {

constexpr const char* kConnectionLost = "The connection to the audio system was lost.";

std::string errorOf(pa_context* context) { return pa_strerror(pa_context_errno(context)); }

// What a request's callbacks need: the reply they fill in. Freed when the request ends,
// also when the connection ends first (libpulse cancels its requests then).
template <typename T>
struct Pending {
  // Shared so that the coroutine still holds the reply after the callbacks have freed their
  // Pending.
  std::shared_ptr<PulseReply<T>> reply;
};

template <typename T>
void follow(pa_operation* operation, Pending<T>* pending, pa_context* context) {
  // A null operation means the request was never sent: the reply fails and Pending is freed at
  // once.
  if (!operation) {
    pending->reply->fail("The audio system refused the request: " + errorOf(context) + ".");
    delete pending;
    return;
  }
  pa_operation_set_state_callback(
      operation,
      [](pa_operation* done, void* data) {
        if (pa_operation_get_state(done) == PA_OPERATION_RUNNING) return;
        auto* pending = static_cast<Pending<T>*>(data);
        pending->reply->fail(kConnectionLost);  // no effect once the reply has come
        // Freeing here rather than in the reply callback also covers a cancelled request, whose
        // reply callback never runs.
        delete pending;
      },
      pending);
  pa_operation_unref(operation);
}

PulseSource sourceOf(const pa_source_info& info) {
  // monitor_of_sink is PA_INVALID_INDEX for a real input, so monitor is true only for a sink's
  // monitor; a null name or description becomes empty.
  return {info.name ? info.name : "", info.description ? info.description : "",
          info.monitor_of_sink != PA_INVALID_INDEX};
}

}  // namespace

std::string describeSource(const PulseSource& source) {
  // A source named mic1 with description Desk Mic reads "Desk Mic" (mic1); with no description the
  // name appears twice.
  return "\"" + (source.description.empty() ? source.name : source.description) + "\" (" + source.name + ")";
}

PulseConnection::~PulseConnection() {
  disconnect();
  // The context is disconnected and unreferenced before the main loop it runs on is freed.
  if (_mainloop) pa_glib_mainloop_free(_mainloop);
}

void PulseConnection::ensureMainloop() {
  if (_mainloop) return;
  // Without GLib, Qt's loop would never serve the connection and recordings would hang.
  auto* dispatcher = QAbstractEventDispatcher::instance();
  if (!dispatcher || !dispatcher->inherits("QEventDispatcherGlib")) {
    throw AudioCaptureError("Cannot record: the application's event loop does not run on GLib (is QT_NO_GLIB set?).");
  }
  _mainloop = pa_glib_mainloop_new(nullptr);
}

QCoro::Task<pa_context*> PulseConnection::context() {
  // A live context is reused: a connect still under way is awaited, and the state is checked again
  // afterwards because a disconnect or failure may have happened meanwhile; anything short of
  // READY falls through to a fresh connection.
  if (_context && PA_CONTEXT_IS_GOOD(pa_context_get_state(_context))) {
    if (_connecting) {
      auto connected = _connecting->wait();
      co_await connected;
    }
    if (_context && pa_context_get_state(_context) == PA_CONTEXT_READY) co_return _context;
  }
  // Tears down any old context and fails its pending connect before a new one is made.
  disconnect();
  ensureMainloop();
  _context = pa_context_new(pa_glib_mainloop_get_api(_mainloop), "Zovra");
  auto connecting = std::make_shared<PulseReply<bool>>();
  _connecting = connecting;
  // Clearing _connecting before completing or failing it means a later failure, after READY or
  // after a first failure, finds nothing to settle.
  pa_context_set_state_callback(
      _context,
      [](pa_context* context, void* data) {
        auto* self = static_cast<PulseConnection*>(data);
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY) {
          std::exchange(self->_connecting, {})->complete(true);
        } else if (!PA_CONTEXT_IS_GOOD(state) && self->_connecting) {
          std::exchange(self->_connecting, {})->fail("Cannot reach the audio system: " + errorOf(context) + ".");
        }
      },
      this);
  if (pa_context_connect(_context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
    const std::string error = errorOf(_context);
    // Disconnecting also fails the shared connect reply that other callers may already wait on.
    disconnect();
    throw AudioCaptureError("Cannot reach the audio system: " + error + ".");
  }
  auto connected = connecting->wait();
  co_await connected;
  if (!_context || pa_context_get_state(_context) != PA_CONTEXT_READY) throw AudioCaptureError(kConnectionLost);
  co_return _context;
}

void PulseConnection::disconnect() {
  if (auto connecting = std::exchange(_connecting, {})) connecting->fail(kConnectionLost);
  if (!_context) return;
  // Removed first so that no state change from the disconnect reaches this object, which may be
  // about to be destroyed.
  pa_context_set_state_callback(_context, nullptr, nullptr);
  pa_context_disconnect(_context);
  pa_context_unref(std::exchange(_context, nullptr));
}

QCoro::Task<std::vector<PulseSource>> PulseConnection::sources() {
  pa_context* context = co_await this->context();
  auto reply = std::make_shared<PulseReply<std::vector<PulseSource>>>();
  // The list grows in partial() and is completed only when the server signals its end.
  reply->partial().emplace();
  auto* pending = new Pending<std::vector<PulseSource>>{reply};
  follow(pa_context_get_source_info_list(
             context,
             [](pa_context* context, const pa_source_info* info, int last, void* data) {
               auto& reply = *static_cast<Pending<std::vector<PulseSource>>*>(data)->reply;
               // The callback runs once per source with last 0, then once with last positive at
               // the end of the list, or negative on error.
               if (last < 0) {
                 reply.fail("The audio system did not list its sources: " + errorOf(context) + ".");
               } else if (last > 0) {
                 reply.complete(std::move(*reply.partial()));
               } else {
                 reply.partial()->push_back(sourceOf(*info));
               }
             },
             pending),
         pending, context);
  auto replied = reply->wait();
  co_return co_await replied;
}

QCoro::Task<std::optional<PulseSource>> PulseConnection::source(std::string name) {
  pa_context* context = co_await this->context();
  auto reply = std::make_shared<PulseReply<std::optional<PulseSource>>>();
  auto* pending = new Pending<std::optional<PulseSource>>{reply};
  follow(pa_context_get_source_info_by_name(
             context, name.c_str(),
             [](pa_context* context, const pa_source_info* info, int last, void* data) {
               auto& reply = *static_cast<Pending<std::optional<PulseSource>>*>(data)->reply;
               // Only a lookup error other than a missing source fails; a missing source completes
               // with nullopt so callers can report it themselves.
               if (info) {
                 reply.complete(sourceOf(*info));
               } else if (last < 0 && pa_context_errno(context) != PA_ERR_NOENTITY) {
                 reply.fail("The audio system did not describe its source: " + errorOf(context) + ".");
               } else {
                 reply.complete(std::nullopt);
               }
             },
             pending),
         pending, context);
  auto replied = reply->wait();
  co_return co_await replied;
}

QCoro::Task<std::string> PulseConnection::defaultSourceName() {
  pa_context* context = co_await this->context();
  auto reply = std::make_shared<PulseReply<std::string>>();
  auto* pending = new Pending<std::string>{reply};
  follow(pa_context_get_server_info(
             context,
             [](pa_context*, const pa_server_info* info, void* data) {
               auto& reply = *static_cast<Pending<std::string>*>(data)->reply;
               // With no info or no default source, the reply is an empty name.
               reply.complete(info && info->default_source_name ? info->default_source_name : "");
             },
             pending),
         pending, context);
  auto replied = reply->wait();
  co_return co_await replied;
}

}  // namespace zovra::plugins
