/*
 * Raises the audio thread, and the stream's helper threads, to a real-time policy, and pins the
 * engine's static data in memory. Each promotion first asks the kernel what a thread runs under,
 * and turns to RealtimeKit over a short-lived system bus connection when that is not real-time.
 * The priority and source found for the audio thread then decide by which route the helpers are
 * raised, so promoteAudioThread comes before promoteStreamHelpers. Failures are not reported as
 * errors: they show as priority 0 or as 0 bytes locked.
 */
#include "realtime.h"

#include <dbus/dbus.h>
#include <dirent.h>
#include <link.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "dsp.h"

namespace se {
namespace {

// Above every desktop thread, below the system's own interrupt threads.
constexpr int kPriority = 60;

constexpr const char *kRtkitName = "org.freedesktop.RealtimeKit1";
constexpr const char *kRtkitPath = "/org/freedesktop/RealtimeKit1";
// A bus that does not answer must not hold up the engine's start for long.
constexpr int kBusTimeoutMs = 250;
// The name libpulse gives its threaded mainloop.
constexpr const char *kPulseMainloop = "threaded-ml";

// The kernel may report the policy with the reset-on-fork flag or'ed in, so the flag is masked off
// before comparing; otherwise a SCHED_RR thread carrying it would look like a normal one. A failed
// query also gives priority 0. The source is always set to system here, and promoteAudioThread
// corrects it after a grant.
ThreadPriority threadPriority(pid_t tid) {
    const int policy = sched_getscheduler(tid);
    sched_param param{};
    if (policy < 0 || sched_getparam(tid, &param) != 0) return {};
    const int base = policy & ~SCHED_RESET_ON_FORK;
    if (base != SCHED_FIFO && base != SCHED_RR) return {};
    return {param.sched_priority, RealtimeSource::system};
}

// The system bus, on a connection of our own, closed by the destructor.
class SystemBus {
public:
    SystemBus() {
        DBusError error;
        dbus_error_init(&error);
        // A private connection may be closed without disturbing other users of libdbus in this
        // process, which share the common one. The error text is dropped, as a null bus_ is all
        // the callers test.
        bus_ = dbus_bus_get_private(DBUS_BUS_SYSTEM, &error);
        dbus_error_free(&error);
        // A bus connection would otherwise end the process when it drops.
        if (bus_) dbus_connection_set_exit_on_disconnect(bus_, FALSE);
    }
    ~SystemBus() {
        if (!bus_) return;
        // libdbus wants a private connection closed before its last reference goes.
        dbus_connection_close(bus_);
        dbus_connection_unref(bus_);
    }
    SystemBus(const SystemBus &) = delete;
    SystemBus &operator=(const SystemBus &) = delete;

    explicit operator bool() const { return bus_ != nullptr; }

    // Sends `call` (taken over) and returns the reply, null on an error reply or none.
    DBusMessage *call(DBusMessage *call) {
        if (!call) return nullptr;
        DBusError error;
        dbus_error_init(&error);
        DBusMessage *reply = dbus_connection_send_with_reply_and_block(bus_, call, kBusTimeoutMs, &error);
        // Sending does not consume the caller's reference, so it is released here whether or not a
        // reply came.
        dbus_message_unref(call);
        dbus_error_free(&error);
        return reply;
    }

