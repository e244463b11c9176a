#pragma once
// What the two PulseAudio clients share: the library's lock for one scope, the wake-up of a waiter,
// and starting the threaded loop and connecting a context to the server. Include only from the
// PulseAudio backends' sources.
#include <pulse/pulseaudio.h>

#include <string>

namespace vorn::pulse {

// The library's lock for one scope.
class Locked {
public:
    explicit Locked(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~Locked() { pa_threaded_mainloop_unlock(loop_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

inline void signalLoop(void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); }

// Makes and starts the library's thread once; 0 or a PulseAudio error code.
inline int startLoop(pa_threaded_mainloop*& loop) {
    if (loop) return 0;
    loop = pa_threaded_mainloop_new();
    if (!loop) return PA_ERR_INTERNAL;
    if (pa_threaded_mainloop_start(loop) < 0) {
        pa_threaded_mainloop_free(loop);
        loop = nullptr;
        return PA_ERR_INTERNAL;
    }
    return 0;
}

// With the lock held: a new context named `name` connected to `server` (the default when empty),
// waited for until ready; 0 or a PulseAudio error code.
inline int connectContext(pa_threaded_mainloop* loop, pa_context*& context, const char* name, const std::string& server) {
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), name);
    if (!context) return PA_ERR_INTERNAL;
    pa_context_set_state_callback(context, [](pa_context*, void* l) { signalLoop(l); }, loop);
    if (pa_context_connect(context, server.empty() ? nullptr : server.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return pa_context_errno(context) ? pa_context_errno(context) : PA_ERR_CONNECTIONREFUSED;
    for (;;) {
        auto state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY) return 0;
        if (!PA_CONTEXT_IS_GOOD(state)) return pa_context_errno(context) ? pa_context_errno(context) : PA_ERR_CONNECTIONREFUSED;
        pa_threaded_mainloop_wait(loop);
    }
}

}  // namespace vorn::pulse