    // A RealtimeKit property holding an integer; `fallback` when it cannot be read.
    int64_t rtkitProperty(const char *name, int64_t fallback) {
        DBusMessage *get =
            dbus_message_new_method_call(kRtkitName, kRtkitPath, "org.freedesktop.DBus.Properties", "Get");
        if (!get) return fallback;
        const char *interface = kRtkitName;
        dbus_message_append_args(get, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
        DBusMessage *reply = call(get);
        if (!reply) return fallback;
        int64_t value = fallback;
        DBusMessageIter top, variant;
        // Properties.Get wraps its result in a variant, which has to be entered before the number
        // can be read. Both integer widths are accepted, and any other type leaves the fallback in
        // place.
        if (dbus_message_iter_init(reply, &top) && dbus_message_iter_get_arg_type(&top) == DBUS_TYPE_VARIANT) {
            dbus_message_iter_recurse(&top, &variant);
            const int type = dbus_message_iter_get_arg_type(&variant);
            if (type == DBUS_TYPE_INT32) {
                dbus_int32_t v;
                dbus_message_iter_get_basic(&variant, &v);
                value = v;
            } else if (type == DBUS_TYPE_INT64) {
                dbus_int64_t v;
                dbus_message_iter_get_basic(&variant, &v);
                value = v;
            }
        }
        dbus_message_unref(reply);
        return value;
    }

private:
    DBusConnection *bus_ = nullptr;
};

// RealtimeKit grants real-time only to a process that bounds the CPU time a
// real-time thread may take without sleeping, within its own maximum.
bool boundRealtimeCpu(int64_t maxMicroseconds) {
    // The limit covers the whole process, and an unprivileged process cannot raise a hard limit
    // again once lowered. A hard limit already within the maximum is therefore left alone; with an
    // unlimited one and a maximum of 200000, both limits become 200000 microseconds.
    rlimit limit{};
    if (getrlimit(RLIMIT_RTTIME, &limit) != 0) return false;
    const auto most = static_cast<rlim_t>(maxMicroseconds);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= most) return true;
    limit.rlim_cur = limit.rlim_max = most;
    return setrlimit(RLIMIT_RTTIME, &limit) == 0;
}

bool askRealtimeKit(pid_t tid, int priority) {
    SystemBus bus;
    if (!bus) return false;
    // RealtimeKit's usual limits when it does not say.
    const int64_t maxPriority = bus.rtkitProperty("MaxRealtimePriority", 20);
    const int64_t maxCpu = bus.rtkitProperty("RTTimeUSecMax", 200000);
    // The CPU limit has to be in place before the request below, or RealtimeKit would refuse it.
    if (maxPriority < 1 || maxCpu < 1 || !boundRealtimeCpu(maxCpu)) return false;
    DBusMessage *make = dbus_message_new_method_call(kRtkitName, kRtkitPath, kRtkitName, "MakeThreadRealtime");
    if (!make) return false;
    const dbus_uint64_t thread = static_cast<dbus_uint64_t>(tid);
    // Held to what RealtimeKit allows: a wish for 60 against a maximum of 20 asks for 20.
    const dbus_uint32_t asked = static_cast<dbus_uint32_t>(std::clamp<int64_t>(priority, 1, maxPriority));
    dbus_message_append_args(make, DBUS_TYPE_UINT64, &thread, DBUS_TYPE_UINT32, &asked, DBUS_TYPE_INVALID);
    DBusMessage *reply = bus.call(make);
    if (!reply) return false;
    dbus_message_unref(reply);
    return true;
}

// The writable segments of the object that holds the engine's state.
int lockWritableSegments(dl_phdr_info *info, size_t, void *data) {
    // The address of gRate, one of the engine's own globals, tells which loaded object is the
    // engine, whether that is a shared library or the executable itself.
    const auto anchor = reinterpret_cast<ElfW(Addr)>(&gRate);
    bool ours = false;
    for (int i = 0; i < info->dlpi_phnum && !ours; ++i) {
        const ElfW(Phdr) &h = info->dlpi_phdr[i];
        const ElfW(Addr) start = info->dlpi_addr + h.p_vaddr;
        ours = h.p_type == PT_LOAD && anchor >= start && anchor < start + h.p_memsz;
    }
    // Zero lets dl_iterate_phdr go on to the next object; the 1 at the end stops the walk once the
    // engine's object is handled.
    if (!ours) return 0;
    auto &locked = *static_cast<size_t *>(data);
    const auto page = static_cast<ElfW(Addr)>(sysconf(_SC_PAGESIZE));
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &h = info->dlpi_phdr[i];
        if (h.p_type != PT_LOAD || !(h.p_flags & PF_W)) continue;
        // Rounded down to a page boundary: with 4096-byte pages, 0x12345 becomes 0x12000. The
        // bytes before the segment then count as locked too. A segment that mlock refuses is
        // skipped and the others are still tried.
        const ElfW(Addr) start = (info->dlpi_addr + h.p_vaddr) & ~(page - 1);
        const ElfW(Addr) end = info->dlpi_addr + h.p_vaddr + h.p_memsz;
        if (mlock(reinterpret_cast<void *>(start), end - start) == 0) locked += end - start;
    }
    return 1;
}

}  // namespace

int realtimePriorityWanted() noexcept {
    rlimit limit{};
    // A limit of 20 gives 20. A limit of 0, an unlimited one or a failed query gives kPriority, so
    // that a request is still made at full height.
    if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur > 0 && limit.rlim_cur < rlim_t(kPriority))
        return static_cast<int>(limit.rlim_cur);
    return kPriority;
}

ThreadPriority promoteAudioThread(pid_t tid) noexcept {
    const ThreadPriority now = threadPriority(tid);
    if (now.priority > 0 || !askRealtimeKit(tid, realtimePriorityWanted())) return now;
    // Read back from the kernel because the grant may be lower than the wish.
    ThreadPriority granted = threadPriority(tid);
    if (granted.priority > 0) granted.source = RealtimeSource::realtimeKit;
    return granted;
}

void promoteStreamHelpers(ThreadPriority audio) noexcept {
    if (audio.priority <= 0) return;
    DIR *tasks = opendir("/proc/self/task");
    if (!tasks) return;
    while (const dirent *entry = readdir(tasks)) {
        // The entries "." and ".." convert to 0 and are skipped.
        const pid_t tid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (tid <= 0) continue;
        std::string name;
        // Building the path or reading the name may throw, which must not leave a noexcept
        // function. A thread that has ended meanwhile yields an empty name and matches nothing.
        try {
            std::getline(std::ifstream("/proc/self/task/" + std::string(entry->d_name) + "/comm"), name);
        } catch (...) {
            continue;
        }
        if (name != kPulseMainloop || threadPriority(tid).priority > 0) continue;
        const sched_param param{audio.priority};
        // Helpers take the route that worked for the audio thread. A refusal is ignored and leaves
        // the helper as it was.
        if (audio.source == RealtimeSource::realtimeKit)
            askRealtimeKit(tid, audio.priority);
        else
            sched_setscheduler(tid, SCHED_RR, &param);
    }
    closedir(tasks);
}

size_t lockEngineMemory() noexcept {
    size_t locked = 0;
    dl_iterate_phdr(lockWritableSegments, &locked);
    return locked;
}

}  // namespace se
